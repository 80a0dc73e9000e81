#!/usr/bin/env bash
# GLYFDESK's writes on a disk that really fills up (a small tmpfs): print to a file,
# the create dialog's outputs, a copy and a save, each over an existing file after
# Y, keep the old file whole, say "Disk full." and leave nothing of the new one. A
# copy onto a hard-linked file, which is rewritten in place, is refused as well when
# the disk has room for the new content but not for the old one kept aside meanwhile.
set -uo pipefail
: "${GLYFDESK_BIN:?}"
# shellcheck source=SCRIPTDIR/lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
private_mounts "mounting a small tmpfs needs root and a mount namespace" "$@"

work=$(mktemp -d)
trap 'umount "$work/full" 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/full"
mount -t tmpfs -o size=256k glyffull "$work/full" || { echo "FAIL: no tmpfs"; exit 1; }
full=$work/full

fill() {  # leaves BYTES free on the full disk (rounded to its blocks)
  rm -f "$full/FILLER"
  head -c $((256 * 1024)) /dev/zero > "$full/FILLER" 2>/dev/null
  truncate -s "-$1" "$full/FILLER"
}

# check NAME DIR FILE KEYS ARGS...: glyfdesk run in DIR with KEYS (and ARGS) ends
# with the message box up; FILE, which held "old", still does, and no file of the
# writer is left.
check() {
  local name=$1 dir=$2 file=$3 keys=$4
  shift 4
  rm -f "$full/FILLER"
  printf 'old' > "$dir/$file"
  fill 2048
  local rc=0
  (cd "$dir" && GLYFDESK_DISPLAY=headless GLYFDESK_KEYS="$keys" GLYFDESK_DUMP="$work/dump.txt" \
    timeout 20 "$GLYFDESK_BIN" "$@" >/dev/null 2>&1) || rc=$?
  [ "$rc" = 124 ] || fail "$name: exit status $rc, not 124 (keys used up at the message box)"
  sed -n 11p "$work/dump.txt" | grep -q "Error" || fail "$name: no error box"
  sed -n 12p "$work/dump.txt" | grep -q "Disk full\." || fail "$name: the box does not say why"
  [ "$(cat "$dir/$file" 2>/dev/null)" = old ] || fail "$name: the old $file is gone or changed"
  left_nothing "$name"
}

left_nothing() {
  if find "$full" -name '.glyfsave-*' -o -name '.glyfback-*' | grep -q .; then
    fail "$1: a temporary file was left"
  fi
}

head -c 4096 /dev/urandom > "$full/SMALL.FNT"
check "print to a file" "$full" OLD.LST "Down Down Down Down Down Enter OLD.LST Enter PgDn Enter Y" SMALL.FNT /D
check "create FONTLOAD.PAS" "$full" FONTLOAD.PAS "PgDn Enter Y" /C
check "create a loader" "$full" LOAD.COM "Up Enter SMALL.FNT Enter LOAD Enter Y" /C
check "save in the editor" "$full" OLD.FNT "F3 OLD.FNT Enter Y" SMALL.FNT /E
# The copy, from the list: "..", BIG.FNT, OUT.FNT.
rm -f "$full/FILLER"
mkdir "$full/COPY"
head -c 65536 /dev/urandom > "$full/COPY/BIG.FNT"
check "copy" "$full/COPY" OUT.FNT "Down F5 OUT.FNT Enter Y"

# The list: "..", LINK.FNT, NEW.FNT, OUT.FNT; OUT.FNT and LINK.FNT are one file.
rm -f "$full/FILLER"
mkdir "$full/LINKED"
head -c 4096 /dev/urandom > "$full/LINKED/NEW.FNT"
head -c 65536 /dev/urandom > "$full/LINKED/OUT.FNT"
ln "$full/LINKED/OUT.FNT" "$full/LINKED/LINK.FNT"
cp "$full/LINKED/OUT.FNT" "$work/out.before"
fill 16384
rc=$(cd "$full/LINKED" && run_headless 20 "Down Down F5 OUT.FNT Enter Y" "$work/dump.txt")
[ "$rc" = 124 ] || fail "hard-linked copy: exit status $rc, not 124 (keys used up at the message box)"
sed -n 12p "$work/dump.txt" | grep -q "Disk full\." || fail "hard-linked copy: the box does not say why"
cmp -s "$full/LINKED/OUT.FNT" "$work/out.before" || fail "hard-linked copy: the old OUT.FNT is changed"
[ "$(stat -c %i "$full/LINKED/OUT.FNT")" = "$(stat -c %i "$full/LINKED/LINK.FNT")" ] ||
  fail "hard-linked copy: the link is cut"
left_nothing "hard-linked copy"

[ "$failures" -eq 0 ] || exit 1
echo "writes on a full disk: all cases passed"
