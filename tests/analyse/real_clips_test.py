#!/usr/bin/env python3
"""vantrice analyse on real footage no one here made, in the folder it is
told of: each clip's verdict at thresholds 0, 2 and 8 is its truth (how it
was shot and coded, from the clip's own description), and the fix printed,
run with ffmpeg, gives a clip that measures progressive with no frame
combed and a frame for every field. A clip whose bytes are not the ones
described is not judged. Without the folder, one line says what is skipped.

usage: real_clips_test.py VANTRICE WORK_DIR CLIPS_DIR
"""
import hashlib
import json
import os
import shlex
import shutil
import subprocess
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from check_list import check, failures  # noqa: E402

VANTRICE, WORK = sys.argv[1:3]
CLIPS = os.environ.get("VANTRICE_CLIPS") or sys.argv[3]
THRESHOLDS = (0, 2, 8)

# name: (md5 of the file, kind, order, frames coded)
TRUTH = {
    # H.264 conformance, 352x288, coded as MBAFF, flagged top field first.
    "HCAMFF1_HHI.264": ("0dd0819dd9a276101a25259c0774c02c", "interlaced", "tff", 10),
    # H.264 conformance, 1920x1080 10-bit intra, flagged top field first.
    "PPH10I5_Panasonic_A.264": ("28b118fa18274637f7ab15ea6b81d2a8", "interlaced", "tff", 10),
}


def md5(path):
    with open(path, "rb") as f:
        return hashlib.md5(f.read()).hexdigest()


def analyse(clip, json_path, threshold):
    done = subprocess.run([VANTRICE, "analyse", "-q", "--threshold", str(threshold), "--json", json_path, clip],
                          capture_output=True, text=True, timeout=300)
    if done.returncode != 0:
        return None, done.stderr.strip()
    with open(json_path) as f:
        return json.load(f), ""


def fix_checks(name, report, clip, frames):
    fix = report["fix"]
    # Lossless, so that only the fix is judged; the rest as printed.
    out = os.path.join(WORK, name + ".fixed.mkv")
    command = fix["command"].replace("OUTPUT", "-c:v ffv1 " + shlex.quote(out))
    done = subprocess.run(["sh", "-c", command + " -nostdin -loglevel error -y"], capture_output=True, text=True,
                          timeout=300)
    if not check(f"{name}: the fix runs", done.returncode == 0 and os.path.exists(out), done.stderr[-500:]):
        return
    after, problem = analyse(out, os.path.join(WORK, name + ".fixed.json"), 2)
    if not check(f"{name}: the fixed clip is measured", after is not None, problem):
        return
    check(f"{name}: the fixed clip is progressive with no frame combed",
          after["kind"] in ("progressive", "still") and after["combed_frames"] == 0,
          f"{after['verdict']}, {after['combed_frames']} combed")
    expected = 2 * frames if report["kind"] == "interlaced" else None
    if expected:
        check(f"{name}: a frame for every field", after["frames_logged"] + 1 == expected,
              f"{after['frames_logged'] + 1} frames, not {expected}")


def main():
    present = [n for n in TRUTH if os.path.exists(os.path.join(CLIPS, n))]
    if not present:
        print(f"skipped: real clips ({', '.join(TRUTH)}): not found in {CLIPS} (set VANTRICE_CLIPS to their folder)")
        return 0
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    for name in TRUTH:
        clip = os.path.join(CLIPS, name)
        if name not in present:
            print(f"skipped: {name}: not in {CLIPS}")
            continue
        digest, kind, order, frames = TRUTH[name]
        if not check(f"{name}: the clip described", md5(clip) == digest, f"md5 {md5(clip)}, not {digest}"):
            continue
        for threshold in THRESHOLDS:
            report, problem = analyse(clip, os.path.join(WORK, f"{name}.{threshold}.json"), threshold)
            if not check(f"{name} at threshold {threshold}: measured", report is not None, problem):
                continue
            check(f"{name} at threshold {threshold}: {kind}, {order}",
                  (report["kind"], report["order"]) == (kind, order), report["verdict"])
            if threshold == 2:
                fix_checks(name, report, clip, frames)
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


sys.exit(main())
