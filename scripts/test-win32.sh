#!/usr/bin/env bash
# The Win32 build under Wine: builds it (scripts/build-win32.sh), checks the
# PE files of vantrice.dll and vantrice25.dll, runs the kernel and division
# checks and the frame-server model against vantrice.dll alone in a folder:
# every behaviour check, and every frame of the test clips, whose logs must
# be byte-identical to the Linux build's on the same clips. The model must
# also refuse each negative plugin. vantrice-report.exe must report as the
# Linux build does (tests/win32/report_exe_check.sh). With the host material
# (tests/hosts/host_material.sh), vantrice25.dll then runs in the real
# AviSynth 2.60, 2.5.8 and 32-bit AviSynth+ r2772, one harness for all three
# (tests/hosts/avisynth_win32/run_tests.sh); without a host, a line says
# that its tests were skipped.
#
#   scripts/test-win32.sh [LINUX_BUILD_DIR]     (default: build)
#
# A machine where Wine cannot start fails this test; it is never skipped.
# Every Wine run has a time limit.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux_build=${1:-build}
win_build=build-win32
export JOBS=${JOBS:-$(nproc)}

source tests/support/checks.sh

# Scratch space, and Wine: a private prefix for this run, one server for all runs.
wine_scratch vantrice-win32
step "Win32 build ($win_build)" scripts/build-win32.sh "$win_build"
bin=$root/$win_build/bin
step "Linux build ($linux_build), for the reference logs" scripts/build.sh "$linux_build"
linux_run=$root/$linux_build/tools/run/vantrice-run
linux_plugin=$root/$linux_build/adapters/avisynth_v1/libvantrice.so

echo "== Wine"
wine_starts
pass "Wine starts ($(wine --version))"

winpath() { timeout 60 winepath -w "$1" 2>/dev/null; }
# Every Wine run has a time limit, so that one that hangs fails its check
# instead of holding up the whole test.
wine_timed() { timeout -k 10 300 wine "$@"; }

# --- the PE files ---
source tests/win32/pe_file_checks.sh
dll=$bin/vantrice.dll
check_plugin_file "$dll" _AvisynthPluginInit@4 i386
check_plugin_file "$bin/vantrice25.dll" _AvisynthPluginInit2@4 i386
# shellcheck disable=SC2046  # one object file a word
check_no_initialisers "the plugin DLLs" $(find "$root/$win_build"/{analysis,filter,adapters,msvc} -name '*.obj')

# --- the kernels ---
echo "== kernel levels and the runtime's 64-bit division"
# The levels this CPU has by the Linux kernel's flags (only what the OS enables).
cpu_flags=" $(grep -m1 '^flags' /proc/cpuinfo | cut -d: -f2) "
cpu_levels=plain
for flag in sse2 avx2 avx512bw; do [[ $cpu_flags == *" $flag "* ]] && cpu_levels+=,$flag; done
if wine_timed "$bin/kernel_levels_check.exe" "$cpu_levels" >"$work/kernels.out" 2>&1; then
  pass "kernel levels: $(grep -c 'matches the reference' "$work/kernels.out") levels match the reference"
  grep 'not on this CPU' "$work/kernels.out" || true
else
  cat "$work/kernels.out"; fail "kernel levels"
fi

if wine_timed "$bin/int64_division_check.exe" >"$work/division.out" 2>&1; then
  pass "$(tail -1 "$work/division.out" | tr -d '\r') (the helpers the scores' normalisation calls)"
else
  cat "$work/division.out"; fail "64-bit division helpers"
fi

if wine_timed "$bin/fused_levels_check.exe" >"$work/fused.out" 2>&1; then
  pass "fused levels: $(grep -c 'matches the reference' "$work/fused.out") levels match the reference"
  grep 'not on this CPU' "$work/fused.out" || true
else
  cat "$work/fused.out"; fail "fused levels"
fi

# --- the frame-server model ---
# The model runs from a folder of its own, the plugin from a folder that
# holds nothing else, each run in an empty current folder.
mkdir -p "$work/model"
cp "$bin/frame_server_model.exe" "$work/model/"
model=$work/model/frame_server_model.exe
plugin_folder() {  # dll, folder: the dll alone in it, as vantrice.dll
  mkdir -p "$2"
  cp "$1" "$2/vantrice.dll"
  winpath "$2/vantrice.dll"
}
win_plugin=$(plugin_folder "$dll" "$work/plugin")

echo "== frame-server model: checks"
mkdir -p "$work/checks"
if (cd "$work/checks" && wine_timed "$model" "$win_plugin" checks) >"$work/checks.out" 2>&1; then
  pass "model: registration, construction, pass-through, messages, errors, references ($(tail -1 "$work/checks.out" | tr -d '\r'))"
else
  cat "$work/checks.out"; fail "model checks"
fi

echo "== frame-server model: every frame of the test clips, logs against the Linux build's"
clips=$work/clips
tests/run/make_clips.sh "$clips" >/dev/null
# Every case of tests/win32/log_cases.txt.
mapfile -t cases < <(grep -v -e '^#' -e '^$' tests/win32/log_cases.txt)
for entry in "${cases[@]}"; do
  IFS='|' read -r name clip linux_args model_args <<<"$entry"
  lin=$work/logs/lin/$name win=$work/logs/win/$name
  mkdir -p "$lin" "$win"
  problems=()
  script=$(printf 'LoadPlugin("%s")\nY4MSource("%s")\nvantrice(%s)' "$linux_plugin" "$clips/$clip.y4m" "$linux_args")
  (cd "$lin" && timeout 120 "$linux_run" -q -e "$script" </dev/null >"$lin.out" 2>&1) || problems+=("Linux: $(head -c 300 "$lin.out")")
  read -r -a margs <<<"$model_args"
  (cd "$win" && wine_timed "$model" "$win_plugin" run "$(winpath "$clips/$clip.y4m")" "${margs[@]}" </dev/null >"$win.out" 2>&1) \
    || problems+=("model: $(tr -d '\r' <"$win.out" | head -c 300)")
  # Every file either run wrote, byte for byte.
  diff -r -q "$lin" "$win" >"$work/diff.txt" 2>&1 || problems+=("files differ: $(tr '\n' ' ' <"$work/diff.txt")")
  written=$(cd "$win" && find . -type f -printf '%P\n' | sort | paste -sd' ')
  [[ $name == empty_path || -n $written ]] || problems+=("no log written")
  if [[ ${#problems[@]} -eq 0 ]]; then
    pass "$name: $(tr -d '\r' <"$win.out"), ${written:-no file} as on Linux"
  else
    fail "$name: $(printf '%s; ' "${problems[@]}")"
  fi
done

# --- the model refuses what the frame server could not use ---
echo "== frame-server model against negative plugins"
negatives=(
  'wrong_slot_order|environment slot 0 (the destructor)|lays the environment'"'"'s slots out in a wrong order'
  'leaks_frame|width 359: frame 0 left with refcount 1|keeps frame n on the width refusal'
  'needs_extra_dll|error 126|needs another DLL beside it'
  'cdecl_slot|GetVideoInfo popped 0 bytes of arguments, not 4|has one slot of the wrong calling convention (a cdecl GetVideoInfo)'
)
for entry in "${negatives[@]}"; do
  IFS='|' read -r name expected what <<<"$entry"
  negative=$(plugin_folder "$bin/negative/negative_$name.dll" "$work/negative/$name")
  mkdir -p "$work/negative/$name.cwd"
  rc=0
  (cd "$work/negative/$name.cwd" && wine_timed "$model" "$negative" checks) >"$work/negative/$name.out" 2>&1 || rc=$?
  if [[ $rc != 0 ]] && grep -qF "$expected" "$work/negative/$name.out"; then
    pass "the model refuses a plugin that $what"
  else
    fail "the model accepted a plugin that $what (exit $rc): $(tr -d '\r' <"$work/negative/$name.out" | head -c 300)"
  fi
done

# A script of checks that prints "ok:" and "FAIL:" lines: its lines count
# here, and it failing without a FAIL line counts as one.
run_checks() {  # name, command...
  local name=$1 rc=0 start=$SECONDS
  shift
  "$@" | tee "$work/$name.out" | grep -v '^[0-9]* passed, [0-9]* failed$' || rc=$?
  echo "($name: $((SECONDS - start)) s)"
  passes=$((passes + $(grep -c '^ok:' "$work/$name.out" || true)))
  failures=$((failures + $(grep -c '^FAIL:' "$work/$name.out" || true)))
  [[ $rc == 0 ]] || grep -q '^FAIL:' "$work/$name.out" || fail "$name stopped (exit $rc)"
}

# --- vantrice-report.exe against the Linux build's vantrice-report ---
run_checks report_exe tests/win32/report_exe_check.sh "$linux_build" "$bin" "$work/report"

# --- the real 32-bit AviSynths, from the host material ---
source tests/hosts/host_material.sh
hosts=$(vantrice_hosts_dir) || hosts=
# host | its folder in the material | what it is
for entry in "2.60|avisynth-2.60-win32|AviSynth 2.60" "2.5.8|avisynth-2.5.8-win32|AviSynth 2.5.8" \
             "r2772|avisynthplus-r2772-win32|AviSynth+ r2772 (32-bit)"; do
  IFS='|' read -r host_name folder what <<<"$entry"
  if [[ -n $hosts && -f $hosts/$folder/avisynth.dll ]]; then
    echo "== the real $what under Wine ($hosts/$folder)"
    run_checks "avisynth-$host_name" tests/hosts/avisynth_win32/run_tests.sh "$host_name" "$hosts/$folder" "$bin" \
      "$linux_build" "$clips" "$work/logs/lin" "$work/avisynth-$host_name"
  else
    echo "skipped: the tests in the real $what (vantrice25.dll and vantrice.dll loaded by its avisynth.dll under Wine):" \
         "no ${VANTRICE_HOSTS:-$root/../shared/hosts}/$folder/avisynth.dll" \
         "(VANTRICE_HOSTS names the folder of the host material, by default ../shared/hosts)"
  fi
done

finish
