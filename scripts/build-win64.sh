#!/usr/bin/env bash
# Builds vantrice64.dll, the AviSynth+ plugin for 64-bit Windows, and the
# program that tests it under Wine, into DIR/bin (default build-win64),
# against AviSynth+'s own headers: those of the install in
# VANTRICE_AVISYNTHPLUS_PREFIX, else of one pkg-config knows (avisynth), else
# of AviSynth+ built from the host material (tests/hosts/avisynthplus.sh,
# once). Without any, it says so and builds nothing. First, the VapourSynth
# plugin for 64-bit Windows, into DIR/bin too
# (scripts/build-vapoursynth-win64.sh). scripts/build-win32.sh runs it.
#
#   scripts/build-win64.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-win64}
scripts/build-vapoursynth-win64.sh "$dir/vapoursynth" "$dir/bin"
prefix=${VANTRICE_AVISYNTHPLUS_PREFIX:-}
if [[ -z $prefix ]] && ! pkg-config --exists avisynth 2>/dev/null; then
  rc=0
  prefix=$(tests/hosts/avisynthplus.sh 2>/dev/null) || rc=$?
  if [[ $rc == 3 ]]; then
    echo "skipped: vantrice64.dll: no AviSynth+ headers (set VANTRICE_AVISYNTHPLUS_PREFIX to an AviSynth+ install)"
    exit 0
  elif [[ $rc != 0 ]]; then
    tests/hosts/avisynthplus.sh >/dev/null  # again, for its message
    exit 1
  fi
fi
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/clang-msvc-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
  ${prefix:+-DVANTRICE_AVISYNTHPLUS_PREFIX="$prefix"} >/dev/null
cmake --build "$dir" -j"${JOBS:-$(nproc)}"
