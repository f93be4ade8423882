#!/usr/bin/python3
"""The level of one band of a recording, window by window.

    band_levels.py RECORDING LOW HIGH WINDOW

RECORDING is raw 16-bit signed stereo at 44.1 kHz (SDL's disk driver). sox
takes its left channel through a band pass of LOW..HIGH Hz (its edges 40 Hz
wide); numpy cuts the result into windows of WINDOW seconds and prints, one
line per window, the amplitude of a sine of the window's RMS (the square
root of 2 times it).
"""
import subprocess
import sys

import numpy

RATE = 44100


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    path, low, high, window = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
    filtered = subprocess.run(
        ["sox", "-t", "raw", "-r", str(RATE), "-e", "signed", "-b", "16", "-c", "2", path,
         "-t", "raw", "-e", "floating-point", "-b", "32", "-", "remix", "1", "sinc", "-t", "40", "%g-%g" % (low, high)],
        check=True, capture_output=True).stdout
    samples = numpy.frombuffer(filtered, dtype=numpy.float32).astype(numpy.float64) * 32768.0
    size = int(round(window * RATE))
    count = len(samples) // size
    if count == 0:
        return
    windows = samples[:count * size].reshape(count, size)
    for level in numpy.sqrt(2.0 * numpy.mean(windows * windows, axis=1)):
        print("%.3f" % level)


if __name__ == "__main__":
    main()
