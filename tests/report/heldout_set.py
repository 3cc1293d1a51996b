#!/usr/bin/env python3
"""A held-out set for vantrice-report: clips of every kind the report names,
made with ffmpeg from sources, sizes, grain and cuts that no test uses
(gradients, haldclutsrc, colorspectrum, smptehdbars, rgbtestsrc and colorchart,
moving; 352x288 to 960x540; grain of several strengths and seeds), each
with its truth frame by frame. Every clip is measured with the plugin of
BUILD_DIR (measure-clip.sh), read by the report, and its suggested fix run
and checked the strict way: film must come back exactly (the luma of every
film frame whose two fields are in the clip, bit for bit, no frame more or
fewer), interlaced video progressive with no frame combed and close to the
frames it was woven from, progressive video left alone. ffmpeg's idet reads
every clip too, for comparison.

Not part of the test command (it takes a few minutes); run it by hand:

    tests/report/heldout_set.py build /tmp/heldout [--old-report PATH] [--jobs N] [--keep]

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
import typing

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from film_clips import cadence_filter, complete_films, cut_filter, ffmpeg, luma, y4m_info  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
MEASURE = os.path.join(HERE, "..", "..", "tools", "report", "measure-clip.sh")
FILM, VIDEO, FIELDS, PAL, PAL_FIELDS = "24000/1001", "30000/1001", "60000/1001", "25/1", "50/1"
SIZES = [(352, 288), (480, 360), (720, 576), (960, 540)]


def source(kind, seed, w, h, rate):
    """A moving picture none of the tests uses."""
    return {
        # Its colours are random unless given: the same seed, the same ones.
        "gradients": f"gradients=s={w}x{h}:r={rate}:speed=0.03:seed={seed}:n=3:c0=0x{seed * 2654435761 % 0xffffff:06x}"
                     f":c1=0x{seed * 40503 % 0xffffff:06x}:c2=0x{seed * 97 % 0xffffff:06x}",
        "haldclutsrc": f"haldclutsrc=level=8:rate={rate},scale={w}:{h},rotate=a={0.2 + seed % 3 / 10}*t:fillcolor=gray",
        "colorspectrum": f"colorspectrum=s={w}x{h}:r={rate},rotate=a={0.5 + seed % 5 / 10}*t",
        "smptehdbars": f"smptehdbars=s={w}x{h}:r={rate},rotate=a=0.5*t",
        "rgbtestsrc": f"rgbtestsrc=s={w}x{h}:r={rate},rotate=a=-0.7*t:fillcolor=gray",
        "colorchart": f"colorchart=r={rate},scale={w}:{h},scroll=h=0.004:v=0.003",
    }[kind]


# Not sierpinski: moving, its fractal meets itself again, so that frames of
# two film frames can be one picture and no truth can be written for them.
SOURCES = ["gradients", "haldclutsrc", "colorspectrum", "smptehdbars", "rgbtestsrc", "colorchart"]


class Piece(typing.NamedTuple):
    what: str             # film, interlaced, progressive
    src: str              # a name of SOURCES
    seed: int
    grain: int            # noise strength (0: none)
    frames: int           # film frames, or frames of video
    cadence: str = ""     # film: as film_clips names it
    order: str = "tff"
    cut: int = 0
    skip: int = 0         # frames of the source left out first


class Clip(typing.NamedTuple):
    name: str
    size: tuple
    pieces: list
    kind: str             # as the JSON's kind
    order: typing.Optional[str]
    cadence: typing.Optional[str] = None
    phase: typing.Optional[int] = None
    variable: bool = False


def grain(p, temporal=True):
    return f"noise=alls={p.grain}:all_seed={p.seed}{':allf=t' if temporal else ''}," if p.grain else ""


def make_piece(p, size, out):
    w, h = size
    start = f"trim=start_frame={p.skip},setpts=PTS-STARTPTS," if p.skip else ""
    if p.what == "film":
        rate = PAL if p.cadence == "2:2 shifted" else FILM
        vf = f"{start}trim=end_frame={p.frames},{grain(p)}{cadence_filter(p.cadence, p.order)}{cut_filter(p.cut)}"
    elif p.what == "interlaced":
        rate = FIELDS
        vf = f"{start}trim=end_frame={2 * p.frames},{grain(p)}tinterlace=mode=interleave_{'top' if p.order == 'tff' else 'bottom'}"
    else:
        rate = VIDEO
        vf = f"{start}trim=end_frame={p.frames},{grain(p) or 'null,'}null"
    ffmpeg("-f", "lavfi", "-i", source(p.src, p.seed, w, h, rate), "-vf", vf, "-pix_fmt", "yuv422p", out)
    return out


def piece_truth(p, work):
    """Per frame of the piece: does it comb (its fields of two pictures);
    and, for film, the film frames that must come back."""
    if p.what == "film":
        chain = f"trim=end_frame={p.frames},{cadence_filter(p.cadence, p.order)}{cut_filter(p.cut)}"
        films, fields = complete_films(work, p.frames, chain, with_fields=True)
        return [t != b for t, b in fields], films
    if p.what == "interlaced":
        return [True] * p.frames, None
    return [False] * p.frames, None


def reference_luma(clip, work):
    """What an exact fix gives: the film frames, and the video's own frames."""
    frames = []
    for i, p in enumerate(clip.pieces):
        if p.what == "interlaced":
            return None
        path = os.path.join(work, f"ref{i}.y4m")
        w, h = clip.size
        if p.what == "film":
            _, films = piece_truth(p, work)
            rate = PAL if p.cadence == "2:2 shifted" else FILM
            start = f"trim=start_frame={p.skip},setpts=PTS-STARTPTS," if p.skip else ""
            ffmpeg("-f", "lavfi", "-i", source(p.src, p.seed, w, h, rate), "-vf",
                   f"{start}trim=end_frame={p.frames},{grain(p) or 'null,'}null", "-pix_fmt", "yuv422p", path)
            all_frames = luma(path)
            frames += [all_frames[k] for k in films]
        else:
            make_piece(p, clip.size, path)
            frames += luma(path)
        os.remove(path)
    return frames


def clips():
    rng = random.Random(20)
    out = []

    def pick():
        return rng.choice(SOURCES), rng.randrange(1, 1000), rng.choice([0, 0, 5, 10, 18]), rng.choice(SIZES)

    def single(name, what, n, **kw):
        src, seed, g, size = pick()
        expect = {"film": "telecined", "interlaced": "interlaced", "progressive": "progressive"}[what]
        order = None if what == "progressive" else kw.get("order", "tff")
        cadence = kw.get("cadence")
        phase = kw.pop("phase", None)
        out.append(Clip(name, size, [Piece(what, src, seed, g, n, **kw)], expect, order,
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
        src, seed, g, size = pick()
        out.append(Clip(f"film-interlaced-film-{i}", size, [Piece("film", src, seed, g, 48, "3:2", order),
                                                            Piece("interlaced", src, seed, g, 50, order=order, skip=100),
                                                            Piece("film", src, seed, g, 48, "3:2", order, skip=60)],
                        "mixed", order))
    for i, (order, cut) in enumerate((("bff", 2), ("tff", 3), ("bff", 1))):
        src, seed, g, size = pick()
        out.append(Clip(f"cadence-break-{i}", size, [Piece("film", src, seed, g, 40, "3:2", order),
                                                     Piece("film", src, seed, g, 40, "3:2", order, cut=cut, skip=40)],
                        "mixed", order))
    for i, order in enumerate(("tff", "bff", "tff")):
        src, seed, g, size = pick()
        out.append(Clip(f"film-beside-video-{i}", size, [Piece("progressive", src, seed, g, 60, skip=300),
                                                         Piece("film", src, seed, g, 60, "3:2", order)],
                        "mixed", order, variable=True))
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


def ranges_kinds(report):
    kinds = []
    for r in report["ranges"]:
        k = (r["kind"], r["order"])
        if not kinds or kinds[-1] != k:
            kinds.append(k)
    return kinds


def piece_kinds(clip):
    kinds = []
    for p in clip.pieces:
        k = ({"film": "telecined"}.get(p.what, p.what), None if p.what == "progressive" else p.order)
        if not kinds or kinds[-1] != k:
            kinds.append(k)
    return kinds


def judge(clip, report):
    """(kind and order right, and also cadence and phase right)."""
    if clip.kind == "mixed":
        right = report["kind"] == "mixed" and ranges_kinds(report) == piece_kinds(clip)
        return right, right
    basic = (report["kind"], report["order"]) == (clip.kind, clip.order)
    return basic, basic and (report.get("cadence"), report["phase"]) == (clip.cadence, clip.phase)


def run_fix(clip, report, clip_path, work, tag, reference, truth_frames):
    """Runs the report's command; (fix right, film back exactly or None)."""
    fix = report["fix"]
    if clip.kind == "progressive":
        return fix["action"] == "nothing", None
    if fix["action"] != "filter":
        return False, False if reference is not None else None
    out = os.path.join(work, f"fixed-{tag}" + (".mkv" if clip.variable else ".y4m"))
    command = fix["command"].replace("INPUT", shlex_quote(clip_path)).replace("OUTPUT", shlex_quote(out))
    if clip.variable:
        # Lossless, to compare bit for bit; the rest as printed.
        command = command[:command.rindex(" ")] + " -c:v ffv1 " + shlex_quote(out)
    done = subprocess.run(["sh", "-c", command + " -loglevel error"], capture_output=True, text=True)
    if done.returncode != 0 or not os.path.exists(out):
        return False, False if reference is not None else None
    exact = None
    if reference is not None:
        exact = luma(out) == reference
    log = os.path.join(work, f"after-{tag}.log")
    subprocess.run([MEASURE, out, log, BUILD], check=True)
    after = json.loads(subprocess.run([REPORT, log, "--json", "-"], capture_output=True, text=True, check=True).stdout)
    progressive = after["kind"] in ("progressive", "still") and after["combed_frames"] == 0
    right = progressive and (exact is not False)
    if clip.kind == "interlaced":
        _, frames, _, _ = y4m_info(out)
        right = right and frames == 2 * truth_frames
    return right, exact


def shlex_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def evaluate(clip):
    work = os.path.join(WORK, clip.name)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    parts = [make_piece(p, clip.size, os.path.join(work, f"piece{i}.y4m")) for i, p in enumerate(clip.pieces)]
    path = os.path.join(work, "clip.y4m")
    if len(parts) == 1:
        os.rename(parts[0], path)
    else:
        inputs = sum((["-i", p] for p in parts), [])
        graph = "".join(f"[{i}:v]" for i in range(len(parts))) + f"concat=n={len(parts)}:v=1[v]"
        ffmpeg(*inputs, "-filter_complex", graph, "-map", "[v]", "-pix_fmt", "yuv422p", path)
        for p in parts:
            os.remove(p)
    truth = sum((piece_truth(p, work)[0] for p in clip.pieces), [])
    _, frames, _, _ = y4m_info(path)
    truth = truth[:frames - 1]  # the log has no line for the last frame
    reference = reference_luma(clip, work)
    log = os.path.join(work, "clip.log")
    subprocess.run([MEASURE, path, log, BUILD], check=True)
    result = {"clip": clip, "truth": truth, "frames": frames}
    for tag, report_program in REPORTS.items():
        report = json.loads(subprocess.run([report_program, log, "--json", "-"], capture_output=True, text=True,
                                           check=True).stdout)
        basic, strict = judge(clip, report)
        combed = [f["combed"] for f in report["frames"]]
        right, exact = run_fix(clip, report, path, work, tag, reference, frames)
        result[tag] = {"verdict": report["verdict"], "basic": basic, "strict": strict, "combed": combed,
                       "fix": right, "exact": exact}
    verdict, per_frame = idet(path)
    result["idet"] = {"verdict": verdict, "basic": (verdict == (clip.kind, clip.order)), "combed": per_frame[:frames - 1]}
    if not KEEP:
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


def main():
    global BUILD, REPORT, WORK, REPORTS, KEEP
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("work")
    parser.add_argument("--old-report")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    BUILD = os.path.abspath(args.build)
    REPORT = os.path.join(BUILD, "tools", "report", "vantrice-report")
    WORK = os.path.abspath(args.work)
    KEEP = args.keep
    REPORTS = {"report": REPORT}
    if args.old_report:
        REPORTS["old"] = os.path.abspath(args.old_report)
    os.makedirs(WORK, exist_ok=True)
    set_ = clips()
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(evaluate, set_))
    film = [r for r in results if any(p.what == "film" for p in r["clip"].pieces) and
            all(p.what != "interlaced" for p in r["clip"].pieces)]
    for r in results:
        c = r["clip"]
        marks = " ".join(f"{tag}:{'v' if r[tag]['strict'] else ('k' if r[tag]['basic'] else '-')}"
                         f"{'f' if r[tag]['fix'] else '-'}{'' if r[tag]['exact'] is None else ('=' if r[tag]['exact'] else 'x')}"
                         for tag in REPORTS)
        print(f"{c.name:24} {c.size[0]}x{c.size[1]} {c.pieces[0].src:13} grain {c.pieces[0].grain:2}  {marks}  "
              f"idet:{'k' if r['idet']['basic'] else '-'}  {r['report']['verdict'][:90]}")
    print(f"\n{len(results)} clips ({len(film)} of film without interlaced stretches); "
          "v: kind, order, cadence and phase right; k: kind and order only; f: fix right; =: film back exactly\n")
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
        print(f"| {name} | {basic} of {len(results)} | {strict} of {len(results)} | {p:.2f} | {rc:.2f} | "
              f"{fixes} of {len(results)} | {exact} of {len(film)} |")


if __name__ == "__main__":
    main()
