#!/usr/bin/env bash
# The main program left idle (no session, no signal) beside an idle Qt tool of
# the same toolkit: processor time and how often the GUI thread wakes.
# Both run on one virtual display with a fresh profile whose unit link is
# aimed at 127.0.0.1. After a settling time each process is sampled over the
# measuring window: CPU % from /proc/<pid>/stat (user + system), wake-ups per
# second of the main (GUI) thread and of the whole process from the context
# switches in /proc/<pid>/task/*/status.
#
# A court PC has room for a day of recording: by default (as root) the profile
# lives on a roomy tmpfs, so that the low-disk warning, whose button blinks
# twice a second, stays out of the idle figure. IDLE_BENCH_DISK=as-is keeps
# the profile in /tmp as it is. The roomy run also gets a /dev/shm of its own:
# JACK keeps its server registry there, and servers killed by earlier runs can
# leave it full ("Too many servers already active"), so that the program's own
# server never starts.
#
# Usage: idle_bench.sh [build dir, default build/release] [seconds, default 30] [peer tool, default linguist]
set -euo pipefail

build=${1:-build/release}
seconds=${2:-30}
peer=${3:-linguist}
settle=${IDLE_BENCH_SETTLE:-25}  # the program's JACK start waits a few seconds, longer under load

program="$build/bin/NotaviKALX"
[ -x "$program" ] || { echo "missing $program: build the NotaviKALX target" >&2; exit 1; }
peerPath=$(command -v "$peer") || { echo "$peer is not installed" >&2; exit 1; }

if [ "${IDLE_BENCH_DISK:-roomy}" = roomy ] && [ -z "${IDLE_BENCH_ROOMY:-}" ]; then
  [ "$(id -u)" = 0 ] || { echo "a roomy profile disk needs root (or IDLE_BENCH_DISK=as-is)" >&2; exit 1; }
  exec env IDLE_BENCH_ROOMY=1 unshare --mount -- bash -c 'mount -t tmpfs -o size=4T,mode=1777 kalx-idle /tmp &&
    mount -t tmpfs -o mode=1777 kalx-idle-shm /dev/shm && exec "$@"' \
    bash "$0" "$build" "$seconds" "$peer"
fi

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

echo "profile disk: $(df -BG --output=avail "$dir" | tail -n 1 | tr -d ' ') free"
mkdir -p "$dir/home" "$dir/config" "$dir/xdg/Veltrona" "$dir/data" "$dir/cache" "$dir/run"
chmod 700 "$dir/run"
# The program starts its own JACK server on the dummy driver, under a name of
# its own, as the program tests do; the unit link is aimed at loopback.
command -v jackd >/dev/null || { echo "jackd is not installed" >&2; exit 1; }
server="kalx-idle-$$"
printf '[Software\\Veltrona\\Notavi KALX]\nKALXUnitAddress=127.0.0.1\nJackServerName=%s\nJackStartCommand=jackd --no-realtime -t 5000 -n %s -d dummy -r 48000 -p 512\n' \
  "$server" "$server" >"$dir/xdg/Veltrona/Registry.ini"
export HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_CONFIG_DIRS="$dir/xdg" XDG_DATA_HOME="$dir/data" \
  XDG_CACHE_HOME="$dir/cache" XDG_RUNTIME_DIR="$dir/run" KALX_NONINTERACTIVE=1

"$program" >"$dir/program.log" 2>&1 &
pids+=($!)
"$peerPath" >"$dir/peer.log" 2>&1 &
pids+=($!)
sleep "$settle"

ticks=$(getconf CLK_TCK)
# sample <pid>: "<cpu ticks> <main thread switches> <all threads' switches>"
# The processor time is the scheduler's own account in nanoseconds (schedstat),
# turned into ticks: the ticks of /proc/<pid>/stat are sampled at each timer
# tick and charge a short wake-up a whole tick or nothing.
sample() {
  local pid=$1 cpu main all
  if [ -r "/proc/$pid/schedstat" ]; then
    cpu=$(cat /proc/"$pid"/task/*/schedstat 2>/dev/null | awk -v t="$ticks" '{ n += $1 } END { printf "%.3f", n * t / 1e9 }')
  else
    cpu=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  fi
  main=$(awk '/ctxt_switches/ { n += $2 } END { print n }' "/proc/$pid/task/$pid/status")
  all=$(cat /proc/"$pid"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n }')
  echo "$cpu $main $all"
}

# The program's JACK server, measured beside it (it is the program's child).
jack=$(pgrep -f -- "-n $server -d dummy" | head -n 1 || true)
[ -n "$jack" ] || echo "note: the program's JACK server is not running" >&2
names=("NotaviKALX" "$peer")
[ -n "$jack" ] && { pids+=("$jack"); names+=("(its jackd)"); }

# threads <pid>: "<tid> <cpu ticks> <switches> <name>" per thread
threads() {
  local t
  for t in /proc/"$1"/task/*; do
    awk -v tid="${t##*/}" '/ctxt_switches/ { n += $2 } END { printf "%s %s ", tid, n }' "$t/status" 2>/dev/null || continue
    awk '{ sub(/^.*\) /, ""); printf "%d ", $12 + $13 }' "$t/stat" 2>/dev/null
    cat "$t/comm" 2>/dev/null
  done
}
threads0=$(threads "${pids[0]}")

declare -A before
for p in "${pids[@]}"; do
  kill -0 "$p" 2>/dev/null || { echo "a program ended early; its output:" >&2; cat "$dir"/*.log >&2; exit 1; }
  before[$p]=$(sample "$p")
done
sleep "$seconds"
i=0
for p in "${pids[@]}"; do
  read -r cpu0 main0 all0 <<<"${before[$p]}"
  read -r cpu1 main1 all1 <<<"$(sample "$p")"
  awk -v n="${names[$i]}" -v c="$(awk -v a="$cpu0" -v b="$cpu1" 'BEGIN { print b - a }')" -v m=$((main1 - main0)) -v a=$((all1 - all0)) -v t="$ticks" \
    -v s="$seconds" 'BEGIN { printf "%-12s CPU %6.2f %%  GUI thread %8.1f wake-ups/s  all threads %8.1f/s  (%d s)\n",
      n, 100 * c / t / s, m / s, a / s, s }'
  i=$((i + 1))
done
# The program's busiest threads over the window (IDLE_BENCH_THREADS=1).
if [ -n "${IDLE_BENCH_THREADS:-}" ]; then
  threads1=$(threads "${pids[0]}")
  awk -v t="$ticks" -v s="$seconds" 'NR == FNR { sw[$1] = $2; cpu[$1] = $3; next }
    { d = $3 - cpu[$1]; w = $2 - sw[$1]; name = $4; for (i = 5; i <= NF; i++) name = name " " $i
      if (d > 0 || w > s) printf "  thread %-16s CPU %6.2f %%  %8.1f wake-ups/s\n", name, 100 * d / t / s, w / s }' \
    <(echo "$threads0") <(echo "$threads1")
fi
