#!/usr/bin/env bash
# Sets up a fresh machine, builds everything with the sanitizers and runs the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build/test}
TSAN_DIR=${TSAN_DIR:-build/tsan}
# nproc follows the processor affinity, so a run pinned with taskset builds on its cores only.
JOBS=${JOBS:-$(nproc)}
export BUILD_DIR TSAN_DIR JOBS
# clang builds the sanitizer trees in about half of g++'s time (KALX_TEST_CC=gcc
# KALX_TEST_CXX=g++ builds them with GNU's compilers).
TEST_CC=${KALX_TEST_CC:-clang}
TEST_CXX=${KALX_TEST_CXX:-clang++}

# Each stage's wall and processor time, for the budget of the whole command.
stage() {
  local name=$1 start before
  shift
  start=$(date +%s.%N)
  before=$(awk '{print $14+$15+$16+$17}' /proc/$$/stat)
  "$@"
  awk -v name="$name" -v start="$start" -v now="$(date +%s.%N)" -v before="$before" \
    -v after="$(awk '{print $14+$15+$16+$17}' /proc/$$/stat)" -v tick="$(getconf CLK_TCK)" \
    'BEGIN { printf "stage %-10s %7.1f s wall %8.1f s cpu\n", name, now - start, (after - before) / tick }' >&2
}

build_asan() {
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKALX_SANITIZE=ON -DKALX_BUILD_BENCH=OFF \
    -DCMAKE_C_COMPILER="$TEST_CC" -DCMAKE_CXX_COMPILER="$TEST_CXX"
  cmake --build "$BUILD_DIR" -j "$JOBS"
}

# The threaded tests once more under ThreadSanitizer: a separate build of the
# test programs of tests/tsan-tests.txt. KALX_TSAN=0 skips it.
build_tsan() {
  cmake -S . -B "$TSAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKALX_BUILD_BENCH=OFF -DKALX_TSAN=ON \
    -DCMAKE_C_COMPILER="$TEST_CC" -DCMAKE_CXX_COMPILER="$TEST_CXX" > /dev/null
  cmake --build "$TSAN_DIR" -j "$JOBS" --target $(grep -E '^[A-Za-z]' tests/tsan-tests.txt | cut -d' ' -f1)
}

stage asan-build build_asan
if [ "${KALX_TSAN:-1}" != "0" ]; then
  stage tsan-build build_tsan
fi

# Tests reach no address but loopback: they run in a network namespace of
# their own in which only loopback is up, so a connection anywhere else fails
# at once. Where no namespace can be made the tests run as they are.
# They also get a /dev/shm of their own: JACK keeps its list of servers there,
# and a server killed by a test stays listed until one of its name starts
# again, so earlier runs on the machine could fill the list's eight places.
if command -v ip > /dev/null && unshare --net true 2> /dev/null; then
  echo "Network seal: on, the tests run in a private network namespace with loopback only" >&2
  namespaces=--net shm=""
  if unshare --mount --ipc -- mount -t tmpfs tmpfs /dev/shm 2> /dev/null; then
    namespaces="--net --mount --ipc" shm="mount -t tmpfs -o mode=1777 kalx-test-shm /dev/shm && "
  fi
  stage tests unshare $namespaces -- bash -c "$shm"'ip link set lo up && export KALX_NETWORK_SEALED=1 && exec bash scripts/run-tests.sh "$@"' \
    run-tests "$@"
else
  echo "Network seal: off, no private network namespace can be made here; tests that need it skip" >&2
  stage tests bash scripts/run-tests.sh "$@"
fi
