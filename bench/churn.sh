#!/usr/bin/env bash
# GLYFDESK in a folder that another program changes all the time: a churner makes a
# font AAAA####.FNT and removes one 100 times a second, four of them there at once,
# newer ones numbered higher (they sort before the folder's other names).
#  1. The cost of a key in a folder of NAMES (200,000) long-named fonts: the time of a
#     headless run with KEYS Down keys minus that of a run with none, over KEYS; under
#     the churn, and with the churner stopped for the run (the same folder, unchanged).
#     Runs are timed alone and taking turns (bench/timer.c), median of RUNS. Goal: a
#     key under the churn costs at most 2x a key in the unchanged folder. (The keys
#     come back to back, so few of them find a change waiting; one that does pays a
#     pass over the list's references besides, some 0.1 ms for 200,000.) A program
#     that reads the folder again on every change needs a small KEYS (10).
#  2. Where 30 Down keys, sent 0.1 s apart in a terminal (a private tmux server), end
#     in a folder of 8 fonts under the same churn, in 6 runs. Goal: on the folder's
#     last font in at least 5 of them (a file that went used to hand the highlight to
#     the next new one).
#
# usage: bench/churn.sh [GLYFDESK...]   (default: build/glyfdesk; NAMES, KEYS (20000),
#        RUNS (5) and BENCH_DIR (the scratch directory) change the defaults)
# Needs bash, coreutils, a C compiler, python3 and tmux (scripts/setup.sh bench).
set -euo pipefail
source "$(dirname "$0")/fontdir.sh"
bench_programs "$@"
names=${NAMES:-200000}
keys=${KEYS:-20000}
runs=${RUNS:-5}
command -v python3 >/dev/null || { echo "python3 is not installed (scripts/setup.sh bench)" >&2; exit 1; }
command -v tmux >/dev/null || { echo "tmux is not installed (scripts/setup.sh bench)" >&2; exit 1; }
unset GLYFDESK_DUMP GLYFDESK_DISPLAY GLYFDESK_KEYS

work=$(bench_scratch churn)
socket=$work/tmux.socket
churner=
stop_churner() {
  if [[ -n $churner ]]; then
    kill -CONT "$churner" 2>/dev/null || true
    kill "$churner" 2>/dev/null || true
    wait "$churner" 2>/dev/null || true
  fi
  churner=
}
trap 'stop_churner; tmux -S "$socket" kill-server >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
bench_timer

# start_churner DIR: the churner in DIR, its process in $churner.
start_churner() {
  python3 - "$1" <<'EOF' &
import os, sys, time
os.chdir(sys.argv[1])
made, n = [], 0
while True:
    n += 1
    made.append("AAAA%04d.FNT" % (n % 10000))
    open(made[-1], "wb").close()
    if len(made) > 4:
        os.unlink(made.pop(0))
    time.sleep(0.01)
EOF
  churner=$!
  sleep 0.5
}

downs() { local i s=""; for ((i = 0; i < $1; i++)); do s+="Down "; done; echo "${s}F10"; }

# 1. The cost of a key.
big=$work/big
mkdir "$big"
for ((n = 1; n <= names; n++)); do : > "$big/downloaded-font-$n-8x16-regular.fnt"; done
start_churner "$big"
# The unchanged runs stop the churner while they run; both kinds pay the same wrapper.
unchanged='p=$1; shift; kill -STOP "$p"; "$@"; s=$?; kill -CONT "$p"; exit $s'
churned='p=$1; shift; kill -CONT "$p"; "$@"'
echo "a key in a folder of $names long-named fonts ($keys Down keys, median of $runs runs)"
printf '%-40s %12s %12s %8s\n' "" "unchanged" "churned" "ratio"
for program in "${programs[@]}"; do
  mapfile -t medians < <(cd "$big" && GLYFDESK_DISPLAY=headless "$TIMER" -n "$runs" -- \
    sh -c "$unchanged" sh "$churner" env GLYFDESK_KEYS=F10 "$program" :: \
    sh -c "$unchanged" sh "$churner" env "GLYFDESK_KEYS=$(downs "$keys")" "$program" :: \
    sh -c "$churned" sh "$churner" env GLYFDESK_KEYS=F10 "$program" :: \
    sh -c "$churned" sh "$churner" env "GLYFDESK_KEYS=$(downs "$keys")" "$program" | cut -d' ' -f1)
  quiet=$(((${medians[1]} - ${medians[0]}) / keys))
  busy=$(((${medians[3]} - ${medians[2]}) / keys))
  printf '%-40s %9d us %9d us %8s\n' "$program" $((quiet / 1000)) $((busy / 1000)) \
    "$(ratio "$busy" "$((quiet > 0 ? quiet : 1))")x"
done
stop_churner
rm -rf "$big"

# 2. Where the highlight ends.
fonts=$work/fonts
mkdir "$fonts"
for n in 1 2 3 4 5 6 7 8; do cp "$bench_home/../src/fontdata/builtin-8x16.bin" "$fonts/FONT$n.FNT"; done
start_churner "$fonts"
# The name in the panel's "File name" row after 30 Down keys sent 0.1 s apart.
highlight_after_downs() {
  local k
  tmux -S "$socket" -f /dev/null new-session -d -s churn -x 80 -y 25 -c "$fonts" \
    "TERM=screen LANG=C.UTF-8 '$1'; sleep 60"
  for ((k = 0; k < 100; k++)); do
    tmux -S "$socket" capture-pane -p -t churn | grep -qF "Exit from program" && break
    sleep 0.1
  done
  for ((k = 0; k < 30; k++)); do
    tmux -S "$socket" send-keys -t churn Down
    sleep 0.1
  done
  sleep 0.3
  tmux -S "$socket" capture-pane -p -t churn | sed -n 19p | sed 's/.*File name *: *\([^ ]*\).*/\1/'
  tmux -S "$socket" send-keys -t churn F10
  sleep 0.3
  tmux -S "$socket" kill-session -t churn
}
echo
echo "30 Down keys, 0.1 s apart, in a folder of 8 fonts under the churn: where the highlight ends in 6 runs"
for program in "${programs[@]}"; do
  ends=()
  last=0
  for run in 1 2 3 4 5 6; do
    ends+=("$(highlight_after_downs "$program")")
    [[ ${ends[-1]} == FONT8.FNT ]] && last=$((last + 1))
  done
  printf '%-40s on the last font in %d of 6 (%s)\n' "$program" "$last" "${ends[*]}"
done
