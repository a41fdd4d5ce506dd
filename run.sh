#!/usr/bin/env bash
# Runs Vestrel for real: VESTREL.COM in DOSBox, speaking through vestrel-synth.
# Installs what is missing (Debian, as root), builds, then opens DOSBox for the user,
# or plays a short demonstration headless and prints what was said. ./run.sh --help
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

usage() {
  cat <<'EOF'
Usage: ./run.sh [--headless] [--wav DIR] [--build-dir DIR] [--no-build]
       ./run.sh --sim [VESTREL OPTIONS]

Installs what is missing (Debian packages, as root), builds, and starts DOSBox with
VESTREL.COM and DEFAULT.VRL on drive C: and Vestrel installed with its screen
watch on (VESTREL -w), so what appears on the screen is spoken. Serial port 1 is
connected to vestrel-synth, which speaks through the sound device (without one, it
writes WAV files and prints what it says). Closing DOSBox ends vestrel-synth.

  --headless       no window: play a short demonstration under Xvfb and print
                   what Vestrel said; the default when DISPLAY is not set. Typed
                   at the DOS prompt: dir Enter (the listing is spoken), Alt+2
                   (reading mode), Alt+L, U, U, Alt+L, Enter (leave it), Alt+L
                   (a hot key), exit Enter
  --wav DIR        speech to WAV files in DIR instead of the sound device, one
                   file per utterance (the words that arrive while one plays
                   are joined into the next); its old phrase-*.wav files are
                   removed first. Without a sound device this is the default,
                   with DIR = BUILD/speech
  --build-dir DIR  the build folder (default: build)
  --no-build       install nothing and build nothing; use the build folder as it is
  --sim [OPTIONS]  instead: one start of Vestrel on the simulated PC with the bundled
                   DEFAULT.VRL, printing every event (OPTIONS go to Vestrel: -b, -r)
  --help           this text

Drive C: of the window is the folder BUILD/dosbox-c, kept from run to run.

For a real PC the build also makes BUILD/dist/VESTREL.ZIP, the FreeDOS package
(FDINST INSTALL VESTREL.ZIP, or unpack it into C:\FDOS), and BUILD/dist/VESTREL.IMG,
a 1.44 MB floppy image (write it to a floppy, or mount it in an emulator);
docs/host.md tells how to put them on the PC.
EOF
}

headless=0 build=build wav="" do_build=1 sim=0
[ -z "${DISPLAY:-}" ] && headless=1
while [ $# -gt 0 ]; do
  case "$1" in
    --headless) headless=1 ;;
    --wav) wav=${2:?--wav needs a folder}; shift ;;
    --build-dir) build=${2:?--build-dir needs a folder}; shift ;;
    --no-build) do_build=0 ;;
    --sim) sim=1; shift; break ;;
    --help|-h) usage; exit 0 ;;
    *) echo "run.sh: unknown option '$1' (./run.sh --help)" >&2; exit 2 ;;
  esac
  shift
done

if [ $do_build = 1 ]; then
  packages=(cmake ninja-build g++ binutils python3 libgtest-dev googletest dosbox xvfb xdotool
    espeak-ng libespeak-ng-dev espeak-ng-data libpcaudio-dev pulseaudio pulseaudio-utils
    mtools dosfstools)
  missing=()
  for p in "${packages[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
  if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then echo "run.sh: missing packages: ${missing[*]} (run as root)" >&2; exit 1; fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  if [ $sim = 1 ]; then targets=(vestrel-sim); else targets=(vestrel_dos vestrel-synth vestrel_dist); fi
  cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null
fi
build=$(cd "$build" && pwd)
[ $sim = 1 ] && exec "$build/vestrel-sim" --dir "$root" -- "$@"

synth=$build/tools/vestrel-synth/vestrel-synth
if [ -f "$build/dist/VESTREL.ZIP" ]; then
  echo "For a real PC: $build/dist/VESTREL.ZIP (the FreeDOS package) and $build/dist/VESTREL.IMG"
  echo "(a floppy image); docs/host.md tells how to put them on it."
fi
work=$(mktemp -d /tmp/vestrel-run.XXXXXX)
synth_pid=""
finish() {
  [ -n "$synth_pid" ] && kill "$synth_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

# The sound device if there is one; otherwise WAV files, and the words on the terminal.
if [ -z "$wav" ] && "$synth" --sound </dev/null >/dev/null 2>&1; then
  outputs=(--sound)
else
  wav=${wav:-$build/speech}
  mkdir -p "$wav" && rm -f "$wav"/phrase-*.wav
  outputs=(--wav "$wav")
  [ $headless = 0 ] && outputs+=(--text)
fi
[ $headless = 1 ] && outputs+=(--text)

# vestrel-synth picks a free port and says which; it ends when DOSBox closes the connection.
"$synth" --listen 127.0.0.1:0 --once "${outputs[@]}" >"$work/transcript" 2>"$work/synth.log" &
synth_pid=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/^vestrel-synth: listening on .*:\([0-9]*\)$/\1/p' "$work/synth.log")
  [ -n "$port" ] && break
  kill -0 "$synth_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$port" ] || { cat "$work/synth.log" >&2; echo "run.sh: vestrel-synth did not start" >&2; exit 1; }

dosbox=(python3 tools/dosbox-run --com "$build/dos/VESTREL.COM" --serial-port "$port")
if [ $headless = 0 ]; then
  echo "DOSBox is starting with Vestrel installed (Alt+2: reading mode). Close its window to end."
  [ -n "$wav" ] && echo "The speech goes to $wav/phrase-*.wav and here:" &&
    tail -f "$work/transcript" --pid "$synth_pid" &
  "${dosbox[@]}" --stay --drive "$build/dosbox-c" "VESTREL -w"
  wait "$synth_pid" || true
  synth_pid=""
else
  # {TEXT}: dosbox-run holds the typing until COM1 has carried TEXT.
  # The screen watch speaks DIR's listing and the new prompt before Alt+2.
  keys='d i r enter {free} {greater than} alt+2 {reeding} alt+l {greater than} u u alt+l'
  keys+=' {free} enter {Exit} alt+l {greater than} e x i t enter {t\r}'
  "${dosbox[@]}" --screen --keys "2:$keys" "VESTREL -w" COMMAND >"$work/dosbox.out" || {
    cat "$work/dosbox.out"; echo "run.sh: the demonstration did not run to its end" >&2; exit 1; }
  wait "$synth_pid" || true
  synth_pid=""
  echo "What Vestrel said (vestrel-synth's transcript):"
  cat "$work/transcript"
  if [ -n "$wav" ]; then echo "The speech is in $wav/phrase-*.wav"; fi
fi
