#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The tests' files in a folder of this run's own, so that two runs at once
# (two checkouts on one machine) never meet.
TEST_TMPDIR=$(mktemp -d /tmp/vantrice-tests.XXXXXX)
export TEST_TMPDIR
trap 'rm -rf "$TEST_TMPDIR"' EXIT
# VapourSynth for the plugin's tests in the real host: built once from the
# host material and cached; without the material the plugin and its tests
# are left out, and this says so.
source tests/hosts/host_material.sh
vapoursynth_args=()
vapoursynth_status=0
vapoursynth_prefix=$(tests/hosts/vapoursynth.sh) || vapoursynth_status=$?
case $vapoursynth_status in
  0) vapoursynth_args=(-DCMAKE_PREFIX_PATH="$vapoursynth_prefix") ;;
  2) echo "SKIPPED: the VapourSynth plugin and its tests in VapourSynth: no host material (set VANTRICE_HOSTS)" ;;
  *) exit "$vapoursynth_status" ;;
esac
# AviSynth+ for the report's fixes run in it: built once from the host
# material and cached (tests/hosts/avisynthplus.sh); without the material
# those tests are left out, and this says so.
avisynthplus_args=()
avisynthplus_status=0
avisynthplus_prefix=$(tests/hosts/avisynthplus.sh) || avisynthplus_status=$?
case $avisynthplus_status in
  0) avisynthplus_args=(-DVANTRICE_AVISYNTHPLUS_PREFIX="$avisynthplus_prefix") ;;
  3) echo "SKIPPED: the report's fixes run in AviSynth+: no host material (set VANTRICE_HOSTS)" ;;
  *) exit "$avisynthplus_status" ;;
esac
scripts/build.sh build "${vapoursynth_args[@]}" "${avisynthplus_args[@]}"
# A test that hangs fails after its time limit (its own TIMEOUT, else this).
(cd build && ctest --output-on-failure --timeout 300 -j"$(nproc)")
# The README's first command, once: the demo, and the log it prints.
scripts/demo.sh >build/demo.out
tests/run/check_demo_log.sh build/demo/vantrice.txt build/demo.out
# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
scripts/test-sanitize.sh build-asan
# The Win32 build under Wine, against the Linux build's logs.
scripts/test-win32.sh build
# The AArch64 build under qemu-user: its tests, and its logs against this build's.
scripts/test-aarch64.sh build
# The AviSynth+ plugin in AviSynth+ 3.7.5 on Linux and 3.4 x64 under Wine (host material).
scripts/test-avisynthplus.sh build
