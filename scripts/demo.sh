#!/usr/bin/env bash
# Sets up, builds, and runs vantrice over the built-in source (moving
# pictures telecined with 3:2 pulldown), then prints the comb log.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
demo=build/demo
mkdir -p "$demo"
cd "$demo"
rm -f vantrice.txt
cat > demo.avs <<'SCRIPT'
# 30 frames of 720x480, top field first; all ten scores per frame
LoadPlugin("../adapters/avisynth_v1/libvantrice.so")
PulldownSource(frames=30)
vantrice(param3=10)
SCRIPT
../tools/run/vantrice-run -q demo.avs
echo "== $PWD/vantrice.txt: frame, then the ten weave scores (column 0: the frame's own fields)"
echo "== 3:2 pulldown: frames 1 and 2 of every five comb, so column 0 is high there"
cat vantrice.txt
