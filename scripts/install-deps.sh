#!/usr/bin/env bash
# Installs with apt-get whatever the build, the tests and the example need and is missing.
# Usage: scripts/install-deps.sh [main|test]
set -euo pipefail

purpose="${1:-test}"
packages=(cmake ninja-build g++ pkg-config zlib1g-dev libsndfile1-dev binutils
  libcairo2-dev libx11-dev libxext-dev libfreetype-dev libfontconfig-dev fontconfig fonts-liberation
  fonts-dejavu-core libdbus-1-dev lv2-dev dpkg-dev g++-mingw-w64-i686 g++-mingw-w64-x86-64 libz-mingw-w64-dev)
if [[ "$purpose" == "main" ]]; then
  # What Load and Save show where the desktop has no file-chooser portal.
  packages+=(zenity)
fi
if [[ "$purpose" == "test" ]]; then
  packages+=(git ccache libgtest-dev libbenchmark-dev xvfb libxtst-dev clang libclang-rt-dev wine64 dbus-daemon
    lilv-utils sordi lintian ardour unzip)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} > 0)); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd="sudo"; fi
  # Another program installing packages at the same moment (a desktop's automatic updates) holds
  # the package lock: wait for it rather than fail.
  wait_lock=(-o DPkg::Lock::Timeout=300)
  echo "(if another program is installing packages, this waits up to 5 minutes for it to finish)"
  $sudo_cmd apt-get "${wait_lock[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get "${wait_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
