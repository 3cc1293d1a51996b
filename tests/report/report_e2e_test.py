#!/usr/bin/env python3
"""End to end: clips of known kind made with ffmpeg, run through vantrice-run
with the plugin, and the report's verdict and combed frames checked against
what the clip was made to be.

usage: report_e2e_test.py VANTRICE_RUN LIBVANTRICE VANTRICE_REPORT WORK_DIR
"""
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

RUN, PLUGIN, REPORT, WORK = sys.argv[1:5]
os.makedirs(WORK, exist_ok=True)

FPS60 = "60000/1001"
SOURCE60 = f"testsrc2=size=720x480:rate={FPS60}"
FILM = "testsrc2=size=720x480:rate=24000/1001"
failures = []


def ffmpeg(args, out):
    path = os.path.join(WORK, out)
    subprocess.run(["ffmpeg", "-v", "error", "-y", *args, "-pix_fmt", "yuv422p", path], check=True)
    return path


def lavfi(source, frames, vf, out):
    return ffmpeg(["-f", "lavfi", "-i", source, "-frames:v", str(frames), "-vf", vf], out)


def report(clip):
    log = clip + ".log"
    if os.path.exists(log):
        os.remove(log)
    script = clip + ".avs"
    with open(script, "w") as f:
        f.write(f'LoadPlugin("{PLUGIN}")\nY4MSource("{clip}")\nvantrice(param1="{log}", param3=10)\n')
    subprocess.run([RUN, "-q", script], check=True)
    done = subprocess.run([REPORT, log, "--frames"], capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit(f"vantrice-report failed on {log}: {done.stderr}")
    lines = done.stdout.splitlines()
    combed = [l for l in lines if l.startswith("combed frames")][0].split(": ", 1)[1]
    return lines[0], combed


def ranges(frames):
    out, i = [], 0
    while i < len(frames):
        j = i
        while j + 1 < len(frames) and frames[j + 1] == frames[j] + 1:
            j += 1
        out.append(str(frames[i]) if i == j else f"{frames[i]}-{frames[j]}")
        i = j + 1
    return ", ".join(out) if out else "none"


def y4m_frames(path):
    with open(path, "rb") as f:
        data = f.read()
    header = data[: data.index(b"\n") + 1]
    fields = header.split()
    width = int([x for x in fields if x.startswith(b"W")][0][1:])
    height = int([x for x in fields if x.startswith(b"H")][0][1:])
    return (len(data) - len(header)) // (len(b"FRAME\n") + width * height * 2)


def pulldown_combed(first, count, offset=0):
    # 3:2 pulldown weaves AA BB BC CD DD: the third and fourth frame of
    # every five join fields of two film frames.
    return [n for n in range(first, first + count) if (n - offset) % 5 in (2, 3)]


def check(name, got, want):
    if got != want:
        failures.append(f"{name}:\n   got  {got!r}\n   want {want!r}")
    else:
        print(f"ok   {name}: {got}")


# Frames logged: one fewer than the clip has.
clips = {
    "progressive": (lavfi(SOURCE60, 40, "fps=30000/1001", "progressive.y4m"), 39),
    "tff": (lavfi(SOURCE60, 40, "tinterlace=mode=interleave_top", "tff.y4m"), 39),
    "bff": (lavfi(SOURCE60, 40, "tinterlace=mode=interleave_bottom", "bff.y4m"), 39),
    "grainy-bff": (lavfi(SOURCE60, 40, "noise=alls=8:allf=t,tinterlace=mode=interleave_bottom", "grainy_bff.y4m"),
                   39),
    "interlace-tff": (lavfi("mandelbrot=size=720x480:rate=" + FPS60, 30, "interlace=scan=tff", "mtff.y4m"), 29),
    "pulldown-tff": (lavfi(FILM, 32, "telecine=first_field=top:pattern=23", "pulldown_tff.y4m"), 31),
    "pulldown-bff": (lavfi(FILM, 32, "telecine=first_field=bottom:pattern=23", "pulldown_bff.y4m"), 31),
    "grainy-pulldown-tff": (lavfi(FILM, 32, "noise=alls=8:allf=t,telecine=first_field=top", "grainy_pulldown.y4m"),
                            31),
}

verdict, combed = report(clips["progressive"][0])
check("progressive verdict", verdict, "progressive")
check("progressive combed", combed, "none")
for name, order in (("tff", "top"), ("bff", "bottom"), ("grainy-bff", "bottom"), ("interlace-tff", "top")):
    clip, logged = clips[name]
    verdict, combed = report(clip)
    check(f"{name} verdict", verdict, f"interlaced, {order} field first")
    check(f"{name} combed", combed, ranges(list(range(logged))))
for name, order in (("pulldown-tff", "top"), ("pulldown-bff", "bottom"), ("grainy-pulldown-tff", "top")):
    clip, _ = clips[name]
    verdict, combed = report(clip)
    frames = y4m_frames(clip) - 1
    check(f"{name} verdict", verdict,
          f"telecined (3:2 pulldown), {order} field first, phase 2 (combed frames n mod 5 = 2,3)")
    check(f"{name} combed", combed, ranges(pulldown_combed(0, frames)))

# The plot of a measured pulldown clip: well-formed, one point per frame in
# both series, one mark per combed frame.
svg = os.path.join(WORK, "pulldown_tff.svg")
subprocess.run([REPORT, clips["pulldown-tff"][0] + ".log", "--svg", svg], check=True, capture_output=True)
root = ET.parse(svg).getroot()
ids = {el.get("id"): el for el in root.iter() if el.get("id")}
logged = y4m_frames(clips["pulldown-tff"][0]) - 1
check("pulldown plot series", [sum(len(p.get("points").split()) for p in ids[i].iter("{http://www.w3.org/2000/svg}polyline"))
                               for i in ("in-frame", "cross-frame")], [logged, logged])
check("pulldown plot combed marks", ids["combed"].get("d").count("M"), len(pulldown_combed(0, logged)))

# Progressive, then pulldown: two ranges. The pulldown's first two frames
# weave clean, so the change may be seen up to two frames late.
prog = lavfi(SOURCE60, 30, "fps=30000/1001", "part_prog.y4m")
pull = lavfi(FILM, 24, "telecine=first_field=top:pattern=23", "part_pull.y4m")
joined = ffmpeg(["-i", prog, "-i", pull, "-filter_complex", "[0:v][1:v]concat=n=2:v=1[v]", "-map", "[v]"],
                "joined.y4m")
verdict, combed = report(joined)
total = y4m_frames(joined)
prog_frames = y4m_frames(prog)
wanted = [f"mixed: frames 0-{prog_frames + k - 1} progressive; frames {prog_frames + k}-{total - 2} telecined "
          f"(3:2 pulldown), top field first, phase {(prog_frames + 2) % 5} (combed frames n mod 5 = "
          f"{(prog_frames + 2) % 5},{(prog_frames + 3) % 5})" for k in (0, 1, 2)]
check("joined verdict", verdict, verdict if verdict in wanted else " or ".join(wanted))
check("joined combed", combed, ranges(pulldown_combed(prog_frames, total - 1 - prog_frames, prog_frames)))

# The host's built-in source: 3:2 pulldown, top field first, the second and
# third frame of every five mixing two film frames.
log = os.path.join(WORK, "builtin.log")
if os.path.exists(log):
    os.remove(log)
subprocess.run([RUN, "-q", "-e", f'LoadPlugin("{PLUGIN}")\nPulldownSource(frames=60)\n'
                f'vantrice(param1="{log}", param3=10)'], check=True)
done = subprocess.run([REPORT, log, "--frames"], capture_output=True, text=True, check=True)
check("built-in source verdict", done.stdout.splitlines()[0],
      "telecined (3:2 pulldown), top field first, phase 1 (combed frames n mod 5 = 1,2)")
check("built-in source combed", done.stdout.splitlines()[-1].split(": ", 1)[1],
      ranges([n for n in range(59) if n % 5 in (1, 2)]))

# Interlaced, then progressive. The last interlaced frame is weighed against
# a field across the cut, which fits worse than its own partner, so it may
# count either way.
inter = lavfi(SOURCE60, 30, "tinterlace=mode=interleave_top", "part_inter.y4m")
joined2 = ffmpeg(["-i", inter, "-i", prog, "-filter_complex", "[0:v][1:v]concat=n=2:v=1[v]", "-map", "[v]"],
                 "joined2.y4m")
verdict, combed = report(joined2)
cut, total = y4m_frames(inter), y4m_frames(joined2)
wanted = [f"mixed: frames 0-{last} interlaced, top field first; frames {last + 1}-{total - 2} progressive"
          for last in (cut - 1, cut - 2)]
check("joined2 verdict", verdict, verdict if verdict in wanted else " or ".join(wanted))
check("joined2 combed", combed, combed if combed in (f"0-{cut - 1}", f"0-{cut - 2}") else f"0-{cut - 1}")

if failures:
    print("\n".join("FAIL " + f for f in failures))
    print(f"{len(failures)} check(s) failed")
    sys.exit(1)
print("all end-to-end checks passed")
