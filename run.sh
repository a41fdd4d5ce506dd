#!/usr/bin/env bash
# Installs what the build needs (Debian), builds Vestrel for the simulated PC and runs
# one start of it on the bundled DEFAULT.VRL, printing what the user and the
# synthesizer would observe. Arguments go to Vestrel's command line (e.g. ./run.sh -b).
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ libgtest-dev googletest libespeak-ng-dev espeak-ng-data libpcaudio-dev)
missing=()
for p in "${packages[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then echo "missing packages: ${missing[*]} (run as root)"; exit 1; fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target vestrel-sim >/dev/null
exec build/vestrel-sim --dir . -- "$@"
