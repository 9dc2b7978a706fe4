#!/usr/bin/env bash
# The main program left idle (no session, no signal) beside an idle Qt tool of
# the same toolkit: processor time and how often the GUI thread wakes.
# Both run on one virtual display with a fresh profile whose unit link is
# aimed at 127.0.0.1. After a settling time each process is sampled over the
# measuring window: CPU % from /proc/<pid>/stat (user + system), wake-ups per
# second of the main (GUI) thread and of the whole process from the context
# switches in /proc/<pid>/task/*/status.
#
# Usage: idle_bench.sh [build dir, default build/release] [seconds, default 30] [peer tool, default linguist]
set -euo pipefail

build=${1:-build/release}
seconds=${2:-30}
peer=${3:-linguist}
settle=${IDLE_BENCH_SETTLE:-10}

program="$build/bin/NotaviKALX"
[ -x "$program" ] || { echo "missing $program: build the NotaviKALX target" >&2; exit 1; }
peerPath=$(command -v "$peer") || { echo "$peer is not installed" >&2; exit 1; }

if [ -z "${IDLE_BENCH_DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed" >&2; exit 1; }
  exec env IDLE_BENCH_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$seconds" "$peer"
fi

dir=$(mktemp -d /tmp/kalx-idle-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT

mkdir -p "$dir/home" "$dir/config" "$dir/xdg/Veltrona" "$dir/data" "$dir/cache" "$dir/run"
chmod 700 "$dir/run"
# No JACK server is reachable: the program's server has a name of its own and
# its start command fails at once.
printf '[Software\\Veltrona\\Notavi KALX]\nKALXUnitAddress=127.0.0.1\nJackServerName=kalx-idle-%s\nJackStartCommand=/bin/false\n' \
  "$$" >"$dir/xdg/Veltrona/Registry.ini"
export HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_CONFIG_DIRS="$dir/xdg" XDG_DATA_HOME="$dir/data" \
  XDG_CACHE_HOME="$dir/cache" XDG_RUNTIME_DIR="$dir/run" KALX_NONINTERACTIVE=1

"$program" >"$dir/program.log" 2>&1 &
pids+=($!)
"$peerPath" >"$dir/peer.log" 2>&1 &
pids+=($!)
sleep "$settle"

ticks=$(getconf CLK_TCK)
# sample <pid>: "<cpu ticks> <main thread switches> <all threads' switches>"
sample() {
  local pid=$1 cpu main all
  cpu=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  main=$(awk '/ctxt_switches/ { n += $2 } END { print n }' "/proc/$pid/task/$pid/status")
  all=$(cat /proc/"$pid"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n }')
  echo "$cpu $main $all"
}

declare -A before
for p in "${pids[@]}"; do
  kill -0 "$p" 2>/dev/null || { echo "a program ended early; its output:" >&2; cat "$dir"/*.log >&2; exit 1; }
  before[$p]=$(sample "$p")
done
sleep "$seconds"
names=("NotaviKALX" "$peer")
i=0
for p in "${pids[@]}"; do
  read -r cpu0 main0 all0 <<<"${before[$p]}"
  read -r cpu1 main1 all1 <<<"$(sample "$p")"
  awk -v n="${names[$i]}" -v c=$((cpu1 - cpu0)) -v m=$((main1 - main0)) -v a=$((all1 - all0)) -v t="$ticks" \
    -v s="$seconds" 'BEGIN { printf "%-12s CPU %6.2f %%  GUI thread %8.1f wake-ups/s  all threads %8.1f/s  (%d s)\n",
      n, 100 * c / t / s, m / s, a / s, s }'
  i=$((i + 1))
done
