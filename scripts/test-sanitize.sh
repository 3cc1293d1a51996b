#!/usr/bin/env bash
# Builds the whole tree, host, plugin and tests, with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan (or the folder given) and runs
# the whole test suite there. The first finding fails the test it occurs in.
# Tests that run under valgrind are not registered in this build.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-asan}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTRICE_SANITIZE=ON -DBUILD_TESTING=ON -DVANTRICE_BENCH=OFF >/dev/null
cmake --build "$dir" -j"${JOBS:-8}"
# Leak checking stays on: a clip or frame that is never released shows up.
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1:check_initialization_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# A test that hangs fails after its time limit (its own TIMEOUT, else this).
(cd "$dir" && ctest --output-on-failure --timeout 300 -j"${JOBS:-8}")
