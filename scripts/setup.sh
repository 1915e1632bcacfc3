#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Movaldo needs that are missing; sourced by run.sh and test.sh.
set -euo pipefail

# Building, running, and making the Debian package (icons rendered with rsvg-convert, library
# dependencies found by dpkg-shlibdeps); the start-up benchmark watches its X server with xcb;
# sound files are read with libsndfile (WAV, FLAC, Ogg and, through mpg123, MP3) and played
# on PulseAudio (libpulse); MIDI controllers are heard through the ALSA sequencer (libasound).
MOVALDO_BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-multimedia-dev
  qt6-translations-l10n libsndfile1-dev libpulse-dev
  fonts-dejavu-core fonts-liberation
  librsvg2-bin dpkg-dev
  libxcb1-dev libasound2-dev
)

# The tests as well: the fuzzing build, the format check, firmware in the simulator, serial
# lines, a display with a window manager and a sound server, the checkers of the installed
# package, and speech (espeak-ng) for the jaw's sounds.
MOVALDO_TEST_PACKAGES=(
  clang clang-format libclang-rt-14-dev
  qt6-qpa-plugins libqt6svg6
  gpsim gputils srecord socat xvfb xauth openbox pulseaudio
  desktop-file-utils appstream shared-mime-info groff-base
  espeak-ng
)

# movaldo_install_missing build|test
movaldo_install_missing() {
  local wanted=("${MOVALDO_BUILD_PACKAGES[@]}")
  if [ "${1:-build}" = test ]; then
    wanted+=("${MOVALDO_TEST_PACKAGES[@]}")
  fi
  local missing=()
  local p
  for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installation des paquets manquants : ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# movaldo_build DIR [cmake options...]
movaldo_build() {
  local dir="$1"
  shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" -G Ninja "$@"
  fi
  cmake --build "$dir" --parallel "$(nproc)"
}
