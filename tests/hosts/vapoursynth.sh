#!/usr/bin/env bash
# Builds VapourSynth (core, Python module, VSScript and vspipe) from the host
# material's source archive, once, and prints its install prefix.
#
#   tests/hosts/vapoursynth.sh            prints the prefix, building it first if need be
#
# The host lives in the cache folder of its archive (tests/hosts/host_material.sh),
# so a fresh clone reuses it and a changed archive is built anew. A configure
# build bakes its prefix into the programs (the plugin folder, the rpaths, the
# pkg-config file), so it is configured with the cache folder itself as prefix,
# installed into a staging root beside it and renamed into place only when
# complete. Two builds at once each stage their own; the first rename wins and
# the other build is dropped, so nobody ever sees a half-installed host.
#
# Exits 2 with a message when there is no host material (the tests that need
# the host are then skipped), 1 when the archive is missing or the build
# fails (the end of its log is printed). Build output goes to standard
# error; standard output holds the prefix alone.
set -euo pipefail
source "$(dirname "$0")/host_material.sh"

archive_name=vapoursynth-R65.tar.gz
hosts=$(vantrice_hosts_dir) || {
  echo "vapoursynth.sh: no host material (VANTRICE_HOSTS=${VANTRICE_HOSTS:-unset}, default ../shared/hosts)" >&2
  exit 2
}
archive=$hosts/$archive_name
[[ -f $archive ]] || { echo "vapoursynth.sh: $archive is missing" >&2; exit 1; }
prefix=$(vantrice_host_cache "$archive")

if [[ ! -x $prefix/bin/vspipe ]]; then
  mkdir -p "$(dirname "$prefix")"
  stage=$(mktemp -d "$prefix.building.XXXXXX")
  trap 'rm -rf "$stage"' EXIT
  log=$stage/build.log
  echo "vapoursynth.sh: building VapourSynth from $archive_name into $prefix (log: $log)" >&2
  build() {
    tar -xzf "$archive" -C "$stage"
    cd "$stage"/vapoursynth-*/
    # A plain PATH: a python3 of pyenv or a virtual environment first on PATH
    # would be the one configure finds, with another libpython than
    # PYTHON's, and the module would not load in vspipe.
    export PATH=/usr/sbin:/usr/bin:/sbin:/bin
    unset PYTHONPATH PYTHONHOME
    ./autogen.sh
    ./configure --prefix="$prefix" --disable-static PYTHON=/usr/bin/python3
    make -j"${JOBS:-$(nproc)}"
    make install DESTDIR="$stage/root"
  }
  if ! (build) >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "vapoursynth.sh: the build failed" >&2
    exit 1
  fi
  # mv -T renames the folder itself and fails when another build has put
  # one there meanwhile: that one is complete, and ours goes.
  if ! mv -T "$stage/root$prefix" "$prefix" 2>/dev/null && [[ ! -x $prefix/bin/vspipe ]]; then
    echo "vapoursynth.sh: cannot move the built host to $prefix" >&2
    exit 1
  fi
fi
echo "$prefix"
