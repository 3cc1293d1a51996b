#!/usr/bin/env bash
# The AArch64 build under qemu-user: cross-compiles the tree with Debian's
# g++-aarch64-linux-gnu into build-aarch64 (cmake/aarch64-linux-gnu.cmake),
# runs its tests there (every fused level, NEON among them, in both layouts
# against the reference), then vantrice-run of that build with its plugin on
# the test clips and the built-in source, whose logs must be byte-identical
# to those of the Linux build on this machine.
#
#   scripts/test-aarch64.sh [LINUX_BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
# The target's libraries, which qemu-aarch64 -L takes: those of the cross toolchain.
sysroot=/usr/aarch64-linux-gnu
root=$PWD
linux_build=${1:-build}
arm_build=build-aarch64
export JOBS=${JOBS:-$(nproc)}

work=$(mktemp -d /tmp/vantrice-aarch64.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The builds: a failure ends the run.
scripts/setup.sh
echo "== AArch64 build ($arm_build)"
cmake -S . -B "$arm_build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
  >"$work/configure.log" || { cat "$work/configure.log"; exit 1; }
cmake --build "$arm_build" -j"$JOBS" >"$work/build.log" 2>&1 || { tail -30 "$work/build.log"; exit 1; }
echo "== Linux build ($linux_build), for the reference logs"
scripts/build.sh "$linux_build" >"$work/build.log" 2>&1 || { tail -30 "$work/build.log"; exit 1; }

source tests/support/checks.sh

echo "== the AArch64 tests, under qemu-aarch64"
if (cd "$arm_build" && ctest --output-on-failure -j"$JOBS") >"$work/ctest.out" 2>&1; then
  pass "$(grep -E 'tests passed' "$work/ctest.out")"
else
  tail -60 "$work/ctest.out"; fail "the AArch64 tests"
fi

echo "== vantrice-run under qemu-aarch64, logs against the Linux build's"
clips=$work/clips
tests/run/make_clips.sh "$clips" >/dev/null
arm_run=(qemu-aarch64 -L "$sysroot" "$root/$arm_build/tools/run/vantrice-run")
arm_plugin=$root/$arm_build/adapters/avisynth_v1/libvantrice.so
linux_run=("$root/$linux_build/tools/run/vantrice-run")
linux_plugin=$root/$linux_build/adapters/avisynth_v1/libvantrice.so
# name | source | vantrice's arguments
cases=(
  'telecined_720|Y4MSource("'$clips'/telecined_720.y4m")|param1="log.txt", param3=10'
  'tff_720|Y4MSource("'$clips'/tff_720.y4m")|param1="log.txt", param2=1, param3=10'
  'bff_358|Y4MSource("'$clips'/bff_358.y4m")|param1="log.txt", param3=10'
  'progressive_358_column_9|Y4MSource("'$clips'/progressive_358.y4m")|param1="log.txt", param2=2, param3=9'
  'cropped_unaligned|Y4MSource("'$clips'/telecined_358.y4m").Crop(2, 0, -2, 0)|param1="log.txt", param3=10'
  'pulldown_yv12_converted|PulldownSource(frames=30, pixel_type="YV12").ConvertToYUY2()|param1="log.txt", param2=3, param3=10'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name source args <<<"$entry"
  lin=$work/logs/linux/$name arm=$work/logs/aarch64/$name
  mkdir -p "$lin" "$arm"
  problems=()
  script() { printf 'LoadPlugin("%s")\n%s\nvantrice(%s)' "$1" "$source" "$args"; }
  (cd "$lin" && "${linux_run[@]}" -q -e "$(script "$linux_plugin")" </dev/null >"$lin.out" 2>&1) \
    || problems+=("Linux: $(head -c 300 "$lin.out")")
  (cd "$arm" && "${arm_run[@]}" -q -e "$(script "$arm_plugin")" </dev/null >"$arm.out" 2>&1) \
    || problems+=("AArch64: $(head -c 300 "$arm.out")")
  diff -r -q "$lin" "$arm" >"$work/diff.txt" 2>&1 || problems+=("files differ: $(tr '\n' ' ' <"$work/diff.txt")")
  [[ -s $arm/log.txt ]] || problems+=("no log written")
  if [[ ${#problems[@]} -eq 0 ]]; then
    pass "$name: $(wc -l <"$arm/log.txt") log lines as on Linux"
  else
    fail "$name: $(printf '%s; ' "${problems[@]}")"
  fi
done

finish
