#!/usr/bin/env bash
# Sets up a Debian machine for Ice Core Data and builds it.
#
#   scripts/setup.sh [BUILD_DIR] [extra CMake arguments...]
#
# Installs the Debian packages the build, the tests and the screenshots need when they are
# missing (through sudo when not root), makes a locale with a comma decimal separator
# available for the tests, then configures and builds into BUILD_DIR (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${1:-build}"
shift || true

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libqcustomplot-dev libqcustomplot2.1-qt6 libjpeg-dev
  qt6-svg-dev
  xvfb xauth imagemagick locales
  libjpeg-turbo-progs poppler-utils librsvg2-bin
  clang libbenchmark-dev python3-numpy
)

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
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if [ -f /etc/locale.gen ]; then
    "${sudo_cmd[@]}" sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    "${sudo_cmd[@]}" locale-gen >/dev/null
  fi
fi

cmake -S . -B "$build_dir" -G Ninja "$@"
cmake --build "$build_dir"
