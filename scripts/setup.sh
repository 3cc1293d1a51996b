#!/usr/bin/env bash
# Installs what the build, the demo and the tests need, on a fresh Debian
# machine (run as root). Safe to run again: it installs only what is missing,
# with the packages' recommendations, as the tests were run with them.
#
#   scripts/setup.sh             everything: the build, the tests, the hosts
#   scripts/setup.sh --analyse   only what building and running `vantrice analyse` needs
set -euo pipefail

# vantrice analyse, run and report: the compiler, and ffmpeg's libraries to decode with.
analyse_packages=(
  build-essential cmake pkg-config
  ffmpeg libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libffms2-dev
  zlib1g-dev
)
packages=(
  "${analyse_packages[@]}"
  libgtest-dev libbenchmark-dev
  python3
  parallel bsdextrautils
  zip unzip
  valgrind binutils
  libsimde-dev
  clang libclang-rt-14-dev
  lld llvm wine wine32
  g++-mingw-w64-i686-win32
  # the VapourSynth host, built from its source for the tests (tests/hosts/vapoursynth.sh)
  libzimg-dev cython3 autoconf automake libtool python3-dev
  wine64 ninja-build
  # the VapourSynth plugin for 64-bit Windows, and the core it is tested in
  g++-mingw-w64-x86-64-posix
  g++-aarch64-linux-gnu qemu-user googletest
  # peak memory in the whole-run benchmarks (bench/)
  time
  # the HTML report: its frame data compressed (zlib, also for the Windows
  # build), and its tests in a real browser (tests/report/html)
  zlib1g-dev libz-mingw-w64-dev chromium
)
# Node.js and npm for the browser tests' driver, where the machine has none
# of its own (Debian's npm brings Node.js).
command -v npm >/dev/null || packages+=(npm)
case ${1:-} in
  --analyse) packages=("${analyse_packages[@]}") ;;
  "") ;;
  *) echo "usage: scripts/setup.sh [--analyse]" >&2; exit 2 ;;
esac

# wine32 is an i386 package: the architecture must be known before the
# package lists are read.
if [[ ${1:-} != --analyse ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi

# The browser tests' driver, playwright-core at the version its lock file
# pins (it downloads no browser: the tests use Debian's chromium).
html_tests="$(cd "$(dirname "$0")/.." && pwd)/tests/report/html"
pinned=$(node -p "require('$html_tests/package.json').dependencies['playwright-core']")
installed=$(node -p "try { require('$html_tests/node_modules/playwright-core/package.json').version } catch { '' }")
if [ "$pinned" != "$installed" ]; then
  npm ci --prefix "$html_tests" --no-audit --no-fund --loglevel=error >/dev/null
fi
