# Sourced by the shell scripts of checks (scripts/test-win32.sh,
# scripts/test-avisynthplus.sh, scripts/test-aarch64.sh and the scripts
# they run): "ok:" and "FAIL:" lines, counted, and the counts at the end.

failures=0
passes=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok:   $*"; passes=$((passes + 1)); }

# The counts; the status says whether every check passed.
finish() {
  echo "$passes passed, $failures failed"
  [[ $failures -eq 0 ]]
}

# A step the checks need, such as a build: one that fails ends the run,
# counted, with the last lines of its output.
step() {  # what, command...
  local what=$1 log
  shift
  echo "== $what"
  log=$(mktemp)
  if ! "$@" >"$log" 2>&1; then
    tail -30 "$log"
    rm -f "$log"
    fail "$what"
    finish || exit 1
  fi
  rm -f "$log"
}

# A scratch folder, $work, with a Wine prefix of its own, both gone at exit.
# NAME names the folder in /tmp.
wine_scratch() {  # name
  work=$(mktemp -d "/tmp/$1.XXXXXX")
  export WINEPREFIX=$work/prefix
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono/Gecko installers
  trap 'if [[ -d $WINEPREFIX ]]; then wineserver -k >/dev/null 2>&1 || true; fi; rm -rf "$work"' EXIT
}

# Wine starts in the prefix, or the run ends, counted; its server then stays
# up for the runs that follow.
wine_starts() {
  local hello
  if ! hello=$(timeout 120 wine cmd /c echo wine-ready 2>&1) || [[ $hello != *wine-ready* ]]; then
    fail "Wine cannot start: $hello"
    finish || exit 1
  fi
  wineserver -p >/dev/null 2>&1 || true
}

# A Y4M clip as the AVI users feed AVISource: YUY2, uncompressed.
yuy2_avi() {  # y4m, avi, ffmpeg's options...
  ffmpeg -nostdin -hide_banner -loglevel error -y -i "$1" "${@:3}" -c:v rawvideo -pix_fmt yuyv422 "$2"
}
