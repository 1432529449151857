#!/usr/bin/env python3
"""The reference figure for reading an archive file: pandas.read_csv over it.

Usage: read_csv_reference.py FILE REPEATS [--skiprows N] [--comment C]

Reads FILE REPEATS times with pandas.read_csv(FILE, sep='\\t', skiprows=N, comment=C)
and prints one line: the median seconds of a read, the rows read, the numeric cells read
(rows times numeric columns), the sum of the numeric values that are not missing (so that
the caller can check that both sides read the same numbers), and the seconds of the first
read (the one a fresh process makes, before the allocator holds memory from an earlier
read).
"""

import argparse
import statistics
import time

import pandas


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("repeats", type=int)
    parser.add_argument("--skiprows", type=int, default=None)
    parser.add_argument("--comment", default=None)
    args = parser.parse_args()

    times = []
    frame = None
    for _ in range(args.repeats):
        frame = None  # the previous frame's memory is given back before the next read
        start = time.perf_counter()
        frame = pandas.read_csv(args.file, sep="\t", skiprows=args.skiprows, comment=args.comment)
        times.append(time.perf_counter() - start)
    numeric = frame.select_dtypes("number")
    total = float(numeric.sum(skipna=True).sum())
    print(f"{statistics.median(times):.6f} {len(frame)} {numeric.size} {total!r} {times[0]:.6f}")


if __name__ == "__main__":
    main()
