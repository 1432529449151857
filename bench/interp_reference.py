#!/usr/bin/python3
"""numpy.interp alone on the chronology benchmark's table and points, timed inside Python.

Usage: interp_reference.py TABLE_X TABLE_Y POINTS REPEATS

TABLE_X, TABLE_Y, POINTS: raw float64 files (the table's depths and ages; the depths to place).
Runs np.interp(points, x, y, left=nan, right=nan) REPEATS times and prints the median seconds
of one call and the sum of the ages it gave (NaN left out), for the benchmark to check that
both sides computed the same.
"""

import sys
import time

import numpy as np

x = np.fromfile(sys.argv[1])
y = np.fromfile(sys.argv[2])
points = np.fromfile(sys.argv[3])
times = []
for _ in range(int(sys.argv[4])):
    t = time.perf_counter()
    ages = np.interp(points, x, y, left=np.nan, right=np.nan)
    times.append(time.perf_counter() - t)
print("%.6f %.17g" % (float(np.median(times)), float(np.nansum(ages))))
