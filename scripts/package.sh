#!/usr/bin/env bash
# Makes the release packages, in dist/ (or the folder given):
#
#   vantrice-VERSION-windows.zip          x86/vantrice.dll, x86/vantrice25.dll, x64/vantrice64.dll,
#                                         x64/vantrice_vapoursynth.dll, vantrice-report.exe,
#                                         README.txt (for Windows users)
#   vantrice-VERSION-linux-x86_64.tar.gz  what `cmake --install` puts in a prefix: bin/ (vantrice,
#                                         vantrice-report, vantrice-run), lib/avisynth/,
#                                         lib/vapoursynth/, lib/vantrice/, share/doc/vantrice/
#   SHA256SUMS                            of both
#
# VERSION is the file VERSION's, which every program prints and every DLL
# carries. The Windows files come from the Windows builds (build-win32 and
# build-win64, by scripts/build-win32.sh: what is built already is reused);
# the Linux files from a plain release build (build-release: no tests, no
# benchmarks), installed into a staging prefix. Both plugins of each system
# are built against their host's headers: AviSynth+'s from
# VANTRICE_AVISYNTHPLUS_PREFIX, else an install pkg-config knows, else
# AviSynth+ built from the host material (tests/hosts/avisynthplus.sh);
# VapourSynth's from an install pkg-config knows, else built from the host
# material (tests/hosts/vapoursynth.sh; scripts/build-vapoursynth-win64.sh
# looks for them the same way). A package that would lack one of
# its files is not made. The archives are reproducible: files in name order,
# owned by root, dated by the last commit.
#
#   scripts/package.sh [DIST]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dist=${1:-dist}
release_build=${VANTRICE_RELEASE_BUILD:-build-release}
win32_build=${VANTRICE_WIN32_BUILD:-build-win32}
win64_build=${VANTRICE_WIN64_BUILD:-build-win64}
version=$(head -1 VERSION)
export JOBS=${JOBS:-$(nproc)}

die() { echo "package.sh: $*" >&2; exit 1; }
[[ $(uname -m) == x86_64 ]] || die "the Linux package is of x86-64 programs: make it on an x86-64 machine"

scripts/setup.sh

# --- the hosts' headers ---
avisynthplus_prefix=${VANTRICE_AVISYNTHPLUS_PREFIX:-}
if [[ -z $avisynthplus_prefix ]] && ! pkg-config --exists avisynth 2>/dev/null; then
  avisynthplus_prefix=$(tests/hosts/avisynthplus.sh) \
    || die "no AviSynth+ headers for the AviSynth+ plugins: set VANTRICE_AVISYNTHPLUS_PREFIX to an AviSynth+ install"
fi
vapoursynth_prefix=
if ! pkg-config --exists vapoursynth 2>/dev/null; then
  vapoursynth_prefix=$(tests/hosts/vapoursynth.sh) \
    || die "no VapourSynth headers for the VapourSynth plugin: install VapourSynth where pkg-config finds it"
fi
export VANTRICE_AVISYNTHPLUS_PREFIX=$avisynthplus_prefix

# --- the builds ---
echo "== the Windows builds ($win32_build, $win64_build)"
scripts/build-win32.sh "$win32_build" "$win64_build" >/dev/null
echo "== the Linux release build ($release_build)"
cmake -S . -B "$release_build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVANTRICE_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr/local -DCMAKE_INSTALL_LIBDIR=lib \
  ${avisynthplus_prefix:+-DVANTRICE_AVISYNTHPLUS_PREFIX="$avisynthplus_prefix"} \
  ${vapoursynth_prefix:+-DCMAKE_PREFIX_PATH="$vapoursynth_prefix"} >/dev/null
cmake --build "$release_build" -j"$JOBS" >/dev/null

stage=$(mktemp -d /tmp/vantrice-package.XXXXXX)
trap 'rm -rf "$stage"' EXIT
# Every file dated by the last commit (else now), for archives that come out
# the same from the same tree.
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}

# Copies FILE to the staging folder as NAME, failing when it is not there.
stage_file() {  # folder, file, name
  [[ -f $2 ]] || die "$2 is missing: its build did not make it (see the build's summary above)"
  mkdir -p "$(dirname "$1/$3")"
  cp "$2" "$1/$3"
}

# --- Windows ---
windows=$stage/windows
stage_file "$windows" "$win32_build/bin/vantrice.dll" x86/vantrice.dll
stage_file "$windows" "$win32_build/bin/vantrice25.dll" x86/vantrice25.dll
stage_file "$windows" "$win64_build/bin/vantrice64.dll" x64/vantrice64.dll
stage_file "$windows" "$win64_build/bin/vantrice_vapoursynth.dll" x64/vantrice_vapoursynth.dll
stage_file "$windows" "$win32_build/bin/vantrice-report.exe" vantrice-report.exe
sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' packaging/windows/README.txt >"$windows/README.txt"

# --- Linux ---
linux=$stage/linux
DESTDIR= cmake --install "$release_build" --prefix "$linux" --strip >/dev/null
for f in bin/vantrice bin/vantrice-report bin/vantrice-run lib/vantrice/libvantrice.so \
         lib/avisynth/libvantrice_avsplus.so lib/vapoursynth/libvantrice_vapoursynth.so; do
  [[ -f $linux/$f ]] || die "the install has no $f (see the release build's summary above)"
done
[[ $("$linux/bin/vantrice" --version) == "vantrice $version" ]] \
  || die "bin/vantrice --version says \"$("$linux/bin/vantrice" --version)\", not \"vantrice $version\""

# --- the archives ---
for folder in "$windows" "$linux"; do
  chmod -R u+rwX,go+rX,go-w "$folder"
  find "$folder" -exec touch -h -d "@$epoch" {} +
done
mkdir -p "$dist"
dist=$(cd "$dist" && pwd)
zip_name=vantrice-$version-windows.zip
tar_name=vantrice-$version-linux-x86_64.tar.gz
rm -f "$dist/$zip_name" "$dist/$tar_name" "$dist/SHA256SUMS"
# zip keeps local times: UTC, so that the date is the same on every machine.
(cd "$windows" && find . -type f -printf '%P\n' | LC_ALL=C sort | TZ=UTC zip -X -q -9 "$dist/$zip_name" -@)
(cd "$linux" && LC_ALL=C tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" -cf - bin lib share) \
  | gzip -n -9 >"$dist/$tar_name"
(cd "$dist" && sha256sum "$zip_name" "$tar_name" >SHA256SUMS)

echo "== $dist"
(cd "$dist" && ls -l "$zip_name" "$tar_name" SHA256SUMS | awk '{print "  " $5 "\t" $9}')
