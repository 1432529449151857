#!/usr/bin/env python3
"""The analysis library against independent computations with NumPy and SciPy.

Usage: reference.py ANALYSIS_PROBE SOURCE_DIR

Generates series with fixed seeds (two sinusoids on uneven x, with gaps, equal x and a
descending order; an AR(1) series of a known persistence time; a series shifted by a known
lag) and reads the published Vostok records (CO2 on the age of the air from
vostok.icecore.co2, the temperature difference on the age of the ice from deutnat.txt, ages in
kyr) from $ICECORE_REAL_DATA or SOURCE_DIR/../shared/data/real (that case is skipped with a
message where they are absent). Each input is written to a temporary folder, the probe is run
on it, and its numbers are compared with this script's own:

  the common grid (np.interp), r, the lag-1 autocorrelations, n_eff and p (scipy.stats.t),
  the lag curve                                       within 1e-9 relative;
  the direct periodogram against scipy.signal.lombscargle (angular frequencies, values
  centred, scaled by 2 / sum y^2 to the standard normalisation)  within 1e-9 relative;
  the fast periodogram against the direct one          within 1e-4 in power;
  the persistence time against a bounded scalar minimisation of the same misfit;
  and known answers: the periods of the two sinusoids among the fast method's peaks, the
  lag the scan finds, the persistence time of the AR(1) series;
  the 95 % level of AR(1) surrogates on the published temperature record's own ages: this
  script's 100 surrogates (NumPy's generator, the direct Lomb-Scargle sums) against the
  probe's 1,000: the median ratio of the two 95th-percentile curves within 5 %, and the same
  orbital peaks (near 100, 41, 23 and 19 kyr) above both levels.

Exits with 1 when a comparison fails.
"""

import math
import os
import subprocess
import sys
import tempfile

import numpy as np
from scipy import optimize, signal, stats

PROBE = sys.argv[1]
SOURCE_DIR = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "..", "..")
WORK = tempfile.mkdtemp(prefix="analysis_reference_")
failures = []


def check(ok, what):
    print(("ok:   " if ok else "FAIL: ") + what)
    if not ok:
        failures.append(what)


# --- the probe -------------------------------------------------------------------------------


def file_name(name):
    return "".join(c if c.isalnum() or c in "._-" else "_" for c in name)


def write_series(name, x, y):
    path = os.path.join(WORK, file_name(name))
    with open(path, "w") as f:
        for a, b in zip(x, y):
            f.write(f"{a!r} {b!r}\n")
    return path


def write_column(name, values):
    path = os.path.join(WORK, file_name(name))
    with open(path, "w") as f:
        for v in values:
            f.write(f"{v!r}\n")
    return path


class ProbeResult:
    def __init__(self, text):
        self.scalars, self.rows, self.peaks, self.method, self.error = {}, [], [], "", None
        for line in text.splitlines():
            key, _, rest = line.partition(" ")
            if key == "row":
                self.rows.append([float(v) for v in rest.split()])
            elif key == "peak":
                self.peaks.append([float(v) for v in rest.split()])
            elif key == "method":
                self.method = rest
            elif key == "error":
                self.error = rest
            else:
                self.scalars[key] = float(rest)
        self.rows = np.array(self.rows)

    def __getitem__(self, key):
        return self.scalars[key]


def probe(*args):
    done = subprocess.run([PROBE, *map(str, args)], capture_output=True, text=True)
    if done.returncode not in (0, 3):
        raise RuntimeError(f"probe {' '.join(map(str, args))} failed: {done.stderr}")
    return ProbeResult(done.stdout)


# --- this script's own computations ----------------------------------------------------------


def clean(x, y):
    """Missing values out, sorted by x, values at equal x averaged."""
    x, y = np.asarray(x, float), np.asarray(y, float)
    keep = np.isfinite(x) & np.isfinite(y)
    ux, inverse = np.unique(x[keep], return_inverse=True)
    sums = np.bincount(inverse, weights=y[keep])
    counts = np.bincount(inverse)
    return ux, sums / counts


def common_grid(a, b, step=None, shift=0.0):
    xa, ya = a[0] + shift, a[1]
    xb, yb = b
    if step is None:
        step = max(np.median(np.diff(a[0])), np.median(np.diff(xb)))
    start, end = max(xa[0], xb[0]), min(xa[-1], xb[-1])
    if end < start:
        return step, None
    count = int(math.floor((end - start) / step + 1e-9)) + 1
    gx = np.minimum(start + np.arange(count) * step, end)
    return step, (gx, np.interp(gx, xa, ya), np.interp(gx, xb, yb))


def lag1(v):
    d = v - v.mean()
    return np.dot(d[:-1], d[1:]) / np.dot(d, d)


def correlation(ga, gb):
    n = len(ga)
    r = np.corrcoef(ga, gb)[0, 1]
    rho1, rho2 = lag1(ga), lag1(gb)
    neff = min(max(n * (1 - rho1 * rho2) / (1 + rho1 * rho2), 3.0), float(n))
    df = neff - 2
    p = 0.0 if abs(r) >= 1 else 2 * stats.t.sf(abs(r) * math.sqrt(df / (1 - r * r)), df)
    return dict(n=n, r=r, r2=r * r, rho1=rho1, rho2=rho2, neff=neff, p=p)


def default_frequencies(x, ofac, hifac):
    span = x[-1] - x[0]
    df = 1.0 / (ofac * span)
    count = int(math.floor(hifac * ofac * len(x) / 2 + 1e-9))
    return np.arange(1, count + 1) * df


def periodogram(x, y, freqs):
    yc = y - y.mean()
    raw = signal.lombscargle(x, yc, 2 * np.pi * np.asarray(freqs))
    return 2 * raw / np.dot(yc, yc)


def persistence(x, y):
    """a = exp(-mean spacing / tau) minimising sum (y_i - a^dt_i y_i-1)^2 over the linearly
    detrended series (the scale of y does not move the minimum)."""
    n = len(x)
    fit = np.polyfit(x - x.mean(), y, 1)
    r = y - np.polyval(fit, x - x.mean())
    mean_dt = (x[-1] - x[0]) / (n - 1)
    dt = np.diff(x) / mean_dt

    def misfit(a):
        return np.sum((r[1:] - np.power(a, dt) * r[:-1]) ** 2)

    coarse = np.linspace(0, 1, 201)
    best = coarse[np.argmin([misfit(a) for a in coarse])]
    lo, hi = max(0.0, best - 0.005), min(1.0, best + 0.005)
    a = optimize.minimize_scalar(misfit, bounds=(lo, hi), method="bounded", options={"xatol": 1e-12}).x
    return -mean_dt / math.log(a), a


# --- comparisons -----------------------------------------------------------------------------


def relative_error(ours, ref):
    """Largest difference over the largest magnitude of the reference (so that values near 0 in
    a series of larger ones are held to the series' scale)."""
    ours, ref = np.asarray(ours, float), np.asarray(ref, float)
    if ours.shape != ref.shape:
        return math.inf
    scale = max(np.max(np.abs(ref)), 1e-300)
    return float(np.max(np.abs(ours - ref)) / scale)


def compare_grid(name, a_raw, b_raw, step=None, shift=0.0):
    a, b = clean(*a_raw), clean(*b_raw)
    pa = write_series(name + "_a.txt", *a_raw)
    pb = write_series(name + "_b.txt", *b_raw)
    args = [pa, pb] + ([] if step is None and shift == 0 else [0 if step is None else step, shift])
    got = probe("grid", *args)
    if got.error:
        check(False, f"{name}: grid: {got.error}")
        return
    used, ref = common_grid(a, b, step, shift)
    gx, ga, gb = ref
    check(got["count"] == len(gx) and got["step"] == used, f"{name}: {len(gx)} grid points in steps of {used:.6g}")
    for label, col, want in (("x", 0, gx), ("A", 1, ga), ("B", 2, gb)):
        err = relative_error(got.rows[:, col], want)
        check(err <= 1e-9, f"{name}: grid {label} within 1e-9 (relative error {err:.2g})")
    want = correlation(ga, gb)
    for key in ("r", "r2", "rho1", "rho2", "neff", "p"):
        err = abs(got[key] - want[key]) / max(abs(want[key]), 1e-300)
        check(err <= 1e-9 or abs(got[key] - want[key]) <= 1e-15,
              f"{name}: {key} = {got[key]:.10g} (reference {want[key]:.10g}, relative error {err:.2g})")


def compare_lags(name, a_raw, b_raw, step, lag_min, lag_max, lag_step, known_lag=None):
    a, b = clean(*a_raw), clean(*b_raw)
    got = probe("lags", write_series(name + "_a.txt", *a_raw), write_series(name + "_b.txt", *b_raw),
                step, lag_min, lag_max, lag_step)
    if got.error:
        check(False, f"{name}: lags: {got.error}")
        return
    count = int(math.floor((lag_max - lag_min) / lag_step + 1e-9)) + 1
    lags = np.minimum(lag_min + np.arange(count) * lag_step, lag_max)
    used = got["step"] if step == 0 else step
    want_r, want_n = [], []
    for lag in lags:
        _, ref = common_grid(a, b, used, lag)
        if ref is None or len(ref[0]) < 3:
            want_r.append(math.nan)
            want_n.append(0)
        else:
            want_r.append(np.corrcoef(ref[1], ref[2])[0, 1])
            want_n.append(len(ref[0]))
    want_r = np.array(want_r)
    check(len(got.rows) == count and np.array_equal(got.rows[:, 0], lags), f"{name}: {count} lags")
    same_nan = np.array_equal(np.isnan(got.rows[:, 1]), np.isnan(want_r))
    valid = ~np.isnan(want_r)
    err = float(np.max(np.abs(got.rows[valid, 1] - want_r[valid]))) if valid.any() else 0.0
    check(same_nan and err <= 1e-9, f"{name}: r at each lag within 1e-9 (largest difference {err:.2g}, "
          f"{int((~valid).sum())} lags without overlap)")
    check(np.array_equal(got.rows[:, 2], np.array(want_n, float)), f"{name}: grid points at each lag")
    best = lags[np.nanargmax(want_r)]
    check(got["best_lag"] == best, f"{name}: best lag {got['best_lag']:.6g} (reference {best:.6g})")
    if known_lag is not None:
        check(abs(got["best_lag"] - known_lag) <= lag_step / 2,
              f"{name}: the scan finds the known lag {known_lag:g} (found {got['best_lag']:.6g}, r = {got['r_best']:.4f})")


def compare_spectrum(name, x_raw, y_raw, ofac=4.0, hifac=1.0, known_periods=(), known_tau=None):
    x, y = clean(x_raw, y_raw)
    path = write_series(name + ".txt", x_raw, y_raw)
    freqs = default_frequencies(x, ofac, hifac)
    ref = periodogram(x, y, freqs)

    direct = probe("direct", path, write_column(name + "_f.txt", freqs))
    if direct.error:
        check(False, f"{name}: direct: {direct.error}")
        return
    check(np.array_equal(direct.rows[:, 0], freqs), f"{name}: {len(freqs)} frequencies")
    err = relative_error(direct.rows[:, 1], ref)
    check(err <= 1e-9, f"{name}: direct periodogram within 1e-9 of scipy.signal.lombscargle (relative error {err:.2g})")

    fast = probe("fast", path, ofac, hifac)
    freq_err = relative_error(fast.rows[:, 0], freqs)
    check(freq_err <= 1e-12, f"{name}: fast method on the default frequencies (relative error {freq_err:.2g})")
    diff = float(np.max(np.abs(fast.rows[:, 1] - direct.rows[:, 1])))
    check(diff <= 1e-4, f"{name}: fast periodogram within 1e-4 of the direct sums (largest difference {diff:.2g})")

    # A grid of frequencies that does not start on a multiple of its step.
    df = freqs[0]
    f0, count = 2.37 * df, min(len(freqs), 500)
    offset = probe("fastgrid", path, f0, df, count)
    ref_offset = periodogram(x, y, f0 + np.arange(count) * df)
    diff = float(np.max(np.abs(offset.rows[:, 1] - ref_offset)))
    check(diff <= 1e-4, f"{name}: fast periodogram from {f0:.4g} in steps of {df:.4g} within 1e-4 of scipy "
          f"(largest difference {diff:.2g})")

    spectrum = probe("spectrum", path, ofac, hifac)
    if spectrum.error:
        check(False, f"{name}: spectrum: {spectrum.error}")
        return
    tau, rho = persistence(x, y)
    err = abs(spectrum["tau"] - tau) / tau
    check(err <= 1e-5, f"{name}: tau = {spectrum['tau']:.6g} (reference {tau:.6g}, relative error {err:.2g})")
    mean_dt = (x[-1] - x[0]) / (len(x) - 1)
    red = (1 - rho**2) / (1 - 2 * rho * np.cos(2 * np.pi * freqs * mean_dt) + rho**2)
    red *= ref.mean() / red.mean()
    err = relative_error(spectrum.rows[:, 2], red)
    check(err <= 1e-4, f"{name}: red-noise curve (relative error {err:.2g})")
    level = red * stats.chi2.ppf(0.95, 2) / 2
    err = relative_error(spectrum.rows[:, 3], level)
    check(err <= 1e-4, f"{name}: 95 % level (relative error {err:.2g})")
    top = ", ".join(f"{p[1]:.4g}" for p in spectrum.peaks[:5])
    print(f"      {name}: {len(spectrum.peaks)} peaks above the 95 % level, strongest periods {top}")
    for period in known_periods:
        near = [p for p in spectrum.peaks if abs(p[0] - 1 / period) <= 1.5 * df]
        check(bool(near), f"{name}: a peak at the period {period:g}")
    if known_tau is not None:
        check(abs(spectrum["tau"] - known_tau) <= 0.2 * known_tau,
              f"{name}: tau {spectrum['tau']:.4g} near the generating {known_tau:g}")


# --- the cases -------------------------------------------------------------------------------


def two_sinusoids():
    rng = np.random.default_rng(20240601)
    xa = np.sort(rng.uniform(0, 500, 800))
    ya = np.sin(2 * np.pi * xa / 41) + 0.6 * np.sin(2 * np.pi * xa / 23) + 0.3 * rng.normal(size=xa.size)
    xb = np.sort(rng.uniform(-20, 450, 600))
    yb = 0.8 * np.sin(2 * np.pi * xb / 41) + 0.5 * rng.normal(size=xb.size)
    # Quirks of records: gaps, a repeated x with another value, a descending series, a missing x.
    ya[[10, 11, 300]] = np.nan
    xa = np.append(xa, xa[50])
    ya = np.append(ya, ya[50] + 0.4)
    xb, yb = xb[::-1].copy(), yb[::-1].copy()
    xb[7] = np.nan
    compare_grid("sinusoids", (xa, ya), (xb, yb))
    compare_grid("sinusoids, step 0.7", (xa, ya), (xb, yb), step=0.7)
    compare_grid("sinusoids, A shifted by 3.3", (xa, ya), (xb, yb), step=0.7, shift=3.3)
    compare_spectrum("sinusoids A", xa, ya, known_periods=(41, 23))
    compare_spectrum("sinusoids A, hifac 2", xa, ya, ofac=2, hifac=2, known_periods=(41, 23))


def ar1():
    rng = np.random.default_rng(7)
    tau = 3.0
    x = np.cumsum(rng.exponential(1.0, 3000))
    y = np.empty(x.size)
    y[0] = rng.normal()
    for i in range(1, x.size):
        a = math.exp(-(x[i] - x[i - 1]) / tau)
        y[i] = a * y[i - 1] + math.sqrt(1 - a * a) * rng.normal()
    compare_spectrum("AR(1), tau 3", x, y, known_tau=tau)


def shifted():
    rng = np.random.default_rng(99)
    # A broadband signal: a smoothed random walk on a fine grid, sampled at uneven x.
    fine = np.arange(0, 300, 0.05)
    s = np.convolve(np.cumsum(rng.normal(size=fine.size)), np.ones(40) / 40, mode="same")
    lag = 1.3
    xa = np.sort(rng.uniform(5, 295, 900))
    xb = np.sort(rng.uniform(5, 295, 700))
    ya = np.interp(xa, fine, s)
    yb = np.interp(xb - lag, fine, s)
    compare_lags("shifted by 1.3", (xa, ya), (xb, yb), 0, -5, 5, 0.1, known_lag=lag)
    compare_lags("shifted, lags past the overlap", (xa, ya), (xb, yb), 0.5, -400, 400, 25)


def read_vostok(real):
    """CO2 on the age of the air and deltaTS on the age of the ice, ages in kyr."""
    co2 = []
    with open(os.path.join(real, "vostok.icecore.co2"), encoding="ascii") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) == 4:
                co2.append((float(parts[2]) / 1000, float(parts[3])))
    temperature = []
    with open(os.path.join(real, "deutnat.txt"), encoding="cp1252") as f:
        lines = f.read().split("\n")
    title = lines.index("Depth corrected\tIce age (GT4)\tdeut\tdeltaTS")
    for line in lines[title + 1:]:
        if line:
            parts = line.split("\t")
            temperature.append((float(parts[1]) / 1000, float(parts[3])))
    return np.array(co2), np.array(temperature)


def lomb_scargle_many(x, ys, freqs, chunk=400):
    """Standard-normalised Lomb-Scargle powers of each column of ys (values centred) at freqs,
    from the direct sums with the offset tau, as matrix products."""
    ys = ys - ys.mean(axis=0)
    sumsq = np.sum(ys * ys, axis=0)
    out = np.empty((len(freqs), ys.shape[1]))
    for lo in range(0, len(freqs), chunk):
        w = 2 * np.pi * freqs[lo:lo + chunk, None]
        tau = np.arctan2(np.sum(np.sin(2 * w * x), axis=1), np.sum(np.cos(2 * w * x), axis=1))[:, None] / (2 * w)
        c, s = np.cos(w * (x - tau)), np.sin(w * (x - tau))
        yc, ys_ = c @ ys, s @ ys
        cc, ss = np.sum(c * c, axis=1)[:, None], np.sum(s * s, axis=1)[:, None]
        out[lo:lo + chunk] = (yc**2 / cc + ys_**2 / np.where(ss > 1e-9 * len(x), ss, np.inf)) / sumsq
    return out


def orbital_bands(freqs, power, level):
    """For each orbital band (periods within 15 % of 100, 41, 23 and 19 kyr), the strongest
    local maximum of the power there: its period and its power over the level."""
    bands = {}
    for k in range(1, len(freqs) - 1):
        if power[k] > power[k - 1] and power[k] >= power[k + 1]:
            for band in (100, 41, 23, 19):
                if abs(1 / freqs[k] - band) <= 0.15 * band and (band not in bands or power[k] > bands[band][2]):
                    bands[band] = (1 / freqs[k], power[k] / level[k], power[k])
    return bands


def compare_surrogates(name, x_raw, y_raw, count=100, seed=20251218):
    x, y = clean(x_raw, y_raw)
    path = write_series(name + ".txt", x_raw, y_raw)
    freqs = default_frequencies(x, 4, 1)
    ours = probe("surrogates", path, 4, 1, 1000, 1)
    if ours.error:
        check(False, f"{name}: surrogates: {ours.error}")
        return
    tau, _ = persistence(x, y)
    rng = np.random.default_rng(seed)
    a = np.exp(-np.diff(x) / tau)
    b = np.sqrt(1 - a * a)
    sur = np.empty((len(x), count))
    sur[0] = rng.normal(size=count)
    e = rng.normal(size=(len(x) - 1, count))
    for i in range(1, len(x)):
        sur[i] = a[i - 1] * sur[i - 1] + b[i - 1] * e[i - 1]
    powers = lomb_scargle_many(x, sur, freqs)
    level = np.percentile(powers, 95, axis=1)
    data = periodogram(x, y, freqs)

    ratio = float(np.median(ours.rows[:, 3] / level))
    check(abs(ratio - 1) <= 0.05, f"{name}: 1,000 surrogates' 95 % level over NumPy's 100: median ratio {ratio:.4f}")
    mean_ratio = float(np.median(ours.rows[:, 2] / powers.mean(axis=1)))
    check(abs(mean_ratio - 1) <= 0.05, f"{name}: surrogates' mean over NumPy's: median ratio {mean_ratio:.4f}")
    short = freqs > 0.5
    ours_share = float(np.mean(ours.rows[short, 1] > ours.rows[short, 3]))
    ref_share = float(np.mean(data[short] > level[short]))
    print(f"      {name}: periods under 2 kyr above the level: ours {100 * ours_share:.1f} % of "
          f"{int(short.sum())}, NumPy {100 * ref_share:.1f} %; above at all frequencies: ours "
          f"{100 * float(np.mean(ours.rows[:, 1] > ours.rows[:, 3])):.1f} %, NumPy "
          f"{100 * float(np.mean(data > level)):.1f} %; {len(ours.peaks)} peaks")
    check(abs(ours_share - ref_share) <= 0.03, f"{name}: the same share of periods under 2 kyr above the level")
    # The 95th percentile of 100 surrogates scatters by some 15 % at each frequency (of an
    # exponential's, sqrt(0.05 0.95 / 100) / 0.05 / 3): a band within a fifth of NumPy's level
    # either way is too close to call from it, and is only reported.
    ours_bands = orbital_bands(freqs, ours.rows[:, 1], ours.rows[:, 3])
    ref_bands = orbital_bands(freqs, data, level)
    for band in (100, 41, 23, 19):
        period, ours_ratio, _ = ours_bands[band]
        ref_ratio = ref_bands[band][1]
        what = (f"{name}: the {band}-kyr band's peak at {period:.4g} kyr: power / level ours {ours_ratio:.3f}, "
                f"NumPy {ref_ratio:.3f}")
        if 0.8 <= ref_ratio <= 1.25:
            print("      " + what + " (too close to NumPy's level to call)")
        else:
            check((ours_ratio > 1) == (ref_ratio > 1), what)
    strongest = sorted(((p[1], p[2], p[3]) for p in ours.peaks if p[1] > 15), key=lambda t: -t[0])
    print("      " + name + ": peaks above the level at periods over 15 kyr (period, power, level): " +
          ", ".join(f"{p:.4g} {w:.3f} {l:.3f}" for p, w, l in strongest))


def vostok():
    candidates = [os.environ.get("ICECORE_REAL_DATA", ""), os.path.join(SOURCE_DIR, "..", "shared", "data", "real")]
    real = next((c for c in candidates if c and os.path.exists(os.path.join(c, "deutnat.txt"))), None)
    if real is None:
        print("SKIP: Vostok case: vostok.icecore.co2 and deutnat.txt not found "
              "(set ICECORE_REAL_DATA or put them in ../shared/data/real)")
        return
    co2, temperature = read_vostok(real)
    check(len(co2) == 363 and len(temperature) == 3311, f"Vostok: {len(co2)} CO2 rows, {len(temperature)} deltaTS rows")
    cx, cy = clean(co2[:, 0], co2[:, 1])
    # The file gives two CO2 values (281.2, 283.7) at the air age 409022 yr: one value, their mean.
    at = np.flatnonzero(cx == 409.022)
    check(len(cx) == 362 and at.size == 1 and abs(cy[at[0]] - 282.45) < 1e-9, "Vostok: CO2 at 409.022 kyr averaged")
    co2_raw = (co2[:, 0], co2[:, 1])
    temp_raw = (temperature[:, 0], temperature[:, 1])
    compare_grid("Vostok CO2 / deltaTS", co2_raw, temp_raw)
    compare_grid("Vostok CO2 / deltaTS, step 0.5 kyr", co2_raw, temp_raw, step=0.5)
    compare_lags("Vostok CO2 / deltaTS, lags", co2_raw, temp_raw, 0, -5, 5, 0.1)
    compare_spectrum("Vostok deltaTS", *temp_raw)
    compare_spectrum("Vostok CO2", *co2_raw)
    compare_surrogates("Vostok deltaTS surrogates", *temp_raw)


def main():
    two_sinusoids()
    ar1()
    shifted()
    vostok()
    if failures:
        print(f"{len(failures)} comparison(s) failed")
        return 1
    print("all comparisons agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
