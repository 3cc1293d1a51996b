#!/usr/bin/env python3
"""vantrice analyse as a user meets it, on clips ffmpeg makes here: its log
byte for byte the plugin's in vantrice-run on the same pictures (4:2:0,
4:2:2, 10-bit, variable frame rate, Y4M on standard input), the reports and
the summary of several files, the logs' names in a folder, and the messages
and exit codes of files and paths that cannot be used.

usage: analyse_cli_test.py VANTRICE VANTRICE_RUN PLUGIN WORK_DIR
"""
import os
import shutil
import subprocess
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from check_list import check, failures, passed  # noqa: E402

VANTRICE, RUN, PLUGIN, WORK = sys.argv[1:5]
shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)


def path(name):
    return os.path.join(WORK, name)


def ffmpeg(*args, **kw):
    subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", *args], check=True, **kw)


def analyse(*args, stdin=subprocess.DEVNULL, cwd=WORK):
    return subprocess.run([VANTRICE, "analyse", *args], capture_output=True, stdin=stdin, cwd=cwd)


def read(name):
    with open(path(name), "rb") as f:
        return f.read()


def plugin_log(clip, pix_fmt, threshold):
    """The log of the plugin in vantrice-run over ffmpeg's decoding of clip,
    as the measuring recipe makes it: every frame once, converted to
    pix_fmt, 4:2:0 made YUY2 by our host (the luma as it is)."""
    log = path("plugin.log")
    if os.path.exists(log):
        os.remove(log)
    convert = "ConvertToYUY2()\n" if pix_fmt == "yuv420p" else ""
    script = 'LoadPlugin("%s")\nY4MSource("-")\n%svantrice(param1="%s", param2=%d, param3=10)\n' % (
        PLUGIN, convert, log, threshold)
    decode = subprocess.Popen(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", "file:" + clip, "-map", "0:v:0",
                               "-fps_mode", "passthrough", "-pix_fmt", pix_fmt, "-f", "yuv4mpegpipe", "-"],
                              stdout=subprocess.PIPE)
    subprocess.run([RUN, "-q", "-e", script], stdin=decode.stdout, check=True)
    decode.stdout.close()
    decode.wait()
    with open(log, "rb") as f:
        return f.read()


lavfi = ["-f", "lavfi", "-i"]
# Film telecined 3:2 and interlaced video, coded as a DVD or camera would.
ffmpeg(*lavfi, "testsrc2=size=320x240:rate=24000/1001", "-vf", "telecine", "-frames:v", "60", "-c:v", "libx264",
       "-preset", "veryfast", "-flags", "+ildct+ilme", "-pix_fmt", "yuv420p", path("film.mkv"))
ffmpeg(*lavfi, "testsrc2=size=320x240:rate=60000/1001", "-vf", "tinterlace=mode=interleave_top", "-frames:v", "40",
       "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv422p", path("interlaced 422.mkv"))
ffmpeg(*lavfi, "testsrc2=size=320x240:rate=60000/1001", "-vf", "tinterlace=mode=interleave_bottom", "-frames:v", "30",
       "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p10le", path("ten-bit.mkv"))
# Variable frame rate: frames 20 to 39 last twice as long.
ffmpeg(*lavfi, "testsrc2=size=320x240:rate=30", "-vf", "setpts='if(lt(N,20),N,2*N-20)/30/TB'", "-frames:v", "40",
       "-fps_mode", "passthrough", "-c:v", "libx264", "-preset", "veryfast", path("vfr.mkv"))

cases = [("film.mkv", "yuv422p", 2), ("film.mkv", "yuv422p", 0), ("interlaced 422.mkv", "yuv422p", 2),
         ("ten-bit.mkv", "yuv420p", 2), ("vfr.mkv", "yuv422p", 2)]
for clip, pix_fmt, threshold in cases:
    want = plugin_log(path(clip), pix_fmt, threshold)
    r = analyse("-q", "--threshold", str(threshold), "--log", "a.log", clip)
    got = read("a.log") if os.path.exists(path("a.log")) else b""
    check("%s at threshold %d: the log is the plugin's, byte for byte (%d lines)" % (clip, threshold,
          want.count(b"\n")), r.returncode == 0 and got == want and want.endswith(b"\r\n"),
          r.stderr.decode() + " got %d bytes, want %d" % (len(got), len(want)))

# Y4M on standard input, 4:2:0 and 4:2:2.
for pix_fmt in ("yuv420p", "yuv422p"):
    ffmpeg("-i", path("film.mkv"), "-pix_fmt", pix_fmt, "-f", "yuv4mpegpipe", path("film.y4m"))
    with open(path("film.y4m"), "rb") as y4m:
        r = analyse("-q", "--log", "stdin.log", "-", stdin=y4m)
    check("Y4M " + pix_fmt + " on standard input: the plugin's log", r.returncode == 0 and
          read("stdin.log") == plugin_log(path("film.mkv"), "yuv422p", 2), r.stderr.decode())

# The report: the verdict, and the fix naming the file analysed.
r = analyse("-q", "film.mkv")
out = r.stdout.decode()
check("the report of the telecined clip", r.returncode == 0 and out.startswith("telecined (3:2 pulldown)") and
      "ffmpeg -i 'film.mkv'" in out, out[:300] + r.stderr.decode())
os.makedirs(path("beside"))
shutil.copy(path("film.mkv"), path("beside/film.mkv"))
r = analyse("-q", "beside/film.mkv")
check("nothing written beside the clip", r.returncode == 0 and os.listdir(path("beside")) == ["film.mkv"],
      str(os.listdir(path("beside"))))

# An existing log is replaced, not appended to.
with open(path("old.log"), "wb") as f:
    f.write(b"     0        1        1        1        1        1        1        1        1        1        1\r\n" * 500)
r = analyse("-q", "--log", "old.log", "film.mkv")
check("an existing log is replaced", r.returncode == 0 and read("old.log") == plugin_log(path("film.mkv"), "yuv422p", 2))

# Several files: their reports in order, then the summary; any number at once alike.
os.makedirs(path("a"))
os.makedirs(path("b"))
shutil.copy(path("film.mkv"), path("a/clip.mkv"))
shutil.copy(path("interlaced 422.mkv"), path("b/clip.mkv"))
files = ["a/clip.mkv", "b/clip.mkv", "interlaced 422.mkv"]
before = sorted(os.listdir(path("a")))
one = analyse("-q", "--logs", "logs", *files)
three = analyse("-q", "--jobs", "3", "--logs", "logs3", *files)
out = one.stdout.decode()
check("several files: each report, then the summary", one.returncode == 0 and out.startswith("== a/clip.mkv\n") and
      out.index("== b/clip.mkv") < out.index("== interlaced 422.mkv") < out.index("log\tkind\torder") and
      "\na/clip.mkv\ttelecined\ttff\t" in out and "\nb/clip.mkv\t" in out and "\ninterlaced 422.mkv\t" in out,
      out[-600:])
check("--jobs 3 prints what --jobs 1 does", three.returncode == 0 and three.stdout == one.stdout,
      three.stderr.decode())
names = sorted(os.listdir(path("logs")))
logs = ["a%2Fclip.mkv.log", "b%2Fclip.mkv.log", "interlaced 422.mkv.log"]
check("--logs: one log per input and its block file, shared names by their whole path",
      names == sorted(logs + [log + ".blocks" for log in logs]) and
      sorted(os.listdir(path("logs3"))) == names, str(names))
check("--logs: each log the plugin's", read("logs/a%2Fclip.mkv.log") == plugin_log(path("film.mkv"), "yuv422p", 2)
      and read("logs/b%2Fclip.mkv.log") == read("logs/interlaced 422.mkv.log") == read("logs3/b%2Fclip.mkv.log"))
check("nothing written beside the clips", sorted(os.listdir(path("a"))) == before, str(os.listdir(path("a"))))

# Files that cannot be used: a message, exit 1, and the other files analysed all the same.
ffmpeg(*lavfi, "sine=duration=1", path("sound.wav"))
with open(path("notes.txt"), "w") as f:
    f.write("not a video\n")
# The frame size changes at frame 10, as where two captures were joined.
ffmpeg(*lavfi, "testsrc2=size=320x240:rate=25", "-frames:v", "10", "-c:v", "mpeg2video", path("part1.ts"))
ffmpeg(*lavfi, "testsrc2=size=352x288:rate=25", "-frames:v", "10", "-c:v", "mpeg2video", path("part2.ts"))
with open(path("joined.ts"), "wb") as f:
    f.write(read("part1.ts") + read("part2.ts"))
ffmpeg(*lavfi, "testsrc2=size=320x240:rate=25", "-frames:v", "1", "-c:v", "libx264", path("one.mkv"))
with open(path("odd.gray"), "wb") as f:
    f.write(os.urandom(321 * 240 * 4))
ffmpeg("-f", "rawvideo", "-pix_fmt", "gray", "-s", "321x240", "-r", "25", "-i", path("odd.gray"), "-c:v", "ffv1",
       path("odd.mkv"))
bad = [
    ("missing.mkv", "cannot open: No such file or directory"),
    ("sound.wav", "has no video stream"),
    ("notes.txt", "cannot open"),
    ("joined.ts", " is 352x288, frame 0 320x240: the clip changes its frame size; cut it where the size changes"),
    ("one.mkv", "has 1 frame: at least 2 are needed"),
    ("odd.mkv", "cannot be measured: its frames are 321x240, and the width must be even"),
]
for name, message in bad:
    r = analyse("-q", "--log", "bad.log", name)
    err = r.stderr.decode()
    check("%s: exit 1 and '%s'" % (name, message), r.returncode == 1 and ("vantrice analyse: " + name + ": ") in err and message in err and
          not os.path.exists(path("bad.log")), err)
r = analyse("-q", "missing.mkv", "film.mkv", "joined.ts")
out, err = r.stdout.decode(), r.stderr.decode()
check("a file that fails leaves the others analysed", r.returncode == 1 and "== film.mkv\ntelecined" in out and
      "\nfilm.mkv\ttelecined" in out and "missing.mkv: cannot open" in err and "joined.ts: frame " in err, out + err)
shutil.copy(path("film.mkv"), path("precious.mkv"))
r = analyse("-q", "--log", "precious.mkv", "precious.mkv")
check("a log named as the input is refused, the input kept", r.returncode == 1 and
      "precious.mkv: is the log named" in r.stderr.decode() and read("precious.mkv") == read("film.mkv"),
      r.stderr.decode())
for log, message in [("/nonexistent/dir/x.log", "cannot write the log /nonexistent/dir/x.log: No such file or directory"),
                     ("/dev/full", "cannot write the log /dev/full: No space left on device")]:
    r = analyse("-q", "--log", log, "film.mkv")
    check("log %s: exit 1 and its message" % log, r.returncode == 1 and message in r.stderr.decode(), r.stderr.decode())

# Usage errors: exit 2.
for args, message in [(["--log", "x.log", "film.mkv", "vfr.mkv"], "--log names one log"),
                      (["--threshold", "256", "film.mkv"], "--threshold takes a whole number from 0 to 255"),
                      (["--svg", "p.svg", "film.mkv", "vfr.mkv"], "--svg plots one input"),
                      (["--html", "p.html", "film.mkv", "vfr.mkv"], "--html makes the page of one input"),
                      (["film.mkv", "film.mkv"], "film.mkv is named twice"), (["--frob", "film.mkv"], "unknown option"),
                      ([], "no file named")]:
    r = analyse(*args)
    check("usage: %s" % message, r.returncode == 2 and message in r.stderr.decode(), r.stderr.decode())

# Progress: on when asked (as on a terminal), with the rate and time left; off with -q and when not a terminal.
r = analyse("--progress", "film.mkv")
err = r.stderr.decode()
check("--progress: frames, rate, time left", "frame 59/" in err and " fps" in err and "ETA" in err, err)
check("no progress when standard error is not a terminal, nor with -q",
      analyse("film.mkv").stderr == b"" and analyse("-q", "--progress", "film.mkv").stderr == b"")

print("%d passed, %d failed" % (passed(), len(failures)))
if failures:
    print("failed: " + ", ".join(failures))
    sys.exit(1)
