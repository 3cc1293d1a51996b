#!/usr/bin/env bash
# Runs the VapourSynth host's vspipe (built and cached by
# tests/hosts/vapoursynth.sh, built first if need be) with the arguments
# given, in the environment it needs: its Python module on PYTHONPATH.
#
#   tests/hosts/vspipe.sh [vspipe options] SCRIPT.vpy OUTPUT
#   e.g. tests/hosts/vspipe.sh -c y4m clip.vpy -
#
# A script loads Debian's FFMS2 as its file source with
#   core.std.LoadPlugin("/usr/lib/x86_64-linux-gnu/libffms2.so.5")
#   clip = core.ffms2.Source("clip.y4m", cache=False)   # no index file beside the clip
set -euo pipefail
prefix=$("$(dirname "$0")/vapoursynth.sh")
site=("$prefix"/lib/python3*/site-packages)
export PYTHONPATH=${site[0]}${PYTHONPATH:+:$PYTHONPATH}
exec "$prefix/bin/vspipe" "$@"
