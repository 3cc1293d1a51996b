#!/usr/bin/env bash
# The HTML report's pages, loaded and drawn in headless Chromium: a measured
# 36,000-frame telecined clip's page (without and with pictures) and a
# 200,000-frame log's (noise on every score, as grain makes it).
#
#   bench/html_page_load.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs=${2:-9}
browser="${VANTRICE_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}"
[ -n "$browser" ] || { echo "html_page_load.sh: no chromium (scripts/setup.sh installs it)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
report="$build/tools/report/vantrice-report"

ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=320x240:rate=24000/1001" -vf telecine -frames:v 36000 \
  -pix_fmt yuv420p -c:v libx264 -preset ultrafast -crf 20 "$work/telecined.mkv"
printf 'LoadPlugin("%s")\nVideoSource("%s", pixel_type="YUY2")\nvantrice(param1="%s", param3=10)\n' \
  "$build/adapters/avisynth_v1/libvantrice.so" "$work/telecined.mkv" "$work/telecined.log" > "$work/measure.avs"
(cd "$work" && "$build/tools/run/vantrice-run" -q measure.avs)
"$report" "$work/telecined.log" --html "$work/telecined-36000.html" > /dev/null
"$report" "$work/telecined.log" --input "$work/telecined.mkv" --html "$work/telecined-36000-pictures.html" > /dev/null
python3 - "$work/noisy.log" <<'PY'
import random, sys
noise = random.Random(7)
with open(sys.argv[1], "w") as f:
    for n in range(200000):
        base = ([1400, 2000, 360, 1150, 365, 1990, 1340, 1300, 1520, 1130] if n % 5 in (2, 3) else
                [344, 1216, 1016, 350, 1222, 1019, 1208, 1008, 1209, 1005])
        f.write("%6u" % n + "".join(" %8u" % max(0, round(b * noise.gauss(1, 0.08))) for b in base) + "\n")
PY
"$report" "$work/noisy.log" --html "$work/noisy-200000.html" > /dev/null
ls -l "$work"/*.html | awk '{ printf "%s: %.2f MB\n", $NF, $5 / 1e6 }' | sed "s|$work/||"
node "$root/bench/html_page_load.mjs" "$browser" "$runs" "$work/telecined-36000.html" \
  "$work/telecined-36000-pictures.html" "$work/noisy-200000.html"
