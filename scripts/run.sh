#!/usr/bin/env bash
# Starts Ice Core Data on the sample data in data/ (the folder the data files are opened
# from). Without a display it runs under Xvfb.
#
#   scripts/run.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
program="$(pwd)/${1:-build}/icecore"
cd data
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
else
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$program"
fi
