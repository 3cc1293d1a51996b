#!/usr/bin/env python3
"""A held-out set for vantrice-report: clips of every kind the report names,
made with ffmpeg from sources, sizes, grain and cuts that no test uses, each
with its truth frame by frame, kept from how it was made (footage.py).

The first set: gradients, haldclutsrc, colorspectrum, smptehdbars,
rgbtestsrc and colorchart, moving; 352x288 to 960x540; grain of several
strengths and seeds; film in every cadence, interlaced and progressive
video, and mixes of them. The harder set, made as real footage is:
animation with its drawings held for two or three film frames (or a mix),
telecined; film edited after the telecine, a cut every 7 to 40 frames; fades
at the video rate over telecined film; grain over a long held picture; a
small object moving over a still picture, interlaced; fine static lines
over moving progressive video; slow zooms and pans, 3:2 and shifted 2:2;
352x288 and 1920x1080; some of it through a DVD's MPEG-2 or a camera's
interlaced H.264.

Every clip is measured with the plugin of BUILD_DIR (at the threshold
analyse uses unless --threshold says otherwise), read by the report, and its
suggested fix run and checked the strict way: film must come back exactly
(each film frame whose two fields are in the clip, woven from them, bit for
bit, no frame more or fewer; through an encoder, within its coding noise),
still video as whole frames of it, full-rate video frame for frame,
progressive video left alone; interlaced video, where there is nothing to
compare with, measured again must read progressive with no frame combed, a
frame per field. ffmpeg's idet reads every clip too, for comparison.

Two sets of seeds: "tune", the seeds the rules were worked out on, and
"apart", seeds kept apart and only run to judge them. Not part of the test
command (it takes a few minutes); run it by hand:

    tests/report/heldout_set.py build /tmp/heldout [--set tune|apart|all] [--old-report PATH] [--jobs N]
                                [--threshold N] [--only NAME...] [--keep]

--old-report names a second vantrice-report (an older build, say) read and
judged the same way on the same logs. It prints one line per clip, then the
figures: verdicts right (kind and field order; then also cadence and phase),
combed-frame precision and recall, fixes right, film clips back exactly.
"""
import argparse
import concurrent.futures
import json
import os
import random
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from film_clips import luma, measure  # noqa: E402
from footage import Clip, Piece, expected_frames, judge, make_clip, matches, tolerance  # noqa: E402

SIZES = [(352, 288), (480, 360), (720, 576), (960, 540)]
# Not sierpinski: moving, its fractal meets itself again, so that frames of
# two film frames can be one picture and no truth can be written for them.
SOURCES = ["gradients", "haldclutsrc", "colorspectrum", "smptehdbars", "rgbtestsrc", "colorchart"]


def first_clips(seed):
    """The first held-out set: every kind the report names."""
    rng = random.Random(seed)
    out = []

    def pick():
        return rng.choice(SOURCES), rng.randrange(1, 1000), rng.choice([0, 0, 5, 10, 18]), rng.choice(SIZES)

    def single(name, what, n, **kw):
        src, s, g, size = pick()
        expect = {"film": "telecined", "interlaced": "interlaced", "progressive": "progressive"}[what]
        order = None if what == "progressive" else kw.get("order", "tff")
        cadence = kw.get("cadence")
        phase = kw.pop("phase", None)
        out.append(Clip(name, size, [Piece(what, src, s, g, n, **kw)], expect, order,
                        {"3:2 (32)": "3:2"}.get(cadence, cadence), phase))

    for i in range(8):
        single(f"progressive-{i}", "progressive", 60)
    for order in ("tff", "bff"):
        for i in range(5):
            single(f"interlaced-{order}-{i}", "interlaced", 60, order=order)
        for i, (cadence, cut) in enumerate([("3:2", 0), ("3:2", 1), ("3:2", 2), ("3:2 (32)", 3), ("3:2", 4)]):
            phase = (2 - cut - (1 if cadence == "3:2 (32)" else 0)) % 5
            single(f"32-{order}-{i}", "film", 80, cadence=cadence, order=order, cut=cut, phase=phase)
        for cut in (0, 2, 3):
            single(f"2332-{order}-cut{cut}", "film", 80, cadence="2:3:3:2", order=order, cut=cut, phase=(2 - cut) % 5)
        for cut in (0, 7, 15):
            single(f"euro-{order}-cut{cut}", "film", 96, cadence="euro", order=order, cut=cut, phase=(12 - cut) % 25)
        for i in range(4):
            single(f"shifted-{order}-{i}", "film", 70, cadence="2:2 shifted", order=order)
    # Mixed: film with an interlaced stretch; telecine whose cadence breaks;
    # film beside full-rate video.
    for i, order in enumerate(("tff", "bff", "tff")):
        src, s, g, size = pick()
        out.append(Clip(f"film-interlaced-film-{i}", size, [Piece("film", src, s, g, 48, "3:2", order),
                                                            Piece("interlaced", src, s, g, 50, order=order, skip=100),
                                                            Piece("film", src, s, g, 48, "3:2", order, skip=60)],
                        "mixed", order))
    for i, (order, cut) in enumerate((("bff", 2), ("tff", 3), ("bff", 1))):
        src, s, g, size = pick()
        out.append(Clip(f"cadence-break-{i}", size, [Piece("film", src, s, g, 40, "3:2", order),
                                                     Piece("film", src, s, g, 40, "3:2", order, cut=cut, skip=40)],
                        "mixed", order))
    for i, order in enumerate(("tff", "bff", "tff")):
        src, s, g, size = pick()
        out.append(Clip(f"film-beside-video-{i}", size, [Piece("progressive", src, s, g, 60, skip=300),
                                                         Piece("film", src, s, g, 60, "3:2", order)],
                        "mixed", order, variable=True))
    return out


def hard_clips(seed):
    """The harder set, made as real footage is."""
    rng = random.Random(seed)
    out = []
    ntsc, pal = [(352, 240), (720, 480), (1920, 1080)], [(352, 288), (720, 576), (1920, 1080)]

    def size_of(sizes):
        # 1080 costs a lot to make and measure: one clip in five.
        return rng.choice(sizes[:2] * 2 + sizes[2:])

    def clip(name, size, pieces, encode=""):
        kinds = {"film": "telecined", "interlaced": "interlaced", "progressive": "progressive", "still": "still"}
        single = len(pieces) == 1
        p = pieces[0]
        kind = kinds[p.what] if single else "mixed"
        order = None if p.what in ("progressive", "still") and single else p.order
        cadence = {"3:2 (32)": "3:2"}.get(p.cadence, p.cadence) if single and p.what == "film" else None
        out.append(Clip(name, size, pieces, kind, order, cadence or None, None, encode=encode))

    order = lambda: rng.choice(["tff", "bff"])  # noqa: E731
    # Animation: drawings held for two film frames, three, or a mix, then
    # telecined; a cut anywhere in the cycle.
    for i, holds in enumerate([(2,), (3,), (2, 2, 3, 2, 1, 2), (3, 2, 2, 3, 3), (2,), (1, 2, 3, 2, 2), (3,), (2, 3)]):
        src = rng.choice(["cel", "cel", "cel", "colorchart", "rgbtestsrc"])
        o = order()
        clip(f"anime-{i}", size_of(ntsc), [Piece("film", src, rng.randrange(1000), rng.choice([0, 0, 4]), 90,
                                                 rng.choice(["3:2", "3:2", "3:2 (32)"]), o, cut=rng.randrange(5),
                                                 holds=holds)],
             encode=rng.choice(["", "", "dvd"]))
    # Film edited after the telecine: scenes of 7 to 40 frames, each cut
    # anywhere in its cycle, one field order for the programme.
    for i in range(6):
        o = order()
        scenes = []
        for k in range(rng.randrange(3, 7)):
            frames = rng.randrange(7, 41)
            scenes.append(Piece("film", rng.choice(SOURCES + ["pan", "cel", "testsrc2"]), rng.randrange(1000),
                                rng.choice([0, 0, 5]), (frames + 5) * 4 // 5 + 1, "3:2", o, cut=rng.randrange(5),
                                skip=rng.randrange(200), end=frames,
                                holds=rng.choice([(), (), (2,)])))
        clip(f"edits-{i}", size_of(ntsc), scenes, encode=rng.choice(["", "dvd"]))
    # Fades at the video rate over telecined film: in at the start, out at
    # the end.
    for i, fade in enumerate(["in", "out", "in", "out"]):
        clip(f"fade-{fade}-{i}", size_of(ntsc), [Piece("film", rng.choice(SOURCES + ["pan"]), rng.randrange(1000),
                                                       rng.choice([0, 5]), 90, "3:2", order(), cut=rng.randrange(5),
                                                       fade=fade)],
             encode=rng.choice(["", "dvd"]))
    # Grain over a long held picture at the start of a telecined clip: a
    # still on video (new grain in every frame), then the film.
    for i in range(3):
        o, g = order(), rng.choice([3, 6, 10])
        src, s = rng.choice(SOURCES), rng.randrange(1000)
        clip(f"held-video-then-film-{i}", size_of(ntsc),
             [Piece("still", src, s, g, rng.randrange(30, 70)),
              Piece("film", src, s, g, 80, "3:2", o, cut=rng.randrange(5))])
    # ... and a held picture on film: its grain new in every film frame.
    for i in range(2):
        clip(f"held-film-{i}", size_of(ntsc), [Piece("film", rng.choice(SOURCES), rng.randrange(1000),
                                                     rng.choice([4, 8]), 90, "3:2", order(), cut=rng.randrange(5),
                                                     holds=(40,) + (1,) * 60)])
    # Interlaced video with very little motion: a small thing moving over a
    # still picture.
    for i in range(5):
        sizes = pal if i % 2 else ntsc
        clip(f"low-motion-{i}", size_of(sizes), [Piece("interlaced", "object", rng.randrange(1000),
                                                       rng.choice([0, 0, 3]), 60, order=order(), pal=bool(i % 2))],
             encode=rng.choice(["", "avc"]))
    # Fine static horizontal lines over moving progressive video.
    for i in range(3):
        clip(f"lines-{i}", size_of(ntsc), [Piece("progressive", "lines", rng.randrange(1000), rng.choice([0, 4]), 60)])
    # Slow camera moves over film: 3:2 and 2:2 shifted by a field.
    for i, (move, cadence) in enumerate([("pan", "3:2"), ("zoom", "3:2"), ("pan", "2:2 shifted"),
                                         ("zoom", "2:2 shifted"), ("pan", "3:2"), ("zoom", "2:2 shifted")]):
        sizes = pal if cadence == "2:2 shifted" else ntsc
        clip(f"slow-{move}-{cadence.split()[0].replace(':', '')}-{i}", size_of(sizes),
             [Piece("film", move, rng.randrange(1000), rng.choice([0, 3]), 80, cadence, order(),
                    cut=rng.randrange(5) if cadence != "2:2 shifted" else 0)],
             encode=rng.choice(["", "dvd"]) if cadence != "2:2 shifted" else "")
    # Small interlaced camera footage, field or MBAFF coded.
    for i in range(3):
        clip(f"camera-352-{i}", (352, 288), [Piece("interlaced", rng.choice(["pan", "object", "zoom"]),
                                                  rng.randrange(1000), rng.choice([0, 3]), 40, order="tff", pal=True)],
             encode="avc")
    return out


SETS = {"tune": (20, 24), "apart": (1020, 1024)}


def clips(which):
    out = []
    for name, (first, hard) in SETS.items():
        if which in (name, "all"):
            out += [c._replace(name=f"{name}/{c.name}") for c in first_clips(first) + hard_clips(hard)]
    return out


def idet(path):
    """idet's verdict (kind, order) from its counts over the clip, and its
    frame-by-frame call: combed when it says tff or bff for the frame."""
    done = subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-i", path, "-vf",
                           "idet,metadata=mode=print:key=lavfi.idet.single.current_frame", "-f", "null", "-"],
                          capture_output=True, text=True)
    per_frame = [m == "tff" or m == "bff"
                 for m in re.findall(r"lavfi\.idet\.single\.current_frame=(\w+)", done.stderr)]
    multi = re.search(r"Multi frame detection: TFF:\s*(\d+) BFF:\s*(\d+) Progressive:\s*(\d+)", done.stderr)
    repeated = re.search(r"Repeated Fields: Neither:\s*(\d+) Top:\s*(\d+) Bottom:\s*(\d+)", done.stderr)
    tff, bff, prog = map(int, multi.groups())
    neither, top, bottom = map(int, repeated.groups())
    order = "tff" if tff >= bff else "bff"
    if (top + bottom) * 10 >= neither + top + bottom:
        kind = "telecined"
    elif prog >= tff + bff:
        kind, order = "progressive", None
    else:
        kind = "interlaced"
    return (kind, order), per_frame


def shell_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def run_fix(clip, truths, report, clip_path, work, tag, clip_frames):
    """Runs the report's command; (fix right, film back exactly or None)."""
    fix = report["fix"]
    if clip.kind in ("progressive", "still"):
        return fix["action"] == "nothing", None
    expected = expected_frames(clip, truths, luma(clip_path))
    if fix["action"] != "filter":
        return False, False if expected is not None else None
    out = os.path.join(work, f"fixed-{tag}" + (".mkv" if fix["variable_rate"] else ".y4m"))
    command = fix["command"].replace("INPUT", shell_quote(clip_path)).replace("OUTPUT", shell_quote(out))
    if fix["variable_rate"]:
        # Lossless, to compare bit for bit; the rest as printed.
        command = command[:command.rindex(" ")] + " -c:v ffv1 " + shell_quote(out)
    done = subprocess.run(["sh", "-c", command + " -loglevel error"], capture_output=True, text=True)
    if done.returncode != 0 or not os.path.exists(out):
        return False, False if expected is not None else None
    exact = None if expected is None else matches(luma(out), expected, tolerance(clip))
    if exact is not None:
        # Compared with what the clip was made from: the strict check. (A
        # fade's film frames woven from fields of two brightnesses measure
        # a little combed again, as they are.)
        return exact, exact
    # No picture to compare with (interlaced video): measured again, it
    # must read progressive with no frame combed, a frame per field.
    log = os.path.join(work, f"after-{tag}.log")
    measure(out, log, BUILD, THRESHOLD)
    after = json.loads(subprocess.run([REPORT, log, "--json", "-"], capture_output=True, text=True, check=True).stdout)
    right = after["kind"] in ("progressive", "still") and after["combed_frames"] == 0
    if clip.kind == "interlaced":
        right = right and len(luma(out)) == 2 * clip_frames
    return right, None


def evaluate(clip):
    work = os.path.join(WORK, clip.name)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    path, truths = make_clip(clip, work)
    frames = len(luma(path))
    truth = sum((t.combed for t in truths), [])[:frames - 1]  # the log has no line for the last frame
    log = os.path.join(work, "clip.log")
    measure(path, log, BUILD, THRESHOLD)
    result = {"clip": clip, "truth": truth, "frames": frames}
    for tag, report_program in REPORTS.items():
        report = json.loads(subprocess.run([report_program, log, "--json", "-"], capture_output=True, text=True,
                                           check=True).stdout)
        basic, strict = judge(clip, truths, report)
        combed = [f["combed"] for f in report["frames"]]
        right, exact = run_fix(clip, truths, report, path, work, tag, frames)
        result[tag] = {"verdict": report["verdict"], "basic": basic, "strict": strict, "combed": combed,
                       "fix": right, "exact": exact}
    verdict, per_frame = idet(path)
    idet_right = verdict == (clip.kind, clip.order) or (clip.kind == "still" and verdict[0] == "progressive")
    result["idet"] = {"verdict": verdict, "basic": idet_right, "combed": per_frame[:frames - 1]}
    if KEEP:
        with open(os.path.join(work, "truth.json"), "w") as f:
            json.dump([{"what": p.what, "order": p.order, "combed": t.combed, "fields": t.fields}
                       for p, t in zip(clip.pieces, truths)], f)
        # The pictures are made again in seconds (--only); the whole set's
        # take tens of gigabytes.
        for name in os.listdir(work):
            if not name.endswith((".log", ".blocks", ".json")):
                os.remove(os.path.join(work, name))
    else:
        shutil.rmtree(work)
    return result


def precision_recall(results, tag):
    tp = fp = fn = 0
    for r in results:
        for got, want in zip(r[tag]["combed"], r["truth"]):
            tp += got and want
            fp += got and not want
            fn += want and not got
    return tp / max(tp + fp, 1), tp / max(tp + fn, 1)


def table(results, title):
    film = [r for r in results if any(p.what == "film" for p in r["clip"].pieces) and
            all(p.what != "interlaced" for p in r["clip"].pieces)]
    print(f"\n{title}: {len(results)} clips ({len(film)} of film without interlaced stretches)\n")
    print("| | verdicts right (kind, order) | (and cadence, phase) | combed precision | combed recall | "
          "fixes right | film back exactly |")
    print("|---|---|---|---|---|---|---|")
    for tag in list(REPORTS) + ["idet"]:
        p, rc = precision_recall(results, tag)
        basic = sum(r[tag]["basic"] for r in results)
        if tag == "idet":
            print(f"| ffmpeg idet | {basic} of {len(results)} | - | {p:.2f} | {rc:.2f} | - | - |")
            continue
        strict = sum(r[tag]["strict"] for r in results)
        fixes = sum(r[tag]["fix"] for r in results)
        exact = sum(bool(r[tag]["exact"]) for r in film)
        name = "vantrice-report" if tag == "report" else f"vantrice-report ({REPORTS[tag]})"
        print(f"| {name} | {basic} of {len(results)} | {strict} of {len(results)} | {p:.3f} | {rc:.3f} | "
              f"{fixes} of {len(results)} | {exact} of {len(film)} |")


def main():
    global BUILD, REPORT, WORK, REPORTS, KEEP, THRESHOLD
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("work")
    parser.add_argument("--set", choices=["tune", "apart", "all"], default="all")
    parser.add_argument("--old-report")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--threshold", type=int)
    parser.add_argument("--only", nargs="*", help="clips whose name contains one of these")
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    BUILD = os.path.abspath(args.build)
    REPORT = os.path.join(BUILD, "tools", "report", "vantrice-report")
    WORK = os.path.abspath(args.work)
    KEEP = args.keep
    THRESHOLD = args.threshold
    REPORTS = {"report": REPORT}
    if args.old_report:
        REPORTS["old"] = os.path.abspath(args.old_report)
    os.makedirs(WORK, exist_ok=True)
    chosen = [c for c in clips(args.set) if not args.only or any(o in c.name for o in args.only)]
    began = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(evaluate, chosen))
    for r in results:
        c = r["clip"]
        marks = " ".join(f"{tag}:{'v' if r[tag]['strict'] else ('k' if r[tag]['basic'] else '-')}"
                         f"{'f' if r[tag]['fix'] else '-'}{'' if r[tag]['exact'] is None else ('=' if r[tag]['exact'] else 'x')}"
                         for tag in REPORTS)
        misses = sum(w and not g for g, w in zip(r["report"]["combed"], r["truth"]))
        extra = sum(g and not w for g, w in zip(r["report"]["combed"], r["truth"]))
        print(f"{c.name:32} {c.size[0]}x{c.size[1]} {c.pieces[0].src:13} grain {c.pieces[0].grain:2} "
              f"{c.encode or '-':3}  {marks}  idet:{'k' if r['idet']['basic'] else '-'}  "
              f"combed -{misses} +{extra}  {r['report']['verdict'][:80]}")
    print("\nv: kind, order, cadence and phase right; k: kind and order only; f: fix right; =: film back exactly")
    for name in SETS:
        part = [r for r in results if r["clip"].name.startswith(name + "/")]
        if part:
            table(part, f"{name} seeds")
    print(f"\n{len(results)} clips in {time.monotonic() - began:.0f} s with {args.jobs} jobs")


if __name__ == "__main__":
    main()
