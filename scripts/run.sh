#!/usr/bin/env bash
# Sets up a fresh machine, builds the optimised tree and starts the main program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build/release}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALX_BUILD_TESTS=OFF -DKALX_BUILD_BENCH=OFF
cmake --build "$BUILD_DIR" -j "$(nproc)"

exec "$BUILD_DIR/bin/NotaviKALX" "$@"
