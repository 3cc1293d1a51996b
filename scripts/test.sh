#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
(cd build && ctest --output-on-failure -j"$(nproc)")
# The README's first command, once: the demo, and the log it prints.
scripts/demo.sh >build/demo.out
tests/run/check_demo_log.sh build/demo/vantrice.txt build/demo.out
# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
scripts/test-sanitize.sh build-asan
# The Win32 build under Wine, against the Linux build's logs.
scripts/test-win32.sh build
# The AviSynth+ plugin in AviSynth+ 3.7.5 on Linux and 3.4 x64 under Wine (host material).
scripts/test-avisynthplus.sh build
