#!/usr/bin/env bash
# Nothing holds glyfdesk in a real terminal (a private tmux server): every signal that
# would end a process either is ignored or gives the terminal back as it was; a port
# that takes nothing yields to Ctrl+C, SIGTERM and SIGHUP, and a reader that goes
# away is a message, not an end. Also: Home and End as tmux sends them under a TERM
# that names other codes, and --help / --version on standard output.
set -u
# shellcheck source=SCRIPTDIR/lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

# --help and --version need no terminal.
out=$("$GLYFDESK_BIN" --help 2>/dev/null) && grep -q '^Usage: glyfdesk' <<< "$out" ||
  fail "--help: no syntax on standard output with status 0"
grep -q -- '--version' <<< "$out" || fail "--help does not name --version"
[ "$("$GLYFDESK_BIN" --version 2>/dev/null)" = "glyfdesk 1.2" ] || fail "--version: $("$GLYFDESK_BIN" --version 2>&1)"
"$GLYFDESK_BIN" --frobnicate >/dev/null 2>&1
[ $? = 2 ] || fail "an unknown -- option does not end with status 2"

need_tmux
tmux_work sig
tmx() { tmux -L "$SOCKET" "$@"; }
# A session for the whole script, so that the server outlives each case's session.
tmx -f /dev/null new-session -d -s keeper "sleep infinity"

# launch NAME ENV [ARGS]: glyfdesk with ARGS in a fresh 80x25 pane (session NAME, in
# $WORK/NAME), as start_case starts it, with the env(1) settings ENV last (TERM may
# be one of them) and no X display.
launch() {
  local dir="$WORK/$1"
  mkdir -p "$dir"
  tmx -f /dev/null new-session -d -s "$1" -x 80 -y 25 -c "$dir" \
    "env -u GLYFDESK_DISPLAY -u GLYFDESK_DUMP -u GLYFDESK_KEYS -u DISPLAY TERM=screen LANG=C.UTF-8 $2 PS1='$ ' sh" ||
    fail "$1: tmux could not start the session"
  tmx send-keys -t "$1" \
    "sh -c 'echo \$\$ > pid.txt; exec \"$GLYFDESK_BIN\" ${3:-}'; echo \"rc=\$?\" > result.tmp; stty -a >> result.tmp; mv result.tmp result.txt" Enter
}

# The pane after glyfdesk has ended: off the alternate screen, with the cursor shown.
check_screen_back() {
  local modes
  modes=$(tmx display-message -p -t "$1" '#{alternate_on} #{cursor_flag}')
  [ "$modes" = "0 1" ] || fail "$1: the terminal was not given back (alternate screen, cursor: $modes)"
}

pid_of() { cat "$WORK/$1/pid.txt"; }

# Processes whose command line is exactly $1 (the port commands below are unique).
running() { ps -eo stat=,args= | awk -v c="$1" '$1 !~ /^Z/ { $1 = ""; sub(/^ /, ""); if ($0 == c) n++ } END { print n + 0 }'; }

# 1. Every signal whose default ends the process, in batches of ten at once.
ignored=" PIPE XFSZ PROF VTALRM IO "
signals=()
for n in $(seq 1 64); do
  name=$(kill -l "$n" 2>/dev/null) && [ -n "$name" ] || continue
  case " KILL STOP CONT CHLD TSTP TTIN TTOU URG WINCH " in *" $name "*) continue ;; esac
  signals+=("$name")
done
[ "${#signals[@]}" -gt 40 ] || fail "only ${#signals[@]} signals found to try"
for ((at = 0; at < ${#signals[@]}; at += 10)); do
  batch=("${signals[@]:at:10}")
  for sig in "${batch[@]}"; do launch "s$sig" ""; done
  for sig in "${batch[@]}"; do
    if wait_for "s$sig" "Exit from program" 150; then
      kill "-$sig" "$(pid_of "s$sig")"
    else
      fail "s$sig: main screen not shown"
    fi
  done
  for sig in "${batch[@]}"; do
    if [[ "$ignored" == *" $sig "* ]]; then
      sleep 0.3
      screen_text "s$sig" | grep -qF "Exit from program" || fail "s$sig: an ignored signal ended the program"
      tmx send-keys -t "s$sig" F10
      expected=0
    elif [ "$sig" = INT ]; then
      expected=255
    else
      expected=$((128 + $(kill -l "$sig")))
    fi
    check_result "s$sig" "$expected" && check_screen_back "s$sig"
    tmx kill-session -t "s$sig" >/dev/null 2>&1
  done
done

# 2. A port command that never reads: Ctrl+C stops the printing and ends the command;
# SIGTERM and SIGHUP end the program (and the command) at once.
for how in C-c TERM HUP; do
  name="port$how"
  mkdir -p "$WORK/$name"
  head -c 4096 /dev/zero > "$WORK/$name/FONT.FNT"
  launch "$name" "GLYFDESK_LPT1='|sleep 29.7'" "FONT.FNT -D"
  if ! wait_for "$name" "Where do you want to store" 150; then
    fail "$name: no print dialog"
    continue
  fi
  tmx send-keys -t "$name" PgDn Enter
  for _ in $(seq 100); do [ "$(running "sleep 29.7")" -gt 0 ] && break; sleep 0.1; done
  [ "$(running "sleep 29.7")" -gt 0 ] || fail "$name: the port command did not start"
  sleep 0.3
  if [ "$how" = C-c ]; then
    tmx send-keys -t "$name" C-c
    # Well within the command's 29.7 s.
    wait_for "$name" "Printing stopped." 50 || { fail "$name: Ctrl+C did not stop the printing"; screen_text "$name"; }
    [ "$(running "sleep 29.7")" = 0 ] || fail "$name: the port command outlived the stop"
    tmx send-keys -t "$name" Escape
    sleep 0.2
    tmx send-keys -t "$name" Escape
    check_result "$name" 0 && check_screen_back "$name"
  else
    kill "-$how" "$(pid_of "$name")"
    for _ in $(seq 50); do [ -e "$WORK/$name/result.txt" ] && break; sleep 0.1; done
    [ -e "$WORK/$name/result.txt" ] || fail "$name: SIGTERM/SIGHUP was held while printing"
    check_result "$name" $((128 + $(kill -l "$how"))) && check_screen_back "$name"
    [ "$(running "sleep 29.7")" = 0 ] || fail "$name: the port command outlived glyfdesk"
  fi
  tmx kill-session -t "$name" >/dev/null 2>&1
done

# 3. A named pipe whose reader takes a little and goes away while the rest waits to
# be written (its pipe made small, so that the listing does not fit): a message,
# and the program goes on.
name=fifo
mkdir -p "$WORK/$name"
head -c 4096 /dev/zero > "$WORK/$name/FONT.FNT"
mkfifo "$WORK/$name/printer"
launch "$name" "GLYFDESK_LPT1='$WORK/$name/printer'" "FONT.FNT -D"
if wait_for "$name" "Where do you want to store" 150; then
  perl -e 'use Fcntl; open(my $f, "+<", $ARGV[0]) or die; fcntl($f, 1031, 4096) or die;  # F_SETPIPE_SZ
           sleep 1; sysread($f, my $some, 100); exit 0' "$WORK/$name/printer" &
  reader=$!
  sleep 0.3
  tmx send-keys -t "$name" PgDn Enter
  wait_for "$name" "the reader stopped; set GLYFDESK_LPT1" 100 || { fail "fifo: no message"; screen_text "$name"; }
  wait "$reader"
  tmx send-keys -t "$name" Escape
  sleep 0.2
  tmx send-keys -t "$name" Escape
  check_result "$name" 0 && check_screen_back "$name"
else
  fail "fifo: no print dialog"
fi

# 4. Home and End under TERM=xterm, whose entry names other codes than tmux sends.
name=homeend
mkdir -p "$WORK/$name"
for i in $(seq -w 1 30); do mkdir "$WORK/$name/D$i"; done
launch "$name" "TERM=xterm"
if wait_for "$name" "Exit from program" 150; then
  tmx send-keys -t "$name" End
  wait_for "$name" "File name   : D30" 50 || fail "homeend: End did not reach the last entry"
  tmx send-keys -t "$name" Home Down
  wait_for "$name" "File name   : D01" 50 || fail "homeend: Home did not reach the first entry"
  tmx send-keys -t "$name" F10
  check_result "$name" 0
else
  fail "homeend: main screen not shown"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "signals and ports: all cases passed"
