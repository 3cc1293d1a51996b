#!/usr/bin/env bash
# The release packages and the plain build, as users meet them:
#  - the plain `cmake -B B`: with GoogleTest and Google Benchmark out of
#    CMake's reach it configures every program and plugin and says what it
#    leaves out; README's build from source, as written, builds and installs
#    them; asking for the tests or benchmarks then fails with a message
#    saying what they need; without the hosts' headers and
#    FFMS2 it says which plugins and readers it does not build; and
#    scripts/build.sh shows that summary;
#  - scripts/package.sh (reusing the builds already made) into a scratch
#    folder, twice: both archives named with the file VERSION, the same
#    bytes both times, SHA256SUMS that verify, the files each must hold, no path into the build or source
#    tree, and the same version in `--version` of every program and in the
#    version resource of every Windows file;
#  - the zip's DLLs autoloaded by the real Windows hosts from the plugin
#    folder the registry names, as their installers set it up: AviSynth
#    2.60 and 2.5.8 (PluginDir2_5) and AviSynth+ r2772 (PluginDir+) with
#    x86/vantrice25.dll, AviSynth+ 3.4 x64 (PluginDir+ of the 64-bit
#    registry) with x64/vantrice64.dll; each log byte-identical to the
#    independent model's, and without the registry entry no vantrice; and
#    VapourSynth R65 for Windows with x64/vantrice_vapoursynth.dll from the
#    user's plugin folder (%APPDATA%\VapourSynth\plugins64);
#  - the tarball unpacked into a prefix of its own (and into ~/.local by
#    README's command, as written): bin/vantrice-run with
#    lib/vantrice/libvantrice.so, AviSynth+ 3.7.5 autoloading lib/avisynth
#    (the prefix's lib on LD_LIBRARY_PATH, and unpacked into ~/.local) and
#    VapourSynth R65 autoloading lib/vapoursynth (its UserPluginDir), each
#    log as the model's.
#
#   scripts/test-package.sh [LINUX_BUILD_DIR]     (default: build)
#
# The Linux build (with the tests: the model and the AviSynth+ harness come
# from it) and the Windows builds are reused when made. Without the host
# material it prints one line saying what it skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux_build=${1:-build}
export JOBS=${JOBS:-$(nproc)}
version=$(head -1 VERSION)
source tests/hosts/host_material.sh

if ! hosts=$(vantrice_hosts_dir); then
  echo "skipped: the release packages and the plain build (their plugins need the hosts' headers): no host material in" \
       "${VANTRICE_HOSTS:-$root/../shared/hosts} (set VANTRICE_HOSTS)"
  exit 0
fi

source tests/support/checks.sh
wine_scratch vantrice-package
avisynthplus_prefix=$(tests/hosts/avisynthplus.sh)
vapoursynth_prefix=$(tests/hosts/vapoursynth.sh)
step "Linux build with the tests ($linux_build)" scripts/build.sh "$linux_build" \
  -DCMAKE_PREFIX_PATH="$vapoursynth_prefix" -DVANTRICE_AVISYNTHPLUS_PREFIX="$avisynthplus_prefix"
lb=$root/$linux_build
reference=$lb/tests/run/vantrice-reference-log

# Every line of TEXT is in OUT, whatever the white space (CMake wraps its
# messages) around and within it.
has_lines() {  # out, text
  local line out
  out=" $(tr -s ' \n' '  ' <<<"$1") "
  while IFS= read -r line; do
    line=$(tr -s ' ' <<<"$line")
    [[ $out == *" ${line# } "* ]] || { echo "no \"${line# }\""; return 1; }
  done <<<"$2"
}

echo "== the plain build"
# Only the compiler, FFMS2 and the hosts' headers: the test frameworks
# hidden from CMake (find_package of them fails as on a machine without).
no_test_packages=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
plain=$work/plain
rc=0
cmake -S . -B "$plain" "${no_test_packages[@]}" -DCMAKE_PREFIX_PATH="$vapoursynth_prefix" \
  -DVANTRICE_AVISYNTHPLUS_PREFIX="$avisynthplus_prefix" >"$plain.out" 2>&1 || rc=$?
summary="vantrice $version, Release build for Linux x86_64:
  built:     the programs vantrice, vantrice-report and vantrice-run, with VideoSource (FFMS2)
  built:     vantrice analyse, which decodes video files itself
  built:     libvantrice.so, the plugin of interface 1 (for vantrice-run)
  built:     the AviSynth+ plugin, against AviSynth+ 3.7.5's headers
  built:     the VapourSynth plugin, against VapourSynth 65's headers
  NOT built: the tests: configure with -DBUILD_TESTING=ON (needs GoogleTest)
  NOT built: the benchmarks: configure with -DVANTRICE_BENCH=ON (needs Google Benchmark)"
if [[ $rc == 0 ]] && why=$(has_lines "$(cat "$plain.out")" "$summary"); then
  pass "cmake -B B, without GoogleTest and Google Benchmark: configured; its summary names what it builds and what not"
else
  fail "the plain configure (exit $rc): ${why:-}; $(tail -20 "$plain.out")"
fi
# Then README's build from source, as written, in a copy of the source tree:
# the hosts' headers found by pkg-config, as where they are installed, and
# ~/.local a scratch home's. (Without BUILD_TESTING it never looks for the
# test frameworks, which the configure above hides.)
source_copy=$work/source user=$work/user
mkdir -p "$source_copy" "$user"
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
  [[ -e $f ]] && printf '%s\0' "$f"
done | tar --null -T - -cf - | tar -xf - -C "$source_copy"
block=$(tests/readme/readme_blocks.py README.md build-from-source)
rc=0
(cd "$source_copy" && env HOME="$user" CMAKE_BUILD_PARALLEL_LEVEL="$JOBS" \
   PKG_CONFIG_PATH="$avisynthplus_prefix/lib/pkgconfig:$vapoursynth_prefix/lib/pkgconfig" \
   bash -e -c "$block") >"$plain.build.out" 2>&1 || rc=$?
if [[ $rc == 0 ]]; then
  missing=()
  for f in tools/vantrice/vantrice tools/report/vantrice-report tools/run/vantrice-run adapters/avisynth_v1/libvantrice.so \
           adapters/avisynthplus/libvantrice_avsplus.so adapters/vapoursynth/libvantrice_vapoursynth.so; do
    [[ -f $source_copy/build/$f ]] || missing+=("build/$f")
  done
  for f in bin/vantrice bin/vantrice-report bin/vantrice-run lib/avisynth/libvantrice_avsplus.so \
           lib/vapoursynth/libvantrice_vapoursynth.so lib/vantrice/libvantrice.so share/doc/vantrice/README.md \
           share/doc/vantrice/docs/json.md; do
    [[ -f $user/.local/$f ]] || missing+=("~/.local/$f")
  done
  if [[ ${#missing[@]} == 0 && ! -e $source_copy/build/tests && ! -e $source_copy/build/bench ]] \
     && why=$(has_lines "$(cat "$plain.build.out")" "$summary"); then
    pass "README's build from source, as written: every program and plugin built and installed into ~/.local, no tests or benchmarks"
  else
    fail "README's build from source: ${why:-}missing ${missing[*]:-nothing}$([[ -e $source_copy/build/tests ]] && echo ", tests built")"
  fi
else
  fail "README's build from source failed (exit $rc): $(grep -m3 -i error "$plain.build.out" || tail -5 "$plain.build.out")"
fi

mkdir -p "$work/empty" "$work/configure"
# name | pkg-config's own folder ("-": the machine's) | configure's option | exit wanted | lines its output must hold
configures=(
  "tests asked for, no GoogleTest|-|-DBUILD_TESTING=ON|1|The tests need GoogleTest (Debian: libgtest-dev); configure with -DBUILD_TESTING=OFF to build the plugins and programs alone"
  "tests asked for by the option's former name|-|-DVANTRICE_TESTS=ON|1|The tests need GoogleTest (Debian: libgtest-dev); configure with -DBUILD_TESTING=OFF to build the plugins and programs alone"
  "benchmarks asked for, no Google Benchmark|-|-DVANTRICE_BENCH=ON|1|The benchmarks need Google Benchmark (Debian: libbenchmark-dev); configure with -DVANTRICE_BENCH=OFF to build without them"
  "no hosts' headers, no FFMS2|$work/empty|-DBUILD_TESTING=OFF|0|  NOT built: VideoSource, the programs' reader of any video file: no FFMS2 (pkg-config ffms2; Debian: libffms2-dev)
  NOT built: vantrice analyse, which decodes video files itself: no libavformat, libavcodec, libswscale (pkg-config; scripts/setup.sh --analyse installs them)
  NOT built: the AviSynth+ plugin: no AviSynth+ headers (pkg-config avisynth); set VANTRICE_AVISYNTHPLUS_PREFIX to an AviSynth+ install
  NOT built: the VapourSynth plugin: no VapourSynth headers (pkg-config vapoursynth); add its install to CMAKE_PREFIX_PATH"
)
for entry in "${configures[@]}"; do
  IFS='|' read -r name pkg_config_dir option expected_rc _ <<<"$entry"
  expected=${entry#*|*|*|*|}
  d=$work/configure/${name//[ ,\']/_}
  env=() why=
  [[ $pkg_config_dir == - ]] || env=(PKG_CONFIG_LIBDIR="$pkg_config_dir" PKG_CONFIG_PATH=)
  rc=0
  env "${env[@]}" cmake -S . -B "$d" "${no_test_packages[@]}" "$option" >"$d.out" 2>&1 || rc=$?
  if [[ $rc == "$expected_rc" ]] && why=$(has_lines "$(cat "$d.out")" "$expected"); then
    pass "configure, $name: exit $rc, \"$(head -1 <<<"$expected" | sed 's/^ *//')\""
  else
    fail "configure, $name: exit $rc (wanted $expected_rc): ${why:-}; $(tail -8 "$d.out")"
  fi
done

out=$(scripts/build.sh "$linux_build" 2>&1 >/dev/null | grep -v '^\[' || true)
if has_lines "$out" "vantrice $version, Release build for Linux x86_64:
  built:     the tests" >/dev/null; then
  pass "scripts/build.sh shows configure's summary"
else
  fail "scripts/build.sh hides configure's summary: $(head -c 300 <<<"$out")"
fi

dist=$work/dist
step "scripts/package.sh" env VANTRICE_AVISYNTHPLUS_PREFIX="$avisynthplus_prefix" scripts/package.sh "$dist"
zip_name=vantrice-$version-windows.zip
tar_name=vantrice-$version-linux-x86_64.tar.gz
made=$(cd "$dist" && ls | LC_ALL=C sort | paste -sd' ')
if [[ $made == "SHA256SUMS $tar_name $zip_name" ]] && (cd "$dist" && sha256sum --quiet -c SHA256SUMS); then
  pass "dist: $made, the checksums verify"
else
  fail "dist holds \"$made\", not SHA256SUMS, $tar_name and $zip_name with checksums that verify"
fi
sleep 2  # zip keeps times to 2 seconds: the second run's files are made at another
step "scripts/package.sh, again" env VANTRICE_AVISYNTHPLUS_PREFIX="$avisynthplus_prefix" scripts/package.sh "$work/dist2"
if cmp -s "$dist/SHA256SUMS" "$work/dist2/SHA256SUMS"; then
  pass "made again from the same tree, both archives are the same bytes"
else
  fail "the archives differ from one run to the next: $(diff "$dist/SHA256SUMS" "$work/dist2/SHA256SUMS" | tr '\n' ' ')"
fi
win=$work/unzipped linux=$work/prefix
mkdir -p "$win" "$linux"
unzip -q "$dist/$zip_name" -d "$win"
tar -xzf "$dist/$tar_name" -C "$linux"
listing() { (cd "$1" && find . -type f -printf '%P\n' | LC_ALL=C sort | paste -sd' '); }
expected_zip="README.txt vantrice-report.exe x64/vantrice64.dll x64/vantrice_vapoursynth.dll x86/vantrice.dll"
expected_zip+=" x86/vantrice25.dll"
expected_tar="bin/vantrice bin/vantrice-report bin/vantrice-run lib/avisynth/libvantrice_avsplus.so"
expected_tar+=" lib/vantrice/libvantrice.so lib/vapoursynth/libvantrice_vapoursynth.so share/doc/vantrice/README.md"
# README's documents beside it, as README links them.
expected_tar+=" $(cd docs && LC_ALL=C ls -- *.md | sed 's|^|share/doc/vantrice/docs/|' | paste -sd' ')"
[[ $(listing "$win") == "$expected_zip" ]] && pass "the zip holds $expected_zip" \
  || fail "the zip holds $(listing "$win"), not $expected_zip"
[[ $(listing "$linux") == "$expected_tar" ]] && pass "the tarball holds $expected_tar" \
  || fail "the tarball holds $(listing "$linux"), not $expected_tar"
if grep -q $'\r$' "$win/README.txt" && grep -qF "vantrice $version for Windows" "$win/README.txt" \
   && ! grep -q '@VERSION@' "$win/README.txt"; then
  pass "README.txt for Windows: CR LF lines, version $version"
else
  fail "README.txt for Windows: not CR LF, or not of version $version"
fi
# No path of this machine's trees in any file, no run path in any ELF file.
leaks=$(grep -rlaF -e "$root" -e "$(cd "$lb" && pwd)" -e "$HOME/.cache" "$win" "$linux" || true)
runpaths=$(for f in "$linux"/bin/* "$linux"/lib/*/*.so; do readelf -d "$f" | grep -qE 'R(UN)?PATH' && echo "$f"; done || true)
if [[ -z $leaks && -z $runpaths ]]; then
  pass "no file names a path of the build, the source or the hosts' cache; no run paths"
else
  fail "paths of this machine in: ${leaks//$'\n'/ } ${runpaths//$'\n'/ }"
fi

# The libraries README's Install names, and no others.
allowed=" libc.so.6 libm.so.6 ld-linux-x86-64.so.2 libstdc++.so.6 libgcc_s.so.1 libz.so.1 libavformat.so.59"
allowed+=" libavcodec.so.59 libswscale.so.6 libavutil.so.57 "
needed=$(for f in "$linux"/bin/* "$linux"/lib/*/*.so; do readelf -d "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; done | sort -u)
others=$(for lib in $needed; do [[ $allowed == *" $lib "* ]] || echo "$lib"; done)
[[ -z $others ]] && pass "the tarball's programs and plugins need only $(paste -sd' ' <<<"$needed")" \
  || fail "the tarball's files need libraries README's Install does not name: $(paste -sd' ' <<<"$others")"

echo "== one version: VERSION, the names, --version, the version resources"
problems=()
for program in vantrice vantrice-report vantrice-run; do
  said=$("$linux/bin/$program" --version 2>&1) || true
  [[ $said == "$program $version" ]] || problems+=("bin/$program --version: \"$said\"")
done
said=$(timeout 60 wine "$win/vantrice-report.exe" --version 2>/dev/null | tr -d '\r') || true
[[ $said == "vantrice-report $version" ]] || problems+=("vantrice-report.exe --version: \"$said\"")
[[ ${#problems[@]} == 0 ]] && pass "every program of both packages prints \"NAME $version\"" \
  || fail "$(printf '%s; ' "${problems[@]}")"
for file in x86/vantrice.dll x86/vantrice25.dll x64/vantrice64.dll x64/vantrice_vapoursynth.dll vantrice-report.exe; do
  name=$(basename "$file")
  info=$(python3 tests/package/pe_version_info.py "$win/$file" 2>&1) || true
  type=DLL
  [[ $name == *.exe ]] && type=APP
  if why=$(has_lines "$info" "FileVersion (fixed): $version.0
ProductVersion (fixed): $version.0
FileType (fixed): $type
FileVersion: $version
ProductVersion: $version
ProductName: vantrice
OriginalFilename: $name") && grep -q '^FileDescription: vantrice ..*' <<<"$info"; then
    pass "$file: version resource $version (FileVersion, ProductVersion, fixed and text), $(grep '^FileDescription' <<<"$info")"
  else
    fail "$file's version resource: ${why:-no FileDescription}: $(tr '\n' ' ' <<<"$info" | head -c 300)"
  fi
done

echo "== the clip, and the log the model says each host must write"
clip=$work/clip
mkdir -p "$clip"
ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=358x242:rate=24000/1001" \
  -vf "telecine=first_field=top:pattern=23,setfield=tff" -frames:v 12 -pix_fmt yuv422p "$clip/telecined.y4m"
yuy2_avi "$clip/telecined.y4m" "$clip/telecined.avi"
"$reference" "$clip/telecined.y4m" 0 10 >"$clip/model.txt"
[[ -s $clip/model.txt ]] || fail "the model wrote no log"
same_log() { cmp -s "$1" "$clip/model.txt"; }                          # the same bytes
same_lines() { cmp -s <(sort "$1") <(sort "$clip/model.txt"); }       # in any order

echo "== the zip's DLLs, autoloaded by the real Windows hosts"
wine_starts
winpath() { timeout 60 winepath -w "$1" 2>/dev/null; }
win_clip=$(winpath "$clip/telecined.avi")
programs=$WINEPREFIX/drive_c/Program\ Files\ \(x86\)
mkdir -p "$programs/AviSynth/plugins" "$programs/AviSynth+/plugins+" "$programs/AviSynth+/plugins64+"
cp "$win/x86/vantrice25.dll" "$programs/AviSynth/plugins/"
cp "$win/x86/vantrice25.dll" "$programs/AviSynth+/plugins+/"
cp "$win/x64/vantrice64.dll" "$programs/AviSynth+/plugins64+/"
registry() {  # add|delete, view (32|64), value, folder
  local args=("HKLM\\Software\\AviSynth" /v "$3" /f "/reg:$2")
  [[ $1 == add ]] && args+=(/d "$(winpath "$4")")
  timeout 60 wine reg "$1" "${args[@]}" >/dev/null 2>&1
}
# Runs a script that calls vantrice without loading it, in a folder of its
# own, with the registry value set, then without it; the first must log as
# the model does, the second must not know vantrice.
autoload_check() {  # what, view, value, folder, run function
  local what=$1 view=$2 value=$3 folder=$4 run=$5 d=$work/autoload/${1//[ .+]/_} rc
  mkdir -p "$d/with" "$d/without"
  registry add "$view" "$value" "$folder"
  rc=0
  (cd "$d/with" && "$run" "AVISource(\"$win_clip\").vantrice(param1=\"log.txt\", param3=10)") >"$d/with.out" 2>&1 || rc=$?
  registry delete "$view" "$value"
  if [[ $rc == 0 ]] && same_log "$d/with/log.txt"; then
    pass "$what: autoloaded from $(winpath "$folder") ($value), the log as the model's"
  else
    fail "$what with $value set (exit $rc): $(tr -d '\r' <"$d/with.out" | tail -3 | head -c 300)"
  fi
  rc=0
  (cd "$d/without" && "$run" "AVISource(\"$win_clip\").vantrice(param1=\"log.txt\", param3=10)") >"$d/without.out" 2>&1 || rc=$?
  if [[ $rc != 0 && ! -e $d/without/log.txt ]] && grep -qi vantrice "$d/without.out"; then
    pass "$what: without $value, no vantrice ($(tr -d '\r' <"$d/without.out" | grep -i -m1 vantrice | head -c 120))"
  else
    fail "$what without $value (exit $rc): vantrice came from elsewhere"
  fi
}

win32_bin=$root/build-win32/bin
# The 32-bit AviSynths through the test host of interface 2.5, with its
# options before the host's DLL (2.5.8 gives interface 2 at most).
run_avisynth32() {  # host folder, script, options...
  local dll=$hosts/$1/avisynth.dll script=$2
  shift 2
  printf '%s\r\n' "$script" >script.avs
  timeout -k 10 120 wine "$win32_bin/avisynth_host.exe" "$@" "$(winpath "$dll")" script.avs </dev/null
}
run_avisynth260() { run_avisynth32 avisynth-2.60-win32 "$1"; }
run_avisynth258() { run_avisynth32 avisynth-2.5.8-win32 "$1" --interface 2; }
run_avisynthplus_r2772() { run_avisynth32 avisynthplus-r2772-win32 "$1"; }
autoload_check "AviSynth 2.60, x86/vantrice25.dll" 32 PluginDir2_5 "$programs/AviSynth/plugins" run_avisynth260
if [[ -d tests/hosts/avisynth_win32 ]]; then
  autoload_check "AviSynth 2.5.8, x86/vantrice25.dll" 32 PluginDir2_5 "$programs/AviSynth/plugins" run_avisynth258
  autoload_check "AviSynth+ r2772, x86/vantrice25.dll" 32 PluginDir+ "$programs/AviSynth+/plugins+" run_avisynthplus_r2772
else
  echo "skipped: AviSynth 2.5.8 and AviSynth+ r2772: the test host of this tree drives AviSynth 2.60 alone" \
       "(tests/hosts/avisynth_win32 drives all three)"
fi

avisynthplus64_bin=$root/build-win64/bin
# AviSynth+ 3.4 x64 through the C-interface test host (tests/hosts/avisynthplus_win64).
run_avisynthplus64() {
  timeout -k 10 120 wine "$avisynthplus64_bin/avisynthplus_c_host.exe" \
    "$(winpath "$hosts/avisynthplus-3.4-win64/AviSynth.dll")" -e "$1" </dev/null
}
autoload_check "AviSynth+ 3.4 x64, x64/vantrice64.dll" 64 PluginDir+ "$programs/AviSynth+/plugins64+" run_avisynthplus64

# VapourSynth R65 for Windows (tests/hosts/vapoursynth_win64.sh) through
# the C-API test host (tests/hosts/vapoursynth_c_host): the user's plugin
# folder, %APPDATA%\VapourSynth\plugins64.
vs_core=$(winpath "$(tests/hosts/vapoursynth_win64.sh)/bin/libvapoursynth.dll")
appdata=$(timeout 60 wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
vs_user_plugins=$(timeout 60 winepath -u "$appdata" 2>/dev/null)/VapourSynth/plugins64
run_vapoursynth64() {  # dir
  mkdir -p "$1"
  (cd "$1" && timeout -k 10 120 wine "$avisynthplus64_bin/vapoursynth_c_host.exe" "$vs_core" - \
     "$(winpath "$clip/telecined.y4m")" none log=log.txt </dev/null >"$1.out" 2>&1)
}
d=$work/autoload/vapoursynth64
mkdir -p "$vs_user_plugins"
cp "$win/x64/vantrice_vapoursynth.dll" "$vs_user_plugins/"
rc=0
run_vapoursynth64 "$d/with" || rc=$?
rm -f "$vs_user_plugins/vantrice_vapoursynth.dll"
[[ $rc == 0 ]] && same_lines "$d/with/log.txt" \
  && pass "VapourSynth R65 x64, x64/vantrice_vapoursynth.dll: autoloaded from %APPDATA%\\VapourSynth\\plugins64, the log's lines as the model's" \
  || fail "VapourSynth R65 x64 with the plugin in %APPDATA%\\VapourSynth\\plugins64 (exit $rc): $(tr -d '\r' <"$d/with.out" | tail -2 | head -c 300)"
rc=0
run_vapoursynth64 "$d/without" || rc=$?
[[ $rc != 0 && ! -e $d/without/log.txt ]] \
  && pass "VapourSynth R65 x64 with no plugin there: no vantrice ($(tr -d '\r' <"$d/without.out" | grep -m1 -i vantrice | head -c 120))" \
  || fail "VapourSynth R65 x64 found vantrice with no plugin in its folder (exit $rc)"

echo "== the tarball unpacked into a prefix"
d=$work/prefix_run
mkdir -p "$d"
rc=0
(cd "$d" && "$linux/bin/vantrice-run" -q -e "LoadPlugin(\"$linux/lib/vantrice/libvantrice.so\")
Y4MSource(\"$clip/telecined.y4m\")
vantrice(param1=\"log.txt\", param3=10)" </dev/null >"$d.out" 2>&1) || rc=$?
[[ $rc == 0 ]] && same_log "$d/log.txt" && pass "bin/vantrice-run with lib/vantrice/libvantrice.so: the log as the model's" \
  || fail "bin/vantrice-run with the prefix's plugin (exit $rc): $(head -c 300 "$d.out")"

# AviSynth+ 3.7.5: the harness of the Linux build, its Y4M source loaded by
# path, vantrice by the host's autoload alone; HOME a folder of the test's.
avsrun=$lb/tests/hosts/avisynthplus/avisynthplus-run
source_plugin=$lb/tests/hosts/avisynthplus/liby4m_source.so
run_avisynthplus() {  # dir, home, env...
  local dir=$1 home=$2
  shift 2
  mkdir -p "$dir" "$home"
  (cd "$dir" && env -u LD_LIBRARY_PATH HOME="$home" "$@" timeout 120 "$avsrun" -e "LoadPlugin(\"$source_plugin\")
Y4MSource(\"$clip/telecined.y4m\").vantrice(param1=\"log.txt\", param3=10)" </dev/null >"$dir.out" 2>&1)
}
home=$work/home
rc=0
run_avisynthplus "$work/avsplus/ld_library_path" "$home" LD_LIBRARY_PATH="$linux/lib" || rc=$?
[[ $rc == 0 ]] && same_log "$work/avsplus/ld_library_path/log.txt" \
  && pass "AviSynth+ 3.7.5 autoloads the prefix's lib/avisynth (LD_LIBRARY_PATH=PREFIX/lib): the log as the model's" \
  || fail "AviSynth+ 3.7.5 with LD_LIBRARY_PATH=PREFIX/lib (exit $rc): $(head -c 300 "$work/avsplus/ld_library_path.out")"
# README's command, as written, from the folder of the download.
local_home=$work/local_home
mkdir -p "$local_home"
block=$(tests/readme/readme_blocks.py README.md unpack-tarball)
(cd "$dist" && HOME=$local_home bash -e -c "$block") || fail "README's command to unpack the tarball into ~/.local failed"
rc=0
run_avisynthplus "$work/avsplus/local" "$local_home" || rc=$?
[[ $rc == 0 ]] && same_log "$work/avsplus/local/log.txt" \
  && pass "AviSynth+ 3.7.5 autoloads the tarball unpacked into ~/.local: the log as the model's" \
  || fail "AviSynth+ 3.7.5 with the tarball in ~/.local (exit $rc): $(head -c 300 "$work/avsplus/local.out")"
rc=0
run_avisynthplus "$work/avsplus/none" "$home" || rc=$?
[[ $rc != 0 && ! -e $work/avsplus/none/log.txt ]] \
  && pass "AviSynth+ 3.7.5 with neither: no vantrice ($(grep -m1 -i vantrice "$work/avsplus/none.out" | head -c 120))" \
  || fail "AviSynth+ 3.7.5 found vantrice with no prefix named (exit $rc)"

# VapourSynth R65: the prefix's lib/vapoursynth as the UserPluginDir of a
# configuration file of the test's; FFMS2 reads the clip.
vs=$work/vapoursynth
mkdir -p "$vs/run" "$vs/none"
printf 'UserPluginDir=%s\n' "$linux/lib/vapoursynth" >"$vs/vapoursynth.conf"
: >"$vs/empty.conf"
cat >"$vs/scores.vpy" <<EOF
import vapoursynth as vs
core = vs.core
core.std.LoadPlugin("/usr/lib/x86_64-linux-gnu/libffms2.so.5")
clip = core.ffms2.Source("$clip/telecined.y4m", cache=False)
core.vantrice.CombScores(clip, log="log.txt", selector=10).set_output()
EOF
rc=0
(cd "$vs/run" && VAPOURSYNTH_CONF_PATH=$vs/vapoursynth.conf timeout 120 "$root/tests/hosts/vspipe.sh" ../scores.vpy -- \
  </dev/null >"$vs/run.out" 2>&1) || rc=$?
[[ $rc == 0 ]] && same_lines "$vs/run/log.txt" \
  && pass "VapourSynth R65 autoloads the prefix's lib/vapoursynth (UserPluginDir): the log's lines as the model's" \
  || fail "VapourSynth R65 with UserPluginDir=PREFIX/lib/vapoursynth (exit $rc): $(head -c 300 "$vs/run.out")"
rc=0
(cd "$vs/none" && VAPOURSYNTH_CONF_PATH=$vs/empty.conf timeout 120 "$root/tests/hosts/vspipe.sh" ../scores.vpy -- \
  </dev/null >"$vs/none.out" 2>&1) || rc=$?
[[ $rc != 0 && ! -e $vs/none/log.txt ]] \
  && pass "VapourSynth R65 with no plugin folder named: no vantrice ($(grep -m1 -i vantrice "$vs/none.out" | head -c 120))" \
  || fail "VapourSynth R65 found vantrice with no plugin folder named (exit $rc)"

finish
