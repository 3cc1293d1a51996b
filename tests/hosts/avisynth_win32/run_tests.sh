#!/usr/bin/env bash
# vantrice25.dll in a real 32-bit AviSynth under Wine (2.60, 2.5.8 or
# AviSynth+ r2772), through the test host avisynth_host.exe, on the test
# clips as uncompressed YUY2 AVIs read by the host's own AVISource:
#   - every frame of every case of tests/win32/log_cases.txt: the logs
#     byte-identical to the Linux build's (vantrice-run with libvantrice.so
#     on the same clips as Y4M, as scripts/test-win32.sh makes them); the
#     readable argument names (log, threshold, selector) write the same
#     bytes as the numbered ones;
#   - frames passed through untouched;
#   - every refusal a script can provoke in this host (each format it has
#     that is not YUY2 among them), reaching the program as the host's
#     AvisynthError with its exact text;
#   - vantrice.dll (interface 1) refused by this host, with its message;
#   - in AviSynth+, under Prefetch: the same lines, in any order, and the
#     log appended by one request at a time (the host runs the filters of
#     an interface-2.5 plugin as several instances at once).
#
#   tests/hosts/avisynth_win32/run_tests.sh HOST AVISYNTH_DIR WIN_BIN LINUX_BUILD CLIPS LINUX_LOGS WORK
#
# HOST: 2.60, 2.5.8 or r2772, which picks what this host is known to do;
# AVISYNTH_DIR: its folder in the host material (avisynth.dll, and
# devil.dll where it needs one); WIN_BIN: the Win32 build's bin/;
# LINUX_BUILD: the Linux build (vantrice-run); CLIPS: tests/run/make_clips.sh's
# folder; LINUX_LOGS: a folder per case of log_cases.txt with the files the
# Linux build wrote for it; WORK: an empty scratch folder. Runs under
# WINEPREFIX, every run limited in time. Prints "ok:" and "FAIL:" lines and
# the counts; exits 1 when a check failed.
set -euo pipefail
absolute() { (cd "$1" && pwd); }
host_name=$1
avisynth_dir=$(absolute "$2") bin=$(absolute "$3") linux_build=$(absolute "$4") clips=$(absolute "$5")
linux_logs=$(absolute "$6")
mkdir -p "$7"
work=$(absolute "$7")
cd "$(dirname "$0")/../../.."

source tests/support/checks.sh
winpath() { timeout 60 winepath -w "$1" 2>/dev/null; }

# What each host is known to do (see the host material's README): the
# interface version its CreateScriptEnvironment gives, the formats other
# than YUY2 its scripts can make (name|conversion), whether it has Prefetch,
# and its refusal of an interface-1 plugin, with @PLUGIN@ for the plugin's path.
formats_25=('rgb32|ConvertToRGB32()' 'rgb24|ConvertToRGB24()' 'yv12|ConvertToYV12()')
formats_26=("${formats_25[@]}" 'y8|ConvertToY8()' 'yv16|ConvertToYV16()' 'yv24|ConvertToYV24()' 'yv411|ConvertToYV411()')
case $host_name in
  2.60)
    interface=3 formats=("${formats_26[@]}") prefetch=no
    v1_refusal='Plugin @PLUGIN@ is not an AviSynth 2.6 or 2.5 plugin.' ;;
  2.5.8)
    interface=2 formats=("${formats_25[@]}") prefetch=no
    v1_refusal='Plugin @PLUGIN@ is not an AviSynth 2.5 plugin.' ;;
  r2772)
    # Its own formats too: 8-bit YUV with alpha, 16-bit YUV.
    interface=3 prefetch=yes
    formats=("${formats_26[@]}" 'yuva420|ConvertToYV12().AddAlphaPlane()' 'yuv422p16|ConvertToYV16().ConvertBits(16)')
    # The path as Wine maps it, with forward slashes.
    v1_refusal="'@PLUGIN_SLASHES@' cannot be used as a plugin for AviSynth." ;;
  *)
    echo "run_tests.sh: no host $host_name (2.60, 2.5.8 or r2772)" >&2
    exit 2 ;;
esac

linux_run=$linux_build/tools/run/vantrice-run
# The host from its folder in the material, the test host and each plugin
# from a folder of their own, each plugin alone in it.
avisynth=$(winpath "$avisynth_dir/avisynth.dll")
mkdir -p "$work/host" "$work/plugin25" "$work/plugin1"
cp "$bin/avisynth_host.exe" "$work/host/"
host=$work/host/avisynth_host.exe
cp "$bin/vantrice25.dll" "$work/plugin25/"
cp "$bin/vantrice.dll" "$work/plugin1/"
plugin25=$(winpath "$work/plugin25/vantrice25.dll")
plugin1=$(winpath "$work/plugin1/vantrice.dll")

# Runs SCRIPT_FILE through the host from the current folder, with the
# host's options before it; its output, without CRs, to OUT. Returns the
# host's exit code.
run_host() {  # script, out, options...
  local rc=0
  timeout -k 10 120 wine "$host" --interface "$interface" "${@:3}" "$avisynth" "$1" </dev/null >"$2.raw" 2>/dev/null \
    || rc=$?
  tr -d '\r' <"$2.raw" >"$2"
  rm -f "$2.raw"
  return $rc
}

# The test clips as the AVIs users feed AVISource: YUY2, uncompressed.
mkdir -p "$work/avi"
for y4m in "$clips"/{telecined,tff,bff,progressive}_{720,358}.y4m "$clips/two_frames.y4m"; do
  avi=$work/avi/$(basename "$y4m" .y4m).avi
  yuy2_avi "$y4m" "$avi"
done
avi() { winpath "$work/avi/$1.avi"; }

# Measures one case: CLIP through vantrice(ARGS) in folder DIR, with the
# host's options after; every file written must be the Linux build's for
# LINUX_CASE, byte for byte (SAME: "bytes"), or hold its lines in any
# order ("lines"). Prints nothing; adds to problems and sets written.
measure() {  # dir, clip, args, linux_case, same, options...
  local dir=$1 clip=$2 args=$3 lin=$linux_logs/$4 same=$5 frames f
  shift 5
  mkdir -p "$dir"
  [[ -d $lin ]] || problems+=("no Linux logs in $lin")
  frames=$(( $(timeout 60 "$linux_run" --info -e "Y4MSource(\"$clips/$clip.y4m\")" | sed -n 's/^frames: //p') - 1 ))
  printf 'LoadPlugin("%s")\r\nAVISource("%s")\r\nvantrice(%s)\r\n' "$plugin25" "$(avi "$clip")" "$args" >"$dir.avs"
  (cd "$dir" && run_host "$(winpath "$dir.avs")" "$dir.out" "$@") || problems+=("host: $(head -c 300 "$dir.out")")
  grep -qx "$frames frames" "$dir.out" || problems+=("the host did not get all $frames frames: $(tail -1 "$dir.out")")
  if [[ $same == bytes ]]; then
    diff -r -q "$lin" "$dir" >"$work/diff.txt" 2>&1 || problems+=("files differ: $(tr '\n' ' ' <"$work/diff.txt")")
  elif [[ $(cd "$lin" && find . -type f | sort) != $(cd "$dir" && find . -type f | sort) ]]; then
    problems+=("other files than on Linux")
  else
    for f in $(cd "$lin" && find . -type f); do
      cmp -s <(sort "$lin/$f") <(sort "$dir/$f") || problems+=("$f: other lines than on Linux")
    done
  fi
  written=$(cd "$dir" && find . -type f -printf '%P\n' | sort | paste -sd' ')
}
report() {  # what
  if [[ ${#problems[@]} -eq 0 ]]; then pass "$1"; else fail "${1%%:*}: $(printf '%s; ' "${problems[@]}")"; fi
}

echo "== every frame of the test clips, logs against the Linux build's"
mapfile -t cases < <(grep -v -e '^#' -e '^$' tests/win32/log_cases.txt)
for entry in "${cases[@]}"; do
  IFS='|' read -r name clip args _ <<<"$entry"
  problems=()
  measure "$work/logs/$name" "$clip" "$args" "$name" bytes
  [[ $name == empty_path || -n $written ]] || problems+=("no log written")
  report "$name: ${written:-no file} as on Linux"
done

echo "== the readable argument names, the same bytes as the numbered ones"
# name | clip | vantrice's arguments | the case of log_cases.txt they must equal
named=(
  'log_threshold_selector|tff_720|log="log.txt", threshold=1, selector=10|tff_720_all'
  'log_selector|telecined_358|log="log.txt", selector=3, threshold=3|telecined_358_column_3'
  'without_names|telecined_358|"log.txt", 3, 3|telecined_358_column_3'
  'names_mixed|bff_358|log="log.txt", param3=5|bff_358_column_5'
  'empty_log|progressive_358|log="", selector=10|empty_path'
)
for entry in "${named[@]}"; do
  IFS='|' read -r name clip args linux_case <<<"$entry"
  problems=()
  measure "$work/named/$name" "$clip" "$args" "$linux_case" bytes
  report "vantrice($args): ${written:-no file} as $linux_case's"
done

if [[ $prefetch == yes ]]; then
  echo "== under Prefetch"
  for name in telecined_720_all bff_358_column_5; do
    IFS='|' read -r _ clip args _ < <(grep "^$name|" tests/win32/log_cases.txt)
    problems=()
    measure "$work/prefetch/$name" "$clip" "$args" "$name" lines --prefetch 4
    report "$name under Prefetch(4): ${written:-no file}, the lines as on Linux"
  done
  # Each append is held open for a millisecond while it is counted: without
  # the plugin's lock, the instances the host runs at once overlap at once.
  dir=$work/prefetch/appends
  mkdir -p "$dir"
  printf 'LoadPlugin("%s")\r\nBlankClip(length=300, width=64, height=64, pixel_type="YUY2")\r\nvantrice(log="log.txt")\r\n' \
    "$plugin25" >"$dir.avs"
  rc=0
  (cd "$dir" && run_host "$(winpath "$dir.avs")" "$dir.out" --prefetch 8 --count-open-files "$plugin25") || rc=$?
  if [[ $rc == 0 ]] && grep -qx 'at most 1 files open at once' "$dir.out" && [[ $(wc -l <"$dir/log.txt") == 299 ]]; then
    pass "Prefetch(8) over 300 frames: 299 lines, appended one request at a time"
  else
    fail "log appends under Prefetch(8) (exit $rc): $(tail -2 "$dir.out" | paste -sd' '), $(wc -l <"$dir/log.txt" 2>/dev/null) lines of 299"
  fi
fi

echo "== frames passed through"
for clip in telecined_720 bff_358; do
  dir=$work/through/$clip
  mkdir -p "$dir"
  printf 'AVISource("%s")\r\n' "$(avi "$clip")" >"$dir/source.avs"
  printf 'LoadPlugin("%s")\r\nAVISource("%s")\r\nvantrice()\r\n' "$plugin25" "$(avi "$clip")" >"$dir/vantrice.avs"
  if (cd "$dir" && run_host source.avs source.out && run_host vantrice.avs vantrice.out); then
    source_frames=$(grep -c '^frame ' "$dir/source.out")
    if [[ $source_frames -gt 1 ]] && diff <(grep '^frame ' "$dir/source.out" | head -n $((source_frames - 1))) \
         <(grep '^frame ' "$dir/vantrice.out") >/dev/null; then
      pass "$clip: the $((source_frames - 1)) frames through vantrice are the source's, one fewer"
    else
      fail "$clip: the frames through vantrice are not the source's first $((source_frames - 1))"
    fi
  else
    fail "$clip: $(cat "$dir/source.out" "$dir/vantrice.out" 2>/dev/null | head -c 300)"
  fi
done

echo "== refusals, as the host's AvisynthError"
not_yuy2='vantrice: YUY2 data only (no RGB); use ConvertToYUY2'
too_short='vantrice: more than 2 frames are required'
odd_height='vantrice: height must be a multiple of 2; use Crop'
twice='are the same argument; give only one of them'
# name | clip | the filter between source and vantrice | vantrice's arguments | the host's output.
# The width refusal is out of a script's reach here: these hosts keep YUY2
# widths even (Crop refuses an odd one, BlankClip makes none).
refusals=()
for entry in "${formats[@]}"; do
  IFS='|' read -r name conversion <<<"$entry"
  # 720 wide: YV411 takes widths of a multiple of 4 only.
  refusals+=("$name|telecined_720|$conversion||AvisynthError: $not_yuy2\n(refusal.avs, line 4)")
done
refusals+=(
  "one_frame|telecined_358|Trim(0, -1)||AvisynthError: $too_short\n(refusal.avs, line 4)"
  "one_rgb32_frame_pixel_type_first|telecined_358|ConvertToRGB32().Trim(0, -1)||AvisynthError: $not_yuy2\n(refusal.avs, line 4)"
  "odd_height_at_frame_0|telecined_358|Crop(0, 0, 0, -1)||clip: 358x241, 11 frames, pixel type 0x60000004\nframe 0: AvisynthError: $odd_height"
  "log_and_param1|telecined_358|Trim(0, 0)|log=\"log.txt\", param1=\"log.txt\"|AvisynthError: vantrice: log and param1 $twice\n(refusal.avs, line 4)"
  "threshold_and_param2|telecined_358|Trim(0, 0)|threshold=0, param2=0|AvisynthError: vantrice: threshold and param2 $twice\n(refusal.avs, line 4)"
  "selector_and_param3|telecined_358|Trim(0, 0)|param3=10, selector=10|AvisynthError: vantrice: selector and param3 $twice\n(refusal.avs, line 4)"
)
for entry in "${refusals[@]}"; do
  IFS='|' read -r name clip filter args expected <<<"$entry"
  dir=$work/refusals/$name
  mkdir -p "$dir"
  printf 'LoadPlugin("%s")\r\nAVISource("%s")\r\n%s\r\nvantrice(%s)\r\n' "$plugin25" "$(avi "$clip")" "$filter" "$args" \
    >"$dir/refusal.avs"
  rc=0
  (cd "$dir" && run_host refusal.avs "$work/refusals/$name.out") || rc=$?
  got=$(cat "$work/refusals/$name.out")
  written=$(cd "$dir" && find . -type f ! -name refusal.avs -printf '%P ')
  if [[ $rc == 1 && $got == "$(printf '%b' "$expected")" && -z $written ]]; then
    pass "$name: \"$(head -1 <<<"${got#*AvisynthError: }")\", no log"
  else
    fail "$name: exit $rc, wanted \"$(printf '%b' "$expected")\", got \"$got\"${written:+, wrote $written}"
  fi
done

echo "== which file serves this host"
dir=$work/load
mkdir -p "$dir"
printf 'LoadPlugin("%s")\r\nLoadPlugin("%s")\r\n' "$plugin25" "$plugin1" >"$dir/load.avs"
expected=${v1_refusal//@PLUGIN@/$plugin1}
expected="AvisynthError: ${expected//@PLUGIN_SLASHES@/${plugin1//\\//}}
(load.avs, line 2)"
rc=0
(cd "$dir" && run_host load.avs "$dir/load.out") || rc=$?
if [[ $rc == 1 && $(cat "$dir/load.out") == "$expected" ]]; then
  pass "vantrice25.dll loads; vantrice.dll (interface 1) is refused: \"$(sed -n 's/^AvisynthError: //p' "$dir/load.out")\""
else
  fail "loading the plugins: exit $rc, wanted \"$expected\", got \"$(cat "$dir/load.out")\""
fi

finish
