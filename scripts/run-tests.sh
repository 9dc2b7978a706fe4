#!/usr/bin/env bash
# Runs the built tests: the threaded ones under ThreadSanitizer, then every
# test program through CTest. scripts/test.sh builds first and calls this.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build/test}
TSAN_DIR=${TSAN_DIR:-build/tsan}
JOBS=${JOBS:-$(nproc)}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# No person answers boxes in a test run: every box prints and takes the answer
# that changes nothing, so no modal path can stop the run.
export KALX_NONINTERACTIVE=1

# The threaded cases of tests/tsan-tests.txt under ThreadSanitizer.
tsan_tests() {
  local program filter option options
  while read -r program filter option; do
    case "$program" in ''|'#'*) continue ;; esac
    options=halt_on_error=1
    if [ "$option" = qt ]; then
      options="$options suppressions=$PWD/tests/tsan-qt.supp"
    fi
    TSAN_OPTIONS="$options" "$TSAN_DIR/tests/$program" --gtest_brief=1 --gtest_filter="$filter" < /dev/null
  done < tests/tsan-tests.txt
}

if [ "${KALX_TSAN:-1}" != "0" ]; then
  tsan_tests
fi

# Last, so that its summary closes the output.
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" "$@"
