#!/usr/bin/env bash
# The Win32 build under Wine: cross-builds build-win32, checks the plugin's
# PE export table and imports, runs the Win32 check programs, and runs the
# same scripts on the same clips through the Linux and the Win32 vantrice-run,
# whose logs must be byte-identical and whose messages must agree.
#
#   scripts/test-win32.sh [LINUX_BUILD_DIR]     (default: build)
#
# A machine where Wine cannot start fails this test; it is never skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux_build=${1:-build}
win_build=build-win32
jobs=${JOBS:-$(nproc)}

failures=0
passes=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok:   $*"; passes=$((passes + 1)); }

echo "== cross build ($win_build)"
cmake -S . -B "$win_build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build "$win_build" -j"$jobs" >/dev/null
bin=$root/$win_build/bin
echo "== Linux build ($linux_build)"
scripts/build.sh "$linux_build" >/dev/null
linux_run=$root/$linux_build/tools/run/vantrice-run
linux_plugin=$root/$linux_build/plugin/libvantrice.so

# --- Wine: a private prefix for this run, one server kept up for all runs ---
work=$(mktemp -d /tmp/vantrice-win32.XXXXXX)
export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono/Gecko installers
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "== Wine"
if ! wine_hello=$(timeout 120 wine cmd /c echo wine-ready 2>&1) || [[ $wine_hello != *wine-ready* ]]; then
  echo "FAIL: Wine cannot start: $wine_hello"
  exit 1
fi
wineserver -p >/dev/null 2>&1 || true
pass "Wine starts ($(wine --version))"

winpath() { winepath -w "$1" 2>/dev/null; }

# --- the PE files ---
echo "== PE files"
objdump=i686-w64-mingw32-objdump
dll=$bin/vantrice.dll
dump=$($objdump -p "$dll")
header=$(sed -n '/^Characteristics/,/^$/p' <<<"$dump")
if grep -q 'file format pei-i386' <<<"$dump" && grep -q $'^\tDLL$' <<<"$header" \
   && grep -q '^Magic[[:space:]]*010b[[:space:]]*(PE32)' <<<"$dump"; then
  pass "vantrice.dll is a PE32 i386 DLL"
else
  fail "vantrice.dll is not a PE32 i386 DLL"
fi
# The names in the export table, one a line.
exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/{t=1; next} t && /^\t\[/{print $NF; next} t{t=0}' <<<"$dump")
if [[ $exports == "_AvisynthPluginInit@4" ]]; then
  pass "the export table holds _AvisynthPluginInit@4 and nothing else"
else
  fail "exports of vantrice.dll: $(tr '\n' ' ' <<<"$exports")"
fi
# What a plain Windows has, and the one runtime DLL shipped beside it.
imports_ok=1
for module in "$dll" "$bin/vantrice-run.exe" "$bin/libgcc_s_dw2-1.dll"; do
  [[ -f $module ]] || { fail "missing $(basename "$module")"; imports_ok=0; continue; }
  for imp in $($objdump -p "$module" | awk '/DLL Name:/{print $3}'); do
    case ${imp,,} in
      kernel32.dll|msvcrt.dll|user32.dll|advapi32.dll) ;;
      libgcc_s_dw2-1.dll) [[ -f $bin/$imp ]] || { fail "$(basename "$module") needs $imp, not beside it"; imports_ok=0; } ;;
      *) fail "$(basename "$module") imports $imp"; imports_ok=0 ;;
    esac
  done
done
[[ $imports_ok == 1 ]] && pass "imports: system DLLs and libgcc_s_dw2-1.dll (beside the binaries) only"

# --- the check programs ---
echo "== check programs"
mkdir -p "$work/boundary"
if (cd "$work/boundary" && wine "$bin/plugin_boundary_check.exe" "$(winpath "$dll")") >"$work/boundary.out" 2>&1; then
  pass "plugin boundary (errors across the DLL, references, CR LF log)"
else
  cat "$work/boundary.out"; fail "plugin boundary"
fi

if wine "$bin/kernel_levels_check.exe" >"$work/kernels.out" 2>&1; then
  pass "kernel levels: $(grep -c 'matches the reference' "$work/kernels.out") levels match the reference"
  grep 'not on this CPU' "$work/kernels.out" || true
else
  cat "$work/kernels.out"; fail "kernel levels"
fi

if wine "$bin/fused_levels_check.exe" >"$work/fused.out" 2>&1; then
  pass "fused levels: $(grep -c 'matches the reference' "$work/fused.out") levels match the reference"
  grep 'not on this CPU' "$work/fused.out" || true
else
  cat "$work/fused.out"; fail "fused levels"
fi

# --- the same scripts through both builds ---
echo "== end-to-end: Linux and Win32 vantrice-run on the same scripts and clips"
clips=$work/clips
mkdir -p "$clips"
# The clips of the Linux end-to-end tests.
tests/run/make_clips.sh "$clips" >/dev/null
# testsrc2 rounds odd sizes to even ones: scale for truly odd geometry.
for geometry in 359:242 358:241; do
  ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=360x242:rate=30000/1001 \
    -vf "scale=$geometry,format=yuv422p" -frames:v 4 "$clips/odd_${geometry/:/x}.y4m"
done

# "#@ key: value" lines of a script.
directive() { sed -n "s/^#@ $2: \\(.*\\)$/\\1/p" "$1" | tr -d '\r'; }

# The plugin's message unchanged, alone or after the script's place.
has_message() {  # file, message
  local line
  while IFS= read -r line; do
    line=${line%$'\r'}
    [[ $line == "vantrice-run: $2" || $line == "vantrice-run: "*": $2" ]] && return 0
  done <"$1"
  return 1
}

win_plugin=$(winpath "$dll" | tr '\\' /)
for script in tests/win32/scripts/*.avs; do
  name=$(basename "$script" .avs)
  want_exit=$(directive "$script" exit); want_exit=${want_exit:-0}
  log_spec=$(directive "$script" log)
  message=$(directive "$script" message)
  output=$(directive "$script" output)
  stdout_kind=$(directive "$script" stdout)
  stdin_clip=$(directive "$script" stdin)
  read -r -a args <<<"$(directive "$script" args)"
  for side in lin win; do
    dir=$work/$side/$name
    mkdir -p "$dir"
    plugin=$linux_plugin; [[ $side == win ]] && plugin=$win_plugin
    sed "s|@PLUGIN@|$plugin|" "$script" >"$dir/run.avs"
    input=/dev/null; [[ -n $stdin_clip ]] && input=$dir/$stdin_clip
    set +e
    if [[ $side == lin ]]; then
      (cd "$dir" && "$linux_run" -q "${args[@]}" run.avs <"$input" >"$work/$side/$name.out" 2>"$work/$side/$name.err")
    else
      (cd "$dir" && wine "$bin/vantrice-run.exe" -q "${args[@]}" run.avs <"$input" >"$work/$side/$name.out" 2>"$work/$side/$name.err")
    fi
    echo $? >"$work/$side/$name.rc"
    set -e
  done
  lin=$work/lin/$name win=$work/win/$name
  problems=()
  [[ $(cat "$lin.rc") == "$want_exit" ]] || problems+=("Linux exit $(cat "$lin.rc"), wanted $want_exit: $(head -c 300 "$lin.err")")
  [[ $(cat "$win.rc") == "$want_exit" ]] || problems+=("Win32 exit $(cat "$win.rc"), wanted $want_exit: $(head -c 300 "$win.err")")
  # Messages: the same text; the Windows console ends its lines in CR LF.
  if ! cmp -s <(tr -d '\r' <"$win.err") "$lin.err"; then
    problems+=("messages differ: Linux '$(head -c 300 "$lin.err")', Win32 '$(head -c 300 "$win.err")'")
  fi
  if [[ -n $message ]] && ! has_message "$win.err" "$message"; then
    problems+=("Win32 message is not '$message': $(head -c 300 "$win.err")")
  fi
  if [[ $stdout_kind == text ]]; then
    # Text for the user: the Windows console's CR LF aside, the same.
    [[ -s $lin.out ]] || problems+=("no standard output")
    cmp -s <(tr -d '\r' <"$win.out") "$lin.out" || problems+=("standard output differs: '$(head -c 300 "$win.out")'")
  else
    # Video, or nothing: byte for byte.
    cmp -s "$lin.out" "$win.out" || problems+=("standard output differs")
  fi
  # Every file a run wrote (logs, output clips) byte for byte.
  diff -r -q "$lin" "$win" | grep -v '/run.avs ' >"$work/diff.txt" || true
  [[ -s $work/diff.txt ]] && problems+=("files differ: $(tr '\n' ' ' <"$work/diff.txt")")
  if [[ -n $output ]]; then
    out_file=$win/$output; [[ $output == - ]] && out_file=$win.out
    [[ $(head -c 10 "$out_file" 2>/dev/null) == "YUV4MPEG2 " ]] || problems+=("no Y4M in $output")
  fi
  if [[ -n $log_spec ]]; then
    read -r log_file log_kind <<<"$log_spec"
    if [[ ! -f $win/$log_file ]]; then
      problems+=("no $log_file")
    elif [[ $log_kind == empty ]]; then
      [[ -s $win/$log_file ]] && problems+=("$log_file should be empty")
    else
      lines=$(tr -cd '\n' <"$win/$log_file" | wc -c)
      crlf=$(grep -c $'\r$' "$win/$log_file" || true)
      [[ $lines -gt 0 && $crlf == "$lines" ]] || problems+=("$log_file: $lines lines, $crlf ending in CR LF")
      [[ $(tail -c 2 "$win/$log_file" | od -An -tx1 | tr -d ' ') == 0d0a ]] || problems+=("$log_file does not end in CR LF")
    fi
  fi
  if [[ ${#problems[@]} -eq 0 ]]; then
    pass "$name"
  else
    fail "$name: $(printf '%s; ' "${problems[@]}")"
  fi
done

# --- the Win32 loader's own errors ---
echo "== Win32 loader errors"
mkdir -p "$work/loader"
expect_error() {  # what, wanted exit code, wanted text, vantrice-run arguments...
  local what=$1 code=$2 text=$3 rc=0
  shift 3
  (cd "$work/loader" && wine "$bin/vantrice-run.exe" -q "$@" </dev/null >/dev/null 2>"$work/loader.err") || rc=$?
  local err; err=$(tr -d '\r' <"$work/loader.err")
  if [[ $rc == "$code" && $err == *"$text"* && $err == "vantrice-run: "* ]]; then
    pass "$what"
  else
    fail "$what: exit $rc, '$err'"
  fi
}
expect_error "a missing plugin is a script error" 1 'cannot load plugin "missing.dll"' -e 'LoadPlugin("missing.dll")'
expect_error "a DLL without the entry point is a script error" 1 "has no entry point _AvisynthPluginInit@4" \
  -e "LoadPlugin(\"$(winpath "$bin/libgcc_s_dw2-1.dll" | tr '\\' /)\")"
expect_error "an unknown option is a usage error" 2 "" --no-such-option x.avs
# A relative plugin path is taken from the current folder.
relative=$(realpath --relative-to="$work/loader" "$dll")
printf 'LoadPlugin("%s")\nPulldownSource(frames=3, width=64, height=32)\nvantrice(param1="relative.txt")\n' \
  "$relative" >"$work/loader/relative.avs"
if (cd "$work/loader" && wine "$bin/vantrice-run.exe" -q relative.avs </dev/null >/dev/null 2>&1) \
   && [[ $(tr -cd '\n' <"$work/loader/relative.txt" | wc -c) == 2 ]]; then
  pass "a plugin loaded by a relative path ($relative)"
else
  fail "a plugin loaded by a relative path ($relative)"
fi

echo "Win32: $passes passed, $failures failed"
[[ $failures -eq 0 ]]
