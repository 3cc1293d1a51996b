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
# The real hosts built from the host material (tests/hosts/*.sh), once, and
# cached: VapourSynth for the VapourSynth plugin's tests, AviSynth+ for the
# AviSynth+ plugin's and for the report's fixes run in the hosts. Without
# the material those tests are left out, and one line says so here (the
# Windows and AviSynth+ scripts below say it for theirs).
source tests/hosts/host_material.sh
host_args=()
if vantrice_hosts_dir >/dev/null; then
  # A host that fails to build ends the run.
  vapoursynth_prefix=$(tests/hosts/vapoursynth.sh)
  avisynthplus_prefix=$(tests/hosts/avisynthplus.sh)
  host_args=(-DCMAKE_PREFIX_PATH="$vapoursynth_prefix" -DVANTRICE_AVISYNTHPLUS_PREFIX="$avisynthplus_prefix")
else
  echo "SKIPPED: the VapourSynth plugin's tests in VapourSynth R65 and the report's fixes run in VapourSynth" \
       "and AviSynth+: no host material in ${VANTRICE_HOSTS:-../shared/hosts} (set VANTRICE_HOSTS)"
fi
scripts/build.sh build "${host_args[@]}"
# A test that hangs fails after its time limit (its own TIMEOUT, else this).
(cd build && ctest --output-on-failure --timeout 300 -j"$(nproc)")
# README's first command, as written (a build of its own, build-demo/, without
# the tests): the report it prints, and its log against this build's plugin.
demo=$(tests/readme/readme_blocks.py README.md demo)
bash -e -c "$demo" >build/demo.out
tests/run/check_demo_log.sh build build/demo.out build-demo/demo/demo.log
# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
scripts/test-sanitize.sh build-asan
# The Win32 build under Wine, against the Linux build's logs.
scripts/test-win32.sh build
# README's Windows blocks, under Wine: the AviSynth script in the real AviSynth 2.60
# and AviSynth+ 3.4 x64 (host material), the cmd.exe commands in Wine's cmd.exe.
if hosts=$(vantrice_hosts_dir); then
  python3 tests/readme/readme_test.py --readme README.md --build build --work "$TEST_TMPDIR/readme-windows" \
    --part windows --win32 build-win32/bin --win64 build-win64/bin --hosts "$hosts"
else
  echo "SKIPPED: README's Windows blocks in AviSynth 2.60 and AviSynth+ 3.4 x64: no host material in" \
       "${VANTRICE_HOSTS:-../shared/hosts} (set VANTRICE_HOSTS)"
fi
# The AArch64 build under qemu-user: its tests, and its logs against this build's.
scripts/test-aarch64.sh build
# The AviSynth+ plugin in AviSynth+ 3.7.5 on Linux and 3.4 x64 under Wine (host material).
scripts/test-avisynthplus.sh build
# The VapourSynth plugin for 64-bit Windows in VapourSynth R65 built for Windows, under Wine (host material).
scripts/test-vapoursynth-win64.sh build
# The release packages as users use them, and the plain build (host material).
scripts/test-package.sh build
