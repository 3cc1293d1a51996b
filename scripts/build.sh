#!/usr/bin/env bash
# Configures and builds the Linux tree into build/ (or the folder given),
# with the tests and benchmarks (options given after the folder go to
# configure and can turn them off). Configure's summary of what is built
# and what is not comes through (on standard error).
#
#   scripts/build.sh [DIR [CMAKE_OPTIONS...]]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DVANTRICE_BENCH=ON "$@" >/dev/null
cmake --build "$dir" -j"${JOBS:-$(nproc)}"
