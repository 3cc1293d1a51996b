#!/usr/bin/env bash
# vantrice25.dll in the real AviSynth 2.60 (32-bit, under Wine), through the
# test host avisynth_host.exe, on the test clips as uncompressed YUY2 AVIs
# read by the host's own AVISource:
#   - every frame of every case of tests/win32/log_cases.txt: the logs
#     byte-identical to the Linux build's (vantrice-run with libvantrice.so
#     on the same clips as Y4M, as scripts/test-win32.sh makes them);
#   - frames passed through untouched;
#   - every refusal a script can provoke, reaching the program as the host's
#     AvisynthError with its exact text;
#   - vantrice.dll (interface 1) refused by this host, with its message.
#
#   tests/hosts/avisynth26/run_tests.sh AVISYNTH_DIR WIN_BIN LINUX_BUILD CLIPS LINUX_LOGS WORK
#
# AVISYNTH_DIR: the host material's avisynth-2.60-win32 (avisynth.dll and
# devil.dll); WIN_BIN: the Win32 build's bin/; LINUX_BUILD: the Linux build
# (vantrice-run); CLIPS: tests/run/make_clips.sh's folder; LINUX_LOGS: a
# folder per case of log_cases.txt with the files the Linux build wrote for
# it; WORK: an empty scratch folder. Runs under WINEPREFIX, every run limited
# in time. Prints "ok:" and "FAIL:" lines and the counts; exits 1 when a
# check failed.
set -euo pipefail
absolute() { (cd "$1" && pwd); }
avisynth_dir=$(absolute "$1") bin=$(absolute "$2") linux_build=$(absolute "$3") clips=$(absolute "$4")
linux_logs=$(absolute "$5")
mkdir -p "$6"
work=$(absolute "$6")
cd "$(dirname "$0")/../../.."

source tests/support/checks.sh
winpath() { timeout 60 winepath -w "$1" 2>/dev/null; }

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

# Runs SCRIPT_FILE through the host from the current folder; its output,
# without CRs, to OUT. Returns the host's exit code.
run_host() {  # script, out
  local rc=0
  timeout -k 10 120 wine "$host" "$avisynth" "$1" </dev/null >"$2.raw" 2>/dev/null || rc=$?
  tr -d '\r' <"$2.raw" >"$2"
  return $rc
}

# The test clips as the AVIs users feed AVISource: YUY2, uncompressed.
mkdir -p "$work/avi"
for y4m in "$clips"/{telecined,tff,bff,progressive}_{720,358}.y4m "$clips/two_frames.y4m"; do
  avi=$work/avi/$(basename "$y4m" .y4m).avi
  yuy2_avi "$y4m" "$avi"
done
avi() { winpath "$work/avi/$1.avi"; }

echo "== every frame of the test clips, logs against the Linux build's"
mapfile -t cases < <(grep -v -e '^#' -e '^$' tests/win32/log_cases.txt)
mkdir -p "$work/scripts"
for entry in "${cases[@]}"; do
  IFS='|' read -r name clip args _ <<<"$entry"
  lin=$linux_logs/$name win=$work/logs/$name
  mkdir -p "$win"
  problems=()
  [[ -d $lin ]] || problems+=("no Linux logs in $lin")
  frames=$(( $(timeout 60 "$linux_run" --info -e "Y4MSource(\"$clips/$clip.y4m\")" | sed -n 's/^frames: //p') - 1 ))
  printf 'LoadPlugin("%s")\r\nAVISource("%s")\r\nvantrice(%s)\r\n' "$plugin25" "$(avi "$clip")" "$args" \
    >"$work/scripts/$name.avs"
  (cd "$win" && run_host "$(winpath "$work/scripts/$name.avs")" "$win.out") \
    || problems+=("host: $(head -c 300 "$win.out")")
  grep -qx "$frames frames" "$win.out" || problems+=("the host did not get all $frames frames: $(tail -1 "$win.out")")
  rm -f "$win.out.raw"
  # Every file either run wrote, byte for byte.
  diff -r -q "$lin" "$win" >"$work/diff.txt" 2>&1 || problems+=("files differ: $(tr '\n' ' ' <"$work/diff.txt")")
  written=$(cd "$win" && find . -type f -printf '%P\n' | sort | paste -sd' ')
  [[ $name == empty_path || -n $written ]] || problems+=("no log written")
  if [[ ${#problems[@]} -eq 0 ]]; then
    pass "$name: frames requested: $frames, ${written:-no file} as on Linux"
  else
    fail "$name: $(printf '%s; ' "${problems[@]}")"
  fi
done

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
# name | clip | the filter between source and vantrice | the host's output.
# The width refusal is out of a script's reach here: this host keeps YUY2
# widths even (Crop refuses an odd one, BlankClip makes none).
refusals=(
  "rgb32|telecined_358|ConvertToRGB32()|AvisynthError: $not_yuy2\n(refusal.avs, line 4)"
  "rgb24|telecined_358|ConvertToRGB24()|AvisynthError: $not_yuy2\n(refusal.avs, line 4)"
  "yv12|telecined_358|ConvertToYV12()|AvisynthError: $not_yuy2\n(refusal.avs, line 4)"
  "one_frame|telecined_358|Trim(0, -1)|AvisynthError: $too_short\n(refusal.avs, line 4)"
  "one_rgb32_frame_pixel_type_first|telecined_358|ConvertToRGB32().Trim(0, -1)|AvisynthError: $not_yuy2\n(refusal.avs, line 4)"
  "odd_height_at_frame_0|telecined_358|Crop(0, 0, 0, -1)|clip: 358x241, 11 frames, pixel type 0x60000004\nframe 0: AvisynthError: $odd_height"
)
for entry in "${refusals[@]}"; do
  IFS='|' read -r name clip filter expected <<<"$entry"
  dir=$work/refusals/$name
  mkdir -p "$dir"
  printf 'LoadPlugin("%s")\r\nAVISource("%s")\r\n%s\r\nvantrice()\r\n' "$plugin25" "$(avi "$clip")" "$filter" \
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
expected="AvisynthError: Plugin $plugin1 is not an AviSynth 2.6 or 2.5 plugin.
(load.avs, line 2)"
rc=0
(cd "$dir" && run_host load.avs "$dir/load.out") || rc=$?
if [[ $rc == 1 && $(cat "$dir/load.out") == "$expected" ]]; then
  pass "vantrice25.dll loads; vantrice.dll (interface 1) is refused: \"$(sed -n 's/^AvisynthError: //p' "$dir/load.out")\""
else
  fail "loading the plugins: exit $rc, wanted \"$expected\", got \"$(cat "$dir/load.out")\""
fi

finish
