#!/usr/bin/env bash
# The AviSynth+ plugin in the real hosts of the host material (VANTRICE_HOSTS,
# default ../shared/hosts):
#  - AviSynth+ 3.7.5 on Linux, built once and cached (tests/hosts/avisynthplus.sh),
#    with libvantrice_avsplus.so, driven by avisynthplus-run over the test
#    suite's Y4M source plugin;
#  - AviSynth+ 3.4 x64 under 64-bit Wine with vantrice64.dll, driven through
#    the host's C interface over uncompressed YUY2 AVIs read by AVISource.
# Every log must be byte-identical to vantrice-run's with the interface-1
# plugin and to the independent model's (vantrice-reference-log), also under
# Prefetch(4) (the same lines, in any order); in 3.7.5 every frame must carry
# the ten scores as its property VantriceCombScores, over its source's very
# pixels; the readable argument names must write what the numbered ones do;
# the host must run requests at once; every refusal must reach the host with
# its exact text; a failed request must leave no reference behind; in 3.4
# the log must be appended by one request at a time.
#
#   scripts/test-avisynthplus.sh [LINUX_BUILD_DIR]     (default: build)
#
# Without the host material it prints one line saying what it skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux_build=${1:-build}
win64_build=build-win64
export JOBS=${JOBS:-$(nproc)}
source tests/hosts/host_material.sh

if ! hosts=$(vantrice_hosts_dir); then
  echo "skipped: the AviSynth+ tests (AviSynth+ 3.7.5 on Linux, 3.4 x64 under Wine): no host material in" \
       "${VANTRICE_HOSTS:-$root/../shared/hosts} (set VANTRICE_HOSTS)"
  exit 0
fi

source tests/support/checks.sh
wine_scratch vantrice-avisynthplus

rc=0
prefix=$(tests/hosts/avisynthplus.sh 2>"$work/host.err") || rc=$?
if [[ $rc == 3 ]]; then
  cat "$work/host.err"
  exit 0
elif [[ $rc != 0 ]]; then
  cat "$work/host.err"
  fail "AviSynth+ 3.7.5 from the host material"
  exit 1
fi
step "Linux build with the AviSynth+ plugin ($linux_build)" \
  scripts/build.sh "$linux_build" -DVANTRICE_AVISYNTHPLUS_PREFIX="$prefix"
lb=$root/$linux_build
avsrun=$lb/tests/hosts/avisynthplus/avisynthplus-run
source_plugin=$lb/tests/hosts/avisynthplus/liby4m_source.so
plugin=$lb/adapters/avisynthplus/libvantrice_avsplus.so
v1_plugin=$lb/adapters/avisynth_v1/libvantrice.so
vrun=$lb/tools/run/vantrice-run
reference=$lb/tests/run/vantrice-reference-log
if [[ ! -x $avsrun || ! -f $plugin ]]; then
  fail "the Linux build has no AviSynth+ plugin or harness (headers in $prefix not found?)"
  finish || exit 1
fi
clips=$work/clips
tests/run/make_clips.sh "$clips" >/dev/null

echo "== libvantrice_avsplus.so"
if out=$(cmake -DNM=nm -DLIBRARY="$plugin" -DENTRY_POINT=AvisynthPluginInit3 -P tests/plugin/check_exports.cmake 2>&1); then
  pass "its one exported symbol is AvisynthPluginInit3; no static initialisers, nothing run at exit"
else
  fail "libvantrice_avsplus.so: $out"
fi

# Runs avisynthplus-run in folder $1 on the script text $2 (the source
# plugin loaded first), with the options after; its output in $1.out.
avs() {  # dir, script, options...
  local dir=$1 script=$2
  shift 2
  mkdir -p "$dir"
  (cd "$dir" && timeout 120 "$avsrun" "$@" -e "LoadPlugin(\"$source_plugin\")
$script" </dev/null >"$dir.out" 2>&1)
}
# The same clip and call through vantrice-run and the interface-1 plugin.
v1() {  # dir, script
  mkdir -p "$1"
  (cd "$1" && timeout 120 "$vrun" -q -e "LoadPlugin(\"$v1_plugin\")
$2" </dev/null >"$1.out" 2>&1)
}
# Every file of two folders, byte for byte; under Prefetch, the same lines in any order.
same_files() {  # a, b
  diff -r -q "$1" "$2" >"$work/diff.txt" 2>&1 || { tr '\n' ' ' <"$work/diff.txt"; return 1; }
}
same_lines() {  # a, b
  local f
  [[ $(cd "$1" && find . -type f | sort) == $(cd "$2" && find . -type f | sort) ]] || { echo "other files"; return 1; }
  for f in $(cd "$1" && find . -type f); do
    cmp -s <(sort "$1/$f") <(sort "$2/$f") || { echo "$f: other lines"; return 1; }
  done
}

avs_with_plugin() {  # dir, script, options...
  avs "$1" "LoadPlugin(\"$plugin\")
$2" "${@:3}"
}
# Each entry: name | the clip given to vantrice, its folder written as the
# placeholder | all the host prints | vantrice's arguments (by default
# param1="log.txt"). Each refusal exits 1 and writes no log.
check_refusals() {  # run, folder, placeholder, the placeholder's value, entries...
  local run=$1 folder=$2 placeholder=$3 value=$4 entry name source expected args rc d
  local default_args='param1="log.txt"'
  shift 4
  for entry in "$@"; do
    IFS='|' read -r name source expected args <<<"$entry"
    d=$folder/${name//[ ,:]/_}
    rc=0
    "$run" "$d" "${source//"$placeholder"/$value}.vantrice(${args:-$default_args})" || rc=$?
    if [[ $rc == 1 && $(tr -d '\r' <"$d.out") == "$expected" && ! -e $d/log.txt ]]; then
      pass "$name: \"${expected#*: }\", no log"
    else
      fail "$name (exit $rc): $(tr -d '\r' <"$d.out" | head -c 300)"
    fi
  done
}

echo "== AviSynth+ 3.7.5: every frame of the test clips, logs against vantrice-run's and the model's"
# name | clip | AviSynth+ conversion | vantrice-run conversion | vantrice's arguments | model: threshold selector file ("-": no file)
cases=(
  'telecined_720_all|telecined_720|||param1="log.txt", param3=10|0 10 log.txt'
  'tff_720_all|tff_720|||param1="log.txt", param2=1, param3=10|1 10 log.txt'
  'bff_720_all|bff_720|||param1="log.txt", param3=10|0 10 log.txt'
  'progressive_720_column_9|progressive_720|||param1="log.txt", param2=2, param3=9|2 9 log.txt'
  'telecined_358_column_3|telecined_358|||param1="log.txt", param2=3, param3=3|3 3 log.txt'
  'tff_358_column_7|tff_358|||param1="log.txt", param3=7|0 7 log.txt'
  'bff_358_column_5|bff_358|||param1="log.txt", param3=5|0 5 log.txt'
  'progressive_358_negative_threshold|progressive_358|||param1="log.txt", param2=-5, param3=10|-5 10 log.txt'
  'two_frames|two_frames|||param1="log.txt", param3=10|0 10 log.txt'
  'defaults|telecined_358||||0 0 vantrice.txt'
  'empty_path|progressive_358|||param1="", param3=10|0 10 -'
  'selector_11|progressive_358|||param1="log.txt", param3=11|0 11 log.txt'
  'selector_minus_1|progressive_358|||param1="log.txt", param3=-1|0 -1 log.txt'
  'yv16|tff_720|.ConvertToYV16()||param1="log.txt", param3=10|0 10 log.txt'
  'yv24|bff_358|.ConvertToYV24()||param1="log.txt", param2=1, param3=10|1 10 log.txt'
  'y8|telecined_358|.ConvertToY8()||param1="log.txt", param3=10|0 10 log.txt'
  'yv12|telecined_420||.ConvertToYUY2()|param1="log.txt", param3=10|0 10 log.txt'
  'yuva420|telecined_420|.AddAlphaPlane()|.ConvertToYUY2()|param1="log.txt", param3=10|0 10 log.txt'
  'yuva422|tff_720|.ConvertToYV16().AddAlphaPlane()||param1="log.txt", param2=2, param3=4|2 4 log.txt'
  'yuva444|bff_358|.ConvertToYV24().AddAlphaPlane()||param1="log.txt", param3=10|0 10 log.txt'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name clip avs_convert v1_convert args model <<<"$entry"
  d=$work/linux/$name
  problems=()
  read -r threshold selector file <<<"$model"
  # Straight from the source, each frame must show the source's own pixels.
  shares=()
  [[ -n $avs_convert ]] || shares=(--shares)
  script="Y4MSource(\"$clips/$clip.y4m\")$avs_convert
vantrice($args)"
  avs_with_plugin "$d/avs" "$script" --props "$d/avs.props" "${shares[@]}" \
    || problems+=("AviSynth+: $(head -c 300 "$d/avs.out")")
  avs_with_plugin "$d/prefetch" "$script" --prefetch 4 --props "$d/prefetch.props" "${shares[@]}" \
    || problems+=("Prefetch(4): $(head -c 300 "$d/prefetch.out")")
  v1 "$d/v1" "Y4MSource(\"$clips/$clip.y4m\")$v1_convert
vantrice($args)" || problems+=("vantrice-run: $(head -c 300 "$d/v1.out")")
  mkdir -p "$d/model"
  if [[ $file != - ]]; then
    "$reference" "$clips/$clip.y4m" "$threshold" "$selector" >"$d/model/$file" || problems+=("the model failed")
  fi
  # Whatever the selector, the property holds all ten scores.
  "$reference" "$clips/$clip.y4m" "$threshold" 10 >"$d/all_ten.txt" || problems+=("the model failed")
  diffs=$(same_files "$d/avs" "$d/v1") || problems+=("not as vantrice-run's: $diffs")
  diffs=$(same_files "$d/avs" "$d/model") || problems+=("not as the model's: $diffs")
  diffs=$(same_lines "$d/prefetch" "$d/v1") || problems+=("under Prefetch(4): $diffs")
  for run in avs prefetch; do
    cmp -s "$d/$run.props" "$d/all_ten.txt" \
      || problems+=("$run: the frames' VantriceCombScores are not the ten scores: $(head -c 100 "$d/$run.props" 2>/dev/null || echo "none written")")
  done
  written=$(cd "$d/avs" && find . -type f -printf '%P\n' | sort | paste -sd' ')
  [[ $name == empty_path || -n $written ]] || problems+=("no log written")
  if [[ ${#problems[@]} -eq 0 ]]; then
    pass "$name: ${written:-no file}, also under Prefetch(4), as vantrice-run's and the model's;" \
         "each frame's VantriceCombScores its ten scores${shares:+, over the pixels of its source}"
  else
    fail "$name: $(printf '%s; ' "${problems[@]}")"
  fi
done

# The input's frames are shown elsewhere too: the scores go on vantrice's
# frames only, not on the frames the input hands to others.
d=$work/linux/input_untouched
avs_with_plugin "$d" "global src = Y4MSource(\"$clips/telecined_358.y4m\")
Interleave(src.vantrice(log=\"\"), src.Trim(0, src.FrameCount() - 2))" --props "$d.props" || true
awk '{ n = 2 * (NR - 1); printf "%6d%s\n%6d none\r\n", n, substr($0, 7), n + 1 }' "$work/linux/defaults/all_ten.txt" \
  >"$d.expected"
if cmp -s "$d.props" "$d.expected"; then
  pass "the input's own frames, interleaved with vantrice's, carry no VantriceCombScores; vantrice's do"
else
  fail "properties of vantrice's and its input's frames, interleaved: $(head -c 300 "$d.out") $(head -2 "$d.props" | tr -d '\r')"
fi

echo "== AviSynth+ 3.7.5: the readable argument names, the same bytes as the numbered ones"
# name | clip | AviSynth+ conversion | vantrice's arguments | the case above whose files they must write
named=(
  'log_threshold_selector|tff_720||log="log.txt", threshold=1, selector=10|tff_720_all'
  'selector_first|telecined_358||selector=3, log="log.txt", threshold=3|telecined_358_column_3'
  'without_names|telecined_358||"log.txt", 3, 3|telecined_358_column_3'
  'names_mixed|progressive_358||log="log.txt", param2=-5, selector=10|progressive_358_negative_threshold'
  'empty_log|progressive_358||log="", selector=10|empty_path'
  'yv24|bff_358|.ConvertToYV24()|log="log.txt", threshold=1, selector=10|yv24'
)
for entry in "${named[@]}"; do
  IFS='|' read -r name clip convert args linux_case <<<"$entry"
  d=$work/named/$name
  out=
  if avs_with_plugin "$d" "Y4MSource(\"$clips/$clip.y4m\")$convert
vantrice($args)" && out=$(same_files "$d" "$work/linux/$linux_case/avs"); then
    pass "vantrice($args): $(cd "$d" && find . -type f -printf '%P ')as $linux_case's"
  else
    fail "vantrice($args): $(head -c 300 "$d.out") $out"
  fi
done

echo "== AviSynth+ 3.7.5: requests on the host's threads at once (MT mode)"
# The source counts the requests it serves at once: vantrice between it and
# Prefetch passes on as many as the host makes only if it lets the host run
# its requests at once.
for n in 0 4; do
  d=$work/threads/prefetch_$n
  options=()
  [[ $n == 0 ]] || options=(--prefetch "$n")
  avs_with_plugin "$d" "Y4MSource(\"$clips/telecined_720.y4m\", requests=\"$d.requests\").vantrice(log=\"\")" \
    "${options[@]}" || true
  at_once[$n]=$(cat "$d.requests" 2>/dev/null || echo "none ($(head -c 200 "$d.out"))")
done
if [[ ${at_once[0]} == 1 && ${at_once[4]} =~ ^[0-9]+$ && ${at_once[4]} -ge 2 ]]; then
  pass "under Prefetch(4) the source served ${at_once[4]} requests through vantrice at once (1 without Prefetch)"
else
  fail "requests at once through vantrice: ${at_once[4]} under Prefetch(4), ${at_once[0]} without (1 and 2 or more wanted)"
fi

# Many small requests on 64 threads at once: every line whole, none lost
# (a log append that is not one step loses lines here: msvcrt's does).
stress_frames=5000
stress_script="BlankClip(length=$stress_frames, width=16, height=16, pixel_type=\"YUY2\").vantrice(param1=\"log.txt\")"
for ((n = 0; n < stress_frames - 1; ++n)); do printf '%6u %8u\r\n' "$n" 0; done | sort >"$work/stress_expected.txt"
check_stress() {  # run, folder
  if "$1" "$2" "$stress_script" --prefetch 64 && cmp -s <(sort "$2/log.txt") "$work/stress_expected.txt"; then
    pass "Prefetch(64) over $stress_frames frames: $((stress_frames - 1)) whole lines, none lost"
  else
    fail "Prefetch(64) over $stress_frames frames: $(tr -d '\r' <"$2.out" | head -c 300)" \
         "$(wc -l <"$2/log.txt") lines of $((stress_frames - 1))"
  fi
}
check_stress avs_with_plugin "$work/linux/stress"

echo "== AviSynth+ 3.7.5: where the plugin is found"
reference_log=$work/linux/telecined_358_column_3/v1
# how | the HOME it runs with | LD_LIBRARY_PATH | the plugin's place
places=(
  "autoload from \$HOME/.avisynth|$work/home1||$work/home1/.avisynth"
  "autoload from \$HOME/.local/lib/avisynth|$work/home2||$work/home2/.local/lib/avisynth"
  "autoload from an LD_LIBRARY_PATH entry's avisynth/|$work/home3|$work/libs|$work/libs/avisynth"
)
for entry in "${places[@]}"; do
  IFS='|' read -r how home ld_path folder <<<"$entry"
  mkdir -p "$home" "$folder"
  cp "$plugin" "$folder/"
  d=$work/places/${folder//\//_}
  out=
  if HOME=$home LD_LIBRARY_PATH=$ld_path avs "$d" "Y4MSource(\"$clips/telecined_358.y4m\")
vantrice(param1=\"log.txt\", param2=3, param3=3)" && out=$(same_files "$d" "$reference_log"); then
    pass "$how: vantrice is found without LoadPlugin; its log as vantrice-run's"
  else
    fail "$how: $(head -c 300 "$d.out") $out"
  fi
done
d=$work/places/none
if ! HOME=$work/home-empty avs "$d" "Y4MSource(\"$clips/telecined_358.y4m\").vantrice()" \
   && grep -qF "There is no function named 'vantrice'" "$d.out"; then
  pass "without LoadPlugin or an autoload folder, the host knows no vantrice"
else
  fail "vantrice found where it was not put: $(head -c 300 "$d.out")"
fi
d=$work/places/interface1
if ! avs "$d" "LoadPlugin(\"$v1_plugin\")" \
   && grep -qxF "avisynthplus-run: '$v1_plugin' cannot be used as a plugin for AviSynth." "$d.out"; then
  pass "the interface-1 libvantrice.so is refused by AviSynth+ (it is for vantrice-run only)"
else
  fail "AviSynth+ and libvantrice.so: $(head -c 300 "$d.out")"
fi

echo "== AviSynth+ 3.7.5: the refusals, with their exact text"
# name | the clip given to vantrice (@CLIPS@: the clips' folder) | what avisynthplus-run prints
refusals=(
  'one frame|Y4MSource("@CLIPS@/one_frame.y4m")|avisynthplus-run: vantrice: more than 2 frames are required'
  'RGB32|Y4MSource("@CLIPS@/telecined_358.y4m").ConvertToRGB32()|avisynthplus-run: vantrice: YUY2 or 8-bit planar YUV data only; use ConvertToYUY2'
  'one frame of RGB32|Y4MSource("@CLIPS@/one_frame.y4m").ConvertToRGB32()|avisynthplus-run: vantrice: YUY2 or 8-bit planar YUV data only; use ConvertToYUY2'
  '10-bit 4:2:2|Y4MSource("@CLIPS@/telecined_358.y4m").ConvertToYV16().ConvertBits(10)|avisynthplus-run: vantrice: YUY2 or 8-bit planar YUV data only; use ConvertToYUY2'
  'odd height, YUY2|Y4MSource("@CLIPS@/telecined_358.y4m").Crop(0, 0, 0, -1)|avisynthplus-run: frame 0: vantrice: height must be a multiple of 2; use Crop'
  'odd height, YV16|Y4MSource("@CLIPS@/telecined_358.y4m").ConvertToYV16().Crop(0, 0, 0, -1)|avisynthplus-run: frame 0: vantrice: height must be a multiple of 2; use Crop'
  'odd width, YV24|Y4MSource("@CLIPS@/telecined_358.y4m").ConvertToYV24().Crop(0, 0, -1, 0)|avisynthplus-run: frame 0: vantrice: width must be a multiple of 2; use Crop'
  'odd width and height, Y8|Y4MSource("@CLIPS@/telecined_358.y4m").ConvertToY8().Crop(0, 0, -1, -1)|avisynthplus-run: frame 0: vantrice: width must be a multiple of 2; use Crop'
  'odd height, YUVA444|Y4MSource("@CLIPS@/telecined_358.y4m").ConvertToYV24().AddAlphaPlane().Crop(0, 0, 0, -1)|avisynthplus-run: frame 0: vantrice: height must be a multiple of 2; use Crop'
  '16-bit YUVA|Y4MSource("@CLIPS@/telecined_358.y4m").ConvertToYV24().AddAlphaPlane().ConvertBits(16)|avisynthplus-run: vantrice: YUY2 or 8-bit planar YUV data only; use ConvertToYUY2'
  'log and param1|Y4MSource("@CLIPS@/telecined_358.y4m")|avisynthplus-run: vantrice: log and param1 are the same argument; give only one of them|log="log.txt", param1="log.txt"'
  'threshold and param2|Y4MSource("@CLIPS@/telecined_358.y4m")|avisynthplus-run: vantrice: threshold and param2 are the same argument; give only one of them|param2=0, threshold=0, log="log.txt"'
  'selector and param3|Y4MSource("@CLIPS@/telecined_358.y4m")|avisynthplus-run: vantrice: selector and param3 are the same argument; give only one of them|param1="log.txt", selector=10, param3=10'
)
check_refusals avs_with_plugin "$work/refusals" @CLIPS@ "$clips" "${refusals[@]}"

# --- AviSynth+ 3.4 x64 under Wine ---
avisynth64=$hosts/avisynthplus-3.4-win64/AviSynth.dll
if [[ ! -f $avisynth64 ]]; then
  echo "skipped: AviSynth+ 3.4 x64: $avisynth64 is missing"
  finish
  exit
fi
step "Win64 build ($win64_build)" env VANTRICE_AVISYNTHPLUS_PREFIX="$prefix" scripts/build-win64.sh "$win64_build"
bin=$root/$win64_build/bin

dll=$bin/vantrice64.dll
source tests/win32/pe_file_checks.sh
check_plugin_file "$dll" AvisynthPluginInit3 x86-64
# shellcheck disable=SC2046  # one object file a word
check_no_initialisers vantrice64.dll $(find "$root/$win64_build"/{analysis,filter,adapters/avisynthplus,msvc} -name '*.obj')

echo "== Wine (64-bit)"
wine_starts
# Windows paths with forward slashes, which the host takes as well.
winpath() { winepath -w "$1" 2>/dev/null | tr '\\' /; }
# The host, the plugin and AviSynth.dll each from a folder of their own.
mkdir -p "$work/host64" "$work/plugin64" "$work/avisynth64"
cp "$bin/avisynthplus_c_host.exe" "$work/host64/"
cp "$dll" "$work/plugin64/"
cp "$avisynth64" "$work/avisynth64/"
host64=$work/host64/avisynthplus_c_host.exe
win_avisynth=$(winpath "$work/avisynth64/AviSynth.dll")
win_plugin=$(winpath "$work/plugin64/vantrice64.dll")
avi=$work/avi
mkdir -p "$avi"
for clip in telecined_720 tff_720 bff_358 progressive_358 telecined_358 two_frames one_frame telecined_420; do
  yuy2_avi "$clips/$clip.y4m" "$avi/$clip.avi"
done
yuy2_avi "$clips/telecined_358.y4m" "$avi/odd_height.avi" -vf crop=358:241:0:0
# Runs the C host in folder $1 on the script text $2 (the plugin loaded
# first), with the options after; its output in $1.out.
host64() {  # dir, script, options...
  local dir=$1 script=$2
  shift 2
  mkdir -p "$dir"
  (cd "$dir" && timeout 120 wine "$host64" "$win_avisynth" "$@" -e "LoadPlugin(\"$win_plugin\")
$script" </dev/null >"$dir.out" 2>&1)
}
win_avi=$(winpath "$avi")
pass "Wine starts ($(wine --version)); AVIs of the test clips made"
# A probe that skips pages may leave the process without a word: only its
# last line says the frames ran.
if (cd "$work" && timeout 120 wine "$bin/stack_probe_check.exe") >"$work/stack_probe.out" 2>&1 \
   && tr -d '\r' <"$work/stack_probe.out" | tail -1 | grep -q '^stack probe: 6 frames .* no page skipped'; then
  pass "$(tr -d '\r' <"$work/stack_probe.out" | tail -1) (msvc/runtime_x64's __chkstk)"
else
  fail "the x64 runtime's stack probe: $(tr -d '\r' <"$work/stack_probe.out" | head -c 300)"
fi

echo "== AviSynth+ 3.4 x64 (no frame properties): every frame of the test clips, logs against the Linux build's"
# name | AVI | conversion | vantrice's arguments | the Linux case whose log it must equal
cases64=(
  'telecined_720_all|telecined_720||param1="log.txt", param3=10|telecined_720_all'
  'tff_720_all|tff_720||param1="log.txt", param2=1, param3=10|tff_720_all'
  'bff_358_column_5|bff_358||param1="log.txt", param3=5|bff_358_column_5'
  'progressive_358_negative_threshold|progressive_358||param1="log.txt", param2=-5, param3=10|progressive_358_negative_threshold'
  'two_frames|two_frames||param1="log.txt", param3=10|two_frames'
  'defaults|telecined_358|||defaults'
  'selector_11|progressive_358||param1="log.txt", param3=11|selector_11'
  'yv16|tff_720|.ConvertToYV16()|param1="log.txt", param3=10|yv16'
  'yv12|telecined_420|.ConvertToYV12()|param1="log.txt", param3=10|yv12'
  'yuva422|tff_720|.ConvertToYV16().AddAlphaPlane()|param1="log.txt", param2=2, param3=4|yuva422'
  'named|tff_720||log="log.txt", threshold=1, selector=10|tff_720_all'
)
for entry in "${cases64[@]}"; do
  IFS='|' read -r name clip convert args linux_case <<<"$entry"
  d=$work/win64/$name
  problems=()
  script="AVISource(\"$win_avi/$clip.avi\")$convert
vantrice($args)"
  host64 "$d/run" "$script" || problems+=("$(tr -d '\r' <"$d/run.out" | head -c 300)")
  host64 "$d/prefetch" "$script" --prefetch 4 || problems+=("Prefetch(4): $(tr -d '\r' <"$d/prefetch.out" | head -c 300)")
  diffs=$(same_files "$d/run" "$work/linux/$linux_case/avs") || problems+=("not as on Linux: $diffs")
  diffs=$(same_lines "$d/prefetch" "$work/linux/$linux_case/avs") || problems+=("under Prefetch(4): $diffs")
  if [[ ${#problems[@]} -eq 0 ]]; then
    pass "$name: $(cd "$d/run" && find . -type f -printf '%P ')as on Linux, also under Prefetch(4)"
  else
    fail "$name: $(printf '%s; ' "${problems[@]}")"
  fi
done

check_stress host64 "$work/win64/stress"
# msvcrt's append seeks to the end, then writes: two at once lose a line,
# but so rarely here that counting lines cannot show a missing lock. The C
# host counts the files the plugin holds open at once instead, each held
# open a millisecond: 64 threads overlap at once unless the lock keeps them
# apart.
d=$work/win64/appends
if host64 "$d" "BlankClip(length=500, width=16, height=16, pixel_type=\"YUY2\").vantrice(param1=\"log.txt\")" \
     --prefetch 64 --count-open-files "$win_plugin" \
   && grep -qx 'at most 1 files open at once' <(tr -d '\r' <"$d.out") && [[ $(wc -l <"$d/log.txt") == 499 ]]; then
  pass "Prefetch(64) over 500 frames: 499 lines, appended one request at a time"
else
  fail "log appends under Prefetch(64): $(tr -d '\r' <"$d.out" | tail -2 | paste -sd' '), $(wc -l <"$d/log.txt" 2>/dev/null) lines of 499"
fi

echo "== AviSynth+ 3.4 x64: the refusals, with their exact text"
# name | the clip given to vantrice (@AVI@: the AVIs' folder) | what the C host prints
refusals64=(
  'one frame|AVISource("@AVI@/one_frame.avi")|avisynthplus_c_host: vantrice: more than 2 frames are required'
  'RGB32|AVISource("@AVI@/telecined_358.avi").ConvertToRGB32()|avisynthplus_c_host: vantrice: YUY2 or 8-bit planar YUV data only; use ConvertToYUY2'
  'odd height|AVISource("@AVI@/odd_height.avi")|avisynthplus_c_host: frame 0: vantrice: height must be a multiple of 2; use Crop'
  'odd width, YV24|AVISource("@AVI@/telecined_358.avi").ConvertToYV24().Crop(0, 0, -1, 0)|avisynthplus_c_host: frame 0: vantrice: width must be a multiple of 2; use Crop'
  'selector and param3|AVISource("@AVI@/telecined_358.avi")|avisynthplus_c_host: vantrice: selector and param3 are the same argument; give only one of them|param1="log.txt", selector=10, param3=10'
)
check_refusals host64 "$work/refusals64" @AVI@ "$win_avi" "${refusals64[@]}"

echo "== AviSynth+ 3.4 x64: nothing left behind by a request or a filter the host saw fail"
d=$work/leaks/refused_frames
rc=0
host64 "$d" "global src = AVISource(\"$win_avi/odd_height.avi\")
src.vantrice(param1=\"log.txt\")" --references src || rc=$?
out=$(tr -d '\r' <"$d.out")
refused=$(grep -c '^avisynthplus_c_host: frame [0-9]*: vantrice: height must be a multiple of 2; use Crop$' <<<"$out" || true)
kept=$(grep -c '^references of frame [0-9]* of src: .*, as before the request$' <<<"$out" || true)
if [[ $rc == 1 && $refused == 11 && $kept == 11 && $(wc -l <<<"$out") == 22 ]]; then
  pass "each of the 11 refused requests left frame n of its input with the references it had before"
else
  fail "refused requests and frame references (exit $rc): $(grep -v '^references' <<<"$out" | head -c 400)"
fi
for entry in "refused|one_frame|1" "measured|telecined_358|0"; do
  IFS='|' read -r how clip expected_rc <<<"$entry"
  d=$work/leaks/closed_$how
  mkdir -p "$d"
  cp "$avi/$clip.avi" "$d/source.avi"
  rc=0
  host64 "$d/run" "AVISource(\"$(winpath "$d/source.avi")\").vantrice(param1=\"log.txt\")" \
    --closed "$(winpath "$d/source.avi")" || rc=$?
  if [[ $rc == "$expected_rc" && ! -e $d/source.avi ]] && ! grep -q 'still open' "$d/run.out"; then
    pass "a $how filter releases its input: the AVI is closed once the environment is gone"
  else
    fail "a $how filter (exit $rc): $(tr -d '\r' <"$d/run.out" | head -c 300)"
  fi
done

finish
