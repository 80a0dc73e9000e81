#!/usr/bin/env bash
# Long work and children are seen, and children end with glyfdesk. In a real terminal
# (a private tmux server, no X display): a copy shows its progress while it runs; a
# DOS program that waits for a key (in DOSBox without a visible screen) is announced,
# Ctrl+C ends it, and SIGTERM, SIGHUP or a crash of glyfdesk end it too, its scratch
# folder removed; the DOS shell (F9) and the job it runs end with glyfdesk and the
# terminal comes back. Headless: a key script's Break reaches the program, and a
# missing DOSBox is named.
set -u
# shellcheck source=SCRIPTDIR/lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
need_tmux
tmux_work kids
tmx() { tmux -L "$SOCKET" "$@"; }
tmx -f /dev/null new-session -d -s keeper "sleep infinity"

# WAITKEY.COM: waits for a key (int 16h, AH=0) and ends. Nobody can press one in a
# DOSBox without a screen.
#   mov ah,0 / int 16h / mov ax,4C00h / int 21h
waitkey() { printf '\xB4\x00\xCD\x16\xB8\x00\x4C\xCD\x21' > "$1/WAITKEY.COM"; }

# launch NAME ENV [ARGS]: glyfdesk in a fresh 80x25 pane (session NAME, in $WORK/NAME)
# as start_case starts it, with the env(1) settings ENV, no X display, and its own
# temporary folder $WORK/NAME.tmp (where DOSBox's scratch folder goes).
launch() {
  local dir="$WORK/$1"
  mkdir -p "$dir" "$dir.tmp"
  tmx -f /dev/null new-session -d -s "$1" -x 80 -y 25 -c "$dir" \
    "env -u GLYFDESK_DISPLAY -u GLYFDESK_DUMP -u GLYFDESK_KEYS -u DISPLAY -u COMSPEC TERM=screen LANG=C.UTF-8 TMPDIR='$dir.tmp' $2 PS1='$ ' sh" ||
    fail "$1: tmux could not start the session"
  tmx send-keys -t "$1" \
    "sh -c 'echo \$\$ > pid.txt; exec \"$GLYFDESK_BIN\" ${3:-}'; echo \"rc=\$?\" > result.tmp; stty -a >> result.tmp; mv result.tmp result.txt" Enter
}

# Processes (not zombies) of the program $1 whose command line holds $2.
running() {
  ps -eo stat=,comm=,args= | awk -v p="$1" -v c="$2" '$1 !~ /^Z/ && $2 == p && index($0, c) { n++ } END { print n + 0 }'
}

# wait_until TENTHS COMMAND...: up to TENTHS tenths of a second for COMMAND to succeed.
wait_until() {
  local tenths=$1 i
  shift
  for i in $(seq "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

job_runs() { [ "$(running sleep "sleep 297")" -gt 0 ]; }
job_gone() { [ "$(running sleep "sleep 297")" = 0 ]; }
dosbox_runs() { [ "$(running dosbox "$WORK/$1.tmp/glyfdosbox.")" -gt 0 ]; }
dosbox_gone() { [ "$(running dosbox "$WORK/$1.tmp/glyfdosbox.")" = 0 ]; }
scratch_gone() { ! compgen -G "$WORK/$1.tmp/glyfdosbox.*" >/dev/null; }

# check_children_gone NAME: no DOSBox of the case runs and its scratch folder is gone.
check_children_gone() {
  wait_until 30 dosbox_gone "$1" || fail "$1: DOSBox outlived it"
  wait_until 30 scratch_gone "$1" || fail "$1: the scratch folder stayed: $(ls "$WORK/$1.tmp")"
}

check_screen_back() {
  local modes
  modes=$(tmx display-message -p -t "$1" '#{alternate_on} #{cursor_flag}')
  [ "$modes" = "0 1" ] || fail "$1: the terminal was not given back (alternate screen, cursor: $modes)"
}

# 1. Long work shows: a copy's progress box is seen while the copy runs.
name=copy
mkdir -p "$WORK/$name"
truncate -s 192M "$WORK/$name/BIG.FNT"
launch "$name" ""
if wait_for "$name" "Exit from program" 150; then
  tmx send-keys -t "$name" Down F5
  if wait_for "$name" "Where you want to copy file" 50; then
    tmx send-keys -t "$name" OUT.FNT Enter
    wait_for "$name" "Copying file:" 100 || fail "copy: the progress box was not shown while copying"
    wait_for "$name" "File name   : BIG.FNT" 600 || fail "copy: the main screen did not come back"
    tmx send-keys -t "$name" F10
    check_result "$name" 0
  else
    fail "copy: no copy dialog"
  fi
else
  fail "copy: main screen not shown"
fi
rm -f "$WORK/$name/BIG.FNT" "$WORK/$name/OUT.FNT"

if ! command -v dosbox >/dev/null 2>&1; then
  echo "SKIP: dosbox is not installed; the DOS program cases were not run"
  [ "$failures" = 0 ] && exit 77
  exit 1
fi

# 2. A DOS program without a visible screen says so while it runs; Ctrl+C ends it
# (and only it).
name=notice
mkdir -p "$WORK/$name"
waitkey "$WORK/$name"
launch "$name" ""
if wait_for "$name" "Exit from program" 150; then
  tmx send-keys -t "$name" Down Enter
  wait_for "$name" "DOSBox runs the program without a visible screen; Ctrl+C stops it." 100 ||
    { fail "notice: no line about the unseen screen"; screen_text "$name"; }
  wait_until 100 dosbox_runs "$name" || fail "notice: DOSBox did not start"
  sleep 0.5
  tmx send-keys -t "$name" C-c
  wait_for "$name" "Type EXIT to return to GLYFDESK" 50 || fail "notice: Ctrl+C did not end the program"
  check_children_gone "$name"
  tmx send-keys -t "$name" F10
  check_result "$name" 0
else
  fail "notice: main screen not shown"
fi

# 3. glyfdesk ends while the DOS program runs: DOSBox and its folder go with it.
for sig in TERM HUP SEGV; do
  name="dos$sig"
  mkdir -p "$WORK/$name"
  waitkey "$WORK/$name"
  launch "$name" ""
  if ! wait_for "$name" "Exit from program" 150; then
    fail "$name: main screen not shown"
    continue
  fi
  tmx send-keys -t "$name" Down Enter
  if wait_until 100 dosbox_runs "$name"; then
    sleep 0.5
    kill "-$sig" "$(cat "$WORK/$name/pid.txt")"
    check_result "$name" $((128 + $(kill -l "$sig"))) && check_screen_back "$name"
    check_children_gone "$name"
  else
    fail "$name: DOSBox did not start"
  fi
done

# 4. The DOS shell holds the terminal and runs a job: SIGTERM to glyfdesk ends both,
# and the terminal comes back in its usual modes.
name=shell
launch "$name" "SHELL=/bin/sh"
if wait_for "$name" "Exit from program" 150; then
  tmx send-keys -t "$name" F9
  wait_for "$name" "Type EXIT to return to GLYFDESK" 50 || fail "shell: no shell"
  tmx send-keys -t "$name" "sleep 297" Enter
  wait_until 50 job_runs || fail "shell: the job did not start"
  kill -TERM "$(cat "$WORK/$name/pid.txt")"
  check_result "$name" 143
  wait_until 30 job_gone || fail "shell: the shell's job outlived glyfdesk"
else
  fail "shell: main screen not shown"
fi

# 5. Headless: Break in the key script reaches the program that waits for a key.
mkdir -p "$WORK/script" "$WORK/script.tmp"
waitkey "$WORK/script"
cd "$WORK/script" || exit 1
rc=$(TMPDIR="$WORK/script.tmp" run_headless 60 "Down Enter Break F10" script.txt)
[ "$rc" = 0 ] || fail "script: exit status $rc (Break did not reach the DOS program)"
check_children_gone script

# 6. Without DOSBox the screen says what to install (the keys run out at "Type EXIT").
mkdir "$WORK/bin"
ln -s "$(command -v timeout)" "$WORK/bin/timeout"
rc=$(PATH="$WORK/bin" run_headless 60 "Down Enter" nodosbox.txt)
[ "$rc" = 124 ] || fail "nodosbox: exit status $rc"
grep -qF "DOSBox is needed to run MS-DOS programs: apt-get install dosbox" nodosbox.txt ||
  fail "nodosbox: the missing DOSBox is not named"

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "long work and children: all cases passed"
