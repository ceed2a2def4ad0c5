#!/usr/bin/env python3
"""Reads a picture file the way a viewer would start to, and prints what it holds, one line:
"bmp WIDTH HEIGHT BITS" for a Windows bitmap whose headers agree with its size, "ico COUNT
WIDTH HEIGHT" for an icon file; anything else exits with status 1 and says why."""
import struct
import sys


def bmp(data):
    if len(data) < 54 or data[:2] != b"BM":
        raise ValueError("no bitmap file header")
    size, _, offset = struct.unpack_from("<IIi", data, 2)
    if size != len(data):
        raise ValueError("file size field %d, file %d bytes" % (size, len(data)))
    header, width, height, planes, bits = struct.unpack_from("<IiiHH", data, 14)
    if header < 40 or planes != 1 or bits not in (1, 4, 8, 16, 24, 32):
        raise ValueError("bad info header")
    stride = (width * bits + 31) // 32 * 4
    if offset + stride * abs(height) > len(data):
        raise ValueError("pixels past the end of the file")
    return "bmp %d %d %d" % (width, abs(height), bits)


def ico(data):
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1 or count < 1:
        raise ValueError("no icon directory")
    width, height = data[6] or 256, data[7] or 256
    size, offset = struct.unpack_from("<II", data, 14)
    if offset + size > len(data):
        raise ValueError("image past the end of the file")
    return "ico %d %d %d" % (count, width, height)


def main():
    data = open(sys.argv[1], "rb").read()
    try:
        print(bmp(data) if data[:2] == b"BM" else ico(data))
    except (ValueError, struct.error) as error:
        print("unreadable: %s" % error)
        sys.exit(1)


main()
