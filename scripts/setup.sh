#!/usr/bin/env bash
# Sets up a Debian machine for Ice Core Data and builds it.
#
#   scripts/setup.sh [--program] [BUILD_DIR] [extra CMake arguments...]
#
# Installs the Debian packages that are missing (through sudo when not root), then
# configures and builds into BUILD_DIR (default: build).
#
# With --program, only what the program needs to be built and run (also under Xvfb where
# there is no display), and only the program is built (BUILD_DIR/icecore). Without it, also
# what the tests, the benchmarks and the fuzzing need, a locale with a comma decimal
# separator for the tests, and every target.
set -euo pipefail
cd "$(dirname "$0")/.."

program_only=false
if [ "${1:-}" = "--program" ]; then
  program_only=true
  shift
fi
build_dir="${1:-build}"
shift || true

# The program: compiler and build tools, Qt 6 with SVG, QCustomPlot for Qt 6, libjpeg, libzip
# and fast_float (the archive readers), and the virtual X server scripts/run.sh starts it
# under when there is no display.
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libqcustomplot-dev libqcustomplot2.1-qt6 libjpeg-dev
  qt6-svg-dev libzip-dev libfast-float-dev
  libfftw3-dev libboost-math-dev
  xvfb xauth
)
# The tests (pictures and PDF files checked by other programs, the locales; the installation's
# desktop entry, metadata and manual page checked by their validators and man), the benchmarks
# (NumPy, pandas, SciPy and matplotlib as references), the fuzzing, and the Debian package (scripts/package.sh:
# dpkg-shlibdeps for its dependencies, file with which cpack finds the programs to give it,
# lintian, readelf for the libraries the program links to).
if ! $program_only; then
  packages+=(
    imagemagick locales
    libjpeg-turbo-progs poppler-utils librsvg2-bin
    desktop-file-utils appstream man-db
    clang libbenchmark-dev python3-numpy python3-pandas python3-scipy python3-matplotlib
    dpkg-dev file lintian binutils
  )
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The number conversions are tested under a locale whose decimal separator is a comma.
if ! $program_only && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if [ -f /etc/locale.gen ]; then
    "${sudo_cmd[@]}" sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    "${sudo_cmd[@]}" locale-gen >/dev/null
  fi
fi

cmake -S . -B "$build_dir" -G Ninja "$@"
if $program_only; then
  # The same build folder serves the tests later: only the program's target is built now.
  cmake --build "$build_dir" --target icecore
else
  cmake --build "$build_dir"
fi
