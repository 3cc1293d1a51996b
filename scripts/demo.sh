#!/usr/bin/env bash
# Sets up only what analysing needs, builds `vantrice`, and analyses the
# built-in sample: moving pictures at 24 frames a second telecined to 29.97
# with 3:2 pulldown, top field first, as `vantrice run` writes it out. Prints
# the report; the log goes to BUILD_DIR/demo/demo.log.
#
#   scripts/demo.sh [BUILD_DIR]     (default build-demo)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --analyse
build=${1:-build-demo}
# A folder of its own is configured without the tests; one already set up
# (the test command's build/) is used as it is.
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTRICE_TESTS=OFF -DBUILD_TESTING=OFF -DVANTRICE_BENCH=OFF \
    >/dev/null 2>&1
fi
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target vantrice-cli >/dev/null
vantrice=$build/tools/vantrice/vantrice
mkdir -p "$build/demo"
echo "== vantrice run -e 'PulldownSource(frames=120)' -o - | vantrice analyse --log $build/demo/demo.log -" >&2
"$vantrice" run -q -e 'PulldownSource(frames=120)' -o - | "$vantrice" analyse -q --no-frames --log "$build/demo/demo.log" -
