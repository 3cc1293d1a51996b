#!/usr/bin/env bash
# The VapourSynth plugin for 64-bit Windows (vantrice_vapoursynth.dll) in a
# real VapourSynth R65 core built for Windows from the host material
# (tests/hosts/vapoursynth_win64.sh, once, cached), under 64-bit Wine,
# against the Linux plugin in the Linux build of the same core. One program
# drives both through the core's C API (tests/hosts/vapoursynth_c_host),
# so every difference is the plugin's or the platform's:
#  - its PE file: a 64-bit DLL whose one export is the entry point and that
#    imports only what every Windows has (KERNEL32.dll, msvcrt.dll);
#  - every frame's VantriceCombScores property and the log, byte for byte
#    as on Linux, on the test clips in each format the Linux tests use,
#    with many requests in flight (the log: the same lines) and with one
#    (the same bytes); the property as the log's scores; the log as
#    vantrice-run's with the interface-1 plugin;
#  - frames passed through with their planes shared and properties kept;
#  - every refusal and an error of the input, with their text;
#  - a log appended from many threads at once, every line whole;
#  - the plugin autoloaded from the user's plugin folder.
# No run may leave frames or filters behind in the core.
#
#   scripts/test-vapoursynth-win64.sh [LINUX_BUILD_DIR]     (default: build)
#
# Without the host material it prints one line saying what it skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux_build=${1:-build}
win64_build=build-win64
export JOBS=${JOBS:-$(nproc)}
source tests/hosts/host_material.sh

if ! hosts=$(vantrice_hosts_dir) || [[ ! -f $hosts/vapoursynth-R65.tar.gz ]]; then
  echo "skipped: the VapourSynth plugin for Windows in VapourSynth R65 under Wine: no" \
       "${VANTRICE_HOSTS:-$root/../shared/hosts}/vapoursynth-R65.tar.gz (set VANTRICE_HOSTS)"
  exit 0
fi

source tests/support/checks.sh
wine_scratch vantrice-vapoursynth-win64

# The two cores; a core that fails to build ends the run.
host_prefix() {  # what, script
  local prefix
  if ! prefix=$("$2" 2>"$work/host.err"); then
    cat "$work/host.err" >&2
    fail "$1 ($2)"
    finish || exit 1
  fi
  echo "$prefix"
}
linux_prefix=$(host_prefix "VapourSynth R65 for Linux" tests/hosts/vapoursynth.sh)
windows_prefix=$(host_prefix "VapourSynth R65 for Windows" tests/hosts/vapoursynth_win64.sh)
step "Linux build with the VapourSynth plugin ($linux_build)" \
  scripts/build.sh "$linux_build" -DCMAKE_PREFIX_PATH="$linux_prefix"
step "Windows build of the VapourSynth plugin ($win64_build/vapoursynth)" \
  env VANTRICE_VAPOURSYNTH_PREFIX="$linux_prefix" scripts/build-vapoursynth-win64.sh "$win64_build/vapoursynth" \
  "$win64_build/bin"
lb=$root/$linux_build
linux_host=$lb/tests/hosts/vapoursynth_c_host/vapoursynth_c_host
linux_plugin=$lb/adapters/vapoursynth/libvantrice_vapoursynth.so
linux_core=$linux_prefix/lib/libvapoursynth.so
dll=$root/$win64_build/bin/vantrice_vapoursynth.dll
if [[ ! -x $linux_host || ! -f $linux_plugin || ! -f $dll ]]; then
  fail "the builds have no VapourSynth plugin or host program (VapourSynth headers in $linux_prefix not found?)"
  finish || exit 1
fi

echo "== vantrice_vapoursynth.dll"
headers=$(llvm-readobj --file-headers "$dll")
if grep -q '^Format: COFF-x86-64$' <<<"$headers" && grep -q IMAGE_FILE_DLL <<<"$headers"; then
  pass "a PE32+ x86-64 DLL"
else
  fail "vantrice_vapoursynth.dll is not a PE32+ x86-64 DLL"
fi
exports=$(llvm-readobj --coff-exports "$dll" | awk '$1 == "Name:" && NF == 2 {print $2}')
if [[ $exports == VapourSynthPluginInit2 ]]; then
  pass "its one export is VapourSynthPluginInit2"
else
  fail "its exports: $(tr '\n' ' ' <<<"$exports")"
fi
# GCC's C++ runtime and winpthreads are linked in: a user has no
# libstdc++-6.dll, libgcc_s_seh-1.dll or libwinpthread-1.dll beside it.
imports=$(llvm-readobj --coff-imports "$dll" | awk '$1 == "Name:" {print $2}' | sort -f | paste -sd' ')
if [[ ${imports,,} == "kernel32.dll msvcrt.dll" ]]; then
  pass "it imports only from $imports"
else
  fail "it imports from $imports (KERNEL32.dll and msvcrt.dll only)"
fi

echo "== Wine (64-bit)"
wine_starts
winpath() { timeout 60 winepath -w "$1" 2>/dev/null; }
# The host program, the core and the plugin each in a folder of their own.
mkdir -p "$work/host" "$work/plugin"
cp "$root/$win64_build/bin/vapoursynth_c_host.exe" "$work/host/"
cp "$dll" "$work/plugin/"
win_host=$work/host/vapoursynth_c_host.exe
win_core=$(winpath "$windows_prefix/bin/libvapoursynth.dll")
win_plugin=$(winpath "$work/plugin/vantrice_vapoursynth.dll")
pass "Wine starts ($(wine --version))"

clips=$work/clips
tests/run/make_clips.sh "$clips" >/dev/null
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
# The clips as 4:2:0, which both hosts read as they are; a long clip for
# many frames in flight.
for clip in telecined_720 tff_720 bff_720 progressive_720 telecined_358 tff_358 bff_358 progressive_358 two_frames; do
  ff -i "$clips/$clip.y4m" -pix_fmt yuv420p "$clips/${clip}_420.y4m"
done
ff -f lavfi -i "testsrc2=size=720x480:rate=24000/1001" -vf "telecine=first_field=top:pattern=23" -frames:v 120 \
   -pix_fmt yuv422p "$clips/telecined_long.y4m"
win_clips=$(winpath "$clips")

# Runs the host in folder DIR on Linux (linux) or under Wine (windows):
# the plugin loaded (or autoloaded: PLUGIN -), CLIP.y4m of the clips, then
# the host's options. Its standard output in DIR.out, its errors in DIR.err.
host() {  # linux|windows, dir, plugin (default|-), clip, preparation, options...
  local platform=$1 dir=$2 plugin=$3 clip=$4 source
  shift 4
  mkdir -p "$dir"
  if [[ $platform == linux ]]; then
    [[ $plugin == - ]] || plugin=$linux_plugin
    [[ $clip == BlankClip:* ]] && source=$clip || source=$clips/$clip.y4m
    (cd "$dir" && timeout 120 "$linux_host" "$linux_core" "$plugin" "$source" "$@" \
       </dev/null >"$dir.out" 2>"$dir.err")
  else
    [[ $plugin == - ]] || plugin=$win_plugin
    [[ $clip == BlankClip:* ]] && source=$clip || source=$win_clips\\$clip.y4m
    (cd "$dir" && timeout -k 10 120 wine "$win_host" "$win_core" "$plugin" "$source" "$@" \
       </dev/null >"$dir.raw" 2>"$dir.err")
    local rc=$?
    tr -d '\r' <"$dir.raw" >"$dir.out"
    return $rc
  fi
}
# The log of vantrice-run with the interface-1 plugin on the same clip.
reference_log() {  # dir, clip, vantrice's arguments
  mkdir -p "$1"
  (cd "$1" && timeout 120 "$lb/tools/run/vantrice-run" -q -e "LoadPlugin(\"$lb/adapters/avisynth_v1/libvantrice.so\")
Y4MSource(\"$clips/$2.y4m\")
vantrice(param1=\"log.txt\", $3)" </dev/null >"$1.out" 2>&1)
}
sorted_same() { cmp -s <(sort "$1") <(sort "$2"); }
# One check of a case from the problems found: none passes it.
verdict() {  # name, what passed
  if [[ ${#problems[@]} -eq 0 ]]; then
    pass "$1: $2"
  else
    fail "$1: $(printf '%s; ' "${problems[@]}")"
  fi
}

echo "== every frame's property and the log, as on Linux"
# name | clip | preparation | CombScores' arguments (besides the log) | the same for vantrice-run ("-": not compared)
cases=()
for clip in telecined_720 tff_720 bff_720 progressive_720 telecined_358 tff_358 bff_358 progressive_358 two_frames; do
  cases+=("$clip YUV422P8|$clip|none||param3=10"
          "$clip YUV420P8|${clip}_420|none||-"
          "$clip Gray8|$clip|Gray8||-"
          "$clip YUV444P8|$clip|YUV444P8||-")
done
cases+=(
  'telecined_720 threshold 2|telecined_720|none|threshold=2|param2=2, param3=10'
  'tff_358 threshold 7, YUV444P8|tff_358|YUV444P8|threshold=7|-'
  'progressive_358 threshold -5|progressive_358|none|threshold=-5|param2=-5, param3=10'
  'bff_358 threshold 2**40 (saturated)|bff_358|none|threshold=1099511627776|param2=2147483647, param3=10'
  'telecined_long selector 3|telecined_long|none|selector=3|param3=3'
  'telecined_long selector 0, threshold 2, Gray8|telecined_long|Gray8|selector=0 threshold=2|-'
  'telecined_long all ten|telecined_long|none||param3=10'
)
n=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name clip prep arguments reference <<<"$entry"
  d=$work/scores/$((n += 1))
  problems=()
  read -r -a args <<<"$arguments"
  for requests in 8 1; do
    host linux "$d/linux-$requests" default "$clip" "$prep" --requests $requests --scores scores.txt \
      log=log.txt "${args[@]}" || problems+=("Linux: $(head -c 300 "$d/linux-$requests.out")")
    host windows "$d/windows-$requests" default "$clip" "$prep" --requests $requests --scores scores.txt \
      log=log.txt "${args[@]}" || problems+=("Windows: $(head -c 300 "$d/windows-$requests.out")")
  done
  for requests in 8 1; do
    cmp -s "$d/linux-$requests.out" "$d/windows-$requests.out" || problems+=("its output differs ($requests in flight)")
    cmp -s "$d/linux-$requests/scores.txt" "$d/windows-$requests/scores.txt" \
      || problems+=("the property differs ($requests in flight)")
  done
  sorted_same "$d/linux-8/log.txt" "$d/windows-8/log.txt" || problems+=("other log lines, 8 in flight")
  cmp -s "$d/linux-1/log.txt" "$d/windows-1/log.txt" || problems+=("another log, 1 in flight")
  cmp -s "$d/windows-1/scores.txt" "$d/windows-8/scores.txt" || problems+=("the property differs with 1 and 8 in flight")
  [[ $name == "telecined_358 YUV422P8" ]] && autoload_reference=$d/linux-1/scores.txt
  frames=$(wc -l <"$d/windows-1/scores.txt" 2>/dev/null || echo 0)
  [[ $frames -gt 0 && $(wc -l <"$d/windows-1/log.txt") == "$frames" ]] || problems+=("$frames frames, log of another length")
  # All ten in the log: each line as the frame's property.
  if [[ $arguments != *selector* ]] && ! cmp -s <(tr -d '\r' <"$d/windows-1/log.txt" | awk '{$1 = $1; print}') \
       "$d/windows-1/scores.txt"; then
    problems+=("the property is not the log's scores")
  fi
  if [[ $reference != - ]]; then
    reference_log "$d/reference" "$clip" "$reference" || problems+=("vantrice-run: $(head -c 300 "$d/reference.out")")
    cmp -s "$d/reference/log.txt" "$d/windows-1/log.txt" || problems+=("the log is not vantrice-run's")
  fi
  verdict "$name" "$frames frames' property and log as on Linux$([[ $reference != - ]] && echo " and as vantrice-run's"), 1 and 8 in flight"
done

echo "== frames passed through"
# Asked for again, frames are measured and logged again: no log here.
for clip in telecined_720 tff_358 two_frames; do
  for form in "YUV422P8|$clip|none" "YUV420P8|${clip}_420|none" "Gray8|$clip|Gray8" "YUV444P8|$clip|YUV444P8"; do
    IFS='|' read -r name source prep <<<"$form"
    d=$work/pass_through/$clip-$name
    problems=()
    host linux "$d/linux" default "$source" "$prep" --requests 8 --pass-through || problems+=("Linux: $(tail -1 "$d/linux.out")")
    host windows "$d/windows" default "$source" "$prep" --requests 8 --pass-through \
      || problems+=("Windows: $(tail -1 "$d/windows.out" | head -c 300)")
    cmp -s "$d/linux.out" "$d/windows.out" || problems+=("the output differs from Linux's")
    verdict "$clip $name" "$(tail -1 "$d/windows.out" | cut -d: -f2-)"
  done
done

echo "== the log, appended from many threads at once"
# Blank frames, made at once on any thread: the work is the filter's, and
# lines finish together. An append that is not one step (msvcrt seeks to
# the end, then writes) loses lines here unless the filter serialises them.
stress_frames=20000
for ((f = 0; f < stress_frames - 1; ++f)); do printf '%6u %8u\r\n' "$f" 0; done | sort >"$work/stress_expected.txt"
d=$work/stress
if host windows "$d" default BlankClip:$stress_frames none --requests 64 log=log.txt selector=0 \
   && cmp -s <(sort "$d/log.txt") "$work/stress_expected.txt"; then
  pass "64 requests in flight over $stress_frames frames: $((stress_frames - 1)) whole lines, none lost"
else
  fail "64 requests in flight over $stress_frames frames: $(tail -1 "$d.out" | head -c 300)" \
       "$(wc -l <"$d/log.txt" 2>/dev/null) lines of $((stress_frames - 1))"
fi

echo "== the refusals and an input's error, with their text"
# name | preparation | arguments | what the host prints last (@LOG@: the
# log's path as given) | whether Linux prints the same (same, or the
# text Linux prints instead)
folder_win=$(winpath "$work/refusals")
refusals=(
  'RGB|RGB24||vantrice: RGB24 is not YUV or GRAY; convert it with resize, e.g. core.resize.Bicubic(clip, format=vs.YUV444P8, matrix_s="709")|same'
  '16-bit|YUV422P16||vantrice: YUV422P16 does not hold 8-bit integer samples; convert it with resize, e.g. core.resize.Point(clip, format=vs.YUV422P8, dither_type="none")|same'
  '10-bit 4:2:0|YUV420P10||vantrice: YUV420P10 does not hold 8-bit integer samples; convert it with resize, e.g. core.resize.Point(clip, format=vs.YUV420P8, dither_type="none")|same'
  'float|GrayS||vantrice: GrayS does not hold 8-bit integer samples; convert it with resize, e.g. core.resize.Point(clip, format=vs.GRAY8, dither_type="none")|same'
  'variable format|variable-format||vantrice: the clip'"'"'s format varies from frame to frame; make it one format with resize, e.g. core.resize.Point(clip, format=vs.YUV420P8)|same'
  'variable size|variable-size||vantrice: the clip'"'"'s frame size varies; make it one size with resize, e.g. core.resize.Bicubic(clip, width=720, height=480)|same'
  'one frame|one-frame||vantrice: the clip has 1 frame; at least 2 are needed, as frame n is measured with frame n+1|same'
  'odd width|odd-width||vantrice: the width, 357, must be even; cut a column with std.Crop, e.g. core.std.Crop(clip, right=1)|same'
  'odd height|odd-height||vantrice: the height, 241, must be even; cut a line with std.Crop, e.g. core.std.Crop(clip, bottom=1)|same'
  'odd width and height|odd-size||vantrice: the width, 357, must be even; cut a column with std.Crop, e.g. core.std.Crop(clip, right=1)|same'
  'selector 11|none|selector=11|vantrice: selector must be 0 to 9 (that column alone) or 10 (all ten scores), not 11|same'
  'selector -1|none|selector=-1|vantrice: selector must be 0 to 9 (that column alone) or 10 (all ten scores), not -1|same'
  'selector 2**32 + 3|none|selector=4294967299|vantrice: selector must be 0 to 9 (that column alone) or 10 (all ten scores), not 2147483647|same'
  'log path with a NUL byte|none|log=a\0b|vantrice: the log path holds a NUL byte|same'
  'log in a missing folder|none|log=@LOG@|vantrice: cannot open the log "@LOG@" for appending: No such file or directory|same'
  'log that is a folder|none|log=@FOLDER@|vantrice: cannot open the log "@FOLDER@" for appending: Permission denied|vantrice: cannot open the log "@FOLDER@" for appending: Is a directory'
  'an error of the input at frame 5|fails-at-5||frame 5: the input fails at frame five|same'
)
n=0
for entry in "${refusals[@]}"; do
  IFS='|' read -r name prep arguments expected on_linux <<<"$entry"
  d=$work/refusals/$((n += 1))
  mkdir -p "$d/linux" "$d/windows"
  lin_args=${arguments//@LOG@/$d/linux/missing/log.txt}
  lin_args=${lin_args//@FOLDER@/$d/linux}
  win_args=${arguments//@LOG@/$(winpath "$d/windows")\\missing\\log.txt}
  win_args=${win_args//@FOLDER@/$(winpath "$d/windows")}
  win_expected=${expected//@LOG@/$(winpath "$d/windows")\\missing\\log.txt}
  win_expected=${win_expected//@FOLDER@/$(winpath "$d/windows")}
  [[ $on_linux == same ]] && on_linux=$expected
  lin_expected=${on_linux//@LOG@/$d/linux/missing/log.txt}
  lin_expected=${lin_expected//@FOLDER@/$d/linux}
  rc_lin=0 rc_win=0
  host linux "$d/linux" default telecined_358 "$prep" ${lin_args:+"$lin_args"} || rc_lin=$?
  host windows "$d/windows" default telecined_358 "$prep" ${win_args:+"$win_args"} || rc_win=$?
  problems=()
  [[ $rc_win == 1 && $(tail -1 "$d/windows.out") == "vapoursynth_c_host: $win_expected" ]] \
    || problems+=("Windows (exit $rc_win): $(tail -1 "$d/windows.out" | head -c 300)")
  [[ $rc_lin == 1 && $(tail -1 "$d/linux.out") == "vapoursynth_c_host: $lin_expected" ]] \
    || problems+=("Linux (exit $rc_lin): $(tail -1 "$d/linux.out" | head -c 300)")
  if [[ $on_linux == "$expected" && $arguments != *@* ]]; then
    cmp -s "$d/linux.out" "$d/windows.out" || problems+=("the output differs from Linux's")
  fi
  [[ -z $(find "$d/windows" -type f) ]] || problems+=("files written: $(cd "$d/windows" && find . -type f)")
  verdict "$name" "\"${win_expected:0:90}...\"$([[ $on_linux == "$expected" ]] && echo ", as on Linux")"
done

echo "== where the core finds the plugin"
appdata=$(timeout 60 wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
user_plugins=$(timeout 60 winepath -u "$appdata" 2>/dev/null)/VapourSynth/plugins64
d=$work/places
if ! host windows "$d/none" - telecined_358 none \
   && [[ $(tail -1 "$d/none.out") == "vapoursynth_c_host: the core knows no plugin of namespace vantrice" ]]; then
  pass "not loaded and not in a plugin folder: the core knows no vantrice"
else
  fail "vantrice found where it was not put: $(head -c 300 "$d/none.out")"
fi
mkdir -p "$user_plugins"
cp "$dll" "$user_plugins/"
if host windows "$d/autoload" - telecined_358 none --scores scores.txt \
   && cmp -s "$d/autoload/scores.txt" "$autoload_reference"; then
  pass "autoloaded from %APPDATA%\\VapourSynth\\plugins64: the same property as on Linux"
else
  fail "autoloading from $user_plugins: $(head -c 300 "$d/autoload.out")"
fi

finish
