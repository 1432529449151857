#!/usr/bin/env bash
# "icecore --version": the program's name and version on standard output, status 0, before
# anything else is looked at: no display, no data files, no settings, the other switches left
# alone (no figure written, no record read, no complaint about an unknown switch).
#
#   version_cli.sh PROGRAM VERSION
# VERSION is the project's version the build gives the program.
set -u

program="$1"
version="$2"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/run"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Runs the program in an empty folder without a display; DISPLAY=... before the arguments
# names a display instead (one that cannot be reached).
run() {
  local display=()
  if [[ "$1" == DISPLAY=* ]]; then
    display=("$1")
    shift
  fi
  (cd "$work/run" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${display[@]}" \
    "$program" "$@" >"$work/out.txt" 2>"$work/err.txt")
}

# Each spelling and company of the switch: the arguments, then what the run must print.
cases=(
  "--version"
  "/version"
  "-version"
  "--VERSION"
  "/Version"
  "DISPLAY=:97 --version"
  "/data missing-folder /version"
  "/export fig.png /version"
  "/describe missing.txt --version"
  "/nosuchswitch --version"
  "--version=1"
)
for c in "${cases[@]}"; do
  read -r -a args <<<"$c"
  run "${args[@]}"
  status=$?
  [ "$status" -eq 0 ] || fail "$c: ended with $status: $(cat "$work/err.txt")"
  got="$(cat "$work/out.txt")"
  [ "$got" = "Ice Core Data $version" ] || fail "$c: printed \"$got\", expected \"Ice Core Data $version\""
  [ -s "$work/err.txt" ] && fail "$c: wrote to standard error: $(cat "$work/err.txt")"
  [ -z "$(ls -A "$work/run")" ] || fail "$c: left files behind: $(ls -A "$work/run")"
done

# A word "version" that is no switch is left to what it belongs to: here the record file of
# /describe, which is missing.
run /describe version
status=$?
[ "$status" -eq 1 ] || fail "/describe version: ended with $status"
grep -q "version" "$work/err.txt" || fail "/describe version: the message does not name the file: $(cat "$work/err.txt")"
[ -s "$work/out.txt" ] && fail "/describe version: printed $(cat "$work/out.txt")"

# The help lists the switch in its own line.
run /?
[ $? -eq 0 ] || fail "/? did not end with 0"
grep -qP '^   /version +\t- ' "$work/out.txt" || fail "the help has no /version line: $(cat "$work/out.txt")"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
