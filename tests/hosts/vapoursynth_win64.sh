#!/usr/bin/env bash
# Builds the VapourSynth core for 64-bit Windows (libvapoursynth.dll) from
# the host material's source archive with mingw-w64, once, and prints its
# install prefix. zimg, which the core's resizers need, comes from Debian's
# source package, built for Windows with the same compiler and linked in.
#
#   tests/hosts/vapoursynth_win64.sh      prints the prefix, building it first if need be
#
# The prefix holds bin/libvapoursynth.dll with the C++ runtime DLLs it
# needs beside it, and the headers; no Python, VSScript or vspipe (a host
# drives it through getVapourSynthAPI). It lives in the cache folder of the
# archive (tests/hosts/host_material.sh), named -win64, staged and renamed
# into place only when complete, as tests/hosts/vapoursynth.sh does.
#
# zimg's source is fetched by apt-get from a deb-src entry for the archive
# and suite the system's own deb entry serves libzimg2 from, kept in a
# list of this build's own (the system's sources are not changed); apt
# checks the files against the archive's signed index.
#
# The core is configured with --disable-x86-asm: its x86 code includes the
# JIT of std.Expr, whose static members the mingw-w64 toolchain of Debian
# 12 lays over the C runtime's list of thread-key destructors; the first
# worker thread to exit then calls garbage, and freeing the core hangs on
# the lock that thread left held. The resizers keep zimg's SIMD.
#
# Exits 2 with a message when there is no host material, 1 when the archive
# is missing or the build fails (the end of its log is printed). Build
# output goes to standard error; standard output holds the prefix alone.
set -euo pipefail
source "$(dirname "$0")/host_material.sh"

archive_name=vapoursynth-R65.tar.gz
hosts=$(vantrice_hosts_dir) || {
  echo "vapoursynth_win64.sh: no host material (VANTRICE_HOSTS=${VANTRICE_HOSTS:-unset}, default ../shared/hosts)" >&2
  exit 2
}
archive=$hosts/$archive_name
[[ -f $archive ]] || { echo "vapoursynth_win64.sh: $archive is missing" >&2; exit 1; }
cache=$(vantrice_host_cache "$archive")
prefix=$(dirname "$cache")/vapoursynth-R65-win64-${cache##*-}

if [[ ! -f $prefix/bin/libvapoursynth.dll ]]; then
  mkdir -p "$(dirname "$prefix")"
  stage=$(mktemp -d "$prefix.building.XXXXXX")
  trap 'rm -rf "$stage"' EXIT
  log=$stage/build.log
  echo "vapoursynth_win64.sh: building VapourSynth for Windows from $archive_name into $prefix (log: $log)" >&2
  host=x86_64-w64-mingw32
  cc=$host-gcc-posix cxx=$host-g++-posix
  jobs=${JOBS:-$(nproc)}
  fetch_zimg() {
    local apt=$stage/apt line uri dist
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$stage/zimg-source"
    # "500 URI SUITE/COMPONENT arch Packages": where libzimg2 comes from.
    line=$(apt-cache policy libzimg2 | awk '$1 ~ /^[0-9]+$/ && $2 ~ /:\/\// {print $2, $3; exit}')
    [[ -n $line ]] || { echo "no deb entry serves libzimg2 (apt-get update?)"; return 1; }
    read -r uri dist <<<"$line"
    echo "deb-src $uri ${dist%%/*} ${dist#*/}" >"$apt/sources.list"
    local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
                -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User=root)
    apt-get "${opts[@]}" update
    (cd "$stage/zimg-source" && apt-get "${opts[@]}" source --download-only zimg)
  }
  build() {
    fetch_zimg
    tar -xJf "$stage"/zimg-source/zimg_*.orig.tar.xz -C "$stage/zimg-source"
    (cd "$stage"/zimg-source/zimg-*/ &&
      ./autogen.sh &&
      ./configure --host=$host CC=$cc CXX=$cxx --prefix="$stage/zimg" --disable-shared --enable-static &&
      make -j"$jobs" && make install)
    # libtool will not link a static archive into a DLL through its .la.
    rm -f "$stage"/zimg/lib/*.la
    tar -xzf "$archive" -C "$stage"
    cd "$stage"/vapoursynth-*/
    export PATH=/usr/sbin:/usr/bin:/sbin:/bin
    ./autogen.sh
    PKG_CONFIG_PATH= PKG_CONFIG_LIBDIR=$stage/zimg/lib/pkgconfig \
      ./configure --host=$host CC=$cc CXX=$cxx --prefix="$prefix" --disable-static \
        --disable-vsscript --disable-vspipe --disable-python-module --disable-x86-asm
    make -j"$jobs"
    make install DESTDIR="$stage/root"
    local dll
    for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
      cp "$($cxx -print-file-name=$dll)" "$stage/root$prefix/bin/"
    done
  }
  if ! (build) >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "vapoursynth_win64.sh: the build failed" >&2
    exit 1
  fi
  if ! mv -T "$stage/root$prefix" "$prefix" 2>/dev/null && [[ ! -f $prefix/bin/libvapoursynth.dll ]]; then
    echo "vapoursynth_win64.sh: cannot move the built host to $prefix" >&2
    exit 1
  fi
fi
echo "$prefix"
