#!/usr/bin/env bash
# Whole vspipe runs side by side on the same Y4M files, read with FFMS2:
# CombScores over the clip against the source alone (the same frames, one
# fewer), each on all cores and pinned to one core (taskset). Runs are
# interleaved round by round, every clip and every variant in every round,
# so that a change of machine load hits them alike; the medians are
# reported with the ratio CombScores / source only.
#
#   bench/vapoursynth_runs.sh [BUILD_DIR] [ROUNDS]
#
# BUILD_DIR (default build-bench) is used as it is when it holds the
# VapourSynth plugin, else configured against the VapourSynth of
# tests/hosts/vapoursynth.sh and built (Release). vspipe is that host's, or
# VSPIPE from the environment (a VapourSynth of your own, whose Python
# module is importable). The clips are made once with ffmpeg in
# BUILD_DIR/vapoursynth-bench/: 600 frames at 720x480 and 150 at 1920x1080,
# 4:2:2, indexed once. CPU=N (default 2) is the core of the one-core runs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-bench}")
rounds=${2:-7}
cpu=${CPU:-2}
plugin="$build/adapters/vapoursynth/libvantrice_vapoursynth.so"
ffms2=/usr/lib/x86_64-linux-gnu/libffms2.so.5

for tool in ffmpeg awk sort taskset; do
  command -v "$tool" >/dev/null || { echo "vapoursynth_runs.sh: $tool not found" >&2; exit 1; }
done
[[ -f $ffms2 ]] || { echo "vapoursynth_runs.sh: $ffms2 not found (scripts/setup.sh installs libffms2-dev)" >&2; exit 1; }

if [[ -n ${VSPIPE:-} ]]; then
  vspipe=(env "$VSPIPE")
else
  prefix=$("$root/tests/hosts/vapoursynth.sh")
  site=("$prefix"/lib/python3*/site-packages)
  vspipe=(env PYTHONPATH="${site[0]}" "$prefix/bin/vspipe")
fi
if [[ ! -f $plugin ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTRICE_TESTS=OFF ${prefix:+-DCMAKE_PREFIX_PATH="$prefix"} >/dev/null
  cmake --build "$build" -j"${JOBS:-8}" --target vantrice_vapoursynth >/dev/null
fi
[[ -f $plugin ]] || { echo "vapoursynth_runs.sh: $plugin was not built (no VapourSynth headers?)" >&2; exit 1; }

work="$build/vapoursynth-bench"
mkdir -p "$work"
source "$root/bench/whole_runs.sh"

names=(sd hd)
sizes=(720x480 1920x1080)
frames=(600 150)
variants=(with source)
declare -A times
for i in "${!names[@]}"; do
  name=${names[$i]}
  clip=$(make_clip "$name" "${sizes[$i]}" "${frames[$i]}")
  head="import vapoursynth as vs
core = vs.core
core.std.LoadPlugin('$ffms2')
core.std.LoadPlugin('$plugin')
clip = core.ffms2.Source('$clip', cachefile='$work/$name.ffindex')"
  printf '%s\ncore.vantrice.CombScores(clip).set_output()\n' "$head" >"$work/$name-with.vpy"
  printf '%s\nclip[:-1].set_output()\n' "$head" >"$work/$name-source.vpy"
  # One untimed run writes the index and fills the page cache with the clip.
  time_command "${vspipe[@]}" "$work/$name-source.vpy" -- >/dev/null
done
for ((r = 0; r < rounds; ++r)); do
  for name in "${names[@]}"; do
    for variant in "${variants[@]}"; do
      times[$name-$variant-all]+="$(time_command "${vspipe[@]}" "$work/$name-$variant.vpy" --) "
      times[$name-$variant-one]+="$(time_command taskset -c "$cpu" "${vspipe[@]}" "$work/$name-$variant.vpy" --) "
    done
  done
done

echo "vspipe over Y4M read with FFMS2, median of $rounds interleaved rounds ($(nproc) cores; one core: CPU $cpu)"
printf '%-26s %10s %10s %8s\n' clip "CombScores" "source" ratio
for i in "${!names[@]}"; do
  name=${names[$i]}
  for cores in all one; do
    with=$(printf '%s\n' ${times[$name-with-$cores]} | median)
    source=$(printf '%s\n' ${times[$name-source-$cores]} | median)
    awk -v what="${sizes[$i]} x${frames[$i]}, $cores core$([[ $cores == all ]] && echo s)" -v w="$with" -v s="$source" \
      'BEGIN { printf "%-26s %9.3fs %9.3fs %8.2f\n", what, w, s, w / s }'
  done
done
