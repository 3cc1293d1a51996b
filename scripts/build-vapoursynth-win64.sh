#!/usr/bin/env bash
# Builds vantrice_vapoursynth.dll, the VapourSynth plugin for 64-bit
# Windows, and vapoursynth_c_host.exe, the program that tests it in a
# VapourSynth core under Wine, with mingw-w64 (cmake/mingw-x86_64.cmake)
# in DIR (default build-win64/vapoursynth), both into BIN (default
# build-win64/bin). The plugin is built against VapourSynth's own headers:
# those of the install in VANTRICE_VAPOURSYNTH_PREFIX, else of one
# pkg-config knows (vapoursynth), else of VapourSynth built from the host
# material (tests/hosts/vapoursynth.sh, once). Without any, it says so and
# builds nothing. scripts/build-win64.sh runs it.
#
#   scripts/build-vapoursynth-win64.sh [DIR [BIN]]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-win64/vapoursynth}
bin=${2:-build-win64/bin}
prefix=${VANTRICE_VAPOURSYNTH_PREFIX:-}
if [[ -z $prefix ]] && ! pkg-config --exists vapoursynth 2>/dev/null; then
  rc=0
  prefix=$(tests/hosts/vapoursynth.sh 2>/dev/null) || rc=$?
  if [[ $rc == 2 ]]; then
    echo "skipped: vantrice_vapoursynth.dll: no VapourSynth headers (set VANTRICE_VAPOURSYNTH_PREFIX to a VapourSynth install)"
    exit 0
  elif [[ $rc != 0 ]]; then
    tests/hosts/vapoursynth.sh >/dev/null  # again, for its message
    exit 1
  fi
fi
mkdir -p "$bin"
bin=$(cd "$bin" && pwd)
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
  -DCMAKE_LIBRARY_OUTPUT_DIRECTORY="$bin" -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$bin" \
  ${prefix:+-DCMAKE_PREFIX_PATH="$prefix"} >/dev/null
cmake --build "$dir" -j"${JOBS:-$(nproc)}"
