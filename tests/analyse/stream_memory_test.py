#!/usr/bin/env python3
"""Peak memory of a Y4M stream on standard input does not grow with its
length: vantrice analyse and the plugin in vantrice-run over Y4MSource("-"),
each on 200 and on 2,000 frames (230 MB more of stream), measured by
peak_memory_probe. A reader that keeps the stream would grow by all of it.

usage: stream_memory_test.py VANTRICE VANTRICE_RUN PLUGIN PEAK_MEMORY_PROBE WORK_DIR
"""
import os
import shutil
import subprocess
import sys

VANTRICE, RUN, PLUGIN, PROBE, WORK = sys.argv[1:6]
shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)
# Room for what grows with the clip (its scores, a few kB per thousand
# frames) and the allocator's moods; far below the stream's growth.
SLACK_KB = 16 * 1024


def peak_kb(frames, command):
    out = os.path.join(WORK, "peak")
    for log in ("analyse.log", "run.log"):  # the plugin appends
        if os.path.exists(os.path.join(WORK, log)):
            os.remove(os.path.join(WORK, log))
    decode = subprocess.Popen(["ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                               "testsrc2=size=320x240:rate=30000/1001", "-frames:v", str(frames),
                               "-pix_fmt", "yuv420p", "-f", "yuv4mpegpipe", "-"], stdout=subprocess.PIPE)
    r = subprocess.run([PROBE, out, *command], stdin=decode.stdout, capture_output=True, cwd=WORK)
    decode.stdout.close()
    decode.wait()
    if r.returncode != 0:
        print("FAIL %s: exit %d: %s" % (command[0], r.returncode, r.stderr.decode()))
        sys.exit(1)
    with open(out) as f:
        return int(f.read())


script = 'LoadPlugin("%s")\nY4MSource("-")\nConvertToYUY2()\nvantrice(param1="run.log", param3=10)\n' % PLUGIN
commands = [("vantrice analyse -", [VANTRICE, "analyse", "-q", "--log", "analyse.log", "-"], "analyse.log"),
            ("vantrice run over Y4MSource(\"-\")", [RUN, "-q", "-e", script], "run.log")]
failed = 0
for name, command, log in commands:
    short, long = peak_kb(200, command), peak_kb(2000, command)
    lines = open(os.path.join(WORK, log), "rb").read().count(b"\n")
    ok = long < short + SLACK_KB and lines == 1999
    print("%s %s: %d kB at 200 frames, %d kB at 2,000 (%d lines logged)" % ("ok  " if ok else "FAIL", name, short,
                                                                             long, lines))
    failed += not ok
print("%d passed, %d failed" % (len(commands) - failed, failed))
sys.exit(1 if failed else 0)
