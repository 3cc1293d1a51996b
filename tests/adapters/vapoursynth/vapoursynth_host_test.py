#!/usr/bin/env python3
"""The VapourSynth plugin in the real VapourSynth, driven through vspipe, with
Debian's FFMS2 as the file source, against the Linux build of the AviSynth
plugin in vantrice-run on the same pictures.

usage: vapoursynth_host_test.py --vapoursynth PREFIX --plugin SO --run VANTRICE_RUN
           --avs-plugin SO --report VANTRICE_REPORT --ffms2 LIB --clips DIR --work DIR
           [unittest arguments, e.g. a class name]
"""
import argparse
import glob
import json
import os
import re
import shlex
import subprocess
import sys
import unittest

parser = argparse.ArgumentParser()
for name in ("vapoursynth", "plugin", "run", "avs-plugin", "report", "ffms2", "clips", "work"):
    parser.add_argument("--" + name, required=True)
ARGS, UNITTEST_ARGS = parser.parse_known_args()
# Scripts and runs work in folders of their own: every path absolute.
for name, value in vars(ARGS).items():
    setattr(ARGS, name, os.path.abspath(value))
os.makedirs(ARGS.work, exist_ok=True)

VSPIPE = os.path.join(ARGS.vapoursynth, "bin", "vspipe")
SITE = glob.glob(os.path.join(ARGS.vapoursynth, "lib", "python3*", "site-packages"))
VS_ENV = dict(os.environ, PYTHONPATH=":".join(SITE + [os.environ.get("PYTHONPATH", "")]).rstrip(":"))
PROPERTY = "VantriceCombScores"
LINE = re.compile(rb"^ *\d+( +\d+){10}$")
# A run that hangs is a failure, not a stuck suite.
TIMEOUT = 120

# The test clips (tests/run/make_clips.sh), 12 frames each, 4:2:2.
CLIPS = ["telecined_720", "tff_720", "bff_720", "progressive_720",
         "telecined_358", "tff_358", "bff_358", "progressive_358", "two_frames"]


def clip_path(name):
    return os.path.join(ARGS.clips, name + ".y4m")


def work_path(*parts):
    path = os.path.join(ARGS.work, *parts)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", *args],
                   check=True, timeout=TIMEOUT)


def as_420(name):
    """The clip converted to 4:2:0 by ffmpeg: a file both hosts read."""
    out = work_path("clips", name + "_420.y4m")
    if not os.path.exists(out):
        ffmpeg("-i", clip_path(name), "-pix_fmt", "yuv420p", out + ".part.y4m")
        os.replace(out + ".part.y4m", out)
    return out


def long_telecined():
    """120 frames of 720x480, enough for many frames in flight at once."""
    out = work_path("clips", "telecined_long.y4m")
    if not os.path.exists(out):
        ffmpeg("-f", "lavfi", "-i", "testsrc2=size=720x480:rate=24000/1001",
               "-vf", "telecine=first_field=top:pattern=23", "-frames:v", "120", "-pix_fmt", "yuv422p",
               out + ".part.y4m")
        os.replace(out + ".part.y4m", out)
    return out


# --- VapourSynth ---

def vpy(body, source=None):
    """A script: the two plugins loaded, `clip` read from source, then body."""
    lines = ["import vapoursynth as vs", "core = vs.core",
             f"core.std.LoadPlugin({ARGS.ffms2!r})", f"core.std.LoadPlugin({ARGS.plugin!r})"]
    if source:
        lines.append(f"clip = core.ffms2.Source({source!r}, cache=False)")
    return "\n".join(lines + [body, ""])


_scripts = 0


def vspipe(script, *options, output="--", cwd=None):
    """Runs vspipe on the script text; returns the finished process (bytes)."""
    global _scripts
    _scripts += 1
    path = work_path("scripts", f"{os.getpid()}-{_scripts}.vpy")
    with open(path, "w") as f:
        f.write(script)
    return subprocess.run([VSPIPE, *options, path, output], capture_output=True, env=VS_ENV, cwd=cwd,
                          timeout=TIMEOUT)


def checked(done):
    """The run succeeded and left nothing behind: the core, when freed, warns
    of frames and filter instances still held."""
    if done.returncode != 0:
        raise AssertionError(f"vspipe failed ({done.returncode}): {done.stderr.decode(errors='replace')}")
    if b"Core freed but" in done.stderr:
        raise AssertionError(f"vspipe left references behind: {done.stderr.decode(errors='replace')}")
    return done


def properties(script, requests):
    """The scores property of every output frame, in frame order (vspipe --json)."""
    json_path = work_path("json", f"{os.getpid()}-{_scripts + 1}.json")
    checked(vspipe(script, "-r", str(requests), "-j", json_path))
    with open(json_path) as f:
        return [frame[PROPERTY] for frame in json.load(f)]


# --- the reference: vantrice-run with the AviSynth plugin ---

def linux_log(source, params, convert=False):
    """vantrice-run's log lines for the clip (Y4MSource), as bytes without CR LF."""
    log = work_path("linux", f"{os.getpid()}-{abs(hash((source, params, convert)))}.txt")
    if os.path.exists(log):
        os.remove(log)
    script = f'LoadPlugin("{ARGS.avs_plugin}")\nY4MSource("{source}")\n'
    script += "ConvertToYUY2()\n" * convert
    script += f'vantrice(param1="{log}"{", " + params if params else ""})\n'
    subprocess.run([ARGS.run, "-q", "-e", script], check=True, timeout=TIMEOUT)
    with open(log, "rb") as f:
        data = f.read()
    assert data.endswith(b"\r\n"), f"vantrice-run's log {log} does not end in CR LF"
    return data[:-2].split(b"\r\n")


def columns(lines):
    return [[int(v) for v in line.split()[1:]] for line in lines]


def log_lines(path):
    with open(path, "rb") as f:
        data = f.read()
    if not data:
        return []
    assert data.endswith(b"\r\n"), f"{path} does not end in CR LF"
    return data[:-2].split(b"\r\n")


# The same pictures in VapourSynth and in vantrice-run: (format, the clip in
# the script, the reference's file, whether the reference converts it).
def formats(name):
    path = clip_path(name)
    return [
        ("YUV422P8", "clip", path, False),
        ("YUV420P8", None, as_420(name), True),
        ("Gray8", "core.std.ShufflePlanes(clip, 0, vs.GRAY)", path, False),
        ("YUV444P8", "core.resize.Point(clip, format=vs.YUV444P8)", path, False),
    ]


def scored_script(name, form, expression, arguments=""):
    source = as_420(name) if form == "YUV420P8" else clip_path(name)
    body = (f"clip = {expression or 'clip'}\n"
            f"assert clip.format.name == {form!r}, clip.format.name\n"
            f"core.vantrice.CombScores(clip{', ' + arguments if arguments else ''}).set_output()")
    return vpy(body, source)


class Scores(unittest.TestCase):
    def test_property_equals_the_linux_log(self):
        # Every clip in every format, default threshold; a threshold and a
        # negative one on some, as the AviSynth builds take them.
        cases = [(name, "", "") for name in CLIPS]
        cases += [("telecined_720", "threshold=2", "param2=2"), ("tff_358", "threshold=7", "param2=7"),
                  ("progressive_358", "threshold=-5", "param2=-5"),
                  ("bff_358", "threshold=2**40", "param2=2147483647")]  # beyond 32 bits: saturated
        for name, arguments, params in cases:
            for form, expression, reference, convert in formats(name):
                with self.subTest(clip=name, format=form, arguments=arguments):
                    want = columns(linux_log(reference, ", ".join(filter(None, [params, "param3=10"])), convert))
                    got = properties(scored_script(name, form, expression, arguments), 8)
                    self.assertEqual(len(got), 11 if name != "two_frames" else 1)
                    self.assertEqual(got, want)

    def test_property_is_the_same_with_one_request_and_with_eight(self):
        long = long_telecined()
        script = vpy("core.vantrice.CombScores(clip).set_output()", long)
        one, eight = properties(script, 1), properties(script, 8)
        self.assertEqual(len(one), 119)
        self.assertEqual(one, eight)
        self.assertEqual(one, columns(linux_log(long, "param3=10")))


class Log(unittest.TestCase):
    def test_lines_as_a_set_are_vantrice_runs(self):
        long = long_telecined()
        for requests in (1, 8, 16):
            for arguments, params in (("", "param3=10"), ("selector=3", "param3=3"), ("selector=0, threshold=2",
                                                                                      "param3=0, param2=2")):
                with self.subTest(requests=requests, arguments=arguments):
                    log = work_path("logs", f"long-{requests}-{abs(hash(arguments))}.txt")
                    if os.path.exists(log):
                        os.remove(log)
                    call = f"core.vantrice.CombScores(clip, log={log!r}{', ' + arguments if arguments else ''})"
                    checked(vspipe(vpy(call + ".set_output()", long), "-r", str(requests)))
                    got = log_lines(log)
                    want = linux_log(long, params)
                    width = 96 if not arguments else 15
                    for line in got:
                        self.assertEqual(len(line), width, line)
                    self.assertEqual(set(got), set(want))
                    self.assertEqual(len(want), 119)
                    if requests == 1:
                        self.assertEqual(got, want)  # one frame at a time: in order, once each

    def test_frames_asked_for_again_are_logged_again(self):
        # Filters of their own, so that no cache answers for them; one log.
        log = work_path("logs", "again.txt")
        if os.path.exists(log):
            os.remove(log)
        body = (f"for n in (4, 0, 4):\n"
                f"    core.vantrice.CombScores(clip, log={log!r}).get_frame(n)\n"
                f"core.vantrice.CombScores(clip, log={log!r}).set_output()")
        checked(vspipe(vpy(body, clip_path("telecined_358")), "-r", "4"))
        want = linux_log(clip_path("telecined_358"), "param3=10")
        got = log_lines(log)
        self.assertEqual(got[:3], [want[4], want[0], want[4]])
        self.assertEqual(sorted(got[3:]), sorted(want))

    def test_no_log_unless_one_is_named(self):
        folder = work_path("no_log", "cwd", "x")
        folder = os.path.dirname(folder)
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
        checked(vspipe(vpy("core.vantrice.CombScores(clip).set_output()", clip_path("telecined_358")), cwd=folder))
        checked(vspipe(vpy("core.vantrice.CombScores(clip, log='').set_output()", clip_path("telecined_358")),
                       cwd=folder))
        self.assertEqual(os.listdir(folder), [])

    def test_a_relative_log_lands_in_the_current_folder(self):
        folder = os.path.dirname(work_path("relative", "x"))
        log = os.path.join(folder, "combs.txt")
        if os.path.exists(log):
            os.remove(log)
        checked(vspipe(vpy("core.vantrice.CombScores(clip, log='combs.txt').set_output()",
                           clip_path("bff_358")), cwd=folder))
        self.assertEqual(sorted(log_lines(log)), sorted(linux_log(clip_path("bff_358"), "param3=10")))


class PassThrough(unittest.TestCase):
    def test_output_frames_are_the_input_frames(self):
        for name in ("telecined_720", "tff_358", "two_frames"):
            for form, expression, _, _ in formats(name):
                with self.subTest(clip=name, format=form):
                    source = as_420(name) if form == "YUV420P8" else clip_path(name)
                    prepared = f"clip = {expression or 'clip'}\n"
                    scored = checked(vspipe(vpy(prepared + "core.vantrice.CombScores(clip).set_output()", source),
                                            "-c", "y4m", "-r", "8", output="-")).stdout
                    trimmed = checked(vspipe(vpy(prepared + "clip[:-1].set_output()", source), "-c", "y4m",
                                             output="-")).stdout
                    self.assertGreater(len(trimmed), 100)
                    self.assertTrue(scored == trimmed, f"{len(scored)} bytes against {len(trimmed)}")

    def test_frame_n_shares_its_planes_and_keeps_its_properties(self):
        body = """
scored = core.vantrice.CombScores(clip)
for n in range(scored.num_frames):
    a, b = clip.get_frame(n), scored.get_frame(n)
    for p in range(a.format.num_planes):
        assert a.get_read_ptr(p).value == b.get_read_ptr(p).value, f"frame {n} plane {p} is a copy"
    assert sorted(b.props.keys()) == sorted(list(a.props.keys()) + [%r]), (n, b.props.keys())
    for key in a.props.keys():
        assert a.props[key] == b.props[key], (n, key)
    assert len(b.props[%r]) == 10 and all(type(v) is int for v in b.props[%r])
scored.set_output()
""" % (PROPERTY, PROPERTY, PROPERTY)
        checked(vspipe(vpy(body, clip_path("telecined_358"))))

    def test_an_error_of_the_input_reaches_vspipe(self):
        body = """
def fail_at_five(n, clip=clip):
    if n == 5:
        raise ValueError("the input fails at frame five")
    return clip
broken = core.std.FrameEval(clip, fail_at_five)
core.vantrice.CombScores(broken).set_output()
"""
        done = vspipe(vpy(body, clip_path("telecined_358")), "-r", "4")
        self.assertNotEqual(done.returncode, 0)
        self.assertIn(b"the input fails at frame five", done.stderr)


class Refusals(unittest.TestCase):
    def test_every_refusal_stops_vspipe_with_its_message(self):
        folder = os.path.dirname(work_path("refusals", "x"))
        cases = [
            ("RGB", "core.resize.Bicubic(clip, format=vs.RGB24, matrix_in_s='170m')",
             "", "vantrice: RGB24 is not YUV or GRAY; convert it with resize"),
            ("16-bit", "core.resize.Point(clip, format=vs.YUV422P16)", "",
             "vantrice: YUV422P16 does not hold 8-bit integer samples; convert it with resize, "
             "e.g. core.resize.Point(clip, format=vs.YUV422P8"),
            ("10-bit 4:2:0", "core.resize.Point(clip, format=vs.YUV420P10)", "", "format=vs.YUV420P8"),
            ("float", "core.resize.Point(clip, format=vs.GRAYS)", "",
             "vantrice: GrayS does not hold 8-bit integer samples; convert it with resize, "
             "e.g. core.resize.Point(clip, format=vs.GRAY8"),
            ("variable format", "core.std.Splice([clip, core.resize.Point(clip, format=vs.YUV420P8)], mismatch=True)",
             "", "vantrice: the clip's format varies from frame to frame; make it one format with resize"),
            ("variable size", "core.std.Splice([clip, core.std.Crop(clip, right=2)], mismatch=True)", "",
             "vantrice: the clip's frame size varies; make it one size with resize"),
            ("one frame", "core.std.Trim(clip, length=1)", "",
             "vantrice: the clip has 1 frame; at least 2 are needed"),
            ("odd width", "core.std.Crop(core.std.ShufflePlanes(clip, 0, vs.GRAY), right=1)", "",
             "vantrice: the width, 357, must be even; cut a column with std.Crop"),
            ("odd height", "core.std.Crop(core.resize.Point(clip, format=vs.YUV444P8), bottom=1)", "",
             "vantrice: the height, 241, must be even; cut a line with std.Crop"),
            ("odd width and height", "core.std.Crop(core.std.ShufflePlanes(clip, 0, vs.GRAY), right=1, bottom=1)",
             "", "vantrice: the width, 357, must be even"),
            ("selector 11", "clip", "selector=11", "vantrice: selector must be 0 to 9 (that column alone) or 10"),
            ("selector -1", "clip", "selector=-1", "not -1"),
            ("selector 2**32 + 3", "clip", "selector=2**32 + 3", "not 2147483647"),
            ("log in a missing folder", "clip", f"log={os.path.join(folder, 'missing', 'log.txt')!r}",
             "vantrice: cannot open the log \"" + os.path.join(folder, "missing", "log.txt") + "\" for appending"),
            ("log that is a folder", "clip", f"log={folder!r}", f"vantrice: cannot open the log \"{folder}\""),
            ("log path with a NUL byte", "clip", f"log={os.path.join(folder, 'a') + chr(0) + 'b'!r}",
             "vantrice: the log path holds a NUL byte"),
        ]
        for what, expression, arguments, message in cases:
            with self.subTest(what):
                call = f"core.vantrice.CombScores({expression}{', ' + arguments if arguments else ''})"
                done = vspipe(vpy(call + ".set_output()", clip_path("telecined_358")))
                self.assertNotEqual(done.returncode, 0)
                self.assertIn(message, done.stderr.decode(errors="replace"))
                self.assertNotIn(b"Core freed but", done.stderr)  # the input clip let go
        self.assertFalse(os.path.exists(os.path.join(folder, "a")), "a log written at the path cut at its NUL")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + UNITTEST_ARGS, verbosity=2)
