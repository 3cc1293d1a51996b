#!/usr/bin/env bash
# Builds the Windows deliverables. Into DIR (default build-win32), all in
# DIR/bin: vantrice.dll, for the 32-bit frame server of interface 1,
# vantrice25.dll, for AviSynth 2.5, 2.6 and the 32-bit AviSynth+,
# vantrice-report.exe, and the Win32 test programs. Then the 64-bit Windows
# ones into DIR64 (default build-win64; scripts/build-win64.sh).
# Installs what is missing first (scripts/setup.sh).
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
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
cmake --build "$dir" -j"${JOBS:-$(nproc)}"
# vantrice-report.exe, by mingw-w64 (another compiler, so a build folder of
# its own), into the same bin/.
cmake -S . -B "$dir/report" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
  -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$(cd "$dir" && pwd)/bin" >/dev/null
cmake --build "$dir/report" -j"${JOBS:-$(nproc)}"
# vantrice64.dll for AviSynth+ x64.
scripts/build-win64.sh "${2:-build-win64}"
