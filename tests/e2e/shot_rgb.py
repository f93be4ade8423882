#!/usr/bin/env python3
"""Raw 8-bit RGB on stdin as text, one pixel a line in reading order: "r g b",
or "x y r g b" when the row width is given. The end-to-end checks read these
lines with awk; ImageMagick's own text output names every pixel's colour and
took seconds a shot, most of a run's time."""
import sys

data = sys.stdin.buffer.read()
count = len(data) // 3
if len(sys.argv) > 1:
    width = int(sys.argv[1])
    lines = ("%d %d %d %d %d" % (i % width, i // width, data[3 * i], data[3 * i + 1], data[3 * i + 2])
             for i in range(count))
else:
    lines = ("%d %d %d" % (data[3 * i], data[3 * i + 1], data[3 * i + 2]) for i in range(count))
sys.stdout.write("\n".join(lines))
if count:
    sys.stdout.write("\n")
