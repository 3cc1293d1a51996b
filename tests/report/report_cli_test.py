#!/usr/bin/env python3
"""vantrice-report as a user meets it: exit codes and messages for bad input
and for logs wrong in plain ways (frames missing, measured twice), the
options that shape the text, and the SVG plot parsed as XML with the
expected series, for a short pulldown log and logs of 100,000 and 200,000
frames.

usage: report_cli_test.py VANTRICE_REPORT WORK_DIR [VANTRICE]

With VANTRICE (the one program), the log checks run through `vantrice
report` too.
"""
import json
import os
import random
import re
import subprocess
import sys
import xml.etree.ElementTree as ET
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from check_list import check, failures  # noqa: E402

REPORT, WORK = sys.argv[1:3]
FRONT_DOOR = sys.argv[3:4]
os.makedirs(WORK, exist_ok=True)
SVG = "{http://www.w3.org/2000/svg}"


def write(name, data):
    path = os.path.join(WORK, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def run(*args):
    return subprocess.run([REPORT, *args], capture_output=True, text=True)


def line(n, scores):
    return ("%6u" % n + "".join(" %8u" % s for s in scores) + "\r\n").encode()


def pulldown_log(count):
    # Scores shaped like a real top-first pulldown clip: frames 2 and 3 of
    # every five comb by themselves and weave clean with the next frame's top.
    out = b""
    for n in range(count):
        phase = n % 5
        if phase in (2, 3):
            s = [1400 + n % 7, 2000, 360, 1150, 365, 1990, 1340, 1300, 1520, 1130]
        elif phase == 1:
            s = [352, 1354, 352, 356, 356, 1145, 235, 1131, 1346, 235]
        else:
            s = [344 + n % 5, 1216, 1016, 350, 1222, 1019, 1208, 1008, 1209, 1005]
        out += line(n, s)
    return out


# --- errors -----------------------------------------------------------------
r = run()
check("no log: usage, exit 2", r.returncode == 2 and "usage:" in r.stderr, r.stderr)
r = run("--frobnicate", "x.log")
check("unknown option: exit 2", r.returncode == 2 and "unknown option --frobnicate" in r.stderr, r.stderr)
r = run("x.log", "--svg")
check("--svg without a file: exit 2", r.returncode == 2 and "--svg needs a file name" in r.stderr, r.stderr)
missing = os.path.join(WORK, "no-such.log")
r = run(missing)
check("missing log: exit 1 and names it", r.returncode == 1 and f"cannot read {missing}" in r.stderr, r.stderr)
r = run(WORK)
check("a folder as log: exit 1", r.returncode == 1 and "cannot read" in r.stderr, r.stderr)
r = run(write("empty.log", b""))
check("empty log: exit 1", r.returncode == 1 and "no scores" in r.stderr, r.stderr)
r = run(write("selector0.log", b"     0      344\r\n     1      353\r\n"))
check("one-score log: exit 1 with line", r.returncode == 1 and "selector0.log:1: not a line" in r.stderr, r.stderr)
r = run(write("garbage.log", bytes(range(256)) * 4))
check("binary garbage: exit 1", r.returncode == 1 and "not a line" in r.stderr, r.stderr)
good = write("pulldown.log", pulldown_log(40))
r = run(good, "--svg", os.path.join(WORK, "no-such-dir", "plot.svg"))
check("unwritable SVG: exit 1", r.returncode == 1 and "cannot write" in r.stderr, r.stderr)
for name, path in (("LF-only log", write("lf.log", pulldown_log(40).replace(b"\r\n", b"\n"))), ("CR LF log", good)):
    r = run(path)
    check(name + " reads", r.returncode == 0 and r.stdout.startswith("telecined (3:2 pulldown), top field first"),
          r.stdout[:200] + r.stderr)


# --- lines out of order, frames logged again -----------------------------------
# As a host working on many frames at once writes them: in the order frames
# finish, a frame asked for again logged again. The report is that of the
# log in order.
lines = pulldown_log(60).splitlines(keepends=True)
mixed_up = lines[:]
random.Random(11).shuffle(mixed_up)
mixed_up += [lines[n] for n in (0, 17, 17, 59, 3)]
in_order = run(good := write("pulldown60.log", b"".join(lines)), "--json", "-")
r = run(write("shuffled.log", b"".join(mixed_up)), "--json", "-")
same = r.returncode == 0 and in_order.returncode == 0 and \
    json.loads(r.stdout) | {"log": ""} == json.loads(in_order.stdout) | {"log": ""}
check("lines in any order, frames again: the same report", same, r.stderr + r.stdout[:300])
r = run(write("shuffled-text.log", b"".join(mixed_up)))
check("... and the same text", r.stdout == run(good).stdout, r.stdout[:300])
other = line(17, [999] * 10)
conflict = write("two-clips.log", b"".join(lines[:30] + [other] + lines[30:]))
r = run(conflict)
check("a frame again with other scores: exit 1, the frame and both lines named, and what to do",
      r.returncode == 1 and r.stderr.startswith(f"vantrice-report: {conflict}: frame 17 is logged twice with "
                                                f"different scores, at lines 18 and 31") and
      "remove the log before measuring again" in r.stderr, r.stderr)
# Every column counts: a line that differs from the frame's other line in
# its last score alone is refused alike.
last = lines[17].rstrip(b"\r\n").rsplit(b" ", 1)
other_last = last[0] + b" " + str(int(last[1]) + 1).encode() + b"\r\n"
r = run(write("last-column.log", b"".join(lines[:30] + [other_last] + lines[30:])))
check("a frame again, other in its last score alone: refused alike",
      r.returncode == 1 and "frame 17 is logged twice with different scores, at lines 18 and 31" in r.stderr, r.stderr)


# --- logs wrong in plain ways -----------------------------------------------------
def ranges_of(text):
    return [tuple(int(v) for v in m.groups()) for m in re.finditer(r"^  frames (\d+)-(\d+)[,:]", text, re.M)]


# The clip measured again into the log that holds its first measurement,
# with another threshold: two measurements, which the log must be removed
# for; with the same lines, frames asked for again, which a log may hold.
lines = pulldown_log(300).splitlines(keepends=True)
again = [line(i, [v + 1 for v in map(int, l.split()[1:])]) if i % 5 == 2 else l for i, l in enumerate(lines)]
twice = write("twice.log", b"".join(lines + again))
gap_lines = lines[:99] + lines[200:]
gap = write("gap.log", b"".join(gap_lines))
for program, name in [([REPORT], "vantrice-report")] + [([FRONT_DOOR[0], "report"], "vantrice report")] * len(FRONT_DOOR):
    def through(*args):
        return subprocess.run([*program, *args], capture_output=True, text=True)

    r = through(twice)
    check(f"{name}: a log appended to twice: exit 1, says it holds two measurements and that it must go",
          r.returncode == 1 and r.stderr.startswith(f"{name}: {twice}: the log holds two measurements") and
          "remove the log before measuring again" in r.stderr and not r.stdout, r.stderr)
    once = through(write("once.log", b"".join(lines)))
    r = through(write("twice-alike.log", b"".join(lines + lines)))
    check(f"{name}: a log written twice alike: the report of once", r.returncode == 0 and r.stdout == once.stdout and
          not r.stderr, r.stderr + r.stdout[:300])
    # Frames 99-199 missing: a warning saying which, and a report whose
    # ranges stop at the gap.
    r = through(gap, "--fps", "25")
    check(f"{name}: frames missing: exit 0, a warning naming them and what to do",
          r.returncode == 0 and f"{name}: warning: {gap}: 101 frames are not in the log (99-199)" in r.stderr and
          "measure the clip again into a new log" in r.stderr, r.stderr)
    spans = ranges_of(r.stdout)
    check(f"{name}: frames missing: listed in their place, no range across them",
          (99, 199) in spans and all(not (a <= 99 <= b) for a, b in spans if (a, b) != (99, 199)) and
          "  frames 99-199, 00:00:03.960-00:00:08.000: not in the log\n" in r.stdout, r.stdout)
report = json.loads(run(gap, "--json", "-").stdout)
check("frames missing: in the JSON", report["missing_frames"] == [[99, 199]] and
      all(not (x["first"] <= 99 <= x["last"]) for x in report["ranges"]), report["missing_frames"])
r = run("--summary", gap)
check("frames missing: the summary warns too", r.returncode == 0 and "101 frames are not in the log" in r.stderr,
      r.stderr)

# --- the options that shape the text ------------------------------------------------
good = write("pulldown.log", pulldown_log(40))
r = run(good)
check("the line per frame only on request", r.returncode == 0 and " frame  cleanest" not in r.stdout and
      "combed frames (16 of 40): all in their ranges' patterns" in r.stdout, r.stdout)
for option in ("--frames", "--no-frames"):
    r2 = run(good, option)
    check(f"{option} is taken", r2.returncode == 0 and (" frame  cleanest" in r2.stdout) == (option == "--frames"),
          r2.stdout + r2.stderr)
r = run(good, "--fps", "29.97")
check("--fps 29.97: the ranges as times at 30000/1001",
      "ranges (1), at 30000/1001 frames a second:\n  frames 0-39, 00:00:00.000-00:00:01.335: " in r.stdout, r.stdout)
for args, message in ((("--fps",), "--fps needs a frame rate"), (("--fps", "fast"), "--fps fast: not a frame rate"),
                      (("--fps", "0"), "--fps 0: not a frame rate"), (("--shell",), "--shell needs posix, cmd or"),
                      (("--shell", "bash"), "--shell bash: not posix, cmd or powershell"),
                      (("--shell", "cmd", "--input", "a\nb.mkv"), "cmd cannot pass the name")):
    r = run(good, *args)
    check(f"{' '.join(args)!r}: exit 2 and says why", r.returncode == 2 and message in r.stderr, r.stderr)
for shell, word in (("posix", "'a b.mkv'"), ("cmd", '"a b.mkv"'), ("powershell", "'a b.mkv'")):
    r = run(good, "--shell", shell, "--input", "a b.mkv")
    check(f"--shell {shell}: the command quoted for it", f"fix: ffmpeg -i {word} -vf " in r.stdout, r.stdout)


# --- SVG ----------------------------------------------------------------------
def runs(el):
    """The points of each polyline of a series' group, one list per run."""
    return [[tuple(float(v) for v in p.split(",")) for p in line.get("points").split()]
            for line in el.iter(SVG + "polyline")]


def points(el):
    return [p for run in runs(el) for p in run]


def svg_of(log, name, *args):
    out = os.path.join(WORK, name)
    r = run(log, "--svg", out, *args)
    check(f"{name}: exit 0", r.returncode == 0, r.stderr)
    size = os.path.getsize(out)
    try:
        root = ET.parse(out).getroot()
    except ET.ParseError as e:
        check(f"{name}: well-formed XML", False, str(e))
        raise SystemExit(1)
    check(f"{name}: well-formed XML, root svg", root.tag == SVG + "svg", root.tag)
    return root, size, r.stdout


def by_id(root, ident):
    found = [el for el in root.iter() if el.get("id") == ident]
    return found[0] if found else None


def legend_texts(root):
    return ["".join(t.itertext()) for t in by_id(root, "legend").iter(SVG + "text")]


root, size, text = svg_of(good, "pulldown.svg")
in_frame, cross = by_id(root, "in-frame"), by_id(root, "cross-frame")
check("short log: both series drawn", in_frame is not None and cross is not None)
pi, pc = points(in_frame), points(cross)
check("short log: one point per frame", len(pi) == 40 and len(pc) == 40, f"{len(pi)} {len(pc)}")
# SVG y grows downwards: a combed frame's in-frame point lies above its
# cross-frame point, a clean frame's below.
check("combed frames plotted higher than their cross-frame weave", all(pi[n][1] < pc[n][1] for n in (2, 3, 7, 8)))
check("clean frames plotted lower than their cross-frame weave", all(pi[n][1] > pc[n][1] for n in (0, 4, 5, 9)))
check("x grows with the frame number", all(pi[n][0] < pi[n + 1][0] for n in range(39)))
marks = by_id(root, "combed")
check("cadence: one mark per combed frame", marks is not None and marks.get("d").count("M") == 16,
      str(None if marks is None else marks.get("d")))
check("no frame out of the pattern, no mark of one, no clipping", by_id(root, "off-pattern") is None and
      by_id(root, "clipped") is None)
verdict = by_id(root, "verdict")
check("verdict in the plot", verdict is not None and verdict.text == text.splitlines()[0], str(verdict))
heading = by_id(root, "heading")
check("short verdict is the heading", heading is not None and heading.text == text.splitlines()[0], str(heading))
content = by_id(root, "content")
check("content range labelled", content is not None and any("3:2 pulldown TFF" in "".join(t.itertext())
                                                             for t in content.iter(SVG + "text")))
check("no time axis without a frame rate", by_id(root, "time-axis") is None)
legend = legend_texts(root)
check("the legend names the one cadence as the text does", "3:2 pulldown" in legend and
      not any(t in legend for t in ("interlaced", "progressive", "2:3:3:2 pulldown")), legend)

# 100,000 frames: progressive, with a pulldown stretch in the middle.
big = bytearray()
for n in range(100000):
    if 40000 <= n < 60000:
        phase = n % 5
        s = ([1400, 2000, 360, 1150, 365, 1990, 1340, 1300, 1520, 1130] if phase in (2, 3) else
             [352, 1354, 352, 356, 356, 1145, 235, 1131, 1346, 235] if phase == 1 else
             [344, 1216, 1016, 350, 1222, 1019, 1208, 1008, 1209, 1005])
    else:
        s = [340 + n % 9, 1200 + n % 13, 1010 + n % 11, 350, 1222, 1019, 1208, 1008, 1209, 1005]
    big += line(n, s)
big_log = write("big.log", bytes(big))
root, size, text = svg_of(big_log, "big.svg")
check("100,000 frames: file under 200 KB", size < 200 * 1024, f"{size} bytes")
# The pulldown's clean frames next to the progressive ones may go either way.
m = re.match(r"mixed: frames 0-(\d+) progressive; frames (\d+)-(\d+) telecined \(3:2 pulldown\), top field first, "
             r"phase 2 \(combed frames n mod 5 = 2,3\); frames (\d+)-99999 progressive\n", text)
check("100,000 frames: mixed verdict", m is not None and 39999 <= int(m[1]) <= 40001 and
      int(m[2]) == int(m[1]) + 1 and 59998 <= int(m[3]) <= 60001 and int(m[4]) == int(m[3]) + 1, text[:200])
for ident in ("in-frame", "cross-frame", "in-frame-band", "cross-frame-band", "combed", "content"):
    check(f"100,000 frames: has {ident}", by_id(root, ident) is not None)
check("100,000 frames: whole verdict in the description", by_id(root, "verdict").text == text.splitlines()[0])
pi = points(by_id(root, "in-frame"))
check("100,000 frames: at most one point per pixel column", 0 < len(pi) <= 1200, str(len(pi)))
band = [(float(x), float(y)) for polygon in by_id(root, "in-frame-band").iter(SVG + "polygon")
        for x, y in (p.split(",") for p in polygon.get("points").split())]
check("100,000 frames: band has upper and lower edge", len(band) == 2 * len(pi), f"{len(band)} {len(pi)}")

# 200,000 frames at 24000/1001: 3:2, 3:2 again at another phase from frame
# 80,000 (a break at an edit), 2:3:3:2 from 120,000, 3:2 from 160,000, and
# two scores far above the rest.
# (2:3:3:2's mixed frame, 3, shows its bottom field again in the next frame,
# as 2:3:3:2 does: woven with itself a line apart it scores far below.)
ROWS = {0: [344, 1216, 1016, 350, 1222, 1019, 1208, 1008, 1209, 1005],
        1: [352, 1354, 352, 356, 356, 1145, 235, 1131, 1346, 235],
        2: [1400, 2000, 360, 1150, 365, 1990, 1340, 1300, 1520, 1130],
        3: [1400, 1400, 360, 1150, 365, 1150, 1340, 240, 240, 1130]}
rng = random.Random(5)
longest = []
for n in range(200000):
    position = (n + 2) % 5 if 80000 <= n < 120000 else n % 5
    row = ROWS[(0, 1, 3, 0, 0)[position] if 120000 <= n < 160000 else (0, 1, 2, 2, 0)[position]]
    s = [v + rng.randint(0, 25) for v in row]
    if n in (50000, 170001):
        s[0] = 20000
    longest.append(line(n, s))
root, size, text = svg_of(write("longest.log", b"".join(longest)), "longest.svg", "--fps", "24000/1001")
check("200,000 frames: file under 200 KB", size < 200 * 1024, f"{size} bytes")
check("200,000 frames: the ranges the text finds",
      [(a, b) for a, b in ranges_of(text)][:3] == [(0, 79999), (80000, 119999), (120000, 159998)], ranges_of(text))
legend = legend_texts(root)
check("200,000 frames: one legend entry per cadence, as the text names it",
      legend.count("3:2 pulldown") == 1 and legend.count("2:3:3:2 pulldown") == 1, legend)
boundaries = by_id(root, "boundaries")
count = len(ranges_of(text)) - 1
check("200,000 frames: a mark where each range starts, the two 3:2 ranges kept apart",
      boundaries is not None and boundaries.get("d").count("M") == count and
      "M" + "520.5," in boundaries.get("d"), None if boundaries is None else boundaries.get("d"))
# The scale's labels, left of the plot.
ticks = [int(t.text) for t in by_id(root, "axes").iter(SVG + "text") if t.text and t.text.isdigit()
         and float(t.get("x")) < 80]
clipped = by_id(root, "clipped")
check("200,000 frames: the spikes clipped with a mark, the scale set by the rest",
      clipped is not None and clipped.get("d").count("M") == 2 and max(ticks) < 3000, (max(ticks), clipped))
times = [t.text for t in by_id(root, "time-axis").iter(SVG + "text")] if by_id(root, "time-axis") is not None else []
check("200,000 frames: a time axis", times[:3] == ["00:00:00", "00:30:00", "01:00:00"], times)
check("200,000 frames: the frame numbers still under the plot",
      [t.text for t in by_id(root, "frame-axis").iter(SVG + "text")][:2] == ["0", "20000"])

# Frames missing: the series stop at the gap, and the strip shows it.
root, size, text = svg_of(gap, "gap.svg")
check("frames missing: each series in two runs, one each side of the gap",
      [len(runs(by_id(root, i))) for i in ("in-frame", "cross-frame")] == [2, 2] and
      all(p[0] < q[0] for p, q in zip(*[runs(by_id(root, "in-frame"))[k] for k in (0, 1)])))
check("frames missing: in the strip and the legend", "not in the log" in legend_texts(root) and
      "url(#hatch)" in ET.tostring(by_id(root, "content")).decode())

# Worst cases for size: random scores, and kinds changing every few dozen
# frames, over 100,000 frames.
rng = random.Random(7)
noise = b"".join(line(n, [rng.randint(0, 3000) for _ in range(10)]) for n in range(100000))
kinds = ([344, 1216, 1016, 350, 1222, 1019, 1208, 1008, 1209, 1005],
         [840, 1652, 552, 632, 771, 1461, 1218, 1006, 1222, 1007],
         [585, 582, 1419, 1034, 1613, 1000, 1115, 1061, 1092, 1092])
changing, n = [], 0
while n < 100000:
    k = rng.choice(kinds)
    for _ in range(rng.randint(30, 120)):
        if n < 100000:
            changing.append(line(n, [v + rng.randint(0, 20) for v in k]))
            n += 1
for name, data in (("noise", noise), ("changing", b"".join(changing))):
    root, size, text = svg_of(write(name + ".log", data), name + ".svg")
    check(f"100,000 frames of {name}: file under 200 KB", size < 200 * 1024, f"{size} bytes")

if failures:
    print(f"{len(failures)} check(s) failed")
    sys.exit(1)
print("all report checks passed")
