#!/usr/bin/env bash
# Builds the Win32 deliverables into DIR (default build-win32): vantrice.dll,
# for the 32-bit frame server, and the Win32 test programs, all in DIR/bin.
# Installs what is missing first (scripts/setup.sh). Then the 64-bit
# Windows ones into DIR64 (default build-win64; scripts/build-win64.sh).
#
#   scripts/build-win32.sh [DIR [DIR64]]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-win32}
scripts/setup.sh
toolchain=$PWD/cmake/clang-msvc-i686.cmake
# A folder configured for another compiler (the former MinGW build) starts afresh.
if [[ -f $dir/CMakeCache.txt ]] && ! grep -q "^CMAKE_TOOLCHAIN_FILE:.*=$toolchain\$" "$dir/CMakeCache.txt"; then
  rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
fi
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" -j"${JOBS:-$(nproc)}"
# vantrice64.dll for AviSynth+ x64.
scripts/build-win64.sh "${2:-build-win64}"
