#!/usr/bin/env python3
"""Prints Python's own tables of the code pages named on the command line, to check
the ones GLYFDESK takes from the C library against: a line a code page, its number
and then the Unicode character of each byte 00h-FFh in hexadecimal, "-" for a byte
the code page leaves undefined, "?" for every byte of a code page Python lacks."""
import codecs
import sys

NAMES = {20866: "koi8_r", 21866: "koi8_u"}

for arg in sys.argv[1:]:
    number = int(arg)
    name = NAMES.get(number, "cp%d" % number)
    try:
        codecs.lookup(name)
    except LookupError:
        print(number, *["?"] * 256)
        continue
    row = []
    for byte in range(256):
        try:
            row.append("%X" % ord(bytes([byte]).decode(name)))
        except UnicodeDecodeError:
            row.append("-")
    print(number, *row)
