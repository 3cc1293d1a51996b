#!/usr/bin/env python3
"""vantrice-report with the block file beside a log (LOG.blocks, written by
vantrice analyse): read when it is there, refused with a message naming the
file (and the line) when it is not a block file or belongs to another log,
for one log and in the summary of many.

usage: report_block_file_test.py VANTRICE_REPORT WORK_DIR
"""
import os
import subprocess
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from check_list import check, failures  # noqa: E402

REPORT, WORK = sys.argv[1:3]
os.makedirs(WORK, exist_ok=True)

HEADER = b"vantrice-blocks 1 frame 720x480 grid 23x15 block 32x16\r\n"


def write(name, data):
    path = os.path.join(WORK, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def run(*args):
    return subprocess.run([REPORT, *args], capture_output=True, text=True)


def scores(n):
    return [1400 + n % 7, 2000, 360, 1150, 365, 1990, 1340, 1300, 1520, 1130]


def log_text(count):
    return b"".join(("%6u" % n + "".join(" %8u" % s for s in scores(n)) + "\r\n").encode() for n in range(count))


def block_line(n, frame_scores, blocks=((4, 7), (5, 7))):
    line = "%u " % n + " ".join(str(s) for s in frame_scores)
    for column, row in blocks:
        line += " | %u %u " % (column, row) + " ".join(str(9000 - 100 * c) for c in range(10))
    return (line + "\r\n").encode()


def blocks_text(count, change=None):
    out = HEADER
    for n in range(count):
        s = scores(n)
        if n == change:
            s = s[:9] + [s[9] + 1]
        out += block_line(n, s)
    return out


def fresh(name, count=40):
    log = write(name, log_text(count))
    if os.path.exists(log + ".blocks"):
        if os.path.isdir(log + ".blocks"):
            os.rmdir(log + ".blocks")
        else:
            os.remove(log + ".blocks")
    return log


log = fresh("clip.log")
plain = run(log)
check("a log alone reads", plain.returncode == 0 and plain.stdout.strip() != "", plain.stderr)

write("clip.log.blocks", blocks_text(40))
r = run(log)
check("with its block file: read, exit 0", r.returncode == 0 and r.stdout.strip() != "", r.stderr)
write("clip.log.blocks", blocks_text(20))
r = run(log)
check("a block file of fewer frames than the log: read", r.returncode == 0, r.stderr)

write("clip.log.blocks", blocks_text(40, change=17))
r = run(log)
want = f"{log}.blocks does not belong to {log}: frame 17 has other scores there (remove {log}.blocks, or run " \
       "vantrice analyse again to write both)"
check("a block file of another log: exit 1, what to do", r.returncode == 1 and want in r.stderr and not r.stdout,
      r.stderr)
write("clip.log.blocks", blocks_text(41))
r = run(log)
check("a block file with a frame the log lacks: exit 1",
      r.returncode == 1 and "frame 40 is not in it" in r.stderr, r.stderr)

write("clip.log.blocks", HEADER + b"0 1 2 3\r\n")
r = run(log)
check("a block file wrong at a line: exit 1, the file and line named",
      r.returncode == 1 and f"{log}.blocks:2: not a frame number and ten scores" in r.stderr, r.stderr)
write("clip.log.blocks", log_text(40))
r = run(log)
check("a log where the block file should be: exit 1",
      r.returncode == 1 and f"{log}.blocks:1: not a block file of vantrice analyse" in r.stderr, r.stderr)
os.remove(log + ".blocks")
os.mkdir(log + ".blocks")
r = run(log)
check("a folder named as the block file: exit 1",
      r.returncode == 1 and f"cannot read {log}.blocks: is a folder" in r.stderr, r.stderr)

# The summary: a log whose block file is not its own is named and left out.
good = fresh("good.log")
write("good.log.blocks", blocks_text(40))
stale = fresh("stale.log")
write("stale.log.blocks", blocks_text(40, change=3))
r = run("--summary", good, stale)
check("summary: the log with a stranger's block file named, exit 1",
      r.returncode == 1 and f"{stale}.blocks does not belong to {stale}" in r.stderr and good in r.stdout
      and stale not in r.stdout, r.stderr + r.stdout)

print(f"{len(failures)} failed" if failures else "all passed")
sys.exit(1 if failures else 0)
