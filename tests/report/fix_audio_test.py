#!/usr/bin/env python3
"""The fix keeps the clip's audio: clips with a sound track (film telecined,
film with an interlaced stretch, film beside full-rate video) are measured,
the suggested command is run as pasted, and the fixed file must hold the
same audio, packet for packet, with video as long as it. Into a file of
video alone (.y4m) the command leaves the audio out and the report says so.

usage: fix_audio_test.py MEASURE_CLIP BUILD_DIR VANTRICE_REPORT WORK_DIR
"""
import json
import os
import shutil
import subprocess
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from check_list import check, failures  # noqa: E402

MEASURE, BUILD, REPORT, WORK = sys.argv[1:5]
shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)
SOURCE = "testsrc2=size=640x480"


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", *args], check=True)


def piece(rate, frames, vf, out, skip=0):
    trim = f"trim=start_frame={skip},setpts=PTS-STARTPTS," if skip else ""
    ffmpeg("-f", "lavfi", "-i", f"{SOURCE}:rate={rate}", "-vf", trim + vf, "-frames:v", str(frames),
           "-c:v", "ffv1", "-pix_fmt", "yuv422p", out)
    return out


def with_sound(pieces, out):
    """The pieces joined, with a tone as long as they are beside them."""
    inputs = sum((["-i", p] for p in pieces), [])
    graph = "".join(f"[{i}:v]" for i in range(len(pieces))) + f"concat=n={len(pieces)}:v=1[v]"
    video = out + ".video.mkv"
    ffmpeg(*inputs, "-filter_complex", graph, "-map", "[v]", "-c:v", "ffv1", "-fps_mode", "passthrough", video)
    ffmpeg("-i", video, "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-map", "0:v", "-map", "1:a",
           "-c:v", "copy", "-c:a", "flac", "-shortest", out)
    for p in pieces + [video]:
        os.remove(p)
    return out


def ends(path):
    """Where each stream's last packet ends, in seconds: {"video": t, "audio": t}."""
    done = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=index,codec_type", "-show_entries",
                           "packet=stream_index,pts_time,duration_time", "-of", "json", path],
                          capture_output=True, text=True, check=True)
    data = json.loads(done.stdout)
    kinds = {s["index"]: s["codec_type"] for s in data["streams"]}
    out = {}
    for p in data.get("packets", []):
        end = float(p["pts_time"]) + float(p.get("duration_time", 0) or 0)
        kind = kinds[p["stream_index"]]
        out[kind] = max(out.get(kind, 0.0), end)
    return out


def audio_packets(path):
    """The audio's packets, hashed one by one (framemd5 of a copy)."""
    done = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a", "-c", "copy", "-f",
                           "framemd5", "-"], capture_output=True, text=True)
    return [l.split(",")[-1].strip() for l in done.stdout.splitlines() if l and not l.startswith("#")]


def film(out, frames, skip=0):
    return piece("24000/1001", frames, "telecine=first_field=top", out, skip)


CASES = {
    "telecined": lambda out: with_sound([film(out + ".1.mkv", 120)], out),
    "film with an interlaced stretch": lambda out: with_sound(
        [film(out + ".1.mkv", 60), piece("60000/1001", 60, "tinterlace=mode=interleave_top", out + ".2.mkv", 60),
         film(out + ".3.mkv", 60, 80)], out),
    "film beside full-rate video": lambda out: with_sound(
        [piece("30000/1001", 60, "null", out + ".1.mkv", 500), film(out + ".2.mkv", 96)], out),
}


def fix_of(log, clip, fixed):
    text = subprocess.run([REPORT, log, "--shell", "posix", "--input", clip, "--output", fixed], capture_output=True,
                          text=True, check=True).stdout
    report = json.loads(subprocess.run([REPORT, log, "--shell", "posix", "--input", clip, "--output", fixed,
                                        "--json", "-"], capture_output=True, text=True, check=True).stdout)
    return text, report


for name, make in CASES.items():
    tag = name.replace(" ", "-")
    clip = make(os.path.join(WORK, f"{tag} it's.mkv"))
    log = os.path.join(WORK, tag + ".log")
    subprocess.run([MEASURE, clip, log, BUILD], check=True)
    fixed = os.path.join(WORK, f"{tag} fixed it's.mkv")
    text, report = fix_of(log, clip, fixed)
    command = report["fix"]["command"]
    check(f"{name}: a fix that copies the audio ({report['verdict'][:60]})",
          report["fix"]["audio"] is True and command is not None and "-map '0:a?' -c:a copy" in command and
          "without the audio" not in text, command)
    done = subprocess.run(["sh", "-c", command + " -loglevel error"], stdin=subprocess.DEVNULL, capture_output=True,
                          text=True)
    check(f"{name}: the command runs as pasted", done.returncode == 0 and os.path.exists(fixed), done.stderr)
    if not os.path.exists(fixed):
        continue
    before, after = audio_packets(clip), audio_packets(fixed)
    check(f"{name}: the fixed file holds the audio, packet for packet", after and after == before,
          (len(before), len(after)))
    was, now = ends(clip), ends(fixed)
    # Field selection leaves out a film frame whose other field is not in
    # the clip, and a range cut inside a cycle its part frames: a few frames
    # at most.
    check(f"{name}: the video as long as before, the audio as long as it",
          "video" in now and abs(now["video"] - was["video"]) <= 0.1 and abs(now["audio"] - was["audio"]) < 0.001,
          (was, now))
    print(f"  {name}: video {was['video']} s, now {now.get('video')} s; audio {was['audio']} s, now {now['audio']} s")

# Into a file that holds video alone, without the audio, and saying so.
clip = os.path.join(WORK, "telecined it's.mkv")
fixed = os.path.join(WORK, "fixed.y4m")
text, report = fix_of(os.path.join(WORK, "telecined.log"), clip, fixed)
check("into .y4m: no audio in the command, and the text says why",
      report["fix"]["audio"] is False and "0:a" not in report["fix"]["command"] and
      "(without the audio: .y4m holds video alone; a .mkv output keeps it)" in text, text[:1500])
done = subprocess.run(["sh", "-c", report["fix"]["command"] + " -loglevel error"], stdin=subprocess.DEVNULL,
                      capture_output=True, text=True)
check("into .y4m: the command runs", done.returncode == 0 and os.path.exists(fixed), done.stderr)

if failures:
    print(f"{len(failures)} check(s) failed; clips kept in {WORK}")
    sys.exit(1)
shutil.rmtree(WORK)
print("the fixes keep the audio")
