#!/usr/bin/env bash
# Nothing holds glyfdesk or hides from the user, in a real terminal (a private tmux
# server, no X display):
# - every signal that would end a process is ignored or gives the terminal back;
# - a port that takes nothing yields to Ctrl+C, SIGTERM and SIGHUP, and a reader
#   that goes away is a message, not an end;
# - Home and End work as tmux sends them under a TERM that names other codes;
# - a copy shows its progress while it runs;
# - a DOS program that waits for a key (in DOSBox without a visible screen) is
#   announced, Ctrl+C ends it, and SIGTERM, SIGHUP or a crash of glyfdesk end it
#   too, its scratch folder removed; the DOS shell (F9) and the job it runs end with
#   glyfdesk and the terminal comes back;
# - headless, a key script's Break reaches the DOS program, and a missing DOSBox is
#   named. Also --help and --version on standard output.
set -u
# DOS programs run in DOSBox here, as this test is about DOSBox.
export GLYFDESK_DOS=dosbox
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
tmux_work holds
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

pid_of() { cat "$WORK/$1/pid.txt"; }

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
  for _ in $(seq 100); do [ "$(running sleep "sleep 29.7")" -gt 0 ] && break; sleep 0.1; done
  [ "$(running sleep "sleep 29.7")" -gt 0 ] || fail "$name: the port command did not start"
  sleep 0.3
  if [ "$how" = C-c ]; then
    tmx send-keys -t "$name" C-c
    # Well within the command's 29.7 s.
    wait_for "$name" "Printing stopped." 50 || { fail "$name: Ctrl+C did not stop the printing"; screen_text "$name"; }
    [ "$(running sleep "sleep 29.7")" = 0 ] || fail "$name: the port command outlived the stop"
    tmx send-keys -t "$name" Escape
    sleep 0.2
    tmx send-keys -t "$name" Escape
    check_result "$name" 0 && check_screen_back "$name"
  else
    kill "-$how" "$(pid_of "$name")"
    for _ in $(seq 50); do [ -e "$WORK/$name/result.txt" ] && break; sleep 0.1; done
    [ -e "$WORK/$name/result.txt" ] || fail "$name: SIGTERM/SIGHUP was held while printing"
    check_result "$name" $((128 + $(kill -l "$how"))) && check_screen_back "$name"
    [ "$(running sleep "sleep 29.7")" = 0 ] || fail "$name: the port command outlived glyfdesk"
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

# 5. Long work shows: a copy's progress box is seen while the copy runs.
name=copy
mkdir -p "$WORK/$name"
truncate -s 192M "$WORK/$name/BIG.FNT"
launch "$name" ""
if wait_for "$name" "Exit from program" 150; then
  tmx send-keys -t "$name" Down F5
  if wait_for "$name" "Where to copy the file" 50; then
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

# 6. The DOS shell holds the terminal and runs a job: SIGTERM to glyfdesk ends both,
# and the terminal comes back in its usual modes.
name=shell
launch "$name" "SHELL=/bin/sh"
if wait_for "$name" "Exit from program" 150; then
  tmx send-keys -t "$name" F9
  wait_for "$name" "Type EXIT to return to GLYFDESK" 50 || fail "shell: no shell"
  tmx send-keys -t "$name" "sleep 297" Enter
  wait_until 50 job_runs || fail "shell: the job did not start"
  kill -TERM "$(pid_of "$name")"
  check_result "$name" 143
  wait_until 30 job_gone || fail "shell: the shell's job outlived glyfdesk"
else
  fail "shell: main screen not shown"
fi

# 7. Headless without DOSBox: the screen says what to install (the keys run out at
# "Type EXIT").
mkdir -p "$WORK/nodosbox" "$WORK/bin"
waitkey "$WORK/nodosbox"
ln -s "$(command -v timeout)" "$WORK/bin/timeout"
cd "$WORK/nodosbox" || exit 1
rc=$(PATH="$WORK/bin" run_headless 60 "Down Enter" nodosbox.txt)
[ "$rc" = 124 ] || fail "nodosbox: exit status $rc"
grep -qF "DOSBox is needed to run MS-DOS programs: apt-get install dosbox" nodosbox.txt ||
  fail "nodosbox: the missing DOSBox is not named"

if ! command -v dosbox >/dev/null 2>&1; then
  echo "SKIP: dosbox is not installed; the cases with a DOS program were not run"
else
  # 8. A DOS program without a visible screen says so while it runs; Ctrl+C ends it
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

  # 9. glyfdesk ends while the DOS program runs: DOSBox and its folder go with it.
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
      kill "-$sig" "$(pid_of "$name")"
      check_result "$name" $((128 + $(kill -l "$sig"))) && check_screen_back "$name"
      check_children_gone "$name"
    else
      fail "$name: DOSBox did not start"
    fi
  done

  # 10. Headless: Break in the key script reaches the program that waits for a key.
  mkdir -p "$WORK/script" "$WORK/script.tmp"
  waitkey "$WORK/script"
  cd "$WORK/script" || exit 1
  rc=$(TMPDIR="$WORK/script.tmp" run_headless 60 "Down Enter Break F10" script.txt)
  [ "$rc" = 0 ] || fail "script: exit status $rc (Break did not reach the DOS program)"
  check_children_gone script
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "nothing holds glyfdesk: all cases passed"
