#!/usr/bin/env python3
"""The report's AviSynth and VapourSynth fixes proven in the real hosts. A
clip made with ffmpeg is measured (vantrice analyse), and the fix the report
writes for the host is run in it as written, on the clip as the host's source
reads it: AviSynth+ 3.7.5 through avisynthplus-run over a Y4M source
plugin, VapourSynth R65 through vspipe over FFMS2. The fixed clip must hold
exactly the film frames whose two fields are in the clip, luma bit for bit,
at the film's rate; it is measured again in the same host with vantrice's
plugin for that host, and that log must read progressive, no frame combed
(VapourSynth logs in the order frames finish: the report sorts them).

Footage made as real footage is (footage.py: held drawings, edits after the
telecine, a fade, a grainy still before film, a slow pan in shifted 2:2)
must give back what it was made from: each film frame woven from its own two
fields, a still's frames whole.

usage: host_round_trip_test.py avisynthplus RUN Y4M_SOURCE PLUGIN BUILD_DIR REPORT WORK CASE
       host_round_trip_test.py vapoursynth VS_PREFIX FFMS2 PLUGIN BUILD_DIR REPORT WORK CASE
"""
import glob
import json
import os
import shutil
import subprocess
import sys
import typing

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from film_clips import Film, ffmpeg, fixed_clip_checks, frames_differ, luma, measure, start_case, y4m_info  # noqa: E402
from footage import Clip, Piece, expected_frames, make_clip, matches  # noqa: E402
from report_json import report_problems  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from check_list import check, failures  # noqa: E402

HOST = sys.argv[1]
HOST_PROGRAM, SOURCE_PLUGIN, PLUGIN, BUILD, REPORT, WORK = map(os.path.abspath, sys.argv[2:8])
CASE = sys.argv[8]
HOST_ENV = None
if HOST == "vapoursynth":
    # vspipe of the VapourSynth built from the host material, with its
    # Python module.
    site = glob.glob(os.path.join(HOST_PROGRAM, "lib", "python3*", "site-packages"))
    HOST_ENV = dict(os.environ, PYTHONPATH=":".join(site + [os.environ.get("PYTHONPATH", "")]).rstrip(":"))
    HOST_PROGRAM = os.path.join(HOST_PROGRAM, "bin", "vspipe")
SOURCE = "testsrc2=size=640x480"
FILM_FRAMES = 96
FIELDS = "60000/1001"


class Case(typing.NamedTuple):
    make: typing.Callable
    kind: str
    film: typing.Optional[Film] = None
    rate: str = "24000/1001"
    frames: float = 0   # frames out per frame in, where not exact
    slack: int = 0
    # What the host's script must do: give progressive frames back
    # ("progressive"), mark interlaced frames for the user's deinterlacer and
    # leave them as they are ("marked"), keep each range's rate and every
    # frame's duration ("variable"), or be absent ("none").
    expect: str = "progressive"
    footage: typing.Optional[Clip] = None  # made as real footage is: judged against what it was made from


def film(cadence, order, cut=0, rate="24000/1001"):
    f = Film(cadence, order, cut, rate)
    out_rate = rate if cadence == "2:2 shifted" else "24000/1001"
    return Case(lambda out: f.make(out, SOURCE, FILM_FRAMES), "telecined", f, out_rate)


def interlaced(out):
    ffmpeg("-f", "lavfi", "-i", f"{SOURCE}:rate={FIELDS}", "-vf", "tinterlace=mode=interleave_top", "-frames:v", "60",
           "-pix_fmt", "yuv422p", out)
    return out


def hybrid(out):
    # Film, a stretch of interlaced video, film again, top field first.
    pieces = []
    for i, (rate, vf, skip) in enumerate((("24000/1001", "telecine=first_field=top", 0),
                                          (FIELDS, "tinterlace=mode=interleave_top", 60),
                                          ("24000/1001", "telecine=first_field=top", 80))):
        piece = f"{out}.{i}.y4m"
        ffmpeg("-f", "lavfi", "-i", f"{SOURCE}:rate={rate}", "-vf", f"trim=start_frame={skip},setpts=PTS-STARTPTS,{vf}",
               "-frames:v", "60", "-pix_fmt", "yuv422p", piece)
        pieces.append(piece)
    ffmpeg(*sum((["-i", p] for p in pieces), []), "-filter_complex", "[0:v][1:v][2:v]concat=n=3:v=1[v]", "-map", "[v]",
           "-pix_fmt", "yuv422p", out)
    for p in pieces:
        os.remove(p)
    return out


BREAK = Film("3:2", "bff", chain="telecine=first_field=bottom,select='not(between(n\\,50\\,51))',"
             "setpts=N/(30000/1001)/TB")
VIDEO_FRAMES = 60


def video(out):
    ffmpeg("-f", "lavfi", "-i", f"{SOURCE}:rate=30000/1001", "-vf", "trim=start_frame=500,setpts=PTS-STARTPTS",
           "-frames:v", str(VIDEO_FRAMES), "-pix_fmt", "yuv422p", out)
    return out


def film_beside_video(out):
    # Full-rate video, then film: no one rate keeps both.
    pieces = [video(out + ".1.y4m"), Film("3:2", "tff").make(out + ".2.y4m", SOURCE, FILM_FRAMES)]
    ffmpeg("-i", pieces[0], "-i", pieces[1], "-filter_complex", "[0:v][1:v]concat=n=2:v=1[v]", "-map", "[v]",
           "-pix_fmt", "yuv422p", out)
    for p in pieces:
        os.remove(p)
    return out

def footage(clip, expect="progressive", rate="24000/1001"):
    return Case(None, clip.kind, rate=rate, expect=expect, footage=clip)


CASES = {
    "32-tff": film("3:2", "tff"),
    "32-bff-cut-2": film("3:2", "bff", cut=2),
    "2332-tff-cut-3": film("2:3:3:2", "tff", cut=3),
    "2332-bff": film("2:3:3:2", "bff"),
    "euro-tff-cut-12": film("euro", "tff", cut=12),
    "euro-bff": film("euro", "bff"),
    "shifted-tff": film("2:2 shifted", "tff", rate="25/1"),
    "shifted-bff": film("2:2 shifted", "bff", rate="25/1"),
    "cadence-break": Case(lambda out: BREAK.make(out, SOURCE, FILM_FRAMES), "mixed", BREAK),
    # AviSynth's Bob at the field rate: every field a frame; VapourSynth's
    # std has no deinterlacer: the clip marked for the user's own.
    "interlaced-tff": Case(interlaced, "interlaced", rate=FIELDS, frames=2),
    "interlaced-tff-marked": Case(interlaced, "interlaced", rate="30000/1001", frames=1, expect="marked"),
    # Film beside an interlaced stretch, joined at the film's rate.
    "film-with-interlaced-stretch": Case(hybrid, "mixed", frames=4 / 5, slack=2),
    # Film beside full-rate video: VapourSynth keeps both rates, frame by
    # frame; an AviSynth clip has one rate, so there is no script.
    "film-beside-video": Case(film_beside_video, "mixed", expect="variable"),
    "film-beside-video-none": Case(film_beside_video, "mixed", expect="none"),
    # Animation: drawings held for a mix of film frames, telecined.
    "anime-held": footage(Clip("anime", (352, 240), [Piece("film", "cel", 7, 0, 80, "3:2", "bff", cut=1,
                                                           holds=(2, 2, 3, 1, 2, 3))], "telecined", "bff", "3:2")),
    # Film edited after the telecine: three scenes, each cut into its cycle
    # elsewhere, a range each.
    "edits": footage(Clip("edits", (480, 360), [
        Piece("film", "rgbtestsrc", 3, 0, 30, "3:2", "tff", cut=0, end=22),
        Piece("film", "colorchart", 9, 0, 30, "3:2", "tff", cut=4, skip=40, end=20),
        Piece("film", "testsrc2", 1, 0, 30, "3:2", "tff", cut=1, skip=100, end=24)], "mixed", "tff")),
    # A fade at the video rate over telecined film.
    "fade": footage(Clip("fade", (480, 360), [Piece("film", "testsrc2", 6, 4, 80, "3:2", "bff", fade="out")],
                         "telecined", "bff", "3:2")),
    # A grainy still on video, then film: VapourSynth keeps each frame's
    # duration; an AviSynth clip has one rate, so there is no script.
    "grain-still-then-film": footage(Clip("still", (480, 360), [
        Piece("still", "smptehdbars", 2, 6, 45), Piece("film", "smptehdbars", 2, 6, 60, "3:2", "bff", cut=2)],
        "mixed", "bff", variable=True), expect="variable-footage"),
    "grain-still-then-film-none": footage(Clip("still", (480, 360), [
        Piece("still", "smptehdbars", 2, 6, 45), Piece("film", "smptehdbars", 2, 6, 60, "3:2", "bff", cut=2)],
        "mixed", "bff", variable=True), expect="none"),
    # A slow pan, 2:2 with the fields shifted by one.
    "slow-pan-shifted": footage(Clip("pan", (720, 576), [Piece("film", "pan", 7, 0, 60, "2:2 shifted", "bff")],
                                     "telecined", "bff", "2:2 shifted"), rate="25/1"),
}


def run(args):
    done = subprocess.run(args, capture_output=True, text=True, env=HOST_ENV)
    check(" ".join(os.path.basename(a) for a in args[:2]) + " runs", done.returncode == 0, done.stderr[-2000:])
    return done


def avisynth_fix(clip, script_lines, fixed, after_log, work):
    """The fix in AviSynth+, written to `fixed`; the fixed clip measured
    again in AviSynth+ into `after_log`."""
    script = os.path.join(work, "fix.avs")
    with open(script, "w") as f:
        f.write(f'LoadPlugin("{SOURCE_PLUGIN}")\nY4MSource("{clip}")\n{script_lines}')
    run([HOST_PROGRAM, "-o", fixed, script])
    measure = os.path.join(work, "measure.avs")
    with open(measure, "w") as f:
        f.write(f'LoadPlugin("{SOURCE_PLUGIN}")\nLoadPlugin("{PLUGIN}")\nY4MSource("{fixed}")\n'
                f'vantrice(param1="{after_log}", param3=10)\n')
    run([HOST_PROGRAM, measure])


def vapoursynth_fix(clip, script_lines, fixed, after_log, work):
    """The same in VapourSynth, with vspipe."""
    head = ("import vapoursynth as vs\ncore = vs.core\n"
            f"core.std.LoadPlugin({SOURCE_PLUGIN!r})\ncore.std.LoadPlugin({PLUGIN!r})\n")
    script = os.path.join(work, "fix.vpy")
    with open(script, "w") as f:
        f.write(head + f"clip = core.ffms2.Source({clip!r}, cache=False)\n{script_lines}clip.set_output()\n")
    run([HOST_PROGRAM, "-c", "y4m", "--timecodes", os.path.join(work, "timecodes.txt"), "--json",
         os.path.join(work, "properties.json"), script, fixed])
    measure = os.path.join(work, "measure.vpy")
    with open(measure, "w") as f:
        f.write(head + f"clip = core.ffms2.Source({fixed!r}, cache=False)\n"
                f"clip = core.vantrice.CombScores(clip, log={after_log!r}, selector=10)\nclip.set_output()\n")
    run([HOST_PROGRAM, "-r", "8", measure, "--"])


case, work = start_case(CASES, CASE, WORK)
truths = None
if case.footage:
    clip, truths = make_clip(case.footage, work)
else:
    clip = case.make(os.path.join(work, "clip.y4m"))
log = os.path.join(work, "before.log")
measure(clip, log, BUILD)
report = json.loads(subprocess.run([REPORT, log, "--json", "-"], capture_output=True, text=True, check=True).stdout)
check("JSON has every key, of its type", not report_problems(report, True), report_problems(report, True))
check(f"kind {case.kind}", report["kind"] == case.kind, report["verdict"])
lines = report["fix"]["avisynth" if HOST == "avisynthplus" else "vapoursynth"]
check("a script for the host" if case.expect != "none" else "no script for the host",
      (lines is not None) == (case.expect != "none"), report["fix"])
if lines:
    print(f"-- {HOST}:\n{lines}--")
    fixed, after_log = os.path.join(work, "fixed.y4m"), os.path.join(work, "after.log")
    (avisynth_fix if HOST == "avisynthplus" else vapoursynth_fix)(clip, lines, fixed, after_log, work)
    if os.path.exists(fixed) and case.footage:
        if case.expect == "variable-footage":
            with open(os.path.join(work, "timecodes.txt")) as f:
                times = [float(t) for t in f.read().split("\n")[1:] if t.strip()]
            steps = {round(b - a) for a, b in zip(times, times[1:])}
            check("each frame with its own duration: the video's 33 ms, the film's 42 ms", steps <= {33, 34, 41, 42},
                  sorted(steps))
        else:
            check(f"rate {case.rate}", y4m_info(fixed)[0] == case.rate, y4m_info(fixed)[0])
        got, expected = luma(fixed), expected_frames(case.footage, truths, luma(clip))
        check("what the clip was made from: each film frame woven from its two fields, a still's frames whole",
              matches(got, expected), f"{len(got)} frames for {sum(len(e[1]) for e in expected)}")
    elif os.path.exists(fixed) and case.expect == "variable":
        # Each frame once, with its own duration: the video's 1001/30000 s,
        # then the film's 1001/24000 s (the film's first two frames weave
        # clean and may go with the video).
        with open(os.path.join(work, "timecodes.txt")) as f:
            times = [float(t) for t in f.read().split("\n")[1:] if t.strip()]
        steps = [round(b - a) for a, b in zip(times, times[1:])]
        check("the video's frames 33 ms apart, the film's 42 ms", set(steps[:VIDEO_FRAMES - 1]) <= {33, 34} and
              set(steps[VIDEO_FRAMES + 2:]) <= {41, 42}, steps)
        differ = frames_differ(luma(fixed), luma(video(os.path.join(work, "video.y4m"))) +
                               Film("3:2", "tff").reference(work, SOURCE, FILM_FRAMES))
        check("the video's frames and the film's, luma identical", not differ, differ)
    elif os.path.exists(fixed) and case.expect == "marked":
        with open(os.path.join(work, "properties.json")) as f:
            properties = json.load(f)
        check("every frame marked top field first, for the deinterlacer",
              {frame.get("_FieldBased") for frame in properties} == {2}, properties[:2])
        check("the frames as they are", luma(fixed) == luma(clip))
    elif os.path.exists(fixed):
        reference = case.film and (lambda: case.film.reference(work, SOURCE, FILM_FRAMES))
        for name, ok, detail in fixed_clip_checks(fixed, case.rate, reference, y4m_info(clip)[1], case.frames,
                                                  case.slack):
            check(name, ok, detail)
    if os.path.exists(after_log) and case.expect != "marked" and not case.footage:
        after = json.loads(subprocess.run([REPORT, after_log, "--json", "-"], capture_output=True, text=True,
                                          check=True).stdout)
        check("measured again in the host: progressive", after["kind"] == "progressive", after["verdict"])
        check("no frame combed", after["combed_frames"] == 0, after["combed_frames"])

if failures:
    print(f"{len(failures)} check(s) failed; clips kept in {work}")
    sys.exit(1)
shutil.rmtree(work)
print("round trip in the host passed")
