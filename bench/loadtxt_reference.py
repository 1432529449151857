#!/usr/bin/env python3
"""The reference figure for loading: numpy.loadtxt over one data file.

Usage: loadtxt_reference.py FILE HEADER_LINES REPEATS
Prints the median speed in MB/s (file size over the time numpy.loadtxt takes).
"""

import os
import statistics
import sys
import time

import numpy


def main():
    path, skip, repeats = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    size = os.path.getsize(path) / 1e6
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        numpy.loadtxt(path, skiprows=skip)
        times.append(time.perf_counter() - start)
    print(f"{size / statistics.median(times):.2f}")


if __name__ == "__main__":
    main()
