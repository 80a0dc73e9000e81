# palette_compare.py A.png B.png: whether two pictures of the text screen are equal
# pixel for pixel once each colour is taken as the nearest of the 16 of the text
# palette (emulators' palettes stand a few steps off: 6-bit DAC values). Reads the
# pictures through ImageMagick. Exit 0 when equal, 1 with the difference said.
import subprocess
import sys

PALETTE = [(0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
           (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
           (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
           (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)]


def indices(path):
    size = subprocess.run(["/usr/bin/identify", "-format", "%w %h", path], check=True, capture_output=True,
                          text=True).stdout.split()
    raw = subprocess.run(["/usr/bin/convert", path, "-depth", "8", "rgb:-"], check=True,
                         capture_output=True).stdout
    nearest = {}
    out = bytearray()
    for i in range(0, len(raw), 3):
        c = raw[i:i + 3]
        if c not in nearest:
            nearest[c] = min(range(16), key=lambda k: sum((a - b) ** 2 for a, b in zip(c, PALETTE[k])))
        out.append(nearest[c])
    return int(size[0]), int(size[1]), bytes(out)


a, b = indices(sys.argv[1]), indices(sys.argv[2])
if a[:2] != b[:2]:
    print("sizes %dx%d and %dx%d" % (a[0], a[1], b[0], b[1]))
    sys.exit(1)
if a[2] != b[2]:
    width = a[0]
    differ = [i for i in range(len(a[2])) if a[2][i] != b[2][i]]
    print("%d pixels differ, the first at %d,%d" % (len(differ), differ[0] % width, differ[0] // width))
    sys.exit(1)
