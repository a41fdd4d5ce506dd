#!/usr/bin/env bash
# Installs what the tests need (Debian), builds the normal and the sanitizer
# configuration, and runs every test and a short run of the fuzz targets, but the
# long DOSBox runs of the label "soak" (tools/soak).
set -euo pipefail
cd "$(dirname "$0")"

# dosbox, xvfb, xdotool and python3: the DOSBox tests of VESTREL.COM (label "dos").
# clang-format: the formatting check of the C++ sources.
# pulseaudio, pulseaudio-utils: a private sound server for vestrel-synth's sound test.
# mtools, dosfstools: the floppy image of the distribution (build/dist), made and checked.
packages=(cmake ninja-build g++ binutils libgtest-dev googletest libespeak-ng-dev espeak-ng-data
  libpcaudio-dev pulseaudio pulseaudio-utils python3 dosbox xvfb xdotool clang-format mtools
  dosfstools)
missing=()
for p in "${packages[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then echo "missing packages: ${missing[*]} (run as root)"; exit 1; fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi

# Every tracked C++ source as .clang-format lays it out; the run fails when one
# is not (clang-format -i FILE formats it).
git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVESTREL_SANITIZE=ON -DVESTREL_DOS=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE dos
# The fuzz targets, briefly (tools/fuzz installs clang where it is missing; long runs:
# tools/fuzz --runs 1000000).
tools/fuzz --seconds 10
# The whole suite last, so its summary closes the output.
ctest --test-dir build --output-on-failure -j"$jobs" -LE soak
