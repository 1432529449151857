# Helpers of the command-line test scripts, sourced by them:
#   work      a scratch folder, removed on exit
#   fail MSG  counts a failed check and prints it
#   finish    ends the script: status 1 after any failure, else 0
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
