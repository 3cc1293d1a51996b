#!/usr/bin/env python3
"""The advice proven on the clip: a clip of known kind made with ffmpeg is
measured (measure-clip.sh: ffmpeg into vantrice-run with the plugin), the
report's suggested command is run as a user pastes it (through sh, with file
names holding a space and a single quote), and the fixed clip is measured
again. Telecine must come back progressive at 4/5 of the frames and 24000/1001,
interlaced video progressive at the field rate, and progressive video must get
no command at all.

usage: report_round_trip_test.py MEASURE_CLIP BUILD_DIR VANTRICE_REPORT WORK_DIR CASE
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
from report_json import report_problems  # noqa: E402

MEASURE, BUILD, REPORT, WORK, CASE = sys.argv[1:6]
# testsrc2 at 640x480: at 320x240 its moving shapes make even progressive
# frames read as combed in places, which would hide what the fix does.
SOURCE = "testsrc2=size=640x480:rate="
FILM, VIDEO, FIELDS = "24000/1001", "30000/1001", "60000/1001"


def lavfi(rate, frames, vf, out, skip=0):
    trim = f"trim=start_frame={skip},setpts=PTS-STARTPTS," if skip else ""
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", SOURCE + rate,
                    "-vf", trim + vf, "-frames:v", str(frames), "-pix_fmt", "yuv422p", out], check=True)
    return out


def joined(pieces, out):
    inputs = sum((["-i", p] for p in pieces), [])
    graph = "".join(f"[{i}:v]" for i in range(len(pieces))) + f"concat=n={len(pieces)}:v=1[v]"
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", *inputs, "-filter_complex", graph, "-map", "[v]",
                    "-pix_fmt", "yuv422p", out], check=True)
    for p in pieces:
        os.remove(p)
    return out


def pulldown(first_field, pattern):
    return lambda out: lavfi(FILM, 150, f"telecine=first_field={first_field}:pattern={pattern}", out)


def cut_pulldown(first_field, cut):
    # Telecine cut `cut` frames in, as an edit before the capture would: the
    # cadence found moves to phase 2 - cut.
    return lambda out: lavfi(FILM, 150, f"telecine=first_field={first_field},trim=start_frame={cut},"
                             "setpts=PTS-STARTPTS", out)


def interlaced(order):
    return lambda out: lavfi(FIELDS, 100, f"tinterlace=mode=interleave_{order}", out)


def hybrid(out):
    # Film, a stretch of interlaced video, film again: one order throughout.
    return joined([lavfi(FILM, 60, "telecine=first_field=top", out + ".1.y4m"),
                   lavfi(FIELDS, 60, "tinterlace=mode=interleave_top", out + ".2.y4m", skip=60),
                   lavfi(FILM, 60, "telecine=first_field=top", out + ".3.y4m", skip=80)], out)


def cadence_break(out):
    # Telecine cut after frame 49 and resumed two frames later: the cadence
    # moves by two.
    whole = lavfi(FILM, 120, "telecine=first_field=bottom", out + ".whole.y4m")
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", whole, "-vf",
                    "select='not(between(n,50,51))',setpts=N/(30000/1001)/TB", "-pix_fmt", "yuv422p", out],
                   check=True)
    os.remove(whole)
    return out


# What the fixed clip should be: the film frames the telecine was made from
# (luma identical: the inverse is exact), or the frames at the field rate the
# interlaced clip was woven from (bwdif rebuilds half of each frame's lines;
# with the wrong parity it shows every pair of instants backwards, about 29
# dB against 36).
def film_frames(out):
    return lavfi(FILM, 120, "null", out), float("inf")


def field_frames(out):
    return lavfi(FIELDS, 200, "null", out), 33.0


class Case(typing.NamedTuple):
    make: typing.Callable
    kind: str              # of the clip, as the JSON names it
    order: typing.Optional[str]
    phase: typing.Optional[int]
    rate: typing.Optional[str]  # of the fixed clip; None: no command is to be suggested
    frames: float = 0      # frames out per frame in
    slack: int = 0         # frames that count may be off by (pieces cut inside a cycle)
    combed: int = 0        # combed frames left
    reference: typing.Optional[typing.Callable] = None


CASES = {
    "pulldown-tff-23": Case(pulldown("top", "23"), "telecined", "tff", 2, FILM, 4 / 5, reference=film_frames),
    "pulldown-tff-32": Case(pulldown("top", "32"), "telecined", "tff", 1, FILM, 4 / 5, reference=film_frames),
    "pulldown-bff-23": Case(pulldown("bottom", "23"), "telecined", "bff", 2, FILM, 4 / 5, reference=film_frames),
    "pulldown-bff-32": Case(pulldown("bottom", "32"), "telecined", "bff", 1, FILM, 4 / 5, reference=film_frames),
    # The first frame mixes two film frames; its other film frame lies before
    # the cut, so it stays combed.
    "pulldown-tff-cut-2": Case(cut_pulldown("top", 2), "telecined", "tff", 0, FILM, 4 / 5, slack=1, combed=1),
    "pulldown-bff-cut-3": Case(cut_pulldown("bottom", 3), "telecined", "bff", 4, FILM, 4 / 5, slack=1),
    "pulldown-tff-cut-4": Case(cut_pulldown("top", 4), "telecined", "tff", 3, FILM, 4 / 5, slack=1),
    "interlaced-tff": Case(interlaced("top"), "interlaced", "tff", None, FIELDS, 2, reference=field_frames),
    "interlaced-bff": Case(interlaced("bottom"), "interlaced", "bff", None, FIELDS, 2, reference=field_frames),
    "progressive": Case(lambda out: lavfi(VIDEO, 100, "null", out), "progressive", None, None, None),
    "film-with-interlaced-stretch": Case(hybrid, "mixed", "tff", None, FILM, 4 / 5, slack=1),
    # The frame right after the cut lost its partner field with the cut.
    "cadence-break": Case(cadence_break, "mixed", "bff", None, FILM, 4 / 5, slack=1, combed=1),
}

failures = []


def check(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": " + str(detail)))
    if not ok:
        failures.append(name)


def y4m_info(path):
    with open(path, "rb") as f:
        header = f.readline().split()
        rate = [x for x in header if x.startswith(b"F")][0][1:].decode().replace(":", "/")
        width = int([x for x in header if x.startswith(b"W")][0][1:])
        height = int([x for x in header if x.startswith(b"H")][0][1:])
    frame_bytes = len(b"FRAME\n") + width * height * 2
    return rate, (os.path.getsize(path) - len(b" ".join(header)) - 1) // frame_bytes


def measure(clip, log, *report_args):
    subprocess.run([MEASURE, clip, log, BUILD], check=True)
    text = subprocess.run([REPORT, log, "--no-frames", *report_args], capture_output=True, text=True, check=True)
    data = subprocess.run([REPORT, log, "--json", "-", *report_args], capture_output=True, text=True, check=True)
    report = json.loads(data.stdout)
    problems = report_problems(report, True)
    check(f"{os.path.basename(log)}: JSON has every key, of its type", not problems, problems)
    check(f"{os.path.basename(log)}: text and JSON verdicts agree", text.stdout.splitlines()[0] == report["verdict"],
          (text.stdout.splitlines()[0], report["verdict"]))
    return report, text.stdout


if CASE not in CASES:
    raise SystemExit(f"no case {CASE!r}; the cases: {', '.join(CASES)}")
case = CASES[CASE]
work = os.path.join(WORK, CASE)
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
clip = case.make(os.path.join(work, f"{CASE} it's.y4m"))
fixed = os.path.join(work, f"{CASE} fixed it's.y4m")
rate_in, frames_in = y4m_info(clip)

before, text = measure(clip, os.path.join(work, "before.log"), "--input", clip, "--output", fixed)
print(text, end="")
check("kind and order found", (before["kind"], before["order"]) == (case.kind, case.order),
      (before["kind"], before["order"]))
check("phase found", before["phase"] == case.phase, before["phase"])
command = before["fix"]["command"]
check("the text shows the command", (command is None) == ("fix: ffmpeg" not in text) and
      (command is None or f"fix: {command}\n" in text), text)
if case.rate is None:
    check("progressive: left alone, no command", before["fix"]["action"] == "nothing" and command is None, before["fix"])
else:
    check("a command to run", before["fix"]["action"] == "filter" and command is not None, before["fix"])
    # A wrong chain can make ffmpeg write without end (a rate of 1000000/1 from
    # concat of mismatched pieces); no file it writes may pass 400 MB.
    done = subprocess.run(["sh", "-c", command + " -loglevel error"], stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (400 << 20,) * 2))
    check("the command runs as pasted", done.returncode == 0 and os.path.exists(fixed), done.stderr)
    if os.path.exists(fixed):
        rate, frames = y4m_info(fixed)
        check(f"rate {rate_in} becomes {case.rate}", rate == case.rate, rate)
        check(f"{frames_in} frames become {frames_in} * {case.frames:g}, give or take {case.slack}",
              abs(frames - frames_in * case.frames) <= case.slack, frames)
        if case.reference:
            ref, least = case.reference(os.path.join(work, "reference.y4m"))
            done = subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-i", fixed, "-i", ref,
                                   "-lavfi", "[0][1]psnr", "-f", "null", "-"], capture_output=True, text=True)
            found = re.search(r"PSNR y:(\S+)", done.stderr)
            psnr = float(found[1]) if found else 0.0
            check(f"the picture the clip was made from: luma PSNR {psnr} dB, at least {least}", psnr >= least,
                  done.stderr[-500:])
            os.remove(ref)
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
