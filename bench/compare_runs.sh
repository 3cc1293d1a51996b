#!/usr/bin/env bash
# Whole runs side by side on the same Y4M files: vantrice-run with vantrice,
# vantrice-run with only the source, and ffmpeg's idet filter single-threaded.
# Runs are interleaved round by round, both clips in every round, so that a
# change of machine load hits every run alike; the median of each is
# reported with the two ratios: vantrice / source only and vantrice / idet.
#
#   bench/compare_runs.sh [BUILD_DIR] [ROUNDS]
#
# BUILD_DIR (default build-bench) is used as it is when it holds vantrice-run
# and libvantrice.so, else configured and built (Release). The clips are made
# once with ffmpeg in BUILD_DIR/compare/: 600 frames at 720x480 and 150 at
# 1920x1080, 4:2:2 (read as YUY2). With CPU=N in the environment every run is
# pinned to CPU N (taskset), so that all three share one core and its cache
# and the scheduler's moves do not blur the comparison.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-bench}")
rounds=${2:-7}
run="$build/tools/run/vantrice-run"
plugin="$build/adapters/avisynth_v1/libvantrice.so"

for tool in ffmpeg awk sort; do
  command -v "$tool" >/dev/null || { echo "compare_runs.sh: $tool not found (scripts/setup.sh installs it)" >&2; exit 1; }
done
if [[ ! -x $run || ! -f $plugin ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTRICE_TESTS=OFF >/dev/null
  cmake --build "$build" -j8 --target vantrice-run vantrice >/dev/null
fi

work="$build/compare"
mkdir -p "$work"
source "$root/bench/whole_runs.sh"

pin=()
if [[ -n ${CPU:-} ]]; then
  command -v taskset >/dev/null || { echo "compare_runs.sh: CPU is set but taskset is not found" >&2; exit 1; }
  pin=(taskset -c "$CPU")
fi

# Seconds taken by one command, pinned as asked, its output discarded.
seconds() { time_command "${pin[@]}" "$@"; }

# Each clip's three commands, round by round, the clips in turn within a
# round, so that a change of machine load hits every run alike.
names=(sd hd)
sizes=(720x480 1920x1080)
frames=(600 150)
declare -A t_with t_source t_idet
for i in "${!names[@]}"; do
  name=${names[$i]}
  clip=$(make_clip "$name" "${sizes[$i]}" "${frames[$i]}")
  printf 'LoadPlugin("%s")\nY4MSource("%s")\nvantrice(param1="%s", param3=10)\n' "$plugin" "$clip" \
    "$work/$name-vantrice.txt" >"$work/$name-vantrice.avs"
  printf 'Y4MSource("%s")\n' "$clip" >"$work/$name-source.avs"
  # One untimed run fills the page cache with the clip.
  seconds "$run" -q "$work/$name-source.avs" >/dev/null
done
for ((r = 0; r < rounds; ++r)); do
  for i in "${!names[@]}"; do
    name=${names[$i]}
    rm -f "$work/$name-vantrice.txt"
    t_with[$name]+="$(seconds "$run" -q "$work/$name-vantrice.avs") "
    t_source[$name]+="$(seconds "$run" -q "$work/$name-source.avs") "
    t_idet[$name]+="$(seconds ffmpeg -nostdin -threads 1 -filter_threads 1 -i "$work/$name.y4m" -vf idet -f null -) "
  done
done

for i in "${!names[@]}"; do
  name=${names[$i]}
  m_with=$(printf '%s\n' ${t_with[$name]} | median)
  m_source=$(printf '%s\n' ${t_source[$name]} | median)
  m_idet=$(printf '%s\n' ${t_idet[$name]} | median)
  awk -v name="${sizes[$i]} (${frames[$i]} frames)" -v w="$m_with" -v s="$m_source" -v i="$m_idet" 'BEGIN {
    printf "%s, median of '"$rounds"' interleaved rounds:\n", name
    printf "  vantrice-run + vantrice  %8.3f s\n", w
    printf "  vantrice-run source only %8.3f s\n", s
    printf "  ffmpeg idet (1 thread)   %8.3f s\n", i
    printf "  vantrice / source only   %8.2f\n", w / s
    printf "  vantrice / idet          %8.2f\n", w / i
  }'
done
