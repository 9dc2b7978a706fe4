#!/usr/bin/env bash
# Installs every Debian 12 package the project needs; skips what is already there.
set -euo pipefail

PACKAGES=(
  cmake ninja-build pkg-config g++ git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libtinyxml-dev
  libboost-dev libboost-thread-dev libboost-system-dev libboost-date-time-dev
  qtbase5-dev qtmultimedia5-dev libqt5svg5-dev qttools5-dev-tools qttranslations5-l10n
  libavformat-dev libavcodec-dev
  libsndfile1-dev sndfile-programs sox libmp3lame-dev libsoundtouch-dev soundstretch libtag1-dev
  lame mpg123 mediainfo id3v2 time strace
  libssl-dev openssl libopus-dev libopusenc-dev libhidapi-dev opus-tools ffmpeg
  libjack-jackd2-dev jackd2
  dpf-plugins-vst
  libasound2-dev
  xvfb xauth xdotool iputils-ping libqt5svg5 libxcb1-dev
  libqt5multimedia5-plugins gstreamer1.0-plugins-good gstreamer1.0-alsa
  xorriso genisoimage python3 mold iproute2
  clang libclang-rt-14-dev
)

# The foot pedals are opened without root through this rule; only root can install it.
PEDAL_RULE="$(dirname "$0")/../Applications/upDeck/upDeckHost/Bancora/Preferences/60-notavi-kalx-pedals.rules"
if [ "$(id -u)" -eq 0 ] && [ -d /etc/udev/rules.d ] && [ -f "$PEDAL_RULE" ]; then
  install -m 0644 "$PEDAL_RULE" /etc/udev/rules.d/60-notavi-kalx-pedals.rules
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# jackd2 asks about real-time priority; answer in advance.
echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
