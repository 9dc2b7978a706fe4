#!/usr/bin/env bash
# Sets up a fresh machine, builds everything with the sanitizers and runs the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build/test}
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKALX_SANITIZE=ON -DKALX_BUILD_BENCH=OFF
cmake --build "$BUILD_DIR" -j "$JOBS"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# No person answers boxes in a test run: every box prints and takes the answer
# that changes nothing, so no modal path can stop the run.
export KALX_NONINTERACTIVE=1
# The threaded tests once more under ThreadSanitizer (a separate build of the
# threaded tests only). KALX_TSAN=0 skips it.
if [ "${KALX_TSAN:-1}" != "0" ]; then
  TSAN_DIR=${TSAN_DIR:-build/tsan}
  cmake -S . -B "$TSAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKALX_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread -O1" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" > /dev/null
  cmake --build "$TSAN_DIR" -j "$JOBS" --target VTXSourceTests upDeckEngineTests CarvelleTests VTXStreamerEngineTests \
    BancoraTests ExporterTests OrbanixTests VTDNetworkTests
  for _program in VTXSourceTests upDeckEngineTests; do
    TSAN_OPTIONS=halt_on_error=1 "$TSAN_DIR/tests/$_program" --gtest_brief=1 \
      --gtest_filter='*Stress*:*Realtime*:*Thread*:*Worker*:*AudioThread*:EngineConnectionTest.*:BufferSwitchTest.*'
  done
  # The recorder's audio thread, writer thread and control thread.
  TSAN_OPTIONS=halt_on_error=1 "$TSAN_DIR/tests/CarvelleTests" --gtest_brief=1 \
    --gtest_filter='RecorderEngine*:RecorderAudioThread*:CarvelleProcessor*'
  # The export engine's audio side and its live writer; job and end messages
  # arming it again while the audio thread records.
  TSAN_OPTIONS=halt_on_error=1 "$TSAN_DIR/tests/ExporterTests" --gtest_brief=1 \
    --gtest_filter='ExportLive*:ExportHandOver*'
  # The mixer's indicator settings handed over from the message thread.
  TSAN_OPTIONS=halt_on_error=1 "$TSAN_DIR/tests/OrbanixTests" --gtest_brief=1 \
    --gtest_filter='OrbanixProcessor.SettingsMessages*'
  # The streaming engine's audio, encoder, socket and event-loop threads.
  TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/tsan-qt.supp" "$TSAN_DIR/tests/VTXStreamerEngineTests" \
    --gtest_brief=1 --gtest_filter='AudioStreamer.Session*:AudioStreamer.Dropped*:AudioStreamer.RateChange*:AudioStreamer.Second*'
  # The court log: requests from any thread, the deletion of old logs on the thread pool;
  # the unit link page: its device rebuilt again and again while the worker hands over messages.
  TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/tsan-qt.supp" "$TSAN_DIR/tests/BancoraTests" \
    --gtest_brief=1 --gtest_filter='CourtLog.*:UnitLinkPage.Thread*'
  # The device network's senders, owner and worker threads.
  TSAN_OPTIONS=halt_on_error=1 "$TSAN_DIR/tests/VTDNetworkTests" --gtest_brief=1 \
    --gtest_filter='ClientFixture.Stress*:VTXNetworkServer.TwoEndpoints*'
fi

# Last, so that its summary closes the output.
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" "$@"

