#!/usr/bin/env bash
# GLYFCONV reading PNG sheets made to cost: each fills the 4 MiB that a .PNG source
# may have with what a sheet does not need, around a valid 8x16 sheet:
#   ztxt     zTXt chunks before the image, each inflating to 7.9 MB (4.2 GB in all)
#   itxt     the same as compressed iTXt chunks
#   private  a third of a million empty private chunks before the image
#   zeros    the image's stream going on with zeros that inflate to 4 GB
#   bytewise the image data in IDAT chunks of one byte, then empty ones to the cap
#   after    zTXt chunks as in ztxt after the image, and no IEND
# The reference, measured in the same run, is the largest honest sheet: 8x32 glyphs,
# 16-bit colour and alpha, interlaced, its image data stored without compression.
# Each conversion runs RUNS times under GNU time; printed are the median elapsed
# time and the largest peak resident memory, against the reference (goals: under
# 0.5 s and under 64 MB).
#
# usage: bench/pngsheets.sh [BUILD_DIR...]   (default: build; several, e.g. an older
#        build, are measured side by side. RUNS (5), TIMEOUT (seconds a run, 60) and
#        BENCH_DIR change the defaults)
set -euo pipefail
source "$(dirname "$0")/fontdir.sh"
builds=("$@")
[[ ${#builds[@]} -gt 0 ]] || builds=("$bench_home/../build")
for i in "${!builds[@]}"; do
  [[ -x ${builds[$i]}/glyfconv ]] || { echo "no program at ${builds[$i]}/glyfconv" >&2; exit 1; }
  builds[$i]=$(realpath "${builds[$i]}")
done
[[ -x /usr/bin/time ]] || { echo "GNU time is not installed (scripts/setup.sh bench)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is not installed (scripts/setup.sh bench)" >&2; exit 1; }
runs=${RUNS:-5}
limit=${TIMEOUT:-60}

work=$(bench_scratch pngsheets)
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 - <<'PY'
import struct, zlib

CAP = 4 << 20
SIGNATURE = b'\x89PNG\r\n\x1a\n'

def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

def header(height, depth, colour, interlaced):
    return chunk(b'IHDR', struct.pack('>IIBBBBB', 128, height, depth, colour, 0, 0, interlaced))

def rows(height, pixel):
    return b''.join(b'\0' + b''.join(pixel(x, y) for x in range(128)) for y in range(height))

def ink(x, y):
    return (x * 7 + y * 13) % 5 < 2

# The sheet the hostile files carry: 8x16 glyphs, 8-bit grey.
grey = rows(256, lambda x, y: b'\x00' if ink(x, y) else b'\xff')
image = chunk(b'IDAT', zlib.compress(grey, 9))
end = chunk(b'IEND', b'')
start = SIGNATURE + header(256, 8, 0, 0)

def filled(unit, room):
    return unit * max(0, room // len(unit))

def write(name, data):
    assert len(data) <= CAP, name
    open(name + '.png', 'wb').write(data)

# The reference: 8x32 glyphs, 16-bit colour and alpha, Adam7, stored.
def adam7(raw_pixels, height, size):
    out = b''
    for x0, y0, dx, dy in ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
                           (0, 1, 1, 2)):
        for y in range(y0, height, dy):
            out += b'\0' + b''.join(raw_pixels[(y * 128 + x) * size:(y * 128 + x + 1) * size]
                                    for x in range(x0, 128, dx))
    return out
pixels = b''.join((b'\x00' if ink(x, y) else b'\xff') * 6 + b'\xff\xff' for y in range(512) for x in range(128))
write('reference', SIGNATURE + header(512, 16, 6, 1) + chunk(b'IDAT', zlib.compress(adam7(pixels, 512, 8), 0)) + end)

bomb = zlib.compress(b'\0' * 7_900_000, 9)
ztxt = chunk(b'zTXt', b'Comment\0\0' + bomb)
itxt = chunk(b'iTXt', b'Comment\0\1\0\0\0' + bomb)
write('ztxt', start + filled(ztxt, CAP - len(start) - len(image) - len(end)) + image + end)
write('itxt', start + filled(itxt, CAP - len(start) - len(image) - len(end)) + image + end)
private = chunk(b'prVt', b'')
write('private', start + filled(private, CAP - len(start) - len(image) - len(end)) + image + end)
write('after', start + image + filled(ztxt, CAP - len(start) - len(image)))

# The image's stream, then 1 MiB of zeros again and again: after a full flush the
# compressor starts afresh, so one flushed MiB stands for every other.
z = zlib.compressobj(9)
head = z.compress(grey) + z.flush(zlib.Z_FULL_FLUSH)
mib = z.compress(b'\0' * (1 << 20)) + z.flush(zlib.Z_FULL_FLUSH)
tail = z.flush(zlib.Z_FINISH)[:-4]
count = (CAP - len(start) - len(end) - 12 - len(head) - len(tail) - 4) // len(mib)
a, b = zlib.adler32(grey) & 0xffff, zlib.adler32(grey) >> 16
b = (b + (count << 20) * a) % 65521  # zeros add nothing to a and a to b each
stream = head + mib * count + tail + struct.pack('>I', b << 16 | a)
write('zeros', start + chunk(b'IDAT', stream) + end)

bytewise = b''.join(chunk(b'IDAT', bytes([c])) for c in zlib.compress(grey, 9))
empty = chunk(b'IDAT', b'')
write('bytewise', start + bytewise + filled(empty, CAP - len(start) - len(bytewise) - len(end)) + end)
PY

bench_timer
sheets=(ztxt itxt private zeros bytewise after)
# times BUILD NAME: the medians, in nanoseconds, of the reference's runs and the
# sheet's, taking turns; nothing when a run ran out of time.
times() {
  "$TIMER" -n "$runs" -t "$limit" -r OUT.FNT -- "$1/glyfconv" reference.png OUT.FNT :: "$1/glyfconv" "$2.png" OUT.FNT |
    cut -d' ' -f1 || true
}
# peak_kb BUILD NAME: the peak resident memory of one conversion, in kB.
peak_kb() {
  rm -f OUT.FNT
  /usr/bin/time -f %M -o rss.txt timeout "$limit" "$1/glyfconv" "$2.png" OUT.FNT >/dev/null || true
  tail -n 1 rss.txt
}
seconds() { awk -v n="$1" 'BEGIN { printf "%6.3f s", n / 1e9 }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%6.1f MB", k / 1024 }'; }

echo "GLYFCONV on PNG sheets of up to 4 MiB: median time of $runs runs, each sheet's taking turns with the"
echo "reference's, and peak resident memory (goals: under 0.5 s and under 64 MB)"
for name in reference "${sheets[@]}"; do printf '  %-10s %8d bytes\n' "$name" "$(stat -c %s "$name.png")"; done
for b in "${builds[@]}"; do
  reference_kb=$(peak_kb "$b" reference)
  echo "$b/glyfconv (the reference: $(mb "$reference_kb"))"
  for name in "${sheets[@]}"; do
    mapfile -t both < <(times "$b" "$name")
    if [[ ${#both[@]} -lt 2 ]]; then
      printf '  %-10s > %d s\n' "$name" "$limit"
      continue
    fi
    kb=$(peak_kb "$b" "$name")
    verdict=$(awk -v n="${both[1]}" -v k="$kb" 'BEGIN { print (n < 0.5e9 && k < 64 * 1024) ? "within the goals" : "OVER the goals" }')
    printf '  %-10s %s  %s  %7s x the reference'"'"'s time (%s), %5s x its memory: %s\n' "$name" \
      "$(seconds "${both[1]}")" "$(mb "$kb")" "$(ratio "${both[1]}" "${both[0]}")" "$(seconds "${both[0]}")" \
      "$(ratio "$kb" "$reference_kb")" "$verdict"
  done
done
