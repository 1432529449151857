#!/usr/bin/env bash
# Starts Ice Core Data on the sample data in data/ (the folder the data files are opened
# from). Without a display it runs under a virtual X server (Xvfb), where the window cannot
# be seen; Ctrl+C ends it.
#
#   scripts/run.sh [BUILD_DIR] [program arguments...]
#
# Example: scripts/run.sh build /ini "$PWD/data/colourblind.ini"
set -euo pipefail
cd "$(dirname "$0")/.."
program="$(pwd)/${1:-build}/icecore"
shift || true
cd data
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$program" "$@"
else
  echo "No display found (DISPLAY is not set): Ice Core Data runs under a virtual X server" >&2
  echo "(Xvfb), so its window cannot be seen here. Press Ctrl+C to stop it." >&2
  echo "To see it, run this from a desktop session, or over 'ssh -X'." >&2
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$program" "$@"
fi
