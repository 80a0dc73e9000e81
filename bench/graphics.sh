#!/usr/bin/env bash
# The screen as a picture in a terminal, in a directory of 512 fonts with long names:
# - per Down key on the main screen: the instructions (callgrind, a run with N Down
#   keys minus a run with none, over N), the bytes written to the terminal and the
#   writes per key (strace), with sixel (answering as xterm as a VT340) and with the
#   kitty protocol (answering as kitty), on a pseudo-terminal of 80x25 cells of 10x20
#   pixels (xterm's 10x20 font: the picture at the adapter's size) and of 16x32 pixels
#   (twice its size); cells drawn as before are measured beside for the reference.
#   Goals: < 40 KB and < 2,000,000 instructions per Down key, one write per key.
# - the start's wait for the terminal's answers, from the questions' write to the
#   terminal mode's restore (strace), in tmux, which answers that it shows no
#   pictures, and with TERM=linux, where nothing is asked. Goal: no visible delay
#   (well below 10 ms where the terminal answers).
#
# usage: bench/graphics.sh [GLYFDESK...]   (default: build/glyfdesk; KEYS=N Down keys)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/fontdir.sh"
keys=${KEYS:-20}
bench_programs "$@"
for tool in valgrind strace python3; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
bench_fonts_in_tmux graphbench

xterm_answers='\x1b[?1;0;256S\x1b[?2;0;1280;800S\x1b[?63;1;2;4;6;9;15;16;22;28c'
kitty_answers='\x1b_Gi=31;OK\x1b\\\x1b[?62;22c'

# The terminal: a pseudo-terminal of 80x25 cells of the given pixels that answers the
# questions, types Down keys one at a time, each once the screen before it is out
# (nothing written for a while), then F10. Prints the bytes the program wrote.
cat > "$work/terminal.py" <<'PY'
import os, pty, select, struct, sys, termios, fcntl, time
answers = sys.argv[1].encode().decode('unicode_escape').encode('latin1')
cell_w, cell_h, downs = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
pid, fd = pty.fork()
if pid == 0:
    os.environ.update(TERM='xterm-256color', LANG='C.UTF-8')
    os.execvp(sys.argv[5], sys.argv[5:])
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack('HHHH', 25, 80, 80 * cell_w, 25 * cell_h))
written = 0
asked = False
def settle(quiet):
    global written, asked
    last = time.time()
    while time.time() - last < quiet:
        if not select.select([fd], [], [], 0.05)[0]:
            continue
        try:
            data = os.read(fd, 1 << 20)
        except OSError:
            return False
        if not data:
            return False
        written += len(data)
        last = time.time()
        if not asked and b'\x1b[c' in data:
            asked = True
            os.write(fd, answers)
    return True
settle(3.0)
for _ in range(downs):
    os.write(fd, b'\x1bOB')
    settle(1.0)
os.write(fd, b'\x1b[21~')
while settle(1.0):
    pass
os.waitpid(pid, 0)
print(written)
PY

# measure ANSWERS W H SETTING PROGRAM: instructions, bytes and writes per Down key.
measure() {
  local none many bytes_none bytes_many writes
  bytes_none=$(GLYFDESK_GRAPHICS=$4 python3 "$work/terminal.py" "$1" "$2" "$3" 0 \
    valgrind -q --tool=callgrind --callgrind-out-file="$work/cg0" "$5")
  bytes_many=$(GLYFDESK_GRAPHICS=$4 python3 "$work/terminal.py" "$1" "$2" "$3" "$keys" \
    valgrind -q --tool=callgrind --callgrind-out-file="$work/cg1" "$5")
  none=$(callgrind_totals "$work/cg0")
  many=$(callgrind_totals "$work/cg1")
  # Writes to the terminal: those of a run with the keys, past the first screen's.
  GLYFDESK_GRAPHICS=$4 python3 "$work/terminal.py" "$1" "$2" "$3" "$keys" \
    strace -e trace=write -e signal=none -o "$work/trace" "$5" >/dev/null
  writes=$(grep -c '^write(1,' "$work/trace")
  GLYFDESK_GRAPHICS=$4 python3 "$work/terminal.py" "$1" "$2" "$3" 0 \
    strace -e trace=write -e signal=none -o "$work/trace" "$5" >/dev/null
  writes=$((writes - $(grep -c '^write(1,' "$work/trace")))
  awk -v a="$none" -v b="$many" -v ba="$bytes_none" -v bb="$bytes_many" -v w="$writes" -v n="$keys" \
    'BEGIN { printf "%9d instructions, %6d bytes, %.1f writes per key\n", (b - a) / n, (bb - ba) / n, w / n }'
}

# start_wait TERM PROGRAM: milliseconds from the questions to the terminal mode's
# restore in a tmux pane, or "-" when nothing was asked.
start_wait() {
  rm -f "$work/trace" "$work/ended"
  tmux -S "$socket" -f /dev/null new-session -d -s wait -x 80 -y 25 -c "$work/fonts" \
    "TERM=$1 LANG=C.UTF-8 strace -ttt -e trace=write,ioctl -o '$work/trace' '$2'; touch '$work/ended'; sleep 60"
  local k
  for ((k = 0; k < 100; k++)); do
    tmux -S "$socket" capture-pane -p -t wait | grep -qF "Exit from program" && break
    sleep 0.1
  done
  tmux -S "$socket" send-keys -t wait F10
  for ((k = 0; k < 100; k++)); do [[ -e $work/ended ]] && break; sleep 0.1; done
  tmux -S "$socket" kill-session -t wait
  awk '/write\(1, "\\33_Gi=31/ { asked = $1 } asked && /TCSETS/ { printf "%.2f", ($1 - asked) * 1000; done = 1; exit }
       END { if (!done) print "-" }' "$work/trace"
}

echo "per Down key in a directory of 512 long-named fonts ($keys keys), 80x25 cells"
echo "(goals with pictures: < 2,000,000 instructions and < 40,960 bytes per key, one write)"
for program in "${programs[@]}"; do
  echo "$program"
  for cell in "10 20" "16 32"; do
    read -r w h <<<"$cell"
    echo "  cells of ${w}x$h pixels"
    printf '    %-16s %s\n' "cells (reference)" "$(measure "$xterm_answers" "$w" "$h" off "$program")"
    printf '    %-16s %s\n' "sixel" "$(measure "$xterm_answers" "$w" "$h" auto "$program")"
    printf '    %-16s %s\n' "kitty" "$(measure "$kitty_answers" "$w" "$h" auto "$program")"
  done
  echo "  the start's wait for the answers: in tmux $(start_wait screen "$program") ms," \
    "with TERM=linux $(start_wait linux "$program") (- : nothing asked)"
done
