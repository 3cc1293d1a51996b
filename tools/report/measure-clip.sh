#!/usr/bin/env bash
# measure-clip.sh CLIP LOG [BUILD_DIR]: measures CLIP (any file ffmpeg
# reads) with vantrice and writes its comb log, ten scores a line, to LOG.
# One clip per call, so that GNU parallel can run one per core. The clip's
# name never enters the script text: ffmpeg decodes it into a pipe, and the
# log is written in a folder of its own, then moved to LOG.
set -euo pipefail
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: measure-clip.sh CLIP LOG [BUILD_DIR]" >&2
  exit 2
fi
clip=$1
log=$2
build=$(cd "${3:-$(dirname "$0")/../../build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# file: keeps ffmpeg from reading a name such as "concat:..." as a protocol;
# passthrough: every frame once, also of a clip of variable frame rate.
ffmpeg -nostdin -hide_banner -loglevel error -i "file:$clip" -map 0:v:0 -fps_mode passthrough -pix_fmt yuv422p \
  -f yuv4mpegpipe - |
  (cd "$work" && "$build/tools/run/vantrice-run" -q -e "LoadPlugin(\"$build/adapters/avisynth_v1/libvantrice.so\")
Y4MSource(\"-\")
vantrice(param3=10)")
mv "$work/vantrice.txt" "$log"
