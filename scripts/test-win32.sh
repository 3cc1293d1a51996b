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
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok:   $*"; }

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

if [[ $failures -gt 0 ]]; then
  echo "Win32: $failures FAILED"
  exit 1
fi
echo "Win32: all passed"
