#!/usr/bin/env python3
"""The advice proven on the clip: a clip of known kind made with ffmpeg is
measured (ffmpeg into vantrice-run with the plugin, at the threshold
vantrice analyse uses), the report's suggested command is run as a user
pastes it (through sh, with file names holding a space and a single quote),
and the fixed clip is measured again. Film in every pulldown cadence, both
field orders and several phases, must come back exactly: the luma of every
film frame whose two fields are in the clip, bit for bit, no frame more or
fewer, at the film's rate, reading progressive. Interlaced video must come
back progressive at the field rate, with no frame combed, progressive video
must get no command at all, and film beside full-rate video a variable-rate
file whose timestamps keep both. Footage made as real footage is
(footage.py: held drawings, edits after the telecine, fades, a grainy still,
fine lines, slow camera moves, small camera frames, a DVD) must give back
what it was made from: each film frame woven from its own two fields (through
an encoder, within its coding noise), a still as whole frames of it. Every
clip is measured at thresholds 0 and 8 too, and must get the same verdict,
ranges and fix at each.

usage: report_round_trip_test.py BUILD_DIR VANTRICE_REPORT WORK_DIR CASE
"""
import json
import os
import re
import resource
import shutil
import subprocess
import sys
import typing

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from film_clips import (Film, complete_films, ffmpeg, film_chain, fixed_clip_checks, frames_differ,  # noqa: E402
                        luma, measure as measure_clip, start_case, y4m_info)
from footage import Clip, Piece, expected_frames, judge, make_clip, matches, tolerance  # noqa: E402
from report_json import report_problems  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from check_list import check, failures  # noqa: E402

BUILD, REPORT, WORK, CASE = sys.argv[1:5]
# testsrc2 at 640x480: at 320x240 its moving shapes make even progressive
# frames read as combed in places, which would hide what the fix does.
SOURCE = "testsrc2=size=640x480"
FILM, VIDEO, FIELDS, PAL, PAL_FIELDS = "24000/1001", "30000/1001", "60000/1001", "25/1", "50/1"
FILM_FRAMES = 96  # below 100: complete_films marks frames by number


def lavfi(rate, frames, vf, out, skip=0):
    trim = f"trim=start_frame={skip},setpts=PTS-STARTPTS," if skip else ""
    ffmpeg("-f", "lavfi", "-i", f"{SOURCE}:rate={rate}", "-vf", trim + vf, "-frames:v", str(frames),
           "-pix_fmt", "yuv422p", out)
    return out


def joined(pieces, out):
    inputs = sum((["-i", p] for p in pieces), [])
    graph = "".join(f"[{i}:v]" for i in range(len(pieces))) + f"concat=n={len(pieces)}:v=1[v]"
    ffmpeg(*inputs, "-filter_complex", graph, "-map", "[v]", "-pix_fmt", "yuv422p", out)
    for p in pieces:
        os.remove(p)
    return out


class Case(typing.NamedTuple):
    make: typing.Callable
    kind: str              # of the clip, as the JSON names it
    order: typing.Optional[str]
    phase: typing.Optional[int]
    rate: typing.Optional[str]  # of the fixed clip; None: no command is to be suggested
    cadence: typing.Optional[str] = None
    film: typing.Optional[Film] = None  # the film frames must come back exactly
    frames: float = 0      # frames out per frame in, where not exact
    slack: int = 0         # frames that count may be off by (pieces cut inside a cycle)
    combed: int = 0        # combed frames left
    fields: bool = False   # the frames the interlaced clip was woven from, at the field rate
    output: str = ".y4m"   # the fixed clip's file name ends so
    exact: typing.Optional[bool] = None  # what the JSON says of the fix
    footage: typing.Optional[Clip] = None  # made as real footage is: judged against what it was made from
    phase_checked: bool = True  # on twos two phases of 3:2 give the same pictures
    # The noise thresholds at which it must read the same as at analyse's:
    # all, unless what moves makes luma steps smaller than a threshold, which
    # then counts none of them.
    thresholds: tuple = (0, 8)


def footage_case(clip, rate=FILM, exact=True, phase_checked=True):
    """A clip of footage.py: its kind, order, cadence and phase from how it
    was made."""
    return Case(None, clip.kind, clip.order, None, rate, clip.cadence, footage=clip, exact=exact,
                output=".mkv" if clip.variable else ".y4m", phase_checked=phase_checked)


def film_case(cadence, order, phase, cut=0, rate=FILM, kind_cadence=None):
    film = Film(cadence, order, cut, rate)
    out_rate = {"euro": "24000/1001", "2:2 shifted": rate}.get(cadence, FILM)
    return Case(lambda out: film.make(out, SOURCE, FILM_FRAMES), "telecined", order, phase, out_rate,
                kind_cadence or cadence, film, exact=True)


def interlaced(order):
    return lambda out: lavfi(FIELDS, 100, f"tinterlace=mode=interleave_{order}", out)


def interlaced_testsrc(out):
    # testsrc at 720x480: after bwdif at the field rate, the last frame is
    # smoother than the one before, which must not read combed for it.
    ffmpeg("-f", "lavfi", "-i", f"testsrc=size=720x480:rate={FIELDS}", "-vf", "tinterlace=mode=interleave_top",
           "-frames:v", "60", "-pix_fmt", "yuv422p", out)
    return out


def hybrid(out):
    # Film, a stretch of interlaced video, film again: one order throughout.
    return joined([lavfi(FILM, 60, "telecine=first_field=top", out + ".1.y4m"),
                   lavfi(FIELDS, 60, "tinterlace=mode=interleave_top", out + ".2.y4m", skip=60),
                   lavfi(FILM, 60, "telecine=first_field=top", out + ".3.y4m", skip=80)], out)


# Telecine cut after frame 49 and resumed two frames later: the cadence
# moves by two. Each piece's film frames come back whole; the two frames cut
# out take the film frames they held with them.
BREAK = Film("3:2", "bff", chain="telecine=first_field=bottom,select='not(between(n\\,50\\,51))',"
             "setpts=N/(30000/1001)/TB")


# Full-rate video, then film: 60 frames at 30000/1001 as they are, then the
# film frames at 24000/1001, each with its own timestamp.
VIDEO_FRAMES = 60


def film_beside_video(out):
    video = lavfi(VIDEO, VIDEO_FRAMES, "null", out + ".1.y4m", skip=500)
    film = Film("3:2", "tff").make(out + ".2.y4m", SOURCE, FILM_FRAMES)
    return joined([video, film], out)


def film_beside_video_reference(work):
    video = lavfi(VIDEO, VIDEO_FRAMES, "null", os.path.join(work, "video.y4m"), skip=500)
    return luma(video) + Film("3:2", "tff").reference(work, SOURCE, FILM_FRAMES)


CASES = {
    # 3:2: ffmpeg's pattern 23 and 32, and cut 2, 3 and 4 frames in.
    "pulldown-tff-23": film_case("3:2", "tff", 2),
    "pulldown-tff-32": film_case("3:2 (32)", "tff", 1, kind_cadence="3:2"),
    "pulldown-bff-23": film_case("3:2", "bff", 2),
    "pulldown-bff-32": film_case("3:2 (32)", "bff", 1, kind_cadence="3:2"),
    # The first frame mixes two film frames, one of them whole with the next
    # frame's field: it comes back, the other (its partner before the cut)
    # does not.
    "pulldown-tff-cut-2": film_case("3:2", "tff", 0, cut=2),
    "pulldown-bff-cut-3": film_case("3:2", "bff", 4, cut=3),
    "pulldown-tff-cut-4": film_case("3:2", "tff", 3, cut=4),
    # 2:3:3:2: one combed frame of five.
    "2332-tff": film_case("2:3:3:2", "tff", 2),
    "2332-bff": film_case("2:3:3:2", "bff", 2),
    "2332-tff-cut-2": film_case("2:3:3:2", "tff", 0, cut=2),
    "2332-bff-cut-4": film_case("2:3:3:2", "bff", 3, cut=4),
    # Euro pulldown: 24 to 25, twelve combed frames of 25.
    "euro-tff": film_case("euro", "tff", 12),
    "euro-bff": film_case("euro", "bff", 12),
    "euro-tff-cut-12": film_case("euro", "tff", 0, cut=12),
    "euro-bff-cut-17": film_case("euro", "bff", 20, cut=17),
    # 2:2 with the fields shifted by one, as PAL film on many DVDs.
    "shifted-tff": film_case("2:2 shifted", "tff", None, rate=PAL),
    "shifted-bff": film_case("2:2 shifted", "bff", None, rate=PAL),
    "interlaced-tff": Case(interlaced("top"), "interlaced", "tff", None, FIELDS, frames=2, fields=True, exact=False),
    "interlaced-bff": Case(interlaced("bottom"), "interlaced", "bff", None, FIELDS, frames=2, fields=True,
                           exact=False),
    # (testsrc's only motion is a smooth gradient scrolling a pixel or two a
    # field: luma steps under 8, which threshold 8 drops, every one.)
    "interlaced-testsrc-tff": Case(interlaced_testsrc, "interlaced", "tff", None, FIELDS, frames=2, exact=False,
                                   thresholds=(0, 4)),
    "progressive": Case(lambda out: lavfi(VIDEO, 100, "null", out), "progressive", None, None, None),
    # The interlaced frame next to the film's first one goes with the film's
    # first cycle, and decimate keeps what is left of its last cycle: two
    # frames more than 4/5.
    "film-with-interlaced-stretch": Case(hybrid, "mixed", "tff", None, FILM, frames=4 / 5, slack=2, exact=False),
    "cadence-break": Case(lambda out: BREAK.make(out, SOURCE, FILM_FRAMES), "mixed", "bff", None, FILM, film=BREAK,
                          exact=True),
    "film-beside-video": Case(film_beside_video, "mixed", "tff", None, "variable", output=".mkv", exact=True),
    # Animation: drawings held for a mix of two, three and one film frames,
    # then telecined and cut a frame in; and on twos throughout.
    "anime-held-bff": footage_case(Clip("anime", (352, 240), [Piece("film", "cel", 7, 0, 80, "3:2", "bff", cut=1,
                                                                    holds=(2, 2, 3, 1, 2, 3))], "telecined", "bff",
                                        "3:2")),
    "anime-twos-tff": footage_case(Clip("anime", (352, 240), [Piece("film", "cel", 11, 0, 80, "3:2 (32)", "tff",
                                                                    holds=(2,))], "telecined", "tff", "3:2"),
                                   phase_checked=False),
    # Film edited after the telecine: four scenes of 22, 8, 20 and 24
    # frames, each cut into its cycle elsewhere.
    "edits-tff": footage_case(Clip("edits", (480, 360), [
        Piece("film", "rgbtestsrc", 3, 0, 30, "3:2", "tff", cut=0, end=22),
        Piece("film", "smptehdbars", 5, 0, 12, "3:2", "tff", cut=2, end=8),
        Piece("film", "colorchart", 9, 0, 30, "3:2", "tff", cut=4, skip=40, end=20),
        Piece("film", "testsrc2", 1, 0, 30, "3:2", "tff", cut=1, skip=100, end=24)], "mixed", "tff")),
    # Fades at the video rate over telecined film.
    "fade-in-tff": footage_case(Clip("fade", (480, 360), [Piece("film", "rgbtestsrc", 4, 0, 80, "3:2", "tff", cut=3,
                                                               fade="in")], "telecined", "tff", "3:2")),
    "fade-out-bff": footage_case(Clip("fade", (480, 360), [Piece("film", "testsrc2", 6, 4, 80, "3:2", "bff",
                                                                fade="out")], "telecined", "bff", "3:2")),
    # A long held picture on video, new grain in every frame, then the film:
    # the still's frames whole (none woven from two), the film's every one;
    # the grain makes the still's frames differ, so it keeps its rate.
    "grain-still-then-film-bff": footage_case(Clip("still", (480, 360), [
        Piece("still", "smptehdbars", 2, 6, 45), Piece("film", "smptehdbars", 2, 6, 60, "3:2", "bff", cut=2)],
        "mixed", "bff", variable=True), rate="variable"),
    # Interlaced video of a still scene with one small thing moving in it:
    # the frames' totals barely move, the blocks that hold it do.
    "low-motion-interlaced-tff": Case(lambda out: make_footage(Clip("object", (352, 288), [
        Piece("interlaced", "object", 5, 3, 50, order="tff", pal=True)], "interlaced", "tff"), out),
        "interlaced", "tff", None, PAL_FIELDS, frames=2, exact=False),
    # A held picture on film, its grain new in every film frame, then
    # moving: the repeated fields show the cadence through the still. (The
    # grain's steps are under 8: threshold 8 drops them, and with them all
    # the still shows.)
    "held-film-grain-bff": footage_case(Clip("held", (480, 360), [Piece("film", "gradients", 8, 6, 80, "3:2", "bff",
                                                                       cut=3, holds=(40,) + (1,) * 60)],
                                             "telecined", "bff", "3:2"))._replace(thresholds=(0, 4)),
    # Fine static lines over moving progressive video: nothing to do.
    "fine-lines-progressive": Case(lambda out: make_footage(Clip("lines", (640, 480), [
        Piece("progressive", "lines", 3, 0, 60)], "progressive", None), out), "progressive", None, None, None),
    # Slow camera moves: a zoom in 3:2, a pan in 2:2 shifted by a field.
    "slow-zoom-32-tff": footage_case(Clip("zoom", (480, 360), [Piece("film", "zoom", 5, 0, 80, "3:2", "tff", cut=2)],
                                          "telecined", "tff", "3:2")),
    "slow-pan-shifted-bff": footage_case(Clip("pan", (720, 576), [Piece("film", "pan", 7, 0, 60, "2:2 shifted",
                                                                       "bff")], "telecined", "bff", "2:2 shifted"),
                                         rate=PAL),
    # A small camera's interlaced frames, coded as MBAFF.
    "camera-352-mbaff-tff": Case(lambda out: make_footage(Clip("camera", (352, 288), [
        Piece("interlaced", "rgbtestsrc", 5, 0, 40, order="tff", pal=True)], "interlaced", "tff", encode="avc"), out),
        "interlaced", "tff", None, PAL_FIELDS, frames=2, exact=False),
    # As a DVD is made: a slowly panning film picture, 3:2, MPEG-2 at DVD size
    # and bitrate, decoded.
    "dvd-slow-pan": footage_case(Clip("dvd", (720, 480), [Piece("film", "pan", 5, 2, 80, "3:2", "tff", cut=1)],
                                      "telecined", "tff", "3:2", encode="dvd")),
}

def make_footage(clip, out):
    """A footage.py clip at `out` (its extension as the clip is encoded), and
    the truth of its pieces."""
    work = os.path.dirname(out)
    path, truths = make_clip(clip, work)
    out = os.path.splitext(out)[0] + os.path.splitext(path)[1]
    os.rename(path, out)
    return out, truths


def measure(clip, log, *report_args, threshold=None):
    measure_clip(clip, log, BUILD, threshold)
    text = subprocess.run([REPORT, log, "--no-frames", *report_args], capture_output=True, text=True, check=True)
    data = subprocess.run([REPORT, log, "--json", "-", *report_args], capture_output=True, text=True, check=True)
    report = json.loads(data.stdout)
    problems = report_problems(report, True)
    check(f"{os.path.basename(log)}: JSON has every key, of its type", not problems, problems)
    check(f"{os.path.basename(log)}: text and JSON verdicts agree", text.stdout.splitlines()[0] == report["verdict"],
          (text.stdout.splitlines()[0], report["verdict"]))
    return report, text.stdout


def frame_times(path):
    done = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pts_time",
                           "-of", "default=noprint_wrappers=1:nokey=1", path], check=True, capture_output=True, text=True)
    return [float(t) for t in done.stdout.split()]


def reading(report):
    """What the verdict and the fix are, for comparing two measurements."""
    return ([(r["first"], r["last"], r["kind"], r["order"], r["phase"], r["cadence"]) for r in report["ranges"]],
            report["fix"]["action"], report["fix"]["filter"])


case, work = start_case(CASES, CASE, WORK)
truths = None
if case.footage:
    clip, truths = make_footage(case.footage, os.path.join(work, f"{CASE} it's.y4m"))
else:
    made = case.make(os.path.join(work, f"{CASE} it's.y4m"))
    clip, truths = made if isinstance(made, tuple) else (made, None)
fixed = os.path.join(work, f"{CASE} fixed it's{case.output}")
frames_in = len(luma(clip))

before, text = measure(clip, os.path.join(work, "before.log"), "--input", clip, "--output", fixed)
print(text, end="")
if case.footage:
    basic, strict = judge(case.footage, truths, before)
    check("kind and order found, range by range", basic, before["verdict"])
    if case.phase_checked:
        check("cadence and phase found, range by range", strict, before["verdict"])
    else:
        check("cadence found", before["cadence"] == case.cadence, before["cadence"])
else:
    check("kind and order found", (before["kind"], before["order"]) == (case.kind, case.order),
          (before["kind"], before["order"]))
    check("phase found", before["phase"] == case.phase, before["phase"])
    check("cadence found", before["cadence"] == case.cadence, before["cadence"])
# One threshold story: the same verdict, ranges and fix whatever the noise
# threshold, from 0 to 8.
for threshold in case.thresholds:
    other, _ = measure(clip, os.path.join(work, f"before-{threshold}.log"), "--input", clip, "--output", fixed,
                       threshold=threshold)
    check(f"the same verdict, ranges and fix at threshold {threshold}", reading(other) == reading(before),
          (other["verdict"], before["verdict"], other["fix"]["filter"], before["fix"]["filter"]))
command = before["fix"]["command"]
check("the text shows the command", (command is None) == ("fix: ffmpeg" not in text) and
      (command is None or f"fix: {command}\n" in text), text)
if case.rate is None:
    check("progressive: left alone, no command", before["fix"]["action"] == "nothing" and command is None, before["fix"])
else:
    check("a command to run", before["fix"]["action"] == "filter" and command is not None, before["fix"])
    check(f"the fix says it is {'exact' if case.exact else 'not exact'}", before["fix"]["exact"] == case.exact,
          before["fix"])
    # A wrong chain can make ffmpeg write without end (a rate of 1000000/1 from
    # concat of mismatched pieces); no file it writes may pass 400 MB.
    done = subprocess.run(["sh", "-c", command + " -loglevel error"], stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (400 << 20,) * 2))
    check("the command runs as pasted", done.returncode == 0 and os.path.exists(fixed), done.stderr)
    if os.path.exists(fixed) and case.footage:
        got = luma(fixed)
        if case.rate == "variable":
            check("variable rate: the fix says so", before["fix"]["variable_rate"], before["fix"])
            # The same graph into a lossless file, to compare bit for bit.
            lossless = os.path.join(work, "lossless.mkv")
            ffmpeg("-i", clip, "-filter_complex", before["fix"]["filter"], "-map", "[v]", "-fps_mode", "passthrough",
                   "-c:v", "ffv1", lossless)
            got = luma(lossless)
        else:
            check(f"rate {case.rate}", y4m_info(fixed)[0] == case.rate, y4m_info(fixed)[0])
        expected = expected_frames(case.footage, truths, luma(clip))
        check("what the clip was made from: each film frame woven from its two fields, a still's frames whole" +
              (" (within the coding's noise)" if tolerance(case.footage) else ""),
              matches(got, expected, tolerance(case.footage)), f"{len(got)} frames for {sum(len(e[1]) for e in expected)}")
    elif os.path.exists(fixed) and case.rate == "variable":
        # Every frame once, with its own time: the video's frames 1001/30000 s
        # apart, then the film's 1001/24000 s apart.
        check("variable rate: the fix says so", before["fix"]["variable_rate"], before["fix"])
        times = frame_times(fixed)
        steps = [round(b - a, 3) for a, b in zip(times, times[1:])]
        want = VIDEO_FRAMES + len(complete_films(work, FILM_FRAMES, film_chain("3:2", "tff")))
        check(f"{want} frames, each once", len(times) == want, len(times))
        # The film's first two frames weave clean by themselves, so the film's
        # range may start up to two frames late, those two at the video's rate.
        check("the video's frames 1/29.97 s apart, the film's 1/23.976 s",
              set(steps[:VIDEO_FRAMES - 1]) <= {0.033, 0.034} and set(steps[VIDEO_FRAMES + 2:]) <= {0.041, 0.042},
              steps)
        # The same graph into a lossless file: every frame bit for bit.
        lossless = os.path.join(work, "lossless.mkv")
        ffmpeg("-i", clip, "-filter_complex", before["fix"]["filter"], "-map", "[v]", "-fps_mode", "passthrough",
               "-c:v", "ffv1", lossless)
        differ = frames_differ(luma(lossless), film_beside_video_reference(work))
        check("the video's frames and the film's, luma identical", not differ, differ)
    elif os.path.exists(fixed):
        reference = case.film and (lambda: case.film.reference(work, SOURCE, FILM_FRAMES))
        for name, ok, detail in fixed_clip_checks(fixed, case.rate, reference, frames_in, case.frames, case.slack):
            check(name, ok, detail)
        if case.fields:
            # bwdif rebuilds half of each frame's lines; with the wrong parity
            # it shows every pair of instants backwards, about 29 dB against 36.
            ref = lavfi(FIELDS, 200, "null", os.path.join(work, "reference.y4m"))
            done = subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-i", fixed, "-i", ref,
                                   "-lavfi", "[0][1]psnr", "-f", "null", "-"], capture_output=True, text=True)
            found = re.search(r"PSNR y:(\S+)", done.stderr)
            psnr = float(found[1]) if found else 0.0
            check(f"the picture the clip was made from: luma PSNR {psnr} dB, at least 33", psnr >= 33.0,
                  done.stderr[-500:])
            os.remove(ref)
    # A fade's film frames woven from fields of two brightnesses, and a DVD's
    # from fields coded in two pictures, measure a little combed again, as
    # they are: what they were made from is their check.
    if os.path.exists(fixed) and not case.footage:
        after, text = measure(fixed, os.path.join(work, "after.log"))
        print(text, end="")
        check("progressive after the fix", after["kind"] == "progressive", after["verdict"])
        check(f"{case.combed} combed frames left", after["combed_frames"] == case.combed, after["combed_frames"])
        check("nothing more to do", after["fix"]["action"] == "nothing", after["fix"])
        print(f"combed frames: {before['combed_frames']} of {before['frames_logged']} before, "
              f"{after['combed_frames']} of {after['frames_logged']} after")

if failures:
    print(f"{len(failures)} check(s) failed; clips kept in {work}")
    sys.exit(1)
shutil.rmtree(work)
print("round trip passed")
