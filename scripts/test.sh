#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
(cd build && ctest --output-on-failure -j"$(nproc)")
# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
scripts/test-sanitize.sh build-asan
# The Win32 build under Wine, against the Linux build's logs.
scripts/test-win32.sh build
