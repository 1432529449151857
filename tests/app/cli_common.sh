# Helpers of the command-line test scripts, sourced by them after they set `program`:
#   work      a scratch folder, removed on exit
#   fail MSG  counts a failed check and prints it
#   finish    ends the script: status 1 after any failure, else 0
#   run ARGS  runs the program in $work with no display and no platform chosen (it must choose
#             one itself), standard output in $work/out.txt, standard error in $work/err.txt
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
  exit 0
}
run() {
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$program" "$@" >"$work/out.txt" 2>"$work/err.txt")
}
