#!/usr/bin/env bash
# vantrice analyse beside ffmpeg's own decoding of the same H.264 files,
# `ffmpeg -i FILE -f null -`, both on every core: a 20-minute 720x480 film
# telecined 3:2 (35,964 frames) and 1,800 frames of 1920x1080. The two
# commands take turns, round by round, so that a change of machine load hits
# both alike; the medians and their ratio are printed (the goal: at most
# 1.1). Then peak memory (GNU time): analyse on the 20-minute file, and on
# 20,000 of its frames as Y4M on standard input (the goal: under 300 MB).
#
#   bench/analyse_runs.sh [BUILD_DIR] [ROUNDS] [BASELINE]
#
# BASELINE, another vantrice program (a build of another commit), is timed
# in the same rounds beside them, for the cost of a change.
#
# BUILD_DIR (default build-bench) is used as it is when it holds vantrice,
# else configured and built (Release). The files are made once with
# ffmpeg and libx264 in BUILD_DIR/analyse-bench/, a few minutes the first time.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-bench}")
rounds=${2:-5}
baseline=${3:-}
vantrice="$build/tools/vantrice/vantrice"

for tool in ffmpeg awk sort /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "analyse_runs.sh: $tool not found (scripts/setup.sh installs it)" >&2; exit 1; }
done
if [[ ! -x $vantrice ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTRICE_TESTS=OFF >/dev/null
  cmake --build "$build" -j8 --target vantrice-cli >/dev/null
fi

work="$build/analyse-bench"
mkdir -p "$work"
source "$root/bench/whole_runs.sh"

# Makes NAME.mkv once: H.264 as a DVD or camera file holds it.
make_h264() {  # name, size, rate, frames, filter
  local file="$work/$1.mkv"
  if [[ ! -s $file ]]; then
    echo "making $file" >&2
    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=$2:rate=$3" -vf "$5" -frames:v "$4" \
      -c:v libx264 -preset veryfast -flags +ildct+ilme -x264opts tff=1 "$file.part.mkv"
    mv "$file.part.mkv" "$file"
  fi
  echo "$file"
}

names=(sd hd)
declare -A clip t_analyse t_ffmpeg t_baseline
clip[sd]=$(make_h264 sd-20min 720x480 24000/1001 35964 telecine=pattern=23)
clip[hd]=$(make_h264 hd 1920x1080 30000/1001 1800 null)
labels=([0]="720x480, 20 minutes telecined (35,964 frames)" [1]="1920x1080 (1,800 frames)")

for name in "${names[@]}"; do
  time_command ffmpeg -nostdin -i "${clip[$name]}" -f null - >/dev/null  # the page cache, warm
done
for ((r = 0; r < rounds; ++r)); do
  for name in "${names[@]}"; do
    t_analyse[$name]+="$(time_command "$vantrice" analyse -q "${clip[$name]}") "
    t_ffmpeg[$name]+="$(time_command ffmpeg -nostdin -i "${clip[$name]}" -f null -) "
    [[ -z $baseline ]] || t_baseline[$name]+="$(time_command "$baseline" analyse -q "${clip[$name]}") "
  done
done
for i in "${!names[@]}"; do
  name=${names[$i]}
  a=$(printf '%s\n' ${t_analyse[$name]} | median)
  f=$(printf '%s\n' ${t_ffmpeg[$name]} | median)
  b=0
  [[ -z $baseline ]] || b=$(printf '%s\n' ${t_baseline[$name]} | median)
  awk -v label="${labels[$i]}" -v a="$a" -v f="$f" -v b="$b" -v rounds="$rounds" 'BEGIN {
    printf "%s, median of %d interleaved rounds:\n", label, rounds
    printf "  vantrice analyse FILE       %8.3f s\n", a
    printf "  ffmpeg -i FILE -f null -    %8.3f s\n", f
    printf "  analyse / ffmpeg            %8.2f   (goal: at most 1.10)\n", a / f
    if (b > 0) {
      printf "  BASELINE analyse FILE       %8.3f s\n", b
      printf "  BASELINE / ffmpeg           %8.2f\n", b / f
      printf "  analyse / BASELINE          %8.2f\n", a / b
    }
  }'
done

peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
file_kb=$(peak "$vantrice" analyse -q "${clip[sd]}")
stdin_kb=$(ffmpeg -nostdin -v error -i "${clip[sd]}" -frames:v 20000 -pix_fmt yuv420p -f yuv4mpegpipe - |
           /usr/bin/time -f %M "$vantrice" analyse -q - 2>&1 >/dev/null | tail -n 1)
awk -v a="$file_kb" -v s="$stdin_kb" 'BEGIN {
  printf "peak memory (goal: under 300 MB):\n"
  printf "  vantrice analyse, the 20-minute file          %6.1f MB\n", a / 1024
  printf "  vantrice analyse -, 20,000 frames of Y4M       %6.1f MB\n", s / 1024
}'
