#!/usr/bin/env bash
# Prints the install prefix of AviSynth+ 3.7.5 built from the host material
# (avisynthplus-3.7.5.tar.gz), building it first when it is not cached yet:
# P/lib/libavisynth.so, P/include/avisynth/, P/lib/pkgconfig/avisynth.pc.
#
#   tests/hosts/avisynthplus.sh        # prints P
#
# The build happens once per archive checksum, in a folder beside the cache
# folder that is moved into place only when complete, so that two builds at
# once never leave a half-built host behind, and a fresh clone reuses it.
# Without the material it prints one line saying so on standard error and
# exits 3; a failed build prints its log's end and exits 1.
set -euo pipefail
source "$(dirname "$0")/host_material.sh"

if ! hosts=$(vantrice_hosts_dir); then
  echo "skipped: AviSynth+ 3.7.5: no host material in ${VANTRICE_HOSTS:-$vantrice_root/../shared/hosts} (set VANTRICE_HOSTS)" >&2
  exit 3
fi
archive=$hosts/avisynthplus-3.7.5.tar.gz
if [[ ! -f $archive ]]; then
  echo "skipped: AviSynth+ 3.7.5: $archive is missing" >&2
  exit 3
fi

prefix=$(vantrice_host_cache "$archive")
if [[ -f $prefix/lib/libavisynth.so && -f $prefix/lib/pkgconfig/avisynth.pc ]]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$(dirname "$prefix")"
work=$(mktemp -d "$prefix.building.XXXXXX")
trap 'rm -rf "$work"' EXIT
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
{
  tar -xzf "$archive" -C "$work"
  # Installed straight into the folder that is moved into place: the
  # prefix written into avisynth.pc is then the cache folder's own.
  cmake -S "$work/avisynthplus-3.7.5" -B "$work/build" "${generator[@]}" \
    -DENABLE_PLUGINS=OFF -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
  cmake --build "$work/build" -j"${JOBS:-$(nproc)}"
  DESTDIR=$work/stage cmake --install "$work/build"
} >"$work/build.log" 2>&1 || {
  tail -30 "$work/build.log" >&2
  echo "AviSynth+ 3.7.5 did not build from $archive (log above)" >&2
  exit 1
}
# Another build may have finished first: keep the one in place.
if mv -T "$work/stage$prefix" "$prefix" 2>/dev/null || [[ -f $prefix/lib/libavisynth.so ]]; then
  echo "$prefix"
else
  echo "AviSynth+ 3.7.5 built but could not be moved to $prefix" >&2
  exit 1
fi
