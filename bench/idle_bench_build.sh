#!/usr/bin/env bash
# Builds another commit for idle_bench.sh to measure beside this tree: its
# sources exported (no worktree), this tree's KalxMainRoad put in (for the
# "open" ending, which older roads lack; the program itself stays the
# commit's), and the targets the benchmark runs built in an optimised tree.
#
# Usage: idle_bench_build.sh <commit> [build dir, default build/idle-<commit>]
# Then: idle_bench.sh <this build> <that build dir> [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."

commit=${1:?usage: idle_bench_build.sh <commit> [build dir]}
build=${2:-build/idle-$commit}
src="$build-src"

rm -rf "$src"
mkdir -p "$src"
git archive "$commit" | tar -x -C "$src"
cp tests/tools/KalxMainRoad.cpp "$src/tests/tools/KalxMainRoad.cpp"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
targets=(NotaviKALX KalxMainRoad upDeckPlugInProbe BancoraCommon_translations Hasher NotaviExporter)
# The own plug-ins, as the tree names them.
for plugin in Streamer Tremola_U Kestrin_U Solvane_U Orbanix_U Carvelle_U Exporter; do
  if ninja -C "$build" -t targets all | grep -q "^$plugin:"; then
    targets+=("$plugin")
  fi
done
cmake --build "$build" -j"${IDLE_BENCH_JOBS:-3}" --target "${targets[@]}"
echo "built $commit in $build"
