#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs each from its seed corpus in fuzz/corpus/.
#
#   scripts/fuzz.sh smoke            a fixed number of runs per target (what CI runs)
#   scripts/fuzz.sh long [SECONDS]   each target for SECONDS (default 420), keeping what it
#                                    finds in build-fuzz/corpus/<target>
#   scripts/fuzz.sh runs N [TARGET...] each target (or the ones named) for N executions,
#                                    keeping what it finds as above; the statistics of
#                                    each run are left in build-fuzz/<target>.runs.log;
#                                    inputs up to FUZZ_MAX_LEN bytes (default 1024)
#   scripts/fuzz.sh TARGET [libFuzzer options...]   one target, as you like it
#
# A crash, a sanitizer report, one input taking over 2 s or over 2 GB of memory fails the
# run; the input is left in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

mode="${1:-smoke}"
shift || true

export CC=clang CXX=clang++
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DICECORE_FUZZ=ON \
  -DICECORE_TESTS=OFF -DICECORE_WERROR=OFF >/dev/null
# Every target has its seed corpus folder, named after it.
targets=()
for corpus in fuzz/corpus/*/; do
  targets+=("$(basename "$corpus")")
done
cmake --build build-fuzz --target "${targets[@]}"

# The parsers' targets stand on no widget or drawing library (the layout's rule).
for t in "${targets[@]}"; do
  case "$t" in
    fuzz_ini | fuzz_cmdline) continue ;; # the settings: Qt Widgets for their message boxes
  esac
  if loaded=$(ldd "build-fuzz/fuzz/$t" | grep -oE 'libQt6Widgets[^ ]*|libQt6Gui[^ ]*|libQCustomPlot[^ ]*'); then
    echo "fuzz target $t loads $loaded"
    exit 1
  fi
done

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
mkdir -p build-fuzz/artifacts
common=(-timeout=2 -rss_limit_mb=2048 -artifact_prefix=build-fuzz/artifacts/ -print_final_stats=1)

run_target() {
  local target="$1"
  shift
  local work="build-fuzz/corpus/$target"
  mkdir -p "$work"
  echo "== $target"
  "build-fuzz/fuzz/$target" "${common[@]}" "$@" "$work" "fuzz/corpus/$target"
}

case "$mode" in
  smoke)
    for t in "${targets[@]}"; do
      log="build-fuzz/$t.log"
      if ! run_target "$t" -runs=20000 >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "fuzz target $t failed (log: $log)"
        exit 1
      fi
      grep -E '^stat::number_of_executed_units|^Done' "$log" | sed "s/^/$t: /"
    done
    ;;
  long)
    seconds="${1:-420}"
    for t in "${targets[@]}"; do
      run_target "$t" -max_total_time="$seconds"
    done
    ;;
  runs)
    count="${1:?runs needs a number of executions}"
    shift
    [ $# -gt 0 ] && targets=("$@")
    for t in "${targets[@]}"; do
      log="build-fuzz/$t.runs.log"
      # Long runs only report the faults: allocation stacks one frame deep and no fill of
      # new memory make the allocation-heavy targets about a third faster. Run a failing
      # input again with the target alone for the full report.
      if ! ASAN_OPTIONS="$ASAN_OPTIONS:malloc_context_size=1:max_malloc_fill_size=0" \
        run_target "$t" -runs="$count" -max_len="${FUZZ_MAX_LEN:-1024}" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "fuzz target $t failed (log: $log)"
        exit 1
      fi
      grep -E '^stat::|^Done' "$log" | sed "s/^/$t: /"
    done
    ;;
  *)
    run_target "$mode" "$@"
    ;;
esac
