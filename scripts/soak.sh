#!/usr/bin/env bash
# Key soak: GLYFDESK headless in a tree of real-looking fonts and odd files, driven by
# a seeded random key script through the main screen, help, viewer, editor (with
# saves), copy, delete, print to a file, create and the DOS shell.
#
# usage: scripts/soak.sh [KEYS [SEED [KEYS_PER_SESSION]]]
#   Defaults: 100,000 keys, the seed SEED or else the date's day number (printed, so
#   that a failure can be repeated), 500 keys a session. GLYFDESK_BIN names the
#   program; by default the sanitizer build, build-asan/glyfdesk (scripts/sanitize.sh
#   makes it), under the sanitizers' settings. CTest runs a short soak (e2e.soak:
#   3,000 keys, seed 11, 150 keys a session) against the program it tests.
#
# The keys are cut into sessions (a key script must fit into one environment
# variable); each session starts the program afresh in a random directory of the
# tree and ends when its keys run out (or on F10). Between sessions the tree keeps
# what the keys did to it. A session either only reads (no F4 to F8 in its keys) or
# may also write; the checks after every session:
#   - it ended in order: F10 (0), keys used up (124), or a run-time error report,
#     which is counted and shown; a signal, a sanitizer report (status 86 or its text
#     on standard error) or a hang (killed after SOAK_TIMEOUT seconds) fails;
#   - a reading session changed nothing in the tree (names, kinds, sizes, modes,
#     times, link targets and contents);
#   - a writing session without F8 takes away no file whose name it did not type;
#   - the read-only font is never changed, by any session;
# and at the end: the directory beside the tree is untouched, and every file of the
# tree whose name and size make it a font loads, with exactly its glyphs in the
# character generator.
#
# Confinement: the program runs as root and its keys may climb out of the tree, so
# the whole soak runs in a private mount namespace with the tree on a small tmpfs
# (32 MiB: a copy of the huge sparse file fills it, and must fail cleanly), and each
# session in a further namespace where every other mount is read-only. A write outside
# the tree can therefore not happen; the check of the directory beside the tree makes
# sure of it. Without root or mount namespaces the soak is skipped.
#
# Prints one line of figures at the end (keys, sessions, ends by kind, seconds).
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
keys_total=${1:-100000}
seed=${2:-${SEED:-$(($(date +%s) / 86400))}}
per_session=${3:-500}
if [ -z "${GLYFDESK_BIN:-}" ]; then
  GLYFDESK_BIN=$root/build-asan/glyfdesk
  [ -x "$GLYFDESK_BIN" ] || { echo "no program at $GLYFDESK_BIN (run scripts/sanitize.sh first, or set GLYFDESK_BIN)" >&2; exit 1; }
  # shellcheck source=SCRIPTDIR/sanitizer-env.sh
  . "$root/scripts/sanitizer-env.sh"
fi
GLYFDESK_BIN=$(realpath "$GLYFDESK_BIN")
session_timeout=${SOAK_TIMEOUT:-120}

# shellcheck source=SCRIPTDIR/../tests/e2e/lib/common.sh
. "$root/tests/e2e/lib/common.sh"
private_mounts "the soak needs root and mount namespaces to keep the program inside its tree" \
  "$keys_total" "$seed" "$per_session"

work=$(mktemp -d /tmp/glyf-soak.XXXXXX)
trap 'umount "$work/tree" 2>/dev/null; rm -rf "$work"' EXIT
tree=$work/tree
state=$work/state
mkdir -p "$tree" "$state" "$work/bin" "$work/outside"
mount -t tmpfs -o size=32m,mode=0755 glyfsoak "$tree" || { echo "FAIL: no tmpfs for the tree"; exit 1; }

# --- the tree ---------------------------------------------------------------------
# Font contents come from the seed too, so that a run can be repeated exactly.
RANDOM=$seed
bytes() {  # N: N pseudo-random bytes, from 128 random bytes at shifting offsets
  local n=$1 hex="" i
  for ((i = 0; i < 64; i++)); do hex+=$(printf '%04x' $RANDOM); done
  awk -v n="$n" -v b="$hex" 'BEGIN {
    for (i = 0; i < n; i++) printf "%s", substr(b, ((i * 7 + int(i / 128)) % 128) * 2 + 1, 2)
  }' | xxd -r -p
}
font() { bytes $((256 * $1)); }

(
  cd "$tree" || exit 1
  for h in $(seq 1 32); do font "$h" > "$(printf 'H%02d.FNT' "$h")"; done
  for h in 8 14 16; do { bytes 20; font "$h"; } > "F$h.FON"; done
  { bytes 20; font 11; } > "headered eleven.fon"
  font 16 | head -c 4097 > ODD.FNT
  font 14 | head -c 3583 > ODD2.FNT
  font 10 > ODDTAIL.FON  # a .FON without its header: 2540 rows' worth
  font 16 > READONLY.FNT
  chmod a-w READONLY.FNT
  : > ZERO.FNT
  truncate -s $((4 * 1024 * 1024 * 1024 + 4096)) HUGE.FNT  # past 4 GiB, sparse
  truncate -s $((3 * 1024 * 1024 * 1024)) BIG.FON
  mkfifo PIPE.FNT
  ln -s nowhere.fnt LOST.FNT
  mkdir DIR.FNT && font 8 > DIR.FNT/INSIDE.FNT
  font 16 > "A rather long font name for the soak.fnt"
  font 14 > "another_long_name_v2.FNT"
  font 8 > "café.fnt"
  font 16 > "Ölschrift.fon.fnt"
  font 10 > "日本語.fnt"
  font 16 > "lower.fnt"
  bytes 300 > TOOL.COM
  printf 'echo hi\r\n' > RUN.BAT
  mkdir -p SUB/DEEP "Long Directory Name"
  font 16 > SUB/S16.FNT
  font 8 > SUB/DEEP/D8.FNT
  { bytes 20; font 14; } > SUB/DEEP/D14.FON
  font 11 > "Long Directory Name/L11.FNT"
) || { echo "FAIL: could not build the tree"; exit 1; }
echo "sentinel" > "$work/outside/KEEP.FNT"
outside_before=$(ls -la --time-style=full-iso "$work/outside"; md5sum "$work/outside/KEEP.FNT")

# The command interpreter does nothing; DOSBox and the print spooler are out of reach
# (the program's PATH holds only this empty folder), printer and serial ports lead
# to /dev/null.
printf '#!/bin/sh\nexit 0\n' > "$work/bin/comspec"
chmod +x "$work/bin/comspec"
mkdir -p "$work/bin/path"

# --- snapshots --------------------------------------------------------------------
snapshot() {  # one line per entry; contents of regular files under 1 MiB
  (cd "$tree" && find . -printf '%p\t%y\t%s\t%m\t%T@\t%l\n' | LC_ALL=C sort &&
    find . -type f -size -1024k -exec md5sum {} + | LC_ALL=C sort)
}
readonly_line() { grep -F "./READONLY.FNT" "$1"; }
regular_files() { awk -F'\t' '$2 == "f" { print $1 }' "$1" | LC_ALL=C sort; }

# --- key scripts ------------------------------------------------------------------
NAMED=" F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 Up Down Left Right Home End PgUp PgDn Ins Del Enter Esc Space Backspace Tab "
NAMES=(NEW.FNT COPY1.FNT COPY2.FON OUT.LST PRN.LST Ölfont.fnt LONGERNAME.FNT '..\UP.FNT' 'SUB\IN.FNT' x
  12345678.FNT ré.fon 'A:B.FNT' '*.FNT' NUL COM1.FNT H16.FNT READONLY.FNT 'DIR.FNT' ZERO.FNT)
NAV=(Down Down Down Up Up PgDn PgUp Home End)
tokens=()
count=0
emit() {
  local t
  for t in "$@"; do
    tokens+=("$t")
    if [[ $NAMED == *" $t "* ]]; then count=$((count + 1)); else count=$((count + ${#t})); fi
  done
}
one_of() {  # emits one of its arguments, chosen at random
  shift $((RANDOM % $#))
  emit "$1"
}

# One session's keys into tokens; $1 = 1 when it may write.
make_session() {
  local write=$1 st=main ret=main r
  tokens=()
  count=0
  while ((count < per_session)); do
    r=$((RANDOM % 100))
    case $st in
      main)
        if ((r < 30)); then one_of "${NAV[@]}"
        elif ((r < 40)); then emit Enter
        elif ((r < 44)); then emit F1; st=help; ret=main
        elif ((r < 47)); then emit F2
        elif ((r < 55)); then emit F3; st=viewer
        elif ((r < 57)); then emit F9
        elif ((r < 60)); then one_of Esc Left Right Tab Ins Del Backspace q Space
        elif ((write && r < 68)); then emit F4; st=editor
        elif ((write && r < 73)); then emit F5; st=copy
        elif ((write && r < 78)); then emit F6; st=print
        elif ((write && r < 83)); then emit F7; st=create
        elif ((write && r < 88)); then emit F8; st=delete
        else one_of "${NAV[@]}"
        fi ;;
      help)
        if ((r < 25)); then emit Esc; st=$ret
        else one_of PgDn PgUp Down Up Enter Home End
        fi ;;
      viewer)
        if ((r < 12)); then emit Esc; st=main
        elif ((r < 16)); then emit F1; st=help; ret=viewer
        else one_of Down Up Left Right PgDn PgUp Home End
        fi ;;
      editor)
        if ((r < 6)); then
          emit Esc
          # A question about unsaved changes, if one comes, gets one of these.
          one_of y n Esc Enter
          st=main
        elif ((r < 10)); then emit F2
        elif ((r < 14)); then emit F3; st=line; ret=editor
        elif ((r < 17)); then emit F1; st=help; ret=editor
        elif ((r < 45)); then emit Space
        else one_of Down Up Left Right PgDn PgUp Home End
        fi ;;
      line)
        if ((r < 70)); then one_of "${NAMES[@]}"; emit Enter
        elif ((r < 90)); then emit Esc
        else emit Enter
        fi
        # An overwrite question, if one comes, gets an answer.
        if ((RANDOM % 3 == 0)); then one_of y n Esc; fi
        st=$ret ;;
      copy)
        st=line; ret=main ;;
      delete)
        one_of y Y n Esc Enter F8
        st=main ;;
      print)
        if ((r < 20)); then
          # To a file: the file row, a name, then the row that prints.
          emit PgUp Down Down Down Down Down Enter
          one_of "${NAMES[@]}"
          emit Enter PgDn Enter
        elif ((r < 28)); then emit PgDn Enter  # to the port chosen (all lead to /dev/null)
        elif ((r < 55)); then one_of Down Up PgUp PgDn
        elif ((r < 75)); then one_of Enter Space
        elif ((r < 80)); then emit F1; st=help; ret=print
        elif ((r < 88)); then emit "$((RANDOM % 300))" Enter
        else emit Esc; st=main
        fi ;;
      create)
        if ((r < 25)); then
          # A new font of some height (1 to 32 are taken), edited at once.
          emit Enter "$((RANDOM % 36))" Enter
          st=editor
        elif ((r < 35)); then
          # A font loader: its font, then the program's name.
          emit PgUp Enter
          one_of H16.FNT F14.FON H08.FNT ZERO.FNT "${NAMES[@]}"
          emit Enter
          one_of LOADER.COM LOAD2.COM NOTCOM.EXE "${NAMES[@]}"
          emit Enter
          st=main
        elif ((r < 42)); then emit PgDn Enter; st=main  # the loader as source text
        elif ((r < 60)); then one_of Down Up PgUp PgDn
        elif ((r < 70)); then emit Space
        elif ((r < 75)); then emit F1; st=help; ret=create
        else emit Esc; st=main
        fi ;;
    esac
  done
  if ((RANDOM % 2 == 0)); then emit Esc Esc Esc F10; fi
}

# --- one session ------------------------------------------------------------------
# Every mount but the tree read-only, then the program in DIR with the key script.
confine='
tree=$1 outside=$2; shift 2
while read -r _ _ _ _ mnt _; do
  [ "$mnt" = "$tree" ] || mount -o remount,bind,ro "$mnt" 2>/dev/null
done < /proc/self/mountinfo
if touch "$outside/probe" 2>/dev/null; then echo "confinement failed" >&2; exit 97; fi
cd "$1" || exit 98
shift
exec "$@"'

run_session() {  # DIR KEYS -> status
  local dir=$1 keys=$2 rc=0
  unshare -m --propagation private bash -c "$confine" _ "$tree" "$work/outside" "$dir" \
    /usr/bin/timeout --preserve-status -k 10 "$session_timeout" \
    /usr/bin/env -i PATH="$work/bin/path" HOME="$work/outside" LANG=C.UTF-8 \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" LSAN_OPTIONS="${LSAN_OPTIONS:-}" \
    GLYFDESK_DISPLAY=headless GLYFDESK_KEYS="$keys" COMSPEC="$work/bin/comspec" \
    GLYFDESK_LPT1=/dev/null GLYFDESK_LPT2=/dev/null GLYFDESK_LPT3=/dev/null \
    GLYFDESK_COM1=/dev/null GLYFDESK_COM2=/dev/null \
    "$GLYFDESK_BIN" >"$state/out" 2>"$state/err" </dev/null || rc=$?
  echo "$rc"
}

# --- the soak ---------------------------------------------------------------------
start=$SECONDS
keys_done=0
sessions=0
changed=0  # writing sessions that changed the tree
declare -A ends=()
while ((keys_done < keys_total)); do
  sessions=$((sessions + 1))
  write=$((RANDOM % 5 < 2))
  make_session "$write"
  keys_done=$((keys_done + count))
  mapfile -t dirs < <(cd "$tree" && find . -type d | LC_ALL=C sort)
  dir=$tree/${dirs[RANDOM % ${#dirs[@]}]#./}
  script="${tokens[*]}"
  snapshot > "$state/before"
  rc=$(run_session "$dir" "$script")
  snapshot > "$state/after"
  what="session $sessions (seed $seed, $([ "$write" = 1 ] && echo writing || echo reading), in ${dir#"$tree"})"
  case $rc in
    0) ends[F10]=$((${ends[F10]:-0} + 1)) ;;
    124) ends[keys-used]=$((${ends[keys-used]:-0} + 1)) ;;
    86) fail "$what: sanitizer report"; sed -n '1,40p' "$state/err" ;;
    97) echo "FAIL: could not make the mounts read-only"; exit 1 ;;
    143) fail "$what: hung (no end within ${session_timeout}s)" ;;
    *)
      if ((rc > 128)); then
        fail "$what: killed by signal $((rc - 128))"
        sed -n '1,40p' "$state/err"
      else
        ends["runtime-error-$rc"]=$((${ends["runtime-error-$rc"]:-0} + 1))
        echo "note: $what ended with: $(tr -d '\r' < "$state/out" | grep -a 'Runtime error' | tail -1)"
      fi ;;
  esac
  if grep -aqE 'Sanitizer|runtime error:' "$state/err"; then
    fail "$what: sanitizer output"
    sed -n '1,40p' "$state/err"
  fi
  if [ "$write" = 1 ] && ! cmp -s "$state/before" "$state/after"; then
    changed=$((changed + 1))
  elif [ "$write" = 0 ] && ! cmp -s "$state/before" "$state/after"; then
    fail "$what: files changed without a key that asks for it"
    diff "$state/before" "$state/after" | head -20
  fi
  # Without a delete key a file may change but not go away, unless its name was typed
  # (a copy, save or printout onto it that then failed may take it).
  if [ "$write" = 1 ] && [[ " $script " != *" F8 "* ]]; then
    while IFS= read -r path; do
      base=${path##*/}
      typed=0
      for t in "${tokens[@]}"; do
        t=${t##*\\}
        [ "${t^^}" = "${base^^}" ] && typed=1
      done
      ((typed)) || fail "$what: ${path#./} went away without a key that deletes"
    done < <(comm -23 <(regular_files "$state/before") <(regular_files "$state/after"))
  fi
  if [ "$(readonly_line "$state/before")" != "$(readonly_line "$state/after")" ]; then
    fail "$what: the read-only font changed"
  fi
  if ((failures > 0)); then
    echo "keys of the failing session: $script"
    break
  fi
done

# --- afterwards -------------------------------------------------------------------
[ "$(ls -la --time-style=full-iso "$work/outside"; md5sum "$work/outside/KEEP.FNT")" = "$outside_before" ] ||
  fail "the directory beside the tree was changed"

# Every font loads with exactly its glyphs and blank rows below them: on VGA, with
# glyph 0 marked as the loader marks it there; 14-row fonts on EGA, whose cells they
# fill (on VGA the rows below them would keep the program's own font).
declare -A mark=([8]="6 128" [10]="6 160" [11]="6 176" [14]="0 0" [16]="7 1")
expected_font_hash() {  # TABLE HEIGHT
  local height=$1 pad
  pad=$(printf '00%.0s' $(seq $((32 - height))))
  read -r row mask <<< "${mark[$height]}"
  xxd -p -c "$height" "$state/table" | sed "s/\$/$pad/" | {
    read -r first
    local byte=$(( 0x${first:$((row * 2)):2} ^ mask ))
    printf '%s%02x%s\n' "${first:0:$((row * 2))}" "$byte" "${first:$((row * 2 + 2))}"
    cat
  } | xxd -r -p | sha256sum | cut -d' ' -f1
}
fonts_checked=0
mkdir -p "$state/load"
while IFS= read -r -d '' file; do
  size=$(stat -c %s "$file")
  case ${file,,} in *.fon) header=20 ext=FON ;; *) header=0 ext=FNT ;; esac
  table_size=$((size - header))
  height=$((table_size / 256))
  ((table_size > 0 && table_size % 256 == 0)) && [ -n "${mark[$height]:-}" ] || continue
  tail -c "$table_size" "$file" > "$state/table"
  rm -f "$state/load/"*
  cp "$file" "$state/load/CHECK.$ext"
  rc=0
  adapter=vga
  [ "$height" = 14 ] && adapter=ega
  (cd "$state/load" && GLYFDESK_ADAPTER=$adapter GLYFDESK_DISPLAY=headless GLYFDESK_KEYS="" GLYFDESK_DUMP="$state/load/dump.txt" \
    timeout 60 "$GLYFDESK_BIN" "CHECK.$ext" /L >/dev/null 2>"$state/load/err") || rc=$?
  got=$(sed -n 's/^font: //p' "$state/load/dump.txt" 2>/dev/null)
  if [ "$rc" != 0 ] || [ "$got" != "$(expected_font_hash "$height")" ]; then
    fail "${file#"$tree"/} (height $height) does not load as it is (status $rc)"
  fi
  fonts_checked=$((fonts_checked + 1))
done < <(find "$tree" -type f \( -iname '*.fnt' -o -iname '*.fon' \) -print0)
((fonts_checked > 0)) || fail "no font was left to load"

summary=""
for k in "${!ends[@]}"; do summary+=" $k=${ends[$k]}"; done
echo "soak: seed $seed, $keys_done keys in $sessions sessions, $((SECONDS - start)) s; ends:$summary;" \
  "$changed sessions changed the tree; $fonts_checked fonts load afterwards; $failures failure(s)"
((failures == 0))
