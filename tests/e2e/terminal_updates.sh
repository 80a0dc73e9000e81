#!/usr/bin/env bash
# The terminal front end's updates (glyfdesk in a private tmux server): after keys
# that move the highlight and scroll the list, the terminal shows what the emulated
# screen holds (the headless screen dump after the same keys), and each key's update
# reaches the terminal in one write of fewer than 600 bytes.
set -u
# shellcheck source=SCRIPTDIR/lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
need_tmux
tmux_work upd
unset GLYFDESK_DISPLAY GLYFDESK_DUMP GLYFDESK_KEYS

# Enough entries that the list scrolls; sizes differ so that the panel changes too.
mkdir "$WORK/dir"
for i in $(seq 1 14); do head -c $((i * 256)) /dev/zero > "$WORK/dir/$(printf 'FONT%02d.FNT' "$i")"; done
cd "$WORK/dir" || exit 1
keys="Down Down Down Down Down Down Down Down Down Down Up Up Up Up Up Up Up Up Down"

screen() { tmux -L "$SOCKET" capture-pane -p -t upd | sed 's/ *$//'; }
io() { awk -v k="$2" '$1 == k ":" { print $2 }' "/proc/$1/io"; }

tmux -L "$SOCKET" -f /dev/null new-session -d -s upd -x 80 -y 25 -c "$WORK/dir" \
  "TERM=screen LANG=C.UTF-8 sh -c 'echo \$\$ > $WORK/pid; exec \"$GLYFDESK_BIN\"'; sleep 60"
wait_for upd "Exit from program"
pid=$(cat "$WORK/pid")
for key in $keys; do
  before=$(screen)
  writes=$(io "$pid" syscw)
  bytes=$(io "$pid" wchar)
  tmux -L "$SOCKET" send-keys -t upd "$key"
  for _ in $(seq 100); do [ "$(screen)" != "$before" ] && break; sleep 0.05; done
  sleep 0.1  # nothing more may follow
  writes=$(($(io "$pid" syscw) - writes))
  bytes=$(($(io "$pid" wchar) - bytes))
  [ "$writes" = 1 ] || fail "$key: the update took $writes writes"
  [ "$bytes" -lt 600 ] || fail "$key: $bytes bytes for one key"
done
screen > terminal.txt
tmux -L "$SOCKET" send-keys -t upd F10

GLYFDESK_DISPLAY=headless GLYFDESK_KEYS="$keys" GLYFDESK_DUMP="$WORK/dump.txt" "$GLYFDESK_BIN" >/dev/null 2>&1
head -25 "$WORK/dump.txt" | sed 's/ *$//' > headless.txt
grep -q "File name   : FONT03.FNT" headless.txt || fail "the headless run did not end where expected"
diff headless.txt terminal.txt >/dev/null || { fail "the terminal does not show the emulated screen"; diff headless.txt terminal.txt; }

[ "$failures" = 0 ] && echo "terminal updates: all cases passed"
exit $((failures > 0))
