#!/usr/bin/env python3
"""Write the four sample data files used to try out Ice Core Data.

All values are synthetic. They come from a hand-made glacial/interglacial
curve (warm peaks near 10, 125, 240, 325 and 410 thousand years ago) plus
pseudo-random noise from a fixed seed. They are not measurements. Running the
script again gives byte-identical files.

Usage (from the repository root or from data/):
    python3 data/make_sample_data.py

Files written next to this script:
    vostok_icecore_co2.txt    depth, ice age, air age, CO2
    vostok_icecore_deutnat.txt depth, ice age, deuterium, temperature change
    vostok_icecore_dustnat.txt ice age, dust concentration
    Greenland_volcano.txt      age, total sulfate, volcanic sulfate

Python 3 standard library only.
"""

import math
import os
import random

SEED = 20240611
OUT_DIR = os.path.dirname(os.path.abspath(__file__))

# Temperature change (K, relative to today) at chosen ages (years BP).
# Piecewise-linear between these points; this is the shape every file follows.
DELTA_T_KNOTS = [
    (0, 0.0), (4000, 0.3), (8000, 0.6), (11000, -0.5), (13000, -2.0),
    (15000, -2.5), (18000, -7.0), (22000, -8.3), (25000, -7.8),
    (30000, -6.8), (35000, -6.0), (40000, -5.2), (47000, -5.5),
    (55000, -4.2), (62000, -6.0), (67000, -7.2), (75000, -5.5),
    (85000, -3.8), (95000, -5.0), (105000, -3.2), (112000, -4.5),
    (117000, -1.5), (121000, 0.5), (125000, 2.6), (129000, 1.0),
    (133000, -3.5), (138000, -7.5), (145000, -8.0), (155000, -7.5),
    (165000, -6.4), (175000, -6.8), (185000, -5.6), (195000, -6.5),
    (200000, -3.2), (207000, -1.8), (213000, -5.5), (218000, -0.8),
    (225000, -4.5), (232000, -6.0), (236000, -2.0), (240000, 1.8),
    (244000, -1.0), (248000, -5.0), (255000, -7.4), (262000, -8.0),
    (270000, -6.8), (280000, -5.5), (290000, -4.8), (298000, -6.2),
    (305000, -4.6), (312000, -2.8), (318000, -4.2), (321000, -1.5),
    (325000, 2.4), (329000, 1.0), (333000, -2.8), (338000, -6.5),
    (345000, -8.2), (352000, -7.4), (360000, -6.0), (370000, -5.4),
    (378000, -6.8), (385000, -4.6), (392000, -5.8), (398000, -6.6),
    (403000, -3.0), (407000, -0.5), (410000, 2.0), (414000, 1.2),
    (418000, -0.5), (422000, -1.5), (430000, -3.0),
]

T_COLD, T_WARM = -8.6, 2.8   # temperatures mapped to climate index 0 and 1


def delta_t(age):
    """Smooth temperature change (K) at an age in years BP, without noise."""
    knots = DELTA_T_KNOTS
    if age <= knots[0][0]:
        base = knots[0][1]
    elif age >= knots[-1][0]:
        base = knots[-1][1]
    else:
        lo, hi = 0, len(knots) - 1
        while hi - lo > 1:
            mid = (lo + hi) // 2
            if knots[mid][0] <= age:
                lo = mid
            else:
                hi = mid
        (a0, t0), (a1, t1) = knots[lo], knots[hi]
        base = t0 + (t1 - t0) * (age - a0) / (a1 - a0)
    # small orbital-looking wiggles, fading to nothing at age 0
    fade = min(1.0, age / 15000.0)
    wiggle = (0.35 * math.sin(2 * math.pi * age / 23000.0 + 0.7)
              + 0.20 * math.sin(2 * math.pi * age / 8700.0 + 1.3))
    return base + fade * wiggle


def climate(age):
    """Climate index: 0 = glacial maximum, 1 = warmest interglacial."""
    c = (delta_t(age) - T_COLD) / (T_WARM - T_COLD)
    return min(1.0, max(0.0, c))


def ice_age_at(depth):
    """Age of the ice (yr BP) at a depth (m): strictly increasing, 3300 m -> 420 kyr."""
    return 36.0 * depth + (420000.0 - 36.0 * 3300.0) * (depth / 3300.0) ** 3


def delta_age(ice_age):
    """Ice age minus air age (yr): larger when the climate was cold."""
    return 1500.0 + 4200.0 * (1.0 - climate(max(0.0, ice_age - 3000.0)))


class Noise:
    """Pseudo-random numbers built only on random.random(), so the output
    does not depend on how a Python version implements other helpers."""

    def __init__(self, seed):
        self.rng = random.Random(seed)

    def uniform(self, a, b):
        return a + (b - a) * self.rng.random()

    def gauss(self, sd):
        u1 = 1.0 - self.rng.random()          # in (0, 1]
        u2 = self.rng.random()
        return sd * math.sqrt(-2.0 * math.log(u1)) * math.cos(2 * math.pi * u2)

    def chance(self, p):
        return self.rng.random() < p


def fmt(value, decimals):
    text = "%.*f" % (decimals, value)
    if text.startswith("-") and float(text) == 0.0:
        text = text[1:]
    return text


def clamp(x, lo, hi):
    return min(hi, max(lo, x))


def spread(count, start, stop, noise, lo=0.4, hi=1.6):
    """count strictly increasing values from start to stop with uneven gaps."""
    gaps = [noise.uniform(lo, hi) for _ in range(count - 1)]
    total = sum(gaps)
    values, acc = [start], 0.0
    for g in gaps:
        acc += g
        values.append(start + (stop - start) * acc / total)
    return values


def write_file(name, text_lines, title, rows):
    lines = list(text_lines) + [title] + ["\t".join(r) for r in rows]
    data = ("\n".join(lines) + "\n").encode("ascii")
    assert b"\r" not in data and b"\x1a" not in data
    for line in text_lines:
        assert line != title
    with open(os.path.join(OUT_DIR, name), "wb") as f:
        f.write(data)
    return len(rows)


def assert_increasing(values, what):
    for a, b in zip(values, values[1:]):
        assert b > a, "%s not strictly increasing at %r, %r" % (what, a, b)


def make_co2(noise):
    depths = [round(d, 1) for d in spread(372, 149.6, 3302.3, noise)]
    rows, ice_ages, air_ages = [], [], []
    for d in depths:
        ice = int(round(ice_age_at(d)))
        air = int(round(ice - delta_age(ice)))
        co2 = clamp(182.0 + 112.0 * climate(air) + noise.gauss(2.5), 180.0, 300.0)
        assert 1000 <= ice - air <= 6000 and air >= 0
        ice_ages.append(ice)
        air_ages.append(air)
        rows.append((fmt(d, 1), str(ice), str(air), fmt(co2, 1)))
    assert_increasing(depths, "co2 depth")
    assert_increasing(ice_ages, "co2 ice age")
    assert_increasing(air_ages, "co2 air age")
    text = [
        "Ice Core Data - synthetic sample file: CO2 in trapped air versus depth and age.",
        "The numbers below are NOT measurements. make_sample_data.py invented them",
        "(fixed random seed) so the program can be tried out right away.",
        "They only imitate the rough shape of glacial cycles over 420,000 years.",
        "For real values use the published Vostok records from NOAA / CDIAC.",
        "Columns, TAB-separated: depth in metres, age of the ice and age of the",
        "air (years before present), CO2 mixing ratio in ppmv.",
        "",
    ]
    title = "Depth (m)\tAge of ice (yr BP)\tAge of air (yr BP)\tCO2 (ppmv)"
    assert len(title.split()) != 4
    return write_file("vostok_icecore_co2.txt", text, title, rows)


def make_deut(noise):
    rows, ages = [], []
    for depth in range(0, 3301):
        age = int(round(ice_age_at(depth)))
        if depth == 0:
            dt, deut = 0.0, -438.0
        else:
            dt = clamp(delta_t(age) + noise.gauss(0.25), -8.95, 2.95)
            deut = -438.0 + 6.0 * dt + noise.gauss(1.2)
        ages.append(age)
        rows.append((str(depth), str(age), fmt(deut, 1), fmt(dt, 2)))
    assert_increasing(ages, "deut ice age")
    text = [
        "Ice Core Data - synthetic sample file: deuterium and temperature change.",
        "",
        "Every value here was generated by make_sample_data.py from a made-up",
        "climate curve with a fixed random seed. These are not measurements.",
        "Deuterium (per mil) is tied to the temperature change by roughly",
        "deut = -438 + 6 * deltaTS, with a little noise added.",
        "Columns, TAB-separated: depth in metres, ice age (years before present),",
        "deuterium in per mil, temperature change relative to today in kelvin.",
        "",
    ]
    title = "Depth corrected\tIce age (GT4)\tdeut\tdeltaTS"
    return write_file("vostok_icecore_deutnat.txt", text, title, rows)


def make_dust(noise):
    ages = [int(round(a)) for a in spread(515, 4120.0, 420300.0, noise, 0.3, 1.7)]
    assert_increasing(ages, "dust ice age")
    rows = []
    for age in ages:
        cold = (1.0 - climate(age)) ** 6
        dust = (0.01 + 0.03 * noise.uniform(0.0, 1.0)
                + 1.75 * cold * math.exp(noise.gauss(0.25)))
        rows.append((str(age), fmt(clamp(dust, 0.005, 1.8), 3)))
    text = [
        "Ice Core Data - synthetic sample file: dust concentration versus ice age.",
        "",
        "Values generated by make_sample_data.py (fixed random seed); not measurements.",
        "Dust rises steeply in the coldest glacial periods and is close to zero",
        "in warm periods, as in real Antarctic cores.",
        "Columns, TAB-separated: ice age (years before present), dust in ppm.",
        "",
    ]
    title = "Ice age (GT4)\tDust Conc (ppm)"
    return write_file("vostok_icecore_dustnat.txt", text, title, rows)


def make_volcano(noise):
    ages, age, i = [], 3.0, 0
    while age <= 110000.0:
        ages.append(int(round(age)))
        age += (2.0 + 0.0436 * i) * noise.uniform(0.6, 1.4)
        i += 1
    assert_increasing(ages, "volcano age")
    rows = []
    for age in ages:
        fast = 0.15 * math.sin(2 * math.pi * age / 1470.0)   # quick, Greenland-style swings
        cold = clamp(1.0 - climate(age) + fast, 0.0, 1.0)
        bg_tenths = int(round(10 * clamp(25.0 + 30.0 * cold + noise.uniform(-6.0, 6.0),
                                         20.0, 60.0)))
        spike_tenths = 0
        if noise.chance(0.06):
            spike = min(420.0, 12.0 * (1.0 - noise.uniform(0.0, 1.0)) ** -0.75)
            spike_tenths = int(round(10 * spike))
        total = "%.1f" % ((bg_tenths + spike_tenths) / 10.0)
        volcanic = "%.1f" % (spike_tenths / 10.0) if spike_tenths else "0"
        rows.append((str(age), total, volcanic))
    text = [
        "Ice Core Data - synthetic sample file: sulfate in Greenland ice versus age.",
        "",
        "Values generated by make_sample_data.py (fixed random seed); not measurements.",
        "Total sulfate is a background of about 20 to 60 ppb plus occasional",
        "volcanic spikes. The third column is total minus background during a",
        "spike and 0 otherwise.",
        "Columns, TAB-separated: age (years before present), total sulfate in ppb,",
        "volcanic sulfate in ppb.",
        "",
    ]
    title = "age (yr)\ttotal sulfate (ppb)\tvolcanic sulfate"
    return write_file("Greenland_volcano.txt", text, title, rows)


def main():
    counts = [
        ("vostok_icecore_co2.txt", make_co2(Noise(SEED + 1))),
        ("vostok_icecore_deutnat.txt", make_deut(Noise(SEED + 2))),
        ("vostok_icecore_dustnat.txt", make_dust(Noise(SEED + 3))),
        ("Greenland_volcano.txt", make_volcano(Noise(SEED + 4))),
    ]
    for name, n in counts:
        print("wrote %s (%d data rows)" % (os.path.join(OUT_DIR, name), n))


if __name__ == "__main__":
    main()
