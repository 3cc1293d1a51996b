# Sourced by the whole-run benchmarks: their clips, the time of one command
# and the median of many.

# Makes NAME.y4m in $work once (moving pictures, 4:2:2) and prints its path:
#   make_clip NAME SIZE FRAMES
make_clip() {
  local file="$work/$1.y4m"
  if [[ ! -s $file ]]; then
    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=$2:rate=30000/1001" -frames:v "$3" \
      -pix_fmt yuv422p -f yuv4mpegpipe "$file.part"
    mv "$file.part" "$file"
  fi
  echo "$file"
}

# Seconds taken by one command, its output discarded; a command that fails
# ends the benchmark, named after the script that sourced this.
time_command() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || { echo "$(basename "$0"): failed: $*" >&2; exit 1; }
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.4f\n", ns / 1e9 }'
}

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
