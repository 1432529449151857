#!/usr/bin/env python3
"""The reference figures for the analysis benchmark, timed inside Python.

Usage:
  lombscargle_reference.py periodogram X Y FREQUENCIES POWER_OUT
      X, Y, FREQUENCIES: raw float64 files (sorted x, values, frequencies in cycles per x unit).
      Runs scipy.signal.lombscargle on the values with their mean removed at the angular
      frequencies, scales the result to the standard normalisation (2 / sum y^2), writes it to
      POWER_OUT (raw float64) and prints the seconds of the call.
  lombscargle_reference.py compare XA YA XB YB STEP LAG_MIN LAG_MAX LAG_STEP
      The same comparison as the library's (series sorted, one value per x): the common grid at
      STEP with np.interp and np.corrcoef at each lag, the grid moved with the overlap. Prints
      the seconds, the best lag and its r.
  lombscargle_reference.py surrogates X TAU COUNT FREQUENCIES LEVEL_OUT
      COUNT AR(1) surrogates of persistence time TAU on the times X, each through the direct
      Lomb-Scargle sums (as matrix products) at the frequencies; writes their 95th percentile
      at each frequency to LEVEL_OUT and prints the seconds of the whole.
"""

import math
import sys
import time

import numpy as np
from scipy import signal


def periodogram(x_path, y_path, f_path, out_path):
    x = np.fromfile(x_path)
    y = np.fromfile(y_path)
    f = np.fromfile(f_path)
    yc = y - y.mean()
    w = 2 * np.pi * f
    start = time.perf_counter()
    raw = signal.lombscargle(x, yc, w)
    seconds = time.perf_counter() - start
    (2 * raw / np.dot(yc, yc)).tofile(out_path)
    print(f"{seconds:.6f}")


def compare(xa_path, ya_path, xb_path, yb_path, step, lag_min, lag_max, lag_step):
    xa, ya = np.fromfile(xa_path), np.fromfile(ya_path)
    xb, yb = np.fromfile(xb_path), np.fromfile(yb_path)
    count = int(math.floor((lag_max - lag_min) / lag_step + 1e-9)) + 1
    start = time.perf_counter()
    best_lag, best_r = math.nan, -math.inf
    for k in range(count):
        lag = min(lag_min + k * lag_step, lag_max)
        xs = xa + lag
        lo, hi = max(xs[0], xb[0]), min(xs[-1], xb[-1])
        if hi < lo:
            continue
        n = int(math.floor((hi - lo) / step + 1e-9)) + 1
        if n < 3:
            continue
        g = np.minimum(lo + np.arange(n) * step, hi)
        r = np.corrcoef(np.interp(g, xs, ya), np.interp(g, xb, yb))[0, 1]
        if r > best_r:
            best_lag, best_r = lag, r
    seconds = time.perf_counter() - start
    print(f"{seconds:.6f} {best_lag!r} {best_r!r}")


def surrogates(x_path, tau, count, f_path, out_path):
    x, f = np.fromfile(x_path), np.fromfile(f_path)
    start = time.perf_counter()
    rng = np.random.default_rng(20251218)  # as tests/analysis/reference.py
    a = np.exp(-np.diff(x) / tau)
    b = np.sqrt(1 - a * a)
    ys = np.empty((len(x), count))
    ys[0] = rng.normal(size=count)
    e = rng.normal(size=(len(x) - 1, count))
    for i in range(1, len(x)):
        ys[i] = a[i - 1] * ys[i - 1] + b[i - 1] * e[i - 1]
    ys -= ys.mean(axis=0)
    sumsq = np.sum(ys * ys, axis=0)
    power = np.empty((len(f), count))
    for lo in range(0, len(f), 400):
        w = 2 * np.pi * f[lo:lo + 400, None]
        tau_w = np.arctan2(np.sum(np.sin(2 * w * x), axis=1), np.sum(np.cos(2 * w * x), axis=1))[:, None] / (2 * w)
        c, s = np.cos(w * (x - tau_w)), np.sin(w * (x - tau_w))
        yc, yss = c @ ys, s @ ys
        power[lo:lo + 400] = (yc**2 / np.sum(c * c, axis=1)[:, None] + yss**2 / np.sum(s * s, axis=1)[:, None]) / sumsq
    level = np.percentile(power, 95, axis=1)
    seconds = time.perf_counter() - start
    level.tofile(out_path)
    print(f"{seconds:.6f}")


def main():
    if len(sys.argv) == 6 and sys.argv[1] == "periodogram":
        periodogram(*sys.argv[2:6])
    elif len(sys.argv) == 7 and sys.argv[1] == "surrogates":
        surrogates(sys.argv[2], float(sys.argv[3]), int(sys.argv[4]), sys.argv[5], sys.argv[6])
    elif len(sys.argv) == 10 and sys.argv[1] == "compare":
        compare(*sys.argv[2:6], *map(float, sys.argv[6:10]))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
