#!/usr/bin/env bash
# The recipe for a folder of captures (README's, which tests/readme runs as
# written there) on awkward names and files: GNU parallel measures every clip
# with vantrice analyse, then one summary of the logs; and measure-clip.sh,
# the other way to measure.
# Clips of three kinds, one with a space and a single quote in its name.
# usage: summary_recipe_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail
src=$1
build=$2
work=$3
rm -rf "$work"
mkdir -p "$work/captures"
cd "$work"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=640x480:rate=$1" \
       -vf "$2" -frames:v 40 -c:v ffv1 -pix_fmt yuv420p "captures/$3"; }
ff 24000/1001 telecine=first_field=bottom "film it's.mkv"
ff 60000/1001 tinterlace=mode=interleave_top interlaced.mkv
ff 30000/1001 null progressive.mkv

# The recipe, with the tools of this build.
mkdir -p logs
parallel --will-cite -j3 "$build/tools/vantrice/vantrice" analyse -q --log logs/{/}.log {} '>' /dev/null ::: captures/*
"$build/tools/report/vantrice-report" --summary logs/*.log > summary.txt
"$build/tools/report/vantrice-report" --summary --json library.json logs/*.log

want=$(printf '%s\n' \
  $'log\tkind\torder\tphase\tcombed\tfix' \
  $'logs/film it\'s.mkv.log\ttelecined\tbff\t2\t16/39\tsetfield=bff,separatefields,doubleweave=first_field=bottom,select=eq(mod(n\\,10)\\,0)+eq(mod(n\\,10)\\,2)+eq(mod(n\\,10)\\,5)+eq(mod(n\\,10)\\,8),settb=AVTB,setpts=N*5/2/FRAME_RATE/TB,fps=source_fps*2/5' \
  $'logs/interlaced.mkv.log\tinterlaced\ttff\t-\t39/39\tbwdif=mode=send_field:parity=tff' \
  $'logs/progressive.mkv.log\tprogressive\t-\t-\t0/39\tnothing to do')
if [ "$(cat summary.txt)" != "$want" ]; then
  echo "FAIL summary:"; cat summary.txt; echo "want:"; echo "$want"
  exit 1
fi
python3 - library.json <<'PY'
import json, sys
logs = json.load(open(sys.argv[1]))["logs"]
got = [(x["log"], x["kind"], x["fix"]["action"]) for x in logs]
want = [("logs/film it's.mkv.log", "telecined", "filter"), ("logs/interlaced.mkv.log", "interlaced", "filter"),
        ("logs/progressive.mkv.log", "progressive", "nothing")]
if got != want:
    sys.exit(f"FAIL summary JSON: {got}")
PY
# A bare name that looks like one of ffmpeg's protocols is still the file of
# that name: the film, not interlaced.mkv through the concat protocol.
cp "captures/film it's.mkv" "captures/concat:interlaced.mkv"
(cd captures && "$src/tools/report/measure-clip.sh" concat:interlaced.mkv ../protocol.log "$build")
(cd captures && "$build/tools/vantrice/vantrice" analyse -q --log ../protocol-analyse.log concat:interlaced.mkv >/dev/null)
for log in protocol.log protocol-analyse.log; do
  kind=$("$build/tools/report/vantrice-report" --summary $log | cut -f2 | tail -1)
  if [ "$kind" != telecined ]; then
    echo "FAIL concat:interlaced.mkv measured as $kind ($log)"; exit 1
  fi
done
# A clip ffmpeg cannot read fails its job, and parallel says so.
printf 'not a video' > captures/broken.mkv
if parallel --will-cite "$src/tools/report/measure-clip.sh" {} logs/{/}.log "$build" ::: captures/broken.mkv \
     2>/dev/null; then
  echo "FAIL a broken clip measured without an error"; exit 1
fi
if [ -e logs/broken.mkv.log ]; then
  echo "FAIL a broken clip left a log"; exit 1
fi
echo "summary recipe passed"
