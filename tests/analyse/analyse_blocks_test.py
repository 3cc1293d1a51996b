#!/usr/bin/env python3
"""vantrice analyse's block file (LOG.blocks beside the log) on the footage it
is for: a small object moving over a still picture in interlaced video, which
the frame's scores hardly see. Every frame of the log has its line there, with
the log's scores; the blocks kept first are the object's, where it is; the
report reads the file; --logs writes one beside each log; a log that is a
device gets none; a clip that is the block file is refused; a clip that fails
leaves none behind.

usage: analyse_blocks_test.py VANTRICE WORK_DIR
"""
import os
import shutil
import subprocess
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from check_list import check, failures  # noqa: E402

VANTRICE, WORK = sys.argv[1:3]
shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)


def path(name):
    return os.path.join(WORK, name)


def run(*args):
    return subprocess.run([VANTRICE, *args], capture_output=True, text=True, cwd=WORK)


# A still picture (the first frame of testsrc2, held) at 59.94 pictures a
# second with a 16 x 16 square moving 4 samples a picture across it, woven
# into top-first interlaced frames at 29.97.
W, H, X0, Y0, STEP, SIZE, FRAMES = 352, 240, 100, 100, 4, 16, 24
subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                "-f", "lavfi", "-i", f"testsrc2=size={W}x{H}:rate=60000/1001,trim=end_frame=1,loop=loop=-1:size=1,"
                                     "setpts=N/(60000/1001)/TB",
                "-f", "lavfi", "-i", f"color=c=white:size={SIZE}x{SIZE}:rate=60000/1001",
                "-filter_complex", f"[0][1]overlay=x='{X0}+{STEP}*n':y={Y0}:shortest=1,"
                                   "tinterlace=mode=interleave_top,setfield=tff",
                "-frames:v", str(FRAMES), "-pix_fmt", "yuv420p", path("square.y4m")], check=True)


def read_blocks(name):
    with open(path(name), "rb") as f:
        lines = f.read().decode().split("\r\n")
    header, rows = lines[0], [line for line in lines[1:] if line]
    frames = {}
    for line in rows:
        parts = [p.split() for p in line.split("|")]
        frames[int(parts[0][0])] = (parts[0][1:], [(int(p[0]), int(p[1]), [int(s) for s in p[2:]]) for p in parts[1:]])
    return header, frames


r = run("analyse", "-q", "--no-frames", "--log", "square.log", "square.y4m")
check("analyse with --log: exit 0, the block file beside the log",
      r.returncode == 0 and os.path.isfile(path("square.log.blocks")), r.stderr + str(os.listdir(WORK)))
if failures:
    sys.exit(1)
header, frames = read_blocks("square.log.blocks")
columns, rows = (W + 31) // 32, ((H - 15) // 2 + 1 + 15) // 16
check("the header names the frame and its grid",
      header == f"vantrice-blocks 1 frame {W}x{H} grid {columns}x{rows} block 32x16", header)
with open(path("square.log")) as f:
    log = {int(line.split()[0]): line.split()[1:] for line in f if line.strip()}
check("a line for every frame of the log, with the log's scores",
      sorted(frames) == sorted(log) == list(range(FRAMES - 1)) and all(frames[n][0] == log[n] for n in log),
      f"{sorted(frames)} {sorted(log)}")

# The square covers frame lines Y0 to Y0 + 15 (field lines 50 to 57, read by
# the scored lines k = 48 to 58: block rows 2 and 3) and, in frames n and
# n + 1, samples from its top field's place in frame n, X0 + 8n, to its
# bottom field's in frame n + 1, X0 + 8(n + 1) + 4 + 15.
wrong = []
for n, (_, blocks) in sorted(frames.items()):
    if not blocks:
        wrong.append(f"frame {n}: no block kept")
        continue
    column, row, scores = blocks[0]
    left, right = (X0 + 2 * STEP * n) // 32, (X0 + 2 * STEP * (n + 1) + STEP + SIZE - 1) // 32
    if not (left <= column <= right and row in (2, 3)):
        wrong.append(f"frame {n}: block {column},{row} kept first, the square is in columns {left}-{right}")
check("the block kept first is the square's, where it is", not wrong, "; ".join(wrong[:5]))


def spread(scores):
    """How far apart weaves lie that a still picture weaves alike."""
    s = [int(x) for x in scores]
    return max(max(s[c] for c in g) - min(s[c] for c in g) for g in ((0, 1, 2), (3, 4, 5), (6, 9), (7, 8)))


# The square is drowned in the frame's scores, not in its block's.
drowned = [(n, spread(frames[n][1][0][2]), spread(log[n])) for n in sorted(frames) if frames[n][1]]
check("the square's block tells what the frame's scores hardly show",
      len(drowned) == FRAMES - 1 and all(block > 10 * frame for _, block, frame in drowned),
      str([d for d in drowned if d[1] <= 10 * d[2]][:5]))

r = run("report", "--no-frames", "square.log")
check("the report reads the log and its block file", r.returncode == 0 and r.stdout.strip() != "", r.stderr)

r = run("analyse", "-q", "--no-frames", "--logs", "logs", "square.y4m")
check("--logs: the block file beside each log",
      r.returncode == 0 and sorted(os.listdir(path("logs"))) == ["square.y4m.log", "square.y4m.log.blocks"]
      and open(path("logs/square.y4m.log.blocks"), "rb").read() == open(path("square.log.blocks"), "rb").read(),
      r.stderr + str(os.listdir(path("logs"))))

r = run("analyse", "-q", "--no-frames", "--log", "/dev/null", "square.y4m")
check("a log on a device: no block file beside it, and no complaint",
      r.returncode == 0 and not os.path.exists("/dev/null.blocks") and r.stderr == "", r.stderr)

shutil.copy(path("square.y4m"), path("clip.log.blocks"))
r = run("analyse", "-q", "--log", "clip.log", "clip.log.blocks")
check("a clip that is the block file: refused, the clip left alone",
      r.returncode == 1 and "is the block file of the log named" in r.stderr and
      os.path.getsize(path("clip.log.blocks")) == os.path.getsize(path("square.y4m")), r.stderr)

with open(path("broken.y4m"), "wb") as f:
    f.write(b"YUV4MPEG2 W352 H240 F30000:1001 Ip C420\nFRAME\n" + b"\x10" * 1000)
with open(path("broken.log.blocks"), "w") as f:
    f.write("an old block file\n")
r = run("analyse", "-q", "--log", "broken.log", "broken.y4m")
check("a clip that fails: exit 1, neither log nor block file left",
      r.returncode == 1 and not os.path.exists(path("broken.log")) and not os.path.exists(path("broken.log.blocks")),
      r.stderr + str(os.listdir(WORK)))

print(f"{len(failures)} failed" if failures else "all passed")
sys.exit(1 if failures else 0)
