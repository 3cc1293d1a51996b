#!/usr/bin/env bash
# Checks what scripts/demo.sh left: the report it printed and its log of
# PulldownSource(frames=120) read by vantrice analyse from standard input
# (DEMO_LOG, by default BUILD_DIR/demo/demo.log), against the plugin of
# BUILD_DIR.
# The log is 119 lines (frames 0 to 118) of the frame number and ten scores,
# ending in CR LF, the same bytes as the plugin's in vantrice-run on the same
# source at the same threshold; column 0 shows the 3:2 pulldown (frames 1 and
# 2 of every five far above the other three); and the report names it, top
# field first, phase 1, with the fix.
#
#   tests/run/check_demo_log.sh BUILD_DIR DEMO_OUTPUT [DEMO_LOG]
set -euo pipefail
if [[ $# -ne 2 && $# -ne 3 ]]; then
  echo "usage: tests/run/check_demo_log.sh BUILD_DIR DEMO_OUTPUT [DEMO_LOG]" >&2
  exit 2
fi
build=$1 output=$2
log=${3:-$build/demo/demo.log}
fail() { echo "demo: $*" >&2; exit 1; }

[[ -s $log ]] || fail "no log at $log"
lines=$(tr -cd '\n' <"$log" | wc -c)
crlf=$(grep -c $'\r$' "$log" || true)
[[ $lines == 119 && $crlf == 119 ]] || fail "$log: $lines lines, $crlf ending in CR LF; wanted 119 of each"

# The plugin in our host, on the same pictures, at analyse's default threshold.
threshold=$(sed -n 's/.*kRecommendedThreshold = \([0-9]*\);.*/\1/p' "$(dirname "$0")/../../filter/comb_meter_core.h")
plugin_log=$(mktemp)
trap 'rm -f "$plugin_log"' EXIT
rm -f "$plugin_log"
"$build/tools/run/vantrice-run" -q -e "LoadPlugin(\"$build/adapters/avisynth_v1/libvantrice.so\")
PulldownSource(frames=120)
vantrice(param1=\"$plugin_log\", param2=$threshold, param3=10)"
cmp -s "$log" "$plugin_log" || fail "$log is not the plugin's log of the same source (threshold $threshold)"

# Each line: the frame number in 6 characters, then ten scores of 8, each
# after a space. Then the pulldown: the lowest combed score far above the
# highest clean one.
tr -d '\r' <"$log" | awk '
  {
    ok = length($0) == 96 && substr($0, 1, 6) ~ /^ *[0-9]+$/
    for (i = 0; i < 10; ++i) if (substr($0, 7 + 9 * i, 9) !~ /^  *[0-9]+$/) ok = 0
    if (!ok) { print "line " NR " is not a frame and ten scores: " $0; bad = 1; exit }
  }
  $1 != NR - 1 { print "line " NR " is frame " $1 ", wanted " NR - 1; bad = 1; exit }
  {
    if ($1 % 5 == 1 || $1 % 5 == 2) { if (combed == "" || $2 < combed) combed = $2 }
    else if ($2 > clean) clean = $2
  }
  END {
    if (bad) exit 1
    if (combed <= 10 * clean + 10) { print "column 0: combed frames from " combed ", clean up to " clean; exit 1 }
  }
' >&2 || fail "$log is not the pulldown log"

# The report the demo printed: the verdict first, then the fix by field selection.
[[ $(head -n 1 "$output") == "telecined (3:2 pulldown), top field first, phase 1 (combed frames n mod 5 = 1,2)" ]] \
  || fail "the demo's report does not begin with the verdict: $(head -n 1 "$output")"
grep -q "^fix: ffmpeg -i INPUT -vf 'setfield=tff,separatefields,doubleweave,select=" "$output" \
  || fail "the demo's report has no fix"
echo "demo: ok ($lines lines, the plugin's bytes, 3:2 pulldown top field first reported)"
