#!/usr/bin/python3
"""Writes the built-in AICC2023 tables of the program from the chronology model's output.

Usage: make_chronology_data.py [AICC2023_FOLDER] [OUT_FOLDER]

Reads the five files of the model's output (VK, EDC, EDML, TALDICE, NGRIP: a '#' line naming
the tab-separated columns, then %.18e numbers, "nan" where a quantity is not defined) from
AICC2023_FOLDER (default ../shared/data/chronology/aicc2023 beside the sources) and writes
data/chronology/aicc2023/<CORE>.tsv: a header with the citation and the source, then depth
(exactly as in the source: the shortest text that reads back to the same double), ice_age,
sigma_ice_age, air_age and sigma_air_age rounded to 0.1 yr ("nan" kept).
"""

import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "..")
IN_DIR = sys.argv[1] if len(sys.argv) > 1 else os.path.join(SOURCE, "..", "shared", "data", "chronology", "aicc2023")
OUT_DIR = sys.argv[2] if len(sys.argv) > 2 else os.path.join(SOURCE, "data", "chronology", "aicc2023")

CORES = {
    "VK": "Vostok",
    "EDC": "EPICA Dome C",
    "EDML": "EPICA Dronning Maud Land (EDML)",
    "TALDICE": "Talos Dome (TALDICE)",
    "NGRIP": "NorthGRIP (NGRIP)",
}
COLUMNS = ["depth", "ice_age", "sigma_ice_age", "air_age", "sigma_air_age"]


def age_text(v):
    if np.isnan(v):
        return "nan"
    t = "%.1f" % v
    return "0.0" if t == "-0.0" else t


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    for code, core in CORES.items():
        path = os.path.join(IN_DIR, code + ".txt")
        with open(path) as f:
            names = f.readline().lstrip("#").rstrip("\n").split("\t")
        data = np.loadtxt(path, comments="#", delimiter="\t", ndmin=2)
        cols = [data[:, names.index(c)] for c in COLUMNS]
        out = os.path.join(OUT_DIR, code + ".tsv")
        with open(out, "w", newline="\n") as f:
            f.write("# AICC2023 chronology of the %s ice core: depth (m), ice age and air age (years before 1950)\n" % core)
            f.write("# with their 1-sigma (yr), ages rounded to 0.1 yr.\n")
            f.write("# Bouchet, M., Landais, A., Grisart, A., Parrenin, F. et al. (2023): The Antarctic Ice Core Chronology\n")
            f.write("# 2023 (AICC2023) chronological framework and associated timescale for the European Project for Ice\n")
            f.write("# Coring in Antarctica (EPICA) Dome C ice core. Clim. Past 19, 2257-2286, doi:10.5194/cp-19-2257-2023.\n")
            f.write("# Source: AICC2023/%s/output.txt of the Paleochrono repository (MIT licence).\n" % code)
            f.write("#" + "\t".join(COLUMNS) + "\n")
            for row in zip(*cols):
                f.write(repr(float(row[0])) + "\t" + "\t".join(age_text(v) for v in row[1:]) + "\n")
        print("%s: %d rows -> %s" % (code, data.shape[0], out))


if __name__ == "__main__":
    main()
