#!/usr/bin/env bash
# The track recorder as a whole process: the plug-in test host records an
# 8-channel 16-bit 48000 Hz WAV into a W64 at a multiple of real time, beside
# the same host only playing the file through the plug-in (what the host costs
# by itself) and sox converting the same WAV into a W64. Prints the processor
# time (user + system) and the largest resident size of each.
# With "strace", it instead records one minute at real time under strace and
# counts the writes, header seeks and flushes that reach the recording.
#
# Usage: recorder_process_bench.sh [build dir, default build/release] [seconds, default 60] [pace, default 20]
#        (RECORDER_BENCH_ROUNDS: rounds of each side, default 3)
#        recorder_process_bench.sh strace [build dir]
set -euo pipefail

mode=cpu
if [ "${1:-}" = strace ]; then
  mode=strace
  shift
fi
build=${1:-build/release}
seconds=${2:-60}
pace=${3:-20}
host="$build/tests/tools/KalxPluginHost"
# Bundles land beside the programs in <build>/bin.
plugin="$build/bin/Carvelle_U.vst3"
for f in "$host" "$plugin"; do
  if [ ! -e "$f" ]; then
    echo "missing $f: build with -DKALX_BUILD_TESTS=ON" >&2
    exit 1
  fi
done
for tool in sox soxi /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

dir=$(mktemp -d /tmp/kalx-recorder-XXXXXX)
trap 'rm -rf "$dir"' EXIT
state="<dict><key>Current File Path</key><string>$dir/rec.w64</string><key>Current Channels Number</key><integer>8</integer></dict>"

if [ "$mode" = strace ]; then
  command -v strace >/dev/null || { echo "strace is not installed" >&2; exit 1; }
  sox -n -r 48000 -c 8 -b 16 -e signed-integer "$dir/in.wav" synth 60 whitenoise vol 0.5
  strace -f -y -e trace=write,pwrite64,lseek,fdatasync -o "$dir/trace" \
    "$host" --plugin "$plugin" --state "$state" --in "$dir/in.wav" --param 0:0:1.0 --pace 1 --log /dev/null
  writes=$(grep -c "write(.*rec\.w64" "$dir/trace" || true)
  headers=$(grep -c "lseek(.*rec\.w64>, 0, SEEK_SET" "$dir/trace" || true)
  syncs=$(grep "fdatasync(" "$dir/trace" | grep -vc "resumed" || true)
  echo "one minute at real time: $writes writes, $headers seeks to the header, $syncs flushes to the disk"
  exit 0
fi

sox -n -r 48000 -c 8 -b 16 -e signed-integer "$dir/in.wav" synth "$seconds" whitenoise vol 0.5
# measure <tag> <program> <arguments...>: keeps the least processor time of the
# rounds in cpu.<tag> and the line that goes with it in line.<tag>.
measure() {
  local tag=$1
  shift
  /usr/bin/time -f "%U %S %M %e" -o "$dir/time" "$@" >/dev/null 2>&1
  read -r user sys rss wall <"$dir/time"
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')
  if [ ! -e "$dir/cpu.$tag" ] || awk -v c="$cpu" -v b="$(cat "$dir/cpu.$tag")" 'BEGIN { exit !(c < b) }'; then
    echo "$cpu" >"$dir/cpu.$tag"
    printf 'CPU %6.2f s  largest resident %7d KB  wall %6.2f s\n' "$cpu" "$rss" "$wall" >"$dir/line.$tag"
  fi
}
# The host runs --quiet: while recording, the plug-in reports the recorded
# time after every block, and the host's formatting of each report as a JSON
# line (a tenth of a second over five minutes) is no cost of the recording.
# Each side runs ${rounds} times, taking turns; the least processor time of
# each counts (the two host runs each swing by a quarter of a second).
rounds=${RECORDER_BENCH_ROUNDS:-3}
echo "$seconds s of 8-channel 16-bit audio, the host at $pace x real time, best of $rounds"
for ((round = 0; round < rounds; round++)); do
  rm -f "$dir/rec.w64"
  measure rec "$host" --plugin "$plugin" --state "$state" --in "$dir/in.wav" --param 0:0:1.0 --pace "$pace" \
    --quiet
  measure idle "$host" --plugin "$plugin" --in "$dir/in.wav" --pace "$pace" --quiet
  measure sox sox "$dir/in.wav" -b 16 "$dir/sox.w64"
done
printf '%-46s %s' "host recording through the plug-in" "$(cat "$dir/line.rec")"; echo
printf '%-46s %s' "host playing the file through, not recording" "$(cat "$dir/line.idle")"; echo
printf '%-46s %s' "sox converting the WAV into a W64" "$(cat "$dir/line.sox")"; echo
rec=$(cat "$dir/cpu.rec")
idle=$(cat "$dir/cpu.idle")
soxcpu=$(cat "$dir/cpu.sox")
echo "recording's own share (recording - not recording): $(awk -v r="$rec" -v i="$idle" 'BEGIN { print r - i }') s; sox: $soxcpu s"
echo "ratio (recording's own share / sox): $(awk -v r="$rec" -v i="$idle" -v s="$soxcpu" 'BEGIN { if (s > 0) printf "%.2f", (r - i) / s; else print "n/a" }')"
echo "frames: recording $(soxi -s "$dir/rec.w64"), sox $(soxi -s "$dir/sox.w64")"
