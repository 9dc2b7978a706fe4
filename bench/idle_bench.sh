#!/usr/bin/env bash
# The main program at rest in three states, each beside the same state of
# another build (the previous commit's): no session (beside an idle Qt tool of
# the same toolkit), a session open with nothing recorded, and a session
# recording. Processor time and how often the GUI thread wakes.
#
# Each run is the program alone on one virtual display with a fresh profile
# whose unit link is aimed at 127.0.0.1 and whose JACK server is the
# program's own on the dummy driver, under a server name of its own. The
# session states are driven from inside by the program test tool KalxMainRoad
# of each build (its "open" and "signal" endings: it stops its own timer once
# the session is open, or once it records, and waits), with a tone on inputs 1
# and 8 from jack_simple_client (input 8 carries the unit's pilot, without
# which nothing records). After a settling time each process is sampled over
# the measuring window: CPU % from the scheduler's account of its threads,
# wake-ups per second of the main (GUI) thread and of the whole process from
# the context switches in /proc/<pid>/task/*/status; the same for the
# program's JACK server, found as its child.
#
# A court PC has room for a day of recording: by default (as root) the profile
# lives on a roomy tmpfs, so that the low-disk warning, whose button blinks
# twice a second, stays out of the idle figure. IDLE_BENCH_DISK=as-is keeps
# the profile in /tmp as it is. The roomy run also gets a /dev/shm of its own:
# JACK keeps its server registry there, and servers killed by earlier runs can
# leave it full ("Too many servers already active"), so that the program's own
# server never starts.
#
# Usage: idle_bench.sh [build dir, default build/release] [other build dir, or - for none] [seconds, default 30]
# Both builds need the targets NotaviKALX, KalxMainRoad and the plug-ins (a
# build with tests; see bench/README.md for building the previous commit).
# IDLE_BENCH_STATES picks states (default "none open recording"),
# IDLE_BENCH_PEER the Qt tool beside the no-session state (default linguist,
# "-" for none), IDLE_BENCH_THREADS=1 adds each run's busiest threads,
# IDLE_BENCH_ROUNDS=n measures every state n times, the builds taking turns.
set -euo pipefail

build=${1:-build/release}
other=${2:--}
seconds=${3:-30}
settle=${IDLE_BENCH_SETTLE:-25}  # the program's JACK start waits a few seconds, longer under load
sessionSettle=${IDLE_BENCH_SESSION_SETTLE:-8}
states=${IDLE_BENCH_STATES:-none open recording}
peer=${IDLE_BENCH_PEER:-linguist}
rounds=${IDLE_BENCH_ROUNDS:-1}

builds=("$build")
[ "$other" = - ] || builds+=("$other")
for b in "${builds[@]}"; do
  [ -x "$b/bin/NotaviKALX" ] || { echo "missing $b/bin/NotaviKALX: build the NotaviKALX target" >&2; exit 1; }
  case " $states " in *" open "* | *" recording "*)
    [ -x "$b/bin/KalxMainRoad" ] || { echo "missing $b/bin/KalxMainRoad: build the KalxMainRoad target" >&2; exit 1; } ;;
  esac
done
peerPath=
if [ "$peer" != - ]; then
  peerPath=$(command -v "$peer") || { echo "$peer is not installed" >&2; exit 1; }
fi
for tool in jackd jack_simple_client jack_connect; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

if [ "${IDLE_BENCH_DISK:-roomy}" = roomy ] && [ -z "${IDLE_BENCH_ROOMY:-}" ]; then
  [ "$(id -u)" = 0 ] || { echo "a roomy profile disk needs root (or IDLE_BENCH_DISK=as-is)" >&2; exit 1; }
  exec env IDLE_BENCH_ROOMY=1 unshare --mount -- bash -c 'mount -t tmpfs -o size=4T,mode=1777 kalx-idle /tmp &&
    mount -t tmpfs -o mode=1777 kalx-idle-shm /dev/shm && exec "$@"' \
    bash "$0" "$@"
fi

if [ -z "${IDLE_BENCH_DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed" >&2; exit 1; }
  exec env IDLE_BENCH_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

# No JACK tool here may start a server of its own.
export JACK_NO_START_SERVER=1
ticks=$(getconf CLK_TCK)
top=$(mktemp -d /tmp/kalx-idle-XXXXXX)
echo "profile disk: $(df -BG --output=avail "$top" | tail -n 1 | tr -d ' ') free"

pids=()   # what the running measurement started, ended in reverse
stop_all() {
  local i p
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    p=${pids[$i]}
    kill "$p" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  pids=()
}
cleanup() { stop_all; rm -rf "$top"; }
trap cleanup EXIT

# descendants <pid>: every process below it
descendants() {
  local c
  for c in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
    echo "$c"
    descendants "$c"
  done
}
# jack_of <pid>: the JACK server among its descendants
jack_of() {
  local d
  for d in $(descendants "$1"); do
    [ "$(cat /proc/"$d"/comm 2>/dev/null)" = jackd ] && { echo "$d"; return; }
  done
  return 0
}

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

# threads <pid>: "<tid> <switches> <cpu ns> <name>" per thread
threads() {
  local t
  for t in /proc/"$1"/task/*; do
    awk -v tid="${t##*/}" '/ctxt_switches/ { n += $2 } END { printf "%s %s ", tid, n }' "$t/status" 2>/dev/null || continue
    awk '{ printf "%.0f ", $1 }' "$t/schedstat" 2>/dev/null
    cat "$t/comm" 2>/dev/null
  done
}

# The tone on inputs 1 and 8, once the program's client has its ports.
feed_tone() {
  local server=$1 port
  for port in "Notavi KALX:in_1" "Notavi KALX:in_8"; do
    jack_connect -s "$server" kalx-tone:output1 "$port" >/dev/null 2>&1 || true
  done
}

results=()
# measure <state> <build>
measure() {
  local state=$1 b=$2 dir server program road=() names=() pid jack tone i
  dir=$(mktemp -d "$top/run-XXXXXX")
  mkdir -p "$dir/home" "$dir/config" "$dir/xdg/Veltrona" "$dir/data" "$dir/cache" "$dir/run"
  chmod 700 "$dir/run"
  server="kalx-idle-$$-${#results[@]}"
  local registry="$dir/xdg/Veltrona/Registry.ini"
  printf '[Software\\Veltrona\\Notavi KALX]\nKALXUnitAddress=127.0.0.1\nJackServerName=%s\nJackStartCommand=jackd --no-realtime -t 5000 -n %s -d dummy -r 48000 -p 512\n' \
    "$server" "$server" >"$registry"
  (
    export HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_CONFIG_DIRS="$dir/xdg" XDG_DATA_HOME="$dir/data" \
      XDG_CACHE_HOME="$dir/cache" XDG_RUNTIME_DIR="$dir/run" KALX_NONINTERACTIVE=1
    case $state in
      none) exec "$b/bin/NotaviKALX" ;;
      open) exec "$b/bin/KalxMainRoad" "$dir/road.png" "$registry" 600 open ;;
      recording) exec "$b/bin/KalxMainRoad" "$dir/road.png" "$registry" 600 signal ;;
    esac
  ) >"$dir/program.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  names+=("program")
  road+=("$pid")
  if [ "$state" = none ] && [ -n "$peerPath" ]; then
    "$peerPath" >"$dir/peer.log" 2>&1 &
    pids+=($!)
    road+=($!)
    names+=("$peer")
  fi

  # The server comes with the program; the tone joins it and follows its ports.
  local waited=0 ready=
  tone=
  while [ "$waited" -lt 1800 ]; do
    kill -0 "$pid" 2>/dev/null || { echo "the program ended early; its output:" >&2; cat "$dir/program.log" >&2; exit 1; }
    if [ -z "$tone" ] && jack_lsp -s "$server" >/dev/null 2>&1; then
      jack_simple_client kalx-tone "$server" >"$dir/tone.log" 2>&1 &
      tone=$!
      pids+=("$tone")
    fi
    [ -n "$tone" ] && feed_tone "$server"
    case $state in
      none) [ "$waited" -ge $((settle * 10)) ] && break ;;
      *) if [ -z "$ready" ] && grep -q "waiting for a signal" "$dir/program.log"; then ready=$waited; fi
         [ -n "$ready" ] && [ "$waited" -ge $((ready + sessionSettle * 10)) ] && break ;;
    esac
    sleep 0.1
    waited=$((waited + 1))
  done
  if [ "$state" != none ] && [ -z "$ready" ]; then
    echo "the road did not reach its state ($state, $b); its output:" >&2
    cat "$dir/program.log" >&2
    exit 1
  fi
  jack=$(jack_of "$pid")
  [ -n "$jack" ] || echo "note: the program's JACK server is not running ($state, $b)" >&2
  [ -n "$jack" ] && { road+=("$jack"); names+=("its jackd"); }

  local threads0 threads1 before=()
  for p in "${road[@]}"; do before+=("$(sample "$p")"); done
  threads0=$(threads "$pid")
  sleep "$seconds"
  threads1=$(threads "$pid")
  for i in "${!road[@]}"; do
    local cpu0 main0 all0 cpu1 main1 all1
    read -r cpu0 main0 all0 <<<"${before[$i]}"
    read -r cpu1 main1 all1 <<<"$(sample "${road[$i]}")"
    results+=("$(awk -v st="$state" -v b="$b" -v n="${names[$i]}" -v c="$(awk -v a="$cpu0" -v z="$cpu1" 'BEGIN { print z - a }')" \
      -v m=$((main1 - main0)) -v a=$((all1 - all0)) -v t="$ticks" -v s="$seconds" \
      'BEGIN { printf "%-10s %-28s %-10s CPU %6.2f %%  GUI thread %7.1f wake-ups/s  all threads %7.1f/s", st, b, n, 100 * c / t / s, m / s, a / s }')")
  done
  if [ -n "${IDLE_BENCH_THREADS:-}" ]; then
    awk -v s="$seconds" 'NR == FNR { sw[$1] = $2; cpu[$1] = $3; next }
      { d = $3 - cpu[$1]; w = $2 - sw[$1]; name = $4; for (i = 5; i <= NF; i++) name = name " " $i
        if (d > 0 || w > s) printf "%.0f\t    thread %-16s CPU %6.2f %%  %7.1f wake-ups/s\n", d, name, 100 * d / 1e9 / s, w / s }' \
      <(echo "$threads0") <(echo "$threads1") | sort -t "$(printf '\t')" -k1,1nr | head -n 8 | cut -f 2- >"$dir/threads.txt"
    while IFS= read -r line; do results+=("$line"); done <"$dir/threads.txt"
  fi
  stop_all
  # A server the program left behind would hold the next run's ports.
  [ -n "$jack" ] && kill "$jack" 2>/dev/null || true
  echo "measured $state with $b" >&2
}

for ((round = 1; round <= rounds; round++)); do
  for state in $states; do
    for b in "${builds[@]}"; do
      measure "$state" "$b"
    done
  done
done

echo "$seconds s each, after settling; builds: ${builds[*]}; rounds: $rounds"
printf '%s\n' "${results[@]}"
# The whole program's processor time (the least of the rounds: a shared
# machine only adds to it) and its GUI thread's wake-ups (the most of the
# rounds), this build against the other.
if [ "${#builds[@]}" = 2 ]; then
  printf '%s\n' "${results[@]}" | awk -v one="${builds[0]}" -v two="${builds[1]}" '
    $3 == "program" { k = $1 SUBSEP $2
                      if (!(k in cpu) || $5 < cpu[k]) cpu[k] = $5
                      if (!(k in gui) || $9 > gui[k]) gui[k] = $9
                      if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
    END { for (i = 1; i <= n; i++) { s = order[i]
            if (cpu[s, two] > 0)
              printf "%-10s CPU %s of the other build (%.2f %% against %.2f %%), GUI thread %.1f against %.1f wake-ups/s\n",
                     s, sprintf("%.2f", cpu[s, one] / cpu[s, two]), cpu[s, one], cpu[s, two], gui[s, one], gui[s, two] } }'
fi
