#!/usr/bin/env python3
"""vantrice-report's JSON, its table of many logs and the file names in its
suggested command, on hand-made logs: every key present and of its type, the
text and the JSON agreeing, errors for what cannot be written or read, and
odd names reaching ffmpeg as they are through a POSIX shell.

usage: report_json_summary_test.py VANTRICE_REPORT WORK_DIR
"""
import json
import os
import random
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from report_json import report_problems  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from check_list import check, failures  # noqa: E402

REPORT, WORK = sys.argv[1:3]
os.makedirs(WORK, exist_ok=True)


def confidence_word(c):
    """The text's word for a range's confidence, as README says it."""
    return "high" if c >= 0.75 else "medium" if c >= 0.4 else "low"


def run(*args):
    return subprocess.run([REPORT, *args], capture_output=True, text=True)


def line(n, scores):
    return "%6u" % n + "".join(" %8u" % s for s in scores) + "\r\n"


# Scores as real clips give them (720x480; the top-first interlaced frame
# 640x480): a pulldown cycle, top first; interlaced frames of either order;
# progressive moving frames.
PULLDOWN = {0: [344, 1216, 1016, 350, 1222, 1019, 1208, 1008, 1209, 1005],
            1: [352, 1354, 352, 356, 356, 1145, 235, 1131, 1346, 235],
            2: [1400, 2000, 360, 1150, 365, 1990, 1340, 1300, 1520, 1130],
            3: [1400, 2000, 360, 1150, 365, 1990, 1340, 1300, 1520, 1130],
            4: [344, 1216, 1016, 350, 1222, 1019, 1208, 1008, 1209, 1005]}
TFF = [796, 1640, 597, 598, 807, 1468, 1217, 1039, 1249, 1015]
BFF = [585, 582, 1419, 1034, 1613, 1000, 1115, 1061, 1092, 1092]
PROGRESSIVE = [344, 1216, 1016, 350, 1222, 1019, 1208, 1008, 1209, 1005]
rng = random.Random(3)


def frames(kind, count, first=0):
    for n in range(first, first + count):
        s = PULLDOWN[n % 5] if kind == "pulldown" else {"tff": TFF, "bff": BFF, "progressive": PROGRESSIVE}[kind]
        yield n, [v + rng.randint(0, 9) for v in s]


def write(name, *pieces):
    text, n = "", 0
    for kind, count in pieces:
        for frame, s in frames(kind, count, n):
            text += line(frame, s)
        n += count
    path = os.path.join(WORK, name)
    with open(path, "w", newline="") as f:
        f.write(text)
    return path


noise = os.path.join(WORK, "noise.log")
with open(noise, "w", newline="") as f:
    f.write("".join(line(n, [rng.randint(0, 3000) for _ in range(10)]) for n in range(200)))
LOGS = {
    "pulldown": write("pulldown.log", ("pulldown", 60)),
    "tff": write("tff.log", ("tff", 40)),
    "bff": write("bff.log", ("bff", 40)),
    "progressive": write("progressive.log", ("progressive", 40)),
    "progressive then interlaced": write("prog_tff.log", ("progressive", 30), ("tff", 30)),
    "pulldown then interlaced": write("pull_bff.log", ("pulldown", 40), ("tff", 40)),
    "film and video": write("film_video.log", ("progressive", 40), ("pulldown", 40)),
    "many ranges": write("many.log", *[(k, 30) for k in ("progressive", "tff", "bff") * 4]),
    "noise": noise,
}
if failures:
    sys.exit(1)

# --- one log: JSON against text ------------------------------------------------
table_line = re.compile(r"^ *(\d+)  (\S+) \((\d)\) +(\d+) +(\d+)  (yes|no)$")
for name, log in LOGS.items():
    text = run(log, "--frames")
    data = run(log, "--json", "-")
    check(f"{name}: exit 0", text.returncode == 0 and data.returncode == 0, text.stderr + data.stderr)
    try:
        report = json.loads(data.stdout)
    except json.JSONDecodeError as e:
        check(f"{name}: JSON parses", False, e)
        continue
    problems = report_problems(report, True)
    check(f"{name}: every key present and of its type", not problems, problems)
    if problems:
        continue
    lines = text.stdout.splitlines()
    check(f"{name}: text and JSON verdicts agree", lines[0] == report["verdict"], (lines[0], report["verdict"]))
    check(f"{name}: the fix line agrees", lines[1] == ("fix: " + report["fix"]["command"] if report["fix"]["command"]
                                                        else "fix: " + lines[1][5:]) and
          (report["fix"]["command"] is not None or report["fix"]["note"] in lines[1]), (lines[1], report["fix"]))
    combed = re.search(r"^combed frames \((\d+) of (\d+)\)", text.stdout, re.M)
    check(f"{name}: combed count agrees", combed and (int(combed[1]), int(combed[2])) ==
          (report["combed_frames"], report["frames_logged"]), combed and combed[0])
    rows = [table_line.match(l).groups() for l in lines if table_line.match(l)]
    records = [(str(f["frame"]), f["cleanest_weave"], str(f["cleanest"]), str(f["cleanest_score"]),
                str(f["in_frame_score"]), "yes" if f["combed"] else "no") for f in report["frames"]]
    check(f"{name}: one frame record per table line, equal", rows == records, (rows[:3], records[:3]))
    listed = [l[2:] for l in lines if l.startswith("  frames ")]
    want = [f"frames {r['first']}-{r['last']}: {r['description']} (confidence {confidence_word(r['confidence'])}, "
            f"{r['confidence']:.2f}" for r in report["ranges"]]
    check(f"{name}: the ranges listed in the text are the JSON's, with their confidence",
          len(listed) == len(want) and all(l.startswith(w) for l, w in zip(listed, want)), (listed, want))
    # Nothing the JSON says of the clip is missing from the text a person
    # reads by default (the records per frame come with --frames).
    default = run(log).stdout
    fix = report["fix"]
    wanted = [report["verdict"] + "\n", f"combed frames ({report['combed_frames']} of {report['frames_logged']})",
              fix["note"]] + [fix[k] for k in ("command", "filter") if fix[k]]
    for script in (fix["avisynth"], fix["vapoursynth"]):
        wanted += [l.strip() for l in (script or "").splitlines()]
    for r, chunk in zip(report["ranges"], default.split("\n  frames ")[1:]):
        wanted.append(f"frames {r['first']}-{r['last']}: {r['description']} (confidence ")
        combed = "combed: none" if r["combed_frames"] == 0 else f"combed: {r['combed_frames']} of "
        off = [f"{a}-{b}" if a != b else str(a) for a, b in r["off_pattern"]][:10]
        want_chunk = [combed] + off + ([r["filter"]] if r["filter"] and len(report["ranges"]) > 1 else [])
        lost = [w for w in want_chunk if w not in chunk]
        check(f"{name}: range {r['first']}-{r['last']} says what the JSON says of it", not lost, (lost, chunk))
    lost = [w for w in wanted if w not in default]
    check(f"{name}: the default text holds what the JSON says of the clip", not lost, lost)
    check(f"{name}: no line per frame by default", not re.search(table_line.pattern, default, re.M), default[:500])
    spans = [(r["first"], r["last"]) for r in report["ranges"]]
    check(f"{name}: ranges cover every frame in order", spans[0][0] == 0 and spans[-1][1] ==
          report["frames_logged"] - 1 and all(b[0] == a[1] + 1 for a, b in zip(spans, spans[1:])), spans)

# What the logs are, as the JSON has it.
WANT = {
    "pulldown": ("telecined", "tff", 2, "filter", "-vf"),
    "tff": ("interlaced", "tff", None, "filter", "-vf"),
    "bff": ("interlaced", "bff", None, "filter", "-vf"),
    "progressive": ("progressive", None, None, "nothing", None),
    "progressive then interlaced": ("mixed", "tff", None, "filter", "-filter_complex"),
    "pulldown then interlaced": ("mixed", "tff", None, "filter", "-filter_complex"),
    "film and video": ("mixed", "tff", None, "filter", "-filter_complex"),
    "many ranges": ("mixed", None, None, "filter", "-filter_complex"),
    "noise": (None, None, None, "unfixable", None),
}
for name, (kind, order, phase, action, option) in WANT.items():
    report = json.loads(run(LOGS[name], "--json", "-").stdout)
    got = (report["kind"] if kind else None, report["order"], report["phase"], report["fix"]["action"],
           report["fix"]["filter_option"])
    check(f"{name}: kind, order, phase, fix", got == (kind, order, phase, action, option), got)

# --json FILE beside the text; --no-frames leaves out the table and the records.
out = os.path.join(WORK, "pulldown.json")
r = run(LOGS["pulldown"], "--json", out, "--no-frames")
with open(out) as f:
    report = json.load(f)
check("--json FILE: the text still on standard output", r.stdout.startswith("telecined") and
      "combed frames (24 of 60)" in r.stdout, r.stdout[:300])
check("--no-frames: no frame table", " frame  cleanest" not in r.stdout and not table_line.search(r.stdout),
      r.stdout)
check("--no-frames: no frame records, the rest as documented", "frames" not in report and
      not report_problems(report, False), report_problems(report, False))
r = run(LOGS["pulldown"], "--json", out, "--frames")
with open(out) as f:
    report = json.load(f)
check("--frames: the frame table and the frame records", re.search(table_line.pattern, r.stdout, re.M) is not None and
      len(report["frames"]) == 60, r.stdout[-300:])

# --- errors ---------------------------------------------------------------------
good = LOGS["pulldown"]
missing = os.path.join(WORK, "no-such.log")
for what, args, code, message in (
        ("--json without a name", (good, "--json"), 2, "--json needs a file name"),
        ("--json with an empty name", (good, "--json", ""), 2, "--json needs a file name"),
        ("--json into a missing folder", (good, "--json", os.path.join(WORK, "no-dir", "x.json")), 1,
         "cannot write " + os.path.join(WORK, "no-dir", "x.json")),
        ("--json onto a folder", (good, "--json", WORK), 1, "cannot write"),
        ("--json onto a full device", (good, "--json", "/dev/full"), 1, "cannot write /dev/full"),
        ("--input without a name", (good, "--input"), 2, "--input needs a file name"),
        ("--output without a name", (good, "--output"), 2, "--output needs a file name"),
        ("two logs without --summary", (good, good), 2, "one log at a time"),
        ("--summary with --svg", ("--summary", good, "--svg", os.path.join(WORK, "s.svg")), 2, "--svg"),
        ("--summary with --input", ("--summary", good, "--input", "x.mkv"), 2, "--input and --output"),
        ("--summary without logs", ("--summary",), 2, "no log named"),
        ("--json of a missing log", (missing, "--json", "-"), 1, f"cannot read {missing}")):
    r = run(*args)
    check(f"{what}: exit {code}", r.returncode == code and message in r.stderr, (r.returncode, r.stderr))
check("--json of a missing log writes no JSON", run(missing, "--json", "-").stdout == "")
for what, args in (("--json -", (good, "--json", "-")), ("--summary", ("--summary", good)),
                   ("--summary --json -", ("--summary", "--json", "-", good))):
    with open("/dev/full", "w") as full:
        r = subprocess.run([REPORT, *args], stdout=full, stderr=subprocess.PIPE, text=True)
    check(f"{what} onto a full standard output: exit 1",
          r.returncode == 1 and "cannot write to standard output" in r.stderr, r.stderr)

# --- many logs ------------------------------------------------------------------
names = list(LOGS)
r = run("--summary", *LOGS.values())
rows = [l.split("\t") for l in r.stdout.splitlines()]
check("summary: exit 0, header and one line per log", r.returncode == 0 and
      rows[0] == ["log", "kind", "order", "phase", "combed", "fix"] and len(rows) == len(LOGS) + 1,
      r.stdout + r.stderr)
js = run("--summary", "--json", "-", *LOGS.values())
summary = json.loads(js.stdout)
check("summary JSON: only JSON on standard output, one record per log", list(summary) == ["logs"] and
      len(summary["logs"]) == len(LOGS), js.stdout[:300])
for name, row, record in zip(names, rows[1:], summary["logs"]):
    problems = report_problems(record, False)
    check(f"summary JSON {name}: keys and types, no frame records", not problems and "frames" not in record,
          problems)
    single = json.loads(run(LOGS[name], "--json", "-").stdout)
    del single["frames"]
    check(f"summary JSON {name}: the same record as for the log alone", record == single)
    fix = {"filter": record["fix"]["filter"], "nothing": "nothing to do", "unfixable": "none suggested"}
    want = [LOGS[name], record["kind"], record["order"] or "-",
            "-" if record["phase"] is None else str(record["phase"]),
            f"{record['combed_frames']}/{record['frames_logged']}", fix[record["fix"]["action"]]]
    check(f"summary line {name}: agrees with the JSON", row == want, (row, want))

bad = os.path.join(WORK, "garbage.log")
with open(bad, "wb") as f:
    f.write(b"not a log\n")
r = run("--summary", good, bad, missing, LOGS["tff"])
check("summary with unreadable logs: exit 1, each named, the others listed",
      r.returncode == 1 and f"cannot read {missing}" in r.stderr and "garbage.log:1" in r.stderr and
      [l.split("\t")[0] for l in r.stdout.splitlines()] == ["log", good, LOGS["tff"]], (r.stdout, r.stderr))
r = run("--summary", "--json", "-", bad, good)
check("summary JSON with an unreadable log: exit 1, the readable ones", r.returncode == 1 and
      [x["log"] for x in json.loads(r.stdout)["logs"]] == [good], (r.stdout, r.stderr))
r = run("--summary", "--json", os.path.join(WORK, "no-dir", "s.json"), good)
check("summary JSON into a missing folder: exit 1", r.returncode == 1 and "cannot write" in r.stderr, r.stderr)

# A log whose name is not UTF-8 still gives JSON that parses.
odd = os.path.join(WORK.encode(), b"caf\xe9 \xff.log")
with open(odd, "wb") as f:
    f.write(open(good, "rb").read())
r = subprocess.run([REPORT.encode(), odd, b"--json", b"-"], capture_output=True)
check("a name that is not UTF-8: the JSON parses, the bad bytes replaced",
      r.returncode == 0 and json.loads(r.stdout)["log"] == os.path.join(WORK, "caf\ufffd \ufffd.log"), r.stdout[:200])

# --- names in the suggested command --------------------------------------------------
# The command, run by sh with ffmpeg swapped for a program that prints its
# arguments, must hand ffmpeg exactly the names given: nothing expanded,
# nothing run, nothing split.
ARGV = "args() { printf '%s\\0' \"$@\"; }; args"
canary = os.path.join(WORK, "ran")
for source, target in (("it's a clip.mkv", "it's fixed.mkv"), ("a  b\tc.mkv", "'"), (f"$(touch {canary})", "`touch " +
                       canary + "`"), ("new\nline.mkv", "*"), ('say "hi" \\ ; & | > <.mkv', "~/x.mkv"),
                       ("-y", "-i"), ("-", "-")):
    for log in (LOGS["pulldown"], LOGS["pulldown then interlaced"]):
        report = json.loads(run(log, "--json", "-", "--input", source, "--output", target).stdout)
        command = report["fix"]["command"]
        done = subprocess.run(["sh", "-c", ARGV + command[len("ffmpeg"):]], capture_output=True, cwd=WORK)
        args = done.stdout.decode().split("\0")[:-1]
        want_in = "./" + source if source.startswith("-") and source != "-" else source
        want_out = "./" + target if target.startswith("-") and target != "-" else target
        option = report["fix"]["filter_option"]
        want = ["-i", want_in, option, report["fix"]["filter"]] + (["-map", "[v]"] if option == "-filter_complex"
                                                                   else ["-map", "0:v:0"]) + \
            ["-map", "0:a?", "-c:a", "copy", want_out]
        check(f"names {source!r} -> {target!r}: ffmpeg gets them as given ({option})",
              command.startswith("ffmpeg -i ") and done.returncode == 0 and args == want, (command, args))
        text = run(log, "--no-frames", "--input", source, "--output", target).stdout
        check(f"names {source!r} -> {target!r}: the text shows the same command", f"fix: {command}\n" in text,
              text[:500])
check("nothing in a name was run", not os.path.exists(canary))

if failures:
    print(f"{len(failures)} check(s) failed")
    sys.exit(1)
print("all JSON and summary checks passed")
