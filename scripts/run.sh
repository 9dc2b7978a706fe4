#!/usr/bin/env bash
# Sets up a fresh machine, builds the optimised tree and starts the main program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build/release}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALX_BUILD_TESTS=OFF
cmake --build "$BUILD_DIR" -j "$(nproc)"

MAIN="$BUILD_DIR/bin/NotaviKALX"
if [ ! -x "$MAIN" ]; then
  echo "The main program is not part of this build yet." >&2
  exit 1
fi
exec "$MAIN" "$@"
