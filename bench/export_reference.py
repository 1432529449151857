#!/usr/bin/env python3
"""The reference figure for writing a chart of a record to a PNG file: pandas.read_csv over
a NOAA template file, then matplotlib drawing the chosen columns against one and savefig.

Usage: export_reference.py FILE OUT.png XCOLUMN YCOLUMN[,YCOLUMN...] WIDTHxHEIGHT

Reads FILE with pandas.read_csv(sep='\\t', comment='#'), draws each Y column against the X
column as a line on one axes (matplotlib's Agg backend, the figure WIDTH x HEIGHT pixels at
100 dpi), and writes OUT.png with savefig. Prints the rows drawn. Exits with status 3 and a
message when matplotlib is not installed.
"""

import sys

try:
    import matplotlib

    matplotlib.use("Agg")
    # Long lines are rendered in pieces; without this Agg refuses paths of millions of points.
    matplotlib.rcParams["agg.path.chunksize"] = 100000
    import matplotlib.pyplot as plt
except ImportError as error:
    print(f"matplotlib is not installed ({error})")
    sys.exit(3)

import pandas


def main():
    path, out, x, ys, size = sys.argv[1:6]
    width, height = (int(v) for v in size.lower().split("x"))
    frame = pandas.read_csv(path, sep="\t", comment="#")
    figure = plt.figure(figsize=(width / 100, height / 100), dpi=100)
    axes = figure.add_subplot()
    for y in ys.split(","):
        axes.plot(frame[x], frame[y], linewidth=0.8, label=y)
    axes.set_xlabel(x)
    axes.legend()
    figure.savefig(out, dpi=100)
    print(len(frame))


if __name__ == "__main__":
    main()
