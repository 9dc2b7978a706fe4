#!/usr/bin/env bash
# Record presses in a loop on the real program, with a busy loop on every core:
#
#   tests/tools/record-presses.sh [presses] [seconds per recording] [busy loops]
#
# Defaults: 200 presses of 2 s, one busy loop per core. Needs a built test tree
# (BUILD_DIR, default build/test) with BancoraShellTests and the program, jackd,
# xvfb-run and sndfile-info. Prints one line per stop (time recorded, growth of
# the session's W64) and a summary; the exit code is the test's.
set -euo pipefail
cd "$(dirname "$0")/../.."

presses=${1:-200}
seconds=${2:-2}
loops=${3:-$(nproc)}
build=${BUILD_DIR:-build/test}

busy=()
stop_busy() {
  for pid in "${busy[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
}
trap stop_busy EXIT
for ((i = 0; i < loops; i++)); do
  bash -c 'while :; do :; done' &
  busy+=("$!")
done

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $loops busy loops"
set +e
KALX_NONINTERACTIVE=1 KALX_RECORD_PRESSES="$presses" KALX_RECORD_SECONDS="$seconds" \
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
  "$build/tests/BancoraShellTests" --gtest_filter='RecordPresses.ByHandUnderLoad'
code=$?
set -e
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $code
