#!/usr/bin/env bash
# The editor in a real terminal (a private tmux server): the terminal sends the
# reports it sends for a click, a drag and the wheel (xterm's encoding, as tmux passes
# them on), and the glyph, the saved file and the terminal's mouse modes show what
# came of them. The glyph drawn is copied into an 8-row font, flipped and shifted,
# previewed, and undone back to the bytes read, so that Esc asks nothing.
set -u
# shellcheck source=SCRIPTDIR/lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
need_tmux
tmux_work mouse
tmux -L "$SOCKET" -f /dev/null new-session -d -s keeper "sleep infinity"

# report BUTTON COLUMN ROW: the bytes of one mouse report (1-based cell), as hex for
# send-keys -H. Button 0 is a press of the left button, 3 a release, 32 a move with
# it held, 64 and 65 the wheel.
report() { printf '1b 5b 4d %x %x %x' $((32 + $1)) $((32 + $2)) $((32 + $3)); }
# send REPORT...: each report on its own, as a hand sends them.
send() {
  local r
  for r in "$@"; do
    # shellcheck disable=SC2086  # the bytes go as separate words
    tmux -L "$SOCKET" send-keys -t ed -H $(report $r)
    sleep 0.1
  done
}
modes() { tmux -L "$SOCKET" display -p -t ed '#{mouse_standard_flag}#{mouse_button_flag}#{mouse_any_flag}'; }

mkdir -p "$WORK/ed"
head -c 4096 /dev/zero > "$WORK/ed/A.FNT"
head -c 2048 /dev/zero > "$WORK/ed/B.FNT"
start_case ed 80 25 GLYFDESK_GRAPHICS=off
wait_for ed "Exit from program" || fail "ed: main screen not shown"
[ "$(modes)" = 000 ] || fail "ed: the main screen takes the mouse from the terminal ($(modes))"
# The list is "..", A.FNT, B.FNT. The pixel cells start at column 30, row 5.
tmux -L "$SOCKET" send-keys -t ed Down F4
wait_for ed "F1 - More keys" || fail "ed: the editor did not start"
for _ in $(seq 50); do [ "$(modes)" = 011 ] && break; sleep 0.1; done
[ "$(modes)" = 011 ] || fail "ed: the editor did not ask for button-event tracking ($(modes))"
send "0 30 5" "3 30 5"                      # click: row 1, column 1
send "0 30 6" "32 33 6" "32 37 6" "3 37 6"  # drag across row 2
send "0 30 7" "32 30 9" "3 30 9"            # drag down column 1, rows 3 to 5
send "0 31 9" "3 31 9" "0 31 9" "3 31 9"    # two clicks: as it was
send "64 10 10" "64 10 10" "65 10 10"       # the wheel: forward two, back one
wait_for ed "ASCII :   1(01)h" || fail "ed: the wheel did not step to glyph 1"
send "0 37 5" "3 37 5"                      # glyph 1, row 1, column 8
tmux -L "$SOCKET" send-keys -t ed F2 Home
wait_for ed "ASCII :   0(00)h" || fail "ed: Home did not come back to glyph 0"
rows=$(screen_text ed | sed -n '5,10p' | grep -o '├[^┤]*┤' | tr -d '\n')
[ "$rows" = "├█       ┤├████████┤├█       ┤├█       ┤├█       ┤├        ┤" ] ||
  fail "ed: glyph 0 shows otherwise: $rows"
expected=$(printf '80 ff 80 80 80'; printf ' 00%.0s' $(seq 11); printf ' 01')
got=$(od -An -tx1 -N17 "$WORK/ed/A.FNT" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
[ "$got" = "$expected" ] || fail "ed: the saved file holds $got"
tmux -L "$SOCKET" send-keys -t ed c Escape
wait_for ed "Exit from program" || fail "ed: Esc did not leave the saved font at once"
for _ in $(seq 50); do [ "$(modes)" = 000 ] && break; sleep 0.1; done
[ "$(modes)" = 000 ] || fail "ed: the mouse stays with the program after the editor ($(modes))"

# Glyph 0 copied into B's glyph A: its top 8 rows, flipped left-right, shifted up.
tmux -L "$SOCKET" send-keys -t ed Down F4
wait_for ed "Matrix: 8x8" || fail "ed: B.FNT is not in the editor"
tmux -L "$SOCKET" send-keys -t ed g A Enter v h w
wait_for ed "ASCII :  65(41)h" || fail "ed: G A did not go to glyph 65"
sleep 0.3
rows=$(screen_text ed | sed -n '5,12p' | grep -o '├[^┤]*┤' | tr -d '\n')
[ "$rows" = "├████████┤├       █┤├       █┤├       █┤├        ┤├        ┤├        ┤├       █┤" ] ||
  fail "ed: the pasted glyph, flipped and shifted, shows otherwise: $rows"
tmux -L "$SOCKET" send-keys -t ed t
wait_for ed "Preview of B.FNT, 8x8" || fail "ed: no preview"
tmux -L "$SOCKET" send-keys -t ed x u u u
sleep 0.5
rows=$(screen_text ed | sed -n '5,12p' | grep -o '├[^┤]*┤' | tr -d '\n')
[ "$rows" = "$(printf '├        ┤%.0s' $(seq 8))" ] || fail "ed: undo did not clear the glyph: $rows"
tmux -L "$SOCKET" send-keys -t ed Escape
wait_for ed "Exit from program" || fail "ed: Esc asked after everything was undone"
cmp -s "$WORK/ed/B.FNT" <(head -c 2048 /dev/zero) || fail "ed: B.FNT was written"
tmux -L "$SOCKET" send-keys -t ed F10
check_result ed 0

[ "$failures" = 0 ] || exit 1
echo "ok"
