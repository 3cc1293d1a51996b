#!/usr/bin/env python3
"""Every film chain the report gives is exact, checked on ffmpeg's own layout
of fields: a tiny film whose every field says which frame and field it is,
laid out by ffmpeg in CADENCE with ORDER first, cut at every frame of the
cycle at the front and at several frames at the end, then put through the
chain the report gives for the phase the cut leaves. What comes out must be
exactly the film frames whose two fields are both in the clip, in order,
every top field on the top lines, at the film's rate.

usage: field_selection_ffmpeg_test.py FIX_FOR_RANGE WORK_DIR CADENCE
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from film_clips import cadence_filter, ffmpeg  # noqa: E402

FIX_FOR_RANGE, WORK, CADENCE = sys.argv[1:4]
# The cycle, the phase of ffmpeg's layout from its first frame, the film's
# rate out of 24000/1001 in.
CYCLES = {"3:2": (5, 2, "24000/1001"), "2:3:3:2": (5, 2, "24000/1001"), "euro": (25, 12, "24000/1001"),
          "2:2 shifted": (1, 0, "24000/1001")}
W, H, FILM = 32, 8, 90


def marked_film(path):
    data = b""
    for k in range(FILM):
        for row in range(H):
            data += bytes([16 + k if row % 2 == 0 else 116 + k]) * W
        data += bytes([128]) * (W * H)
    ffmpeg("-f", "rawvideo", "-pix_fmt", "yuv422p", "-s", f"{W}x{H}", "-r", "24000/1001", "-i", "-", path, input=data)


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    header = data[:data.index(b"\n") + 1]
    rate = [x for x in header.split() if x.startswith(b"F")][0][1:].decode().replace(":", "/")
    body, size, frames = data[len(header):], 6 + 2 * W * H, []
    for i in range(len(body) // size):
        y = body[i * size + 6:i * size + 6 + W * H]
        frames.append((frozenset(y[r * W] for r in range(0, H, 2)), frozenset(y[r * W] for r in range(1, H, 2))))
    return rate, frames


def chain_for(order, phase):
    out = subprocess.run([FIX_FOR_RANGE, CADENCE, order, str(phase)], check=True, capture_output=True, text=True)
    return out.stdout.split("== ffmpeg\n")[1].split("\n== avisynth")[0]


def one(order, cut, end, whole):
    period, reference_phase, rate = CYCLES[CADENCE]
    work = os.path.join(WORK, f"{order}-{cut}-{end}")
    os.makedirs(work, exist_ok=True)
    clip, out = os.path.join(work, "clip.y4m"), os.path.join(work, "out.y4m")
    frames_in = len(read(whole)[1])
    ffmpeg("-i", whole, "-vf", f"trim=start_frame={cut}:end_frame={frames_in - end},setpts=PTS-STARTPTS", clip)
    _, frames = read(clip)
    tops = {min(t) - 16 for t, _ in frames if len(t) == 1 and min(t) < 116}
    bottoms = {min(b) - 116 for _, b in frames if len(b) == 1 and min(b) >= 116}
    want = [(frozenset([16 + k]), frozenset([116 + k])) for k in sorted(tops & bottoms)]
    phase = (reference_phase - cut) % period
    ffmpeg("-i", clip, "-vf", chain_for(order, phase), out)
    got_rate, got = read(out)
    shutil.rmtree(work)
    problems = []
    if got != want:
        name = lambda f: f"{'/'.join(str(v) for v in sorted(f[0]))}:{'/'.join(str(v) for v in sorted(f[1]))}"
        first = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
        problems.append(f"{len(got)} frames for {len(want)}; first difference at {first}: "
                        f"{[name(f) for f in got[first:first + 3]]} for {[name(f) for f in want[first:first + 3]]}")
    if got_rate != rate:
        problems.append(f"rate {got_rate}, not {rate}")
    return f"{CADENCE} {order} cut {cut} end -{end} (phase {phase})", problems


os.makedirs(WORK, exist_ok=True)
film = os.path.join(WORK, "film.y4m")
marked_film(film)
jobs = []
with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
    for order in ("tff", "bff"):
        whole = os.path.join(WORK, f"whole-{order}.y4m")
        ffmpeg("-i", film, "-vf", cadence_filter(CADENCE, order), whole)
        for cut in range(CYCLES[CADENCE][0]):
            for end in (0, 1, 2, 3):
                jobs.append(pool.submit(one, order, cut, end, whole))
    failures = 0
    for job in jobs:
        what, problems = job.result()
        print(("ok   " if not problems else "FAIL ") + what + "".join("\n     " + p for p in problems))
        failures += bool(problems)
if failures:
    sys.exit(f"{failures} of {len(jobs)} chains not exact")
shutil.rmtree(WORK)
print(f"all {len(jobs)} chains exact")
