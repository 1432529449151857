#!/usr/bin/python3
"""numpy.interp beside the chronology library's placing, for its tests.

Usage: interp_reference.py TABLE POINTS OUT [RELATION]

TABLE is a chronology in the model's layout ('#' line naming tab-separated columns, depth,
ice_age, sigma_ice_age, air_age, sigma_air_age among them). POINTS holds one number per line:
depths, or, with RELATION (a file of "depth<TAB>age" lines, a record's own depth-age relation),
ages that are first turned into depths by np.interp over the relation sorted by age. OUT gets
one line per point: ice age, its sigma, air age, its sigma (each np.interp over the table's
rows where that quantity is not NaN, NaN outside), and, with RELATION, the depth, as %.17g.
"""

import sys

import numpy as np

table, points, out = sys.argv[1:4]
with open(table) as f:
    names = None
    for line in f:
        if line.startswith("#") and "depth" in line[1:].rstrip("\n").split("\t"):
            names = line[1:].rstrip("\n").split("\t")
            break
data = np.loadtxt(table, comments="#", delimiter="\t", ndmin=2)
x = np.loadtxt(points, ndmin=1)
depth_col = data[:, names.index("depth")]


def place(name, depths):
    if name not in names:
        return np.full(depths.shape, np.nan)
    y = data[:, names.index(name)]
    ok = ~np.isnan(y) & ~np.isnan(depth_col)
    return np.interp(depths, depth_col[ok], y[ok], left=np.nan, right=np.nan)


columns = []
if len(sys.argv) > 4:
    rel = np.loadtxt(sys.argv[4], ndmin=2)
    order = np.argsort(rel[:, 1])
    depths = np.interp(x, rel[order, 1], rel[order, 0], left=np.nan, right=np.nan)
else:
    depths = x
columns = [place(n, depths) for n in ("ice_age", "sigma_ice_age", "air_age", "sigma_air_age")]
if len(sys.argv) > 4:
    columns.append(depths)
np.savetxt(out, np.column_stack(columns), fmt="%.17g", delimiter="\t")
