#!/usr/bin/env bash
# Checks what scripts/demo.sh left: its log, PulldownSource(frames=30) through
# vantrice(param3=10), is 29 lines (frames 0 to 28) of the frame number and
# ten scores, ending in CR LF; column 0 shows the 3:2 pulldown (frames 1 and
# 2 of every five far above the other three); and the demo printed the log.
#
#   tests/run/check_demo_log.sh LOG DEMO_OUTPUT
set -euo pipefail
if [[ $# -ne 2 ]]; then
  echo "usage: tests/run/check_demo_log.sh LOG DEMO_OUTPUT" >&2
  exit 2
fi
log=$1 output=$2
fail() { echo "demo: $*" >&2; exit 1; }

[[ -s $log ]] || fail "no log at $log"
lines=$(tr -cd '\n' <"$log" | wc -c)
crlf=$(grep -c $'\r$' "$log" || true)
[[ $lines == 29 && $crlf == 29 ]] || fail "$log: $lines lines, $crlf ending in CR LF; wanted 29 of each"
[[ $(tail -c 2 "$log" | od -An -tx1 | tr -d ' \n') == 0d0a ]] || fail "$log does not end in CR LF"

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

# The log appears, as it is, in what the demo printed.
grep -qF -- "$(head -n 1 "$log" | tr -d '\r')" "$output" && grep -qF -- "$(tail -n 1 "$log" | tr -d '\r')" "$output" \
  || fail "the demo did not print its log"
echo "demo: ok ($lines lines, 3:2 pulldown in column 0)"
