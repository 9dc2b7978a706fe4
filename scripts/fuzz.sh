#!/bin/sh
# Fuzzing the targets of tests/fuzz with clang's libFuzzer.
#   scripts/fuzz.sh build                  configure and build build/fuzz
#   scripts/fuzz.sh run TARGET [SECONDS]   fuzz one target (default 600 s) on a
#                                          work copy of its seed corpus
# Findings land in build/fuzz/findings/TARGET; the log in build/fuzz/TARGET.log.
# The targets' own error lines are dropped (-close_fd_mask=2); sanitizer and
# libFuzzer reports still reach the log. Replay a finding with the target and
# the file to see what a failed check printed.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/fuzz"
targets="FuzzRecordText FuzzMessageText FuzzTextParsers FuzzMp3Reader"

case "${1:-}" in
build)
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALX_SANITIZE=ON -DKALX_FUZZ=ON -DKALX_BUILD_BENCH=OFF
    cmake --build "$dir" -j "${JOBS:-2}" --target $targets
    ;;
run)
    target=${2:?target}
    seconds=${3:-600}
    work="$dir/corpus/$target"
    findings="$dir/findings/$target"
    mkdir -p "$work" "$findings"
    "$dir/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$findings/" -print_final_stats=1 -close_fd_mask=2 \
        "$work" "$root/tests/fuzz/corpus/$target" >"$dir/$target.log" 2>&1 || true
    grep -E "^(stat::number_of_executed_units|stat::new_units_added)|^==[0-9]+==ERROR|fuzz check failed" \
        "$dir/$target.log" || true
    ls "$findings"
    ;;
*)
    echo "usage: $0 build | run TARGET [SECONDS]" >&2
    exit 2
    ;;
esac
