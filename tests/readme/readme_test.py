#!/usr/bin/env python3
"""README's commands and scripts, run as a user runs them.

Every code block of README.md is named (tests/readme/readme_blocks.py), and
every name has a case here that says what the block is and how its outcome
is checked: a command run in bash, a script written to the file it names and
run by its host, the output a command must print, a syntax line compared
with what the plugin registers, a command run by another script of the test
command, or a command that cannot run on this machine, with the reason. A
block without a case, or a case without a block, fails the test.

The programs are this build's, installed into a scratch home's ~/.local as
README's build from source installs them, and found on PATH; the plugins
are loaded from there by the hosts' own autoloading. The clips README names
(capture.mkv, captures/, ...) are made with ffmpeg in a folder per section.

    readme_test.py --readme README.md --build BUILD --work DIR --part here
        [--vapoursynth PREFIX --ffms2 LIB]
    readme_test.py --readme README.md --build BUILD --work DIR --part windows
        --win32 BUILD_WIN32/bin --win64 BUILD_WIN64/bin --hosts HOST_MATERIAL

"here": the blocks that run on Linux, with AviSynth+ (when this build has
its test runner) and VapourSynth (when its prefix is given); "windows": the
blocks for Windows, under Wine, in the real AviSynth 2.60 and AviSynth+ 3.4
x64 of the host material. Prints one line per block ("ok:", "FAIL:",
"skipped:", "not run:") and the counts; exits 1 when a check failed.
"""
import argparse
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import readme_blocks  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
TIMEOUT = 300


# --- the cases ----------------------------------------------------------------

@dataclass
class Case:
    kind: str                  # run, file, output, syntax, elsewhere, not-run
    language: str              # the fence's tag the block must have
    part: str = "here"         # here or windows
    folder: str = ""           # the section's folder; blocks of one folder run in README's order
    needs: tuple = ()          # avisynthplus, vapoursynth
    check: object = None       # check(ctx, block, result) -> problem or None
    of: str = ""               # output: the case whose output this is; file: the file's name
    excerpt: bool = False      # output: a run of lines of the output, not all of it
    setup: object = None       # setup(ctx) before the block runs
    tools: tuple = ()          # stand-ins put first on PATH for this block
    reason: str = ""           # not-run and elsewhere: why, or where


class Problem(Exception):
    pass


# --- fixtures ------------------------------------------------------------------

def ffmpeg(*args, cwd=None):
    done = subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", *args],
                          cwd=cwd, capture_output=True, timeout=TIMEOUT)
    if done.returncode != 0:
        raise Problem("ffmpeg " + " ".join(args) + ": " + done.stderr.decode(errors="replace")[-300:])


def make_capture(folder):
    """capture.mkv: film at 24000/1001 telecined 3:2, top field first, with
    sound; edited.mkv: the same with frame 100 woven from two film frames."""
    film = ["-f", "lavfi", "-i", "testsrc2=size=720x480:rate=24000/1001"]
    # The film it was made from: its 120 frames come back from the fix.
    if not os.path.exists(os.path.join(folder, "..", "film.y4m")):
        ffmpeg(*film, "-frames:v", "120", "-pix_fmt", "yuv420p", os.path.join(folder, "..", "film.y4m"))
    ffmpeg(*film, "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-filter_complex",
           "[0:v]telecine=first_field=top:pattern=23[v]", "-map", "[v]", "-map", "1:a", "-frames:v", "150",
           "-t", "6.3", "-c:v", "ffv1", "-pix_fmt", "yuv420p", "-c:a", "flac", os.path.join(folder, "capture.mkv"))


def make_edited(folder):
    hints = os.path.join(folder, "hints.txt")
    with open(hints, "w") as f:
        f.write("".join("0,1\n" if n == 100 else "0,0\n" for n in range(200)))
    ffmpeg("-f", "lavfi", "-i", "testsrc2=size=720x480:rate=24000/1001", "-vf",
           f"telecine=first_field=top:pattern=23,fieldhint=hint={hints}:mode=relative", "-frames:v", "150",
           "-c:v", "ffv1", "-pix_fmt", "yuv420p", os.path.join(folder, "edited.mkv"))
    os.remove(hints)


def make_captures(folder):
    os.makedirs(os.path.join(folder, "captures"), exist_ok=True)
    for rate, chain, name in (("24000/1001", "telecine=first_field=bottom", "film.mkv"),
                              ("60000/1001", "tinterlace=mode=interleave_top", "interlaced.mkv"),
                              ("30000/1001", "null", "progressive.mkv")):
        ffmpeg("-f", "lavfi", "-i", f"testsrc2=size=640x480:rate={rate}", "-vf", chain, "-frames:v", "40",
               "-c:v", "ffv1", "-pix_fmt", "yuv420p", os.path.join(folder, "captures", name))


FIXTURES = {
    "analyse": (make_capture, make_edited),
    "avisynthplus": (make_capture,),
    "vapoursynth": (make_capture,),
    "many": (make_captures,),
    "windows": (make_capture,),
}


def luma_frames(path, width=720, height=480):
    """The luma planes of a clip's frames, as ffmpeg decodes them."""
    done = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-f", "rawvideo",
                           "-pix_fmt", "gray", "-"], capture_output=True, timeout=TIMEOUT)
    if done.returncode != 0:
        raise Problem(f"ffmpeg cannot read {path}: {done.stderr.decode(errors='replace')[-200:]}")
    size = width * height
    return [done.stdout[i:i + size] for i in range(0, len(done.stdout), size)]


def probe(path, entries):
    done = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_entries", entries, "-of", "json", path],
                          capture_output=True, timeout=TIMEOUT)
    return json.loads(done.stdout or b"{}")


# --- the checks ------------------------------------------------------------------

def text_of(result):
    return result.stdout.decode(errors="replace")


def expect(condition, problem):
    if not condition:
        raise Problem(problem)


def log_lines(path):
    with open(path, "rb") as f:
        return f.read().split(b"\r\n")[:-1]


def expected_log(ctx, clip):
    """The log vantrice analyse writes of CLIP at its default threshold,
    which every example gives its plugin too."""
    out = os.path.join(ctx.work, "expected", os.path.basename(clip) + ".log")
    if not os.path.exists(out):
        os.makedirs(os.path.dirname(out), exist_ok=True)
        ctx.run_tool(["vantrice", "analyse", "-q", "--log", out, clip])
    with open(out, "rb") as f:
        return f.read()


def check_analyse(ctx, block, result):
    log = os.path.join(ctx.folder("analyse"), "capture-combs.txt")
    expect(os.path.exists(log), "no capture-combs.txt")
    lines = log_lines(log)
    expect(len(lines) == 149 and all(re.fullmatch(rb" *\d+( +\d+){10}", l) for l in lines),
           f"capture-combs.txt: {len(lines)} lines of a frame and ten scores, not 149")
    expect(text_of(result).startswith("telecined (3:2 pulldown), top field first"), "no 3:2 verdict")


def check_stdin(ctx, block, result):
    expect(text_of(result).startswith("telecined (3:2 pulldown), top field first, phase 2"),
           f"from standard input: {text_of(result)[:100]!r}")


def check_film(ctx, path, frames=120):
    info = probe(path, "stream=codec_type,nb_read_frames,r_frame_rate")
    streams = info.get("streams", [])
    video = [s for s in streams if s.get("codec_type") == "video"]
    expect(video and int(video[0].get("nb_read_frames", 0)) == frames and video[0].get("r_frame_rate") == "24000/1001",
           f"{os.path.basename(path)}: {video}, not {frames} frames at 24000/1001")
    return streams


def check_fix_posix(ctx, block, result):
    streams = check_film(ctx, os.path.join(ctx.folder("analyse"), "film.mkv"))
    expect(any(s.get("codec_type") == "audio" for s in streams), "film.mkv has no audio")
    out = text_of(result)
    expect(out.startswith("progressive\n") and "combed frames (0 of 119): none" in out,
           f"film.mkv measured again: {out[:200]!r}")


def same_film(ctx, path):
    """PATH holds every film frame capture.mkv was telecined from, in order,
    luma bit for bit."""
    film = luma_frames(os.path.join(ctx.work, "film.y4m"))
    got = luma_frames(path)
    expect(len(got) == len(film), f"{os.path.basename(path)}: {len(got)} frames, not {len(film)}")
    differ = [n for n in range(len(film)) if film[n] != got[n]]
    expect(not differ, f"{os.path.basename(path)}: frames {differ[:5]} are not the film's")


def check_html(ctx, block, result):
    path = os.path.join(ctx.folder("analyse"), "capture.html")
    expect(os.path.exists(path), "no capture.html")
    with open(path, encoding="utf-8") as f:
        page = f.read()
    expect(page.lstrip().lower().startswith("<!doctype html") and "telecined (3:2 pulldown)" in page,
           "capture.html is not the page of the report")
    expect("data:image/jpeg" in page, "capture.html has no pictures of the clip")


def documented_keys():
    """The keys docs/json.md's table names: `a`, `b[].c`, `.d` (b[].d), `e.f`."""
    keys = set()
    with open(os.path.join(ROOT, "docs", "json.md")) as f:
        for row in f:
            if not row.startswith("| `"):
                continue
            parent = ""
            for key in re.findall(r"`([^`]+)`", row.split("|")[1]):
                if key.startswith("."):
                    key = parent + key
                parent = key[:key.rfind(".")] if "." in key else ""
                keys.add(key)
    return keys


def report_keys(report):
    keys = set()
    for key, value in report.items():
        if isinstance(value, dict):
            keys |= {f"{key}.{k}" for k in value}
        elif isinstance(value, list) and value and isinstance(value[0], dict):
            keys |= {key} | {f"{key}[].{k}" for k in value[0]}
        else:
            keys.add(key)
    return keys


def check_json(ctx, block, result):
    expect(text_of(result) == "telecined 3:2 True\n", f"printed {text_of(result)!r}")
    # docs/json.md, which README sends JSON's users to, names every key a
    # report has, and no other.
    done = ctx.run_tool(["vantrice", "report", "--json", "-", "capture-combs.txt"], cwd=ctx.folder("analyse"))
    got, documented = report_keys(json.loads(done.stdout)), documented_keys()
    expect(got == documented, f"docs/json.md leaves out {sorted(got - documented)}, "
                              f"and names {sorted(documented - got)}, which the report has not")


def check_log_head(ctx, block, result):
    expect(result.stdout.count(b"\r\n") == 3, "the lines do not end in CR LF")


def check_many_logs(ctx, names=("film.mkv", "interlaced.mkv", "progressive.mkv")):
    logs = os.path.join(ctx.folder("many"), "logs")
    got = sorted(n for n in os.listdir(logs) if n.endswith(".log")) if os.path.isdir(logs) else []
    want = sorted(n + ".log" for n in names)
    expect(got == want, f"logs/ holds {got}, not {want}")
    for name in want:
        lines = log_lines(os.path.join(logs, name))
        expect(len(lines) == 39, f"logs/{name}: {len(lines)} lines, not 39")


def check_many_jobs(ctx, block, result):
    check_many_logs(ctx)
    out = text_of(result)
    for name in ("captures/film.mkv", "captures/interlaced.mkv", "captures/progressive.mkv"):
        expect(f"== {name}\n" in out, f"no report of {name}")
    expect(re.search(r"(?m)^captures/progressive\.mkv\s+progressive", out), "no summary table at the end")


def remove_logs(ctx):
    shutil.rmtree(os.path.join(ctx.folder("many"), "logs"), ignore_errors=True)
    os.makedirs(os.path.join(ctx.folder("many"), "logs"))


def remove_logs_folder(ctx):
    """The job script makes the folder itself."""
    shutil.rmtree(os.path.join(ctx.folder("many"), "logs"), ignore_errors=True)


def check_many_ssh(ctx, block, result):
    check_many_logs(ctx)
    path = os.path.join(ctx.work, "ssh-hosts.txt")
    with open(path) if os.path.exists(path) else open(os.devnull) as f:
        hosts = set(f.read().split())
    expect(hosts and hosts <= {"render1", "render2"}, f"the jobs went to {hosts}, not render1 and render2")


def check_many_slurm(ctx, block, result):
    check_many_logs(ctx)


def check_many_summary(ctx, block, result):
    folder = ctx.folder("many")
    with open(os.path.join(folder, "library.json")) as f:
        logs = json.load(f)["logs"]
    expect([x["kind"] for x in logs] == ["telecined", "interlaced", "progressive"],
           f"library.json: {[x.get('kind') for x in logs]}")
    pages = sorted(os.listdir(os.path.join(folder, "library")))
    expect(len(pages) == 4 and "index.html" in pages, f"library/ holds {pages}")


def check_vspipe(ctx, block, result):
    folder = ctx.folder("vapoursynth")
    expect(sorted(log_lines(os.path.join(folder, "capture-combs.txt"))) ==
           sorted(expected_log(ctx, os.path.join(folder, "capture.mkv")).split(b"\r\n")[:-1]),
           "capture-combs.txt: not the lines vantrice analyse writes of capture.mkv")
    expect(text_of(result).startswith("telecined (3:2 pulldown), top field first, phase 2"),
           f"the report: {text_of(result)[:100]!r}")


def check_python(ctx, block, result):
    rows = text_of(result).splitlines()
    log = expected_log(ctx, os.path.join(ctx.folder("vapoursynth"), "capture.mkv")).split(b"\r\n")
    want = [f"{n} [{', '.join(log[n].decode().split()[1:])}]" for n in range(5)]
    expect(rows == want, f"printed {rows[:2]}, not the log's {want[:2]}")


def check_vapoursynth_fix(ctx, block, result):
    same_film(ctx, os.path.join(ctx.folder("vapoursynth"), "film.mkv"))


# The AviSynth+ scripts: run by the host (the tests' runner stands in for the
# program that plays the script), their source line read by the tests' Y4M
# source, since no FFMS2 for AviSynth+ is on this machine.
SOURCE_LINE = 'FFVideoSource("capture.mkv")'
Y4M_SOURCE_LINE = 'Y4MSource("capture.y4m")'


def run_avisynthplus(ctx, script, *options):
    folder = ctx.folder("avisynthplus")
    if not os.path.exists(os.path.join(folder, "capture.y4m")):
        ffmpeg("-i", "capture.mkv", "-pix_fmt", "yuv420p", "-f", "yuv4mpegpipe", "capture.y4m", cwd=folder)
    path = os.path.join(folder, script)
    with open(path) as f:
        text = f.read()
    expect(SOURCE_LINE in text, f"{script} does not read its clip with {SOURCE_LINE}")
    with open(path, "w") as f:
        f.write(text.replace(SOURCE_LINE, Y4M_SOURCE_LINE))
    return ctx.run_tool([ctx.avisynthplus_run, *options, script], cwd=folder)


def check_avisynthplus(ctx, block, result):
    folder = ctx.folder("avisynthplus")
    run_avisynthplus(ctx, "capture.avs")
    with open(os.path.join(folder, "capture-combs.txt"), "rb") as f:
        got = f.read()
    expect(got == expected_log(ctx, os.path.join(folder, "capture.mkv")),
           "capture-combs.txt: not the bytes vantrice analyse writes of capture.mkv")
    os.remove(os.path.join(folder, "capture-combs.txt"))


def check_avisynthplus_property(ctx, block, result):
    folder = ctx.folder("avisynthplus")
    run_avisynthplus(ctx, "scores.avs")
    with open(os.path.join(folder, "own-weave.txt")) as f:
        got = f.read().replace("\r", "").splitlines()
    log = expected_log(ctx, os.path.join(folder, "capture.mkv")).split(b"\r\n")[:-1]
    want = [" ".join(line.decode().split()[:2]) for line in log]
    expect(got == want, f"own-weave.txt: {got[:2]}..., not column 0 of the log: {want[:2]}...")
    # The conditional filters ask for frame 0 more than once as they start:
    # a frame logged again is the same line again.
    expect(set(log_lines(os.path.join(folder, "capture-combs.txt"))) == set(log),
           "capture-combs.txt: not the lines vantrice analyse writes of capture.mkv")


def check_avisynth_fix(ctx, block, result):
    folder = ctx.folder("avisynthplus")
    run_avisynthplus(ctx, "film.avs", "-o", "film.y4m")
    same_film(ctx, os.path.join(folder, "film.y4m"))


# --- the syntax lines, against what each command and plugin declares -----------

def usage_lines(ctx, command):
    done = ctx.run_tool(["vantrice", command, "--help"])
    lines = text_of(done).splitlines()
    usage = [lines[0].removeprefix("usage: ")]
    usage += [l.strip() for l in lines[1:] if l.startswith("       vantrice ")]
    return usage


def check_syntax_analyse(ctx, block, result):
    want = usage_lines(ctx, "analyse")
    expect(block.text.splitlines() == want, f"`vantrice analyse --help` says {want}")


def check_syntax_report(ctx, block, result):
    want = usage_lines(ctx, "report")
    expect(block.text.splitlines() == want, f"`vantrice report --help` says {want}")


def source_string(path, pattern):
    with open(os.path.join(ROOT, path)) as f:
        found = re.search(pattern, f.read())
    expect(found, f"{path} no longer declares the parameters as the test reads them")
    return found.group(1)


def check_syntax_avisynth(ctx, block, result):
    # "c[log]s[threshold]i[selector]i[param1]s...": the readable names come first.
    declared = source_string("filter/named_arguments.h", r'kNamedCombMeterParameters = "([^"]*)"')
    types = {"s": "string", "i": "int"}
    named = re.findall(r"\[(\w+)\]([si])", declared)[:3]
    want = "vantrice(clip clip, " + ", ".join(f'{types[t]} "{n}"' for n, t in named) + ")"
    expect(block.text.strip() == want, f"the plugin declares {declared}: {want}")


def check_syntax_vapoursynth(ctx, block, result):
    declared = source_string("adapters/vapoursynth/create_comb_scores.h", r'kCombScoresArguments = "([^"]*)"')
    names = [p.split(":")[:2] for p in declared.strip(";").split(";")]
    got = re.findall(r"(vnode|data|int) (\w+)", block.text)
    expect([[n, t] for t, n in got] == names, f"the plugin declares {declared}")


# --- running a block -------------------------------------------------------------

@dataclass
class Result:
    returncode: int
    stdout: bytes
    stderr: bytes


@dataclass
class Context:
    args: object
    work: str
    env: dict = field(default_factory=dict)
    avisynthplus_run: str = ""
    outputs: dict = field(default_factory=dict)

    def folder(self, name):
        return os.path.join(self.work, name)

    def run_tool(self, argv, cwd=None, check=True):
        done = subprocess.run(argv, cwd=cwd or self.work, env=self.env, capture_output=True, timeout=TIMEOUT,
                              stdin=subprocess.DEVNULL)
        if check and done.returncode != 0:
            raise Problem(f"{' '.join(argv)}: exit {done.returncode}: {done.stderr.decode(errors='replace')[-300:]}")
        return done


def run_bash(ctx, case, block):
    env = dict(ctx.env)
    if case.tools:
        env["PATH"] = ":".join(os.path.join(ctx.work, "tools", t) for t in case.tools) + ":" + env["PATH"]
    done = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", block.text], cwd=ctx.folder(case.folder), env=env,
                          capture_output=True, timeout=TIMEOUT, stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        raise Problem(f"exit {done.returncode}: {done.stderr.decode(errors='replace')[-400:]}")
    return Result(done.returncode, done.stdout, done.stderr)


def write_file(ctx, case, block):
    name = case.of
    expect(re.match(rf"^(#!.*\n)?# {re.escape(name)}\b", block.text), f"the block does not begin by naming {name}")
    path = os.path.join(ctx.folder(case.folder), name)
    with open(path, "w") as f:
        f.write(block.text)
    return Result(0, b"", b"")


def compare_output(ctx, case, block):
    expect(case.of in ctx.outputs, f"the output of '{case.of}' is not there to compare")
    got = ctx.outputs[case.of].stdout.decode(errors="replace").replace("\r\n", "\n")
    shown = block.text
    if case.excerpt:
        lines, shown_lines = got.splitlines(), shown.splitlines()
        runs = [i for i in range(len(lines)) if lines[i:i + len(shown_lines)] == shown_lines]
        expect(shown_lines and runs, "these lines are not in the output:\n" + got)
    else:
        expect(got == shown, "the output is:\n" + got)


# --- the stand-ins for what this machine has not ---------------------------------

STAND_INS = {
    # GNU parallel reaches other machines with ssh: this one runs the job here,
    # through a shell as ssh's far end does, and notes the machine named. The
    # far end's sshd gives the job SHELL, the user's login shell; parallel's
    # remote wrapper runs the job with it, and a CI job may have none set.
    "ssh": """#!/bin/sh
while [ $# -gt 0 ]; do case $1 in -*) shift ;; *) break ;; esac; done
echo "$1" >>"{work}/ssh-hosts.txt"
shift
SHELL=$(getent passwd "$(id -u)" | cut -d: -f7)
export SHELL="${SHELL:-/bin/sh}"
[ "$1" = -- ] && shift
exec sh -c "$*"
""",
    # Slurm's sbatch for --array=A-B SCRIPT: runs each task in turn, here,
    # with its number in SLURM_ARRAY_TASK_ID.
    "sbatch": """#!/bin/bash
set -e
[[ $1 =~ ^--array=([0-9]+)-([0-9]+)$ ]] || { echo "sbatch stand-in: --array=A-B SCRIPT, not $*" >&2; exit 2; }
for ((task = BASH_REMATCH[1]; task <= BASH_REMATCH[2]; ++task)); do
  SLURM_ARRAY_TASK_ID=$task bash "$2"
done
echo "Submitted batch job 1"
""",
}


def make_stand_ins(ctx):
    for name, text in STAND_INS.items():
        folder = os.path.join(ctx.work, "tools", name)
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write(text.replace("{work}", ctx.work))
        os.chmod(path, 0o755)


def install(ctx, build):
    """This build installed into the scratch home's ~/.local, as README's
    build from source installs it; the hosts' configuration pointed there."""
    home = ctx.env["HOME"]
    ctx.run_tool(["cmake", "--install", build, "--prefix", os.path.join(home, ".local")])
    ctx.env["PATH"] = os.path.join(home, ".local", "bin") + ":" + ctx.env["PATH"]


CASES = {
    "demo": Case("elsewhere", "sh", reason="scripts/test.sh"),
    "test-command": Case("elsewhere", "sh", reason=".ci/run"),
    "unpack-tarball": Case("elsewhere", "sh", reason="scripts/test-package.sh"),
    "build-from-source": Case("elsewhere", "sh", reason="scripts/test-package.sh"),
    "syntax-analyse": Case("syntax", "text", check=check_syntax_analyse),
    "analyse": Case("run", "sh", folder="analyse", check=check_analyse),
    "analyse-output": Case("output", "text", folder="analyse", of="analyse"),
    "analyse-stdin": Case("run", "sh", folder="analyse", check=check_stdin),
    "syntax-avisynth": Case("syntax", "text", check=check_syntax_avisynth),
    "avisynth-windows": Case("file", "avisynth", part="windows", folder="windows", of="capture.avs"),
    "avisynthplus-linux": Case("file", "avisynth", folder="avisynthplus", of="capture.avs", needs=("avisynthplus",),
                               check=check_avisynthplus),
    "avisynthplus-property": Case("file", "avisynth", folder="avisynthplus", of="scores.avs",
                                  needs=("avisynthplus",), check=check_avisynthplus_property),
    "syntax-vapoursynth": Case("syntax", "text", check=check_syntax_vapoursynth),
    "vapoursynth-log": Case("file", "python", folder="vapoursynth", of="capture-combs.vpy", needs=("vapoursynth",)),
    "vapoursynth-vspipe": Case("run", "sh", folder="vapoursynth", needs=("vapoursynth",), check=check_vspipe),
    "vapoursynth-python": Case("file", "python", folder="vapoursynth", of="read_scores.py", needs=("vapoursynth",)),
    "vapoursynth-python-run": Case("run", "sh", folder="vapoursynth", needs=("vapoursynth",), check=check_python),
    "log-head": Case("run", "sh", folder="analyse", check=check_log_head),
    "log-head-output": Case("output", "text", folder="analyse", of="log-head"),
    "syntax-report": Case("syntax", "text", check=check_syntax_report),
    "out-of-pattern": Case("run", "sh", folder="analyse"),
    "out-of-pattern-output": Case("output", "text", folder="analyse", of="out-of-pattern", excerpt=True),
    "fix-posix": Case("run", "sh", folder="analyse", check=check_fix_posix),
    "fix-cmd": Case("run", "cmd", part="windows", folder="windows"),
    "report-exe": Case("run", "cmd", part="windows", folder="windows"),
    "fix-avisynth": Case("file", "avisynth", folder="avisynthplus", of="film.avs", needs=("avisynthplus",),
                         check=check_avisynth_fix),
    "fix-vapoursynth": Case("file", "python", folder="vapoursynth", of="film.vpy", needs=("vapoursynth",)),
    "fix-vapoursynth-run": Case("run", "sh", folder="vapoursynth", needs=("vapoursynth",),
                                check=check_vapoursynth_fix),
    "html": Case("run", "sh", folder="analyse", check=check_html),
    "json": Case("run", "sh", folder="analyse", check=check_json),
    "many-jobs": Case("run", "sh", folder="many", check=check_many_jobs),
    "many-parallel": Case("run", "sh", folder="many", setup=remove_logs),
    "many-parallel-output": Case("output", "text", folder="many", of="many-parallel"),
    "many-ssh": Case("run", "sh", folder="many", setup=remove_logs, tools=("ssh",), check=check_many_ssh),
    "many-slurm": Case("file", "sh", folder="many", of="analyse.sh"),
    "many-slurm-submit": Case("run", "sh", folder="many", setup=remove_logs_folder, tools=("sbatch",),
                              check=check_many_slurm),
    "many-summary": Case("run", "sh", folder="many", check=check_many_summary),
}


# --- the run ------------------------------------------------------------------------

class Tally:
    def __init__(self):
        self.passed = self.failed = 0

    def ok(self, text):
        print("ok:       " + text, flush=True)
        self.passed += 1

    def fail(self, text):
        print("FAIL:     " + text, flush=True)
        self.failed += 1


def check_structure(blocks, tally):
    """Every block named and known, of the language its case expects;
    every case's block in README; the blocks run elsewhere run there."""
    problems = []
    for b in blocks:
        if not b.name:
            problems.append(f"line {b.line}: a code block without a <!-- test: NAME --> line")
        elif b.name not in CASES:
            problems.append(f"line {b.line}: no case for the block '{b.name}' in {os.path.basename(__file__)}")
        elif CASES[b.name].language != b.language:
            problems.append(f"line {b.line}: '{b.name}' is tagged '{b.language}', not '{CASES[b.name].language}'")
    named = {b.name for b in blocks}
    problems += [f"the case '{n}' has no block in README" for n in CASES if n not in named]
    for b in blocks:
        case = CASES.get(b.name)
        if case and case.kind == "elsewhere":
            with open(os.path.join(ROOT, case.reason)) as f:
                runner = f.read()
            if case.reason == ".ci/run":
                ran = re.findall(r"(?m)^exec (.*)$", runner)
                if ran != [b.text.strip()]:
                    problems.append(f"'{b.name}': {case.reason} runs {ran}, not {b.text.strip()!r}")
            elif not re.search(rf"readme_blocks\.py \S*README\.md\"? {re.escape(b.name)}\b", runner):
                problems.append(f"'{b.name}': {case.reason} does not run README's block")
    if problems:
        tally.fail("README's code blocks: " + "; ".join(problems))
    else:
        tally.ok(f"README's {len(blocks)} code blocks are all named and known; "
                 + ", ".join(sorted({CASES[b.name].reason for b in blocks if CASES[b.name].kind == 'elsewhere'}))
                 + " run theirs")


def check_threshold(readme, blocks, tally):
    """One threshold throughout README: the one its threshold section
    recommends, every table's "recommended", every script's and command's,
    and vantrice analyse's default (kRecommendedThreshold)."""
    with open(os.path.join(ROOT, "filter", "comb_meter_core.h")) as f:
        default = re.search(r"kRecommendedThreshold = (\d+);", f.read()).group(1)
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    said = re.findall(r"Use \*\*(\d+)\*\*, the default of `vantrice analyse`", text)
    said += re.findall(r"\(recommended: (\d+)\)", text)
    said += re.findall(r"\| `--threshold N` \| (\d+) \|", text)
    for b in blocks:
        if b.name in CASES and CASES[b.name].kind == "syntax":
            continue  # a plugin's own default, which the tables give beside the recommended one
        said += re.findall(r"\b(?:threshold|param2)=(\d+)", b.text) + re.findall(r"--threshold (\d+)", b.text)
    # The README of the Windows package, in its tables and its example.
    with open(os.path.join(ROOT, "packaging", "windows", "README.txt")) as f:
        windows = f.read()
    in_windows = re.findall(r"[Rr]ecommended: (\d+)", windows) + re.findall(r"\((?:[^)]*, )?threshold=(\d+)", windows)
    others = sorted(set(said + in_windows) - {default})
    if len(said) >= 4 and len(in_windows) >= 3 and not others:
        tally.ok(f"README gives one threshold, {default}, kRecommendedThreshold, in all {len(said)} places, "
                 f"the Windows package's README.txt in its {len(in_windows)}")
    else:
        tally.fail(f"README's thresholds: {others or said + in_windows}, not only kRecommendedThreshold ({default})")


def slug(heading):
    """The anchor GitHub gives a heading."""
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


def check_links(readme, tally):
    """Every link of README and docs/ leads to a file that is there, and an
    anchor to a heading of that file."""
    pages = [readme] + sorted(os.path.join(ROOT, "docs", n) for n in os.listdir(os.path.join(ROOT, "docs"))
                              if n.endswith(".md"))
    broken, count = [], 0
    for page in pages:
        with open(page, encoding="utf-8") as f:
            text = f.read()
        for target in re.findall(r"\]\(([^)\s]+)\)", text):
            if re.match(r"[a-z]+:", target):
                continue
            count += 1
            path, _, anchor = target.partition("#")
            file = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
            if not os.path.isfile(file):
                broken.append(f"{os.path.basename(page)}: {target}")
                continue
            if anchor:
                with open(file, encoding="utf-8") as f:
                    headings = {slug(h) for h in re.findall(r"(?m)^#+ (.*)$", f.read())}
                if anchor not in headings:
                    broken.append(f"{os.path.basename(page)}: {target}")
    if broken:
        tally.fail("links that lead nowhere: " + "; ".join(broken))
    else:
        tally.ok(f"the {count} links of README and docs/ lead to files and headings that are there")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--readme", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--part", choices=("here", "windows"), required=True)
    parser.add_argument("--vapoursynth")
    parser.add_argument("--ffms2")
    parser.add_argument("--win32")
    parser.add_argument("--win64")
    parser.add_argument("--hosts")
    args = parser.parse_args()
    for name in ("readme", "build", "work", "vapoursynth", "ffms2", "win32", "win64", "hosts"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))

    tally = Tally()
    try:
        blocks = readme_blocks.read_blocks(args.readme)
    except (OSError, readme_blocks.ReadmeError) as e:
        tally.fail(str(e))
        return finish(tally)
    check_structure(blocks, tally)
    check_threshold(args.readme, blocks, tally)
    check_links(args.readme, tally)

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    home = os.path.join(args.work, "home")
    os.makedirs(home)
    env = {k: v for k, v in os.environ.items()
           if k not in ("LD_LIBRARY_PATH", "XDG_CONFIG_HOME", "VAPOURSYNTH_CONF_PATH", "PYTHONPATH")}
    env["HOME"] = home
    ctx = Context(args, args.work, env)
    make_stand_ins(ctx)
    try:
        install(ctx, args.build)
    except Problem as e:
        tally.fail(f"the build installed into ~/.local: {e}")
        return finish(tally)

    available, missing = set(), {}
    if args.part == "here":
        runner = os.path.join(args.build, "tests", "hosts", "avisynthplus", "avisynthplus-run")
        source = os.path.join(args.build, "tests", "hosts", "avisynthplus", "liby4m_source.so")
        if os.path.exists(runner) and os.path.exists(os.path.join(home, ".local", "lib", "avisynth")):
            # The tests' Y4M source autoloaded beside vantrice.
            os.makedirs(os.path.join(home, ".avisynth"))
            os.symlink(source, os.path.join(home, ".avisynth", os.path.basename(source)))
            ctx.avisynthplus_run = runner
            available.add("avisynthplus")
        else:
            missing["avisynthplus"] = "this build has no AviSynth+ plugin and runner (AviSynth+'s headers not found)"
        if args.vapoursynth and args.ffms2 and os.path.exists(os.path.join(home, ".local", "lib", "vapoursynth")):
            setup_vapoursynth(ctx, args)
            available.add("vapoursynth")
        else:
            missing["vapoursynth"] = "no VapourSynth given, or this build has no VapourSynth plugin"
    else:
        problem = setup_windows(ctx, args)
        if problem:
            tally.fail(f"Wine and the Windows hosts: {problem}")
            return finish(tally)

    made = set()
    skipped = {}
    for b in blocks:
        case = CASES.get(b.name)
        if case is None or case.part != args.part or case.kind == "elsewhere":
            continue
        if case.kind == "not-run":
            print(f"not run:  {b.name} (README line {b.line}): {case.reason}", flush=True)
            continue
        lacking = [n for n in case.needs if n not in available]
        if lacking:
            skipped.setdefault(missing[lacking[0]], []).append(b.name)
            continue
        try:
            if case.folder and case.folder not in made:
                os.makedirs(ctx.folder(case.folder), exist_ok=True)
                for fixture in FIXTURES.get(case.folder, ()):
                    fixture(ctx.folder(case.folder))
                made.add(case.folder)
            if case.setup:
                case.setup(ctx)
            if case.kind == "run" and case.language == "sh":
                result = run_bash(ctx, case, b)
            elif case.kind == "run" and case.language == "cmd":
                result = run_cmd(ctx, case, b)
            elif case.kind == "file":
                result = write_file(ctx, case, b)
            elif case.kind == "output":
                result = compare_output(ctx, case, b)
            else:
                result = None
            ctx.outputs[b.name] = result
            if case.check:
                case.check(ctx, b, result)
            if case.part == "windows":
                check_windows(ctx, b.name, result)
            tally.ok(f"{b.name} (README line {b.line})")
        except (Problem, OSError) as e:
            tally.fail(f"{b.name} (README line {b.line}): {e}")
        except subprocess.TimeoutExpired as e:
            tally.fail(f"{b.name} (README line {b.line}): no end after {e.timeout} s")
    for why, names in skipped.items():
        print(f"skipped:  {', '.join(names)}: {why}", flush=True)
    if args.part == "windows":
        stop_wine(ctx)
    return finish(tally)


def finish(tally):
    print(f"{tally.passed} passed, {tally.failed} failed")
    return 0 if tally.failed == 0 else 1


# --- VapourSynth, as installed ----------------------------------------------------

def setup_vapoursynth(ctx, args):
    """vspipe, python3 and the vapoursynth module as an installed VapourSynth
    has them (on PATH, on Python's path); FFMS2 in the folder of the system's plugins,
    where a distribution's package puts it; vantrice found through the
    UserPluginDir README names in ~/.config/vapoursynth/vapoursynth.conf."""
    home = ctx.env["HOME"]
    bin_dir = os.path.join(ctx.work, "tools", "vapoursynth")
    os.makedirs(bin_dir)
    os.symlink(os.path.join(args.vapoursynth, "bin", "vspipe"), os.path.join(bin_dir, "vspipe"))
    # The host's module is built for the system's Python (tests/hosts/vapoursynth.sh).
    os.symlink("/usr/bin/python3", os.path.join(bin_dir, "python3"))
    ctx.env["PATH"] = bin_dir + ":" + ctx.env["PATH"]
    site = [os.path.join(args.vapoursynth, "lib", d, "site-packages")
            for d in os.listdir(os.path.join(args.vapoursynth, "lib")) if d.startswith("python3")]
    ctx.env["PYTHONPATH"] = ":".join(site)
    system = os.path.join(ctx.work, "system-plugins")
    os.makedirs(system)
    os.symlink(args.ffms2, os.path.join(system, "libffms2.so"))
    conf = os.path.join(home, ".config", "vapoursynth")
    os.makedirs(conf)
    with open(os.path.join(conf, "vapoursynth.conf"), "w") as f:
        f.write(f"UserPluginDir={home}/.local/lib/vapoursynth\nSystemPluginDir={system}\n")


# --- Windows, under Wine ------------------------------------------------------------

def wine(ctx, *argv, cwd=None, stdin=None, timeout=120):
    return subprocess.run(["timeout", "-k", "10", str(timeout), "wine", *argv], cwd=cwd or ctx.work, env=ctx.env,
                          capture_output=True, stdin=stdin if stdin is not None else subprocess.DEVNULL)


def winepath(ctx, path):
    done = subprocess.run(["winepath", "-w", path], env=ctx.env, capture_output=True, timeout=60)
    return done.stdout.decode().strip()


def setup_windows(ctx, args):
    """A Wine prefix of the test's own, the plugins where the installers'
    registry entries name their folders, the report program on the path."""
    for name, path in (("--win32", args.win32), ("--win64", args.win64), ("--hosts", args.hosts)):
        if not path or not os.path.isdir(path):
            return f"{name} names no folder"
    ctx.env.update(WINEPREFIX=os.path.join(ctx.work, "wineprefix"), WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=")
    hello = wine(ctx, "cmd", "/c", "echo", "wine-ready")
    if b"wine-ready" not in hello.stdout:
        return "Wine does not start: " + hello.stderr.decode(errors="replace")[-200:]
    drive = os.path.join(ctx.env["WINEPREFIX"], "drive_c")
    programs = os.path.join(drive, "Program Files (x86)")
    folders = {"PluginDir2_5": (os.path.join(programs, "AviSynth", "plugins"), "32", "vantrice25.dll", args.win32),
               "PluginDir+": (os.path.join(programs, "AviSynth+", "plugins64+"), "64", "vantrice64.dll", args.win64)}
    for value, (folder, view, dll, bin_dir) in folders.items():
        os.makedirs(folder, exist_ok=True)
        shutil.copy(os.path.join(bin_dir, dll), folder)
        done = wine(ctx, "reg", "add", r"HKLM\Software\AviSynth", "/v", value, "/d", winepath(ctx, folder), "/f",
                    f"/reg:{view}")
        if done.returncode != 0:
            return f"reg add {value}: {done.stdout.decode(errors='replace')[-200:]}"
    ctx.env["WINEPATH"] = winepath(ctx, args.win32)
    ctx.video = os.path.join(drive, "video")
    os.makedirs(ctx.video)
    return None


def stop_wine(ctx):
    subprocess.run(["wineserver", "-k"], env=ctx.env, capture_output=True, timeout=60)


def run_cmd(ctx, case, block):
    """The lines typed into cmd.exe's console (not a batch file: no %%)."""
    folder = ctx.folder(case.folder)
    if block.name == "fix-cmd":
        # ffmpeg.exe: a stand-in writing the words it gets, as ffmpeg splits them.
        shutil.copy(os.path.join(ctx.args.win32, "argv_stand_in.exe"), os.path.join(folder, "ffmpeg.exe"))
    with open(os.path.join(folder, "typed.txt"), "w", newline="") as f:
        f.write(block.text.replace("\n", "\r\n"))
    with open(os.path.join(folder, "typed.txt"), "rb") as typed:
        done = wine(ctx, "cmd", cwd=folder, stdin=typed)
    if done.returncode != 0:
        raise Problem(f"cmd.exe: exit {done.returncode}: {done.stdout.decode(errors='replace')[-300:]}")
    return Result(0, done.stdout.replace(b"\r\n", b"\n"), done.stderr)


def check_windows(ctx, name, result):
    folder = ctx.folder("windows")
    if name == "avisynth-windows":
        # The clip AVISource reads, at C:\video, and the script beside it.
        ffmpeg("-i", "capture.mkv", "-c:v", "rawvideo", "-pix_fmt", "yuyv422", "-an",
               os.path.join(ctx.video, "capture.avi"), cwd=folder)
        with open(os.path.join(folder, "capture.avs")) as f, \
                open(os.path.join(ctx.video, "capture.avs"), "w", newline="") as g:
            g.write(f.read().replace("\n", "\r\n"))
        want = expected_log(ctx, os.path.join(ctx.video, "capture.avi"))
        script = r"C:\video\capture.avs"
        log = os.path.join(ctx.video, "capture-combs.txt")
        hosts = (("AviSynth 2.60, x86\\vantrice25.dll", os.path.join(ctx.args.win32, "avisynth_host.exe"),
                  os.path.join(ctx.args.hosts, "avisynth-2.60-win32", "avisynth.dll"), [script]),
                 ("AviSynth+ 3.4 x64, x64\\vantrice64.dll", os.path.join(ctx.args.win64, "avisynthplus_c_host.exe"),
                  os.path.join(ctx.args.hosts, "avisynthplus-3.4-win64", "AviSynth.dll"), [script]))
        for what, host, dll, tail in hosts:
            if os.path.exists(log):
                os.remove(log)
            done = wine(ctx, host, winepath(ctx, dll), *tail, cwd=folder)
            expect(done.returncode == 0, f"{what}: exit {done.returncode}: "
                   + done.stdout.decode(errors="replace")[-300:])
            expect(os.path.exists(log), f"{what}: no C:\\video\\capture-combs.txt")
            with open(log, "rb") as f:
                got = f.read()
            expect(got == want, f"{what}: capture-combs.txt is not the log vantrice analyse writes of capture.avi")
    elif name == "report-exe":
        out = text_of(result)
        expect("telecined (3:2 pulldown), top field first, phase 2" in out, f"cmd.exe shows: {out[-400:]}")
        expect(r'ffmpeg -i "C:\video\capture.avi"' in out and r'"C:\video\film.mkv"' in out,
               "the fix does not name the clips in cmd.exe's quotes")
    elif name == "fix-cmd":
        with open(os.path.join(folder, "argv.bin"), "rb") as f:
            got = f.read().split(b"\0")[:-1]
        fix = readme_blocks.block(ctx.args.readme, "fix-posix").text.splitlines()[0]
        want = [w.encode() for w in shlex.split(fix)[1:]]
        expect(got == want, f"ffmpeg got {got[:6]}..., not the POSIX command's words {want[:6]}...")


if __name__ == "__main__":
    sys.exit(main())
