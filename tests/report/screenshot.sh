#!/usr/bin/env bash
# Renders the report's SVG plots to PNG in headless Chromium, to look at by
# eye: a pulldown clip made with ffmpeg and measured by the plugin, and a
# 200,000-frame synthetic log at 24000/1001 (with frames missing and two
# spikes). Run by hand, not by CI.
#
#   tests/report/screenshot.sh [BUILD_DIR] [OUT_DIR]
#
# BUILD_DIR holds the built vantrice-run, libvantrice.so and vantrice-report
# (default build-report); the PNGs go to OUT_DIR (default BUILD_DIR/screenshots).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build-report}" && pwd)"
out="${2:-$build/screenshots}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

run="$build/tools/run/vantrice-run"
plugin="$build/adapters/avisynth_v1/libvantrice.so"
report="$build/tools/report/vantrice-report"
for f in "$run" "$plugin" "$report"; do
  [ -e "$f" ] || { echo "screenshot.sh: $f is missing; build first" >&2; exit 1; }
done

browser="$(command -v chromium || true)"
if [ -z "$browser" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends chromium fonts-dejavu-core >/dev/null
  browser="$(command -v chromium)"
fi

# A 24p picture in 3:2 pulldown, top field first, 100 frames.
clip="$out/pulldown.y4m"
ffmpeg -v error -y -f lavfi -i "testsrc2=size=720x480:rate=24000/1001" -frames:v 80 \
  -vf "telecine=first_field=top:pattern=23" -pix_fmt yuv422p "$clip"
rm -f "$out/pulldown.log"
printf 'LoadPlugin("%s")\nY4MSource("%s")\nvantrice(param1="%s", param3=10)\n' \
  "$plugin" "$clip" "$out/pulldown.log" > "$out/pulldown.avs"
"$run" -q "$out/pulldown.avs"
"$report" "$out/pulldown.log" --svg "$out/pulldown.svg" | sed -n 1p

# 200,000 frames: progressive, 3:2 pulldown from 40,000, the same at another
# phase from 60,000 (a break at an edit), 2:3:3:2 from 80,000, interlaced
# bottom first from 120,000, frames 150,000-150,999 missing, each with some
# wobble and two spikes far above the rest.
python3 - "$out/big.log" <<'PY'
import sys
rows = {0: [344, 1216, 1016, 350, 1222, 1019, 1208, 1008, 1209, 1005],
        1: [352, 1354, 352, 356, 356, 1145, 235, 1131, 1346, 235],
        2: [1400, 2000, 360, 1150, 365, 1990, 1340, 1300, 1520, 1130]}
with open(sys.argv[1], "w", newline="") as f:
    for n in range(200000):
        w = (n * 7919) % 23
        if 150000 <= n < 151000:
            continue
        if 40000 <= n < 120000:
            p = (n + 2) % 5 if 60000 <= n < 80000 else n % 5
            s = list(rows[(0, 1, 2, 0, 0)[p] if n >= 80000 else (0, 1, 2, 2, 0)[p]])
            s[0] += w
        elif n >= 120000:
            s = [600 + w, 700 + w, 1450, 1030, 1610, 1000, 1110, 1060, 1090, 1090]
        else:
            s = [340 + w, 1200 + 3 * w, 1010 + 2 * w, 350, 1222, 1019, 1208, 1008, 1209, 1005]
        if n in (20000, 130000):
            s[0] = 20000
        f.write("%6u" % n + "".join(" %8u" % v for v in s) + "\r\n")
PY
"$report" "$out/big.log" --fps 24000/1001 --svg "$out/big.svg" 2>/dev/null | sed -n 1p
ls -l "$out/pulldown.svg" "$out/big.svg"

flags=(--headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update
       --disable-sync --hide-scrollbars)
[ "$(id -u)" = 0 ] && flags+=(--no-sandbox)
for name in pulldown big; do
  profile="$(mktemp -d)"
  # The plot's own height: its legend takes as many rows as it needs.
  height=$(grep -o -m1 'height="[0-9]*"' "$out/$name.svg" | grep -o '[0-9]*')
  "$browser" "${flags[@]}" --window-size=1200,"$height" --user-data-dir="$profile" --screenshot="$out/$name.png" \
    "file://$out/$name.svg" \
    >/dev/null 2>&1
  rm -rf "$profile"
  [ -s "$out/$name.png" ] || { echo "screenshot.sh: no $out/$name.png" >&2; exit 1; }
  echo "$out/$name.png"
done
