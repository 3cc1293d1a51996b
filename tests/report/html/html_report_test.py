"""The HTML report as a user opens it: clips made with ffmpeg, measured by the
plugin, reported with --html, and the page opened in Debian's chromium
(page_probe.mjs, playwright-core). What the page shows is compared with the
JSON report and the log; its pictures with the clip's own frames, decoded
again here, and with the film the clip was made from.

  html_report_test.py REPORT RUN PLUGIN WORK OUT CASE

CASE: hybrid (film with an interlaced stretch, pictures of every range),
telecined-36k (36,000 frames), scale-200k (a 200,000-frame log), summary
(many logs), cli (options and bad input; needs no browser). Screenshots go
to OUT/CASE. Without chromium (on PATH, or VANTRICE_CHROMIUM), node or
playwright-core, the browser cases say so in one line and are skipped.
"""
import base64
import json
import os
import random
import shutil
import subprocess
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from check_list import check, failures  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SKIP = 77


def ffmpeg(*args, **kw):
    return subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", *args], check=True, **kw)


def browser():
    """The chromium to drive, or None with the reason."""
    path = os.environ.get("VANTRICE_CHROMIUM") or next(
        (p for p in (shutil.which(n) for n in ("chromium", "chromium-browser", "google-chrome")) if p), None)
    if not path:
        return None, "no chromium on PATH (scripts/setup.sh installs it; VANTRICE_CHROMIUM names another)"
    if not shutil.which("node"):
        return None, "no node"
    if not os.path.exists(os.path.join(HERE, "node_modules", "playwright-core", "package.json")):
        return None, "no playwright-core in tests/report/html (scripts/setup.sh installs it)"
    return path, ""


def probe(chromium, page, out, hover=(), summary=False):
    os.makedirs(out, exist_ok=True)
    args = ["node", os.path.join(HERE, "page_probe.mjs"), "--browser", chromium, "--page", page, "--out", out]
    if hover:
        args += ["--hover", ",".join(map(str, hover))]
    if summary:
        args.append("--summary")
    r = subprocess.run(args, capture_output=True, text=True, timeout=240, cwd=HERE)
    if r.returncode != 0:
        raise RuntimeError(f"page_probe.mjs failed: {r.stderr[-2000:]}")
    return json.loads(r.stdout)


# --- clips and logs -----------------------------------------------------------

SOURCE = "testsrc2=size=640x480"
FILM, FIELDS = "24000/1001", "60000/1001"


def lavfi(rate, frames, vf, out, skip=0, size=SOURCE):
    trim = f"trim=start_frame={skip},setpts=PTS-STARTPTS," if skip else ""
    ffmpeg("-f", "lavfi", "-i", f"{size}:rate={rate}", "-vf", trim + vf, "-frames:v", str(frames),
           "-pix_fmt", "yuv422p", out)


def make_hybrid(work):
    """Film, an interlaced stretch, film again, top field first; lossless."""
    pieces = [os.path.join(work, f"piece{i}.y4m") for i in range(3)]
    lavfi(FILM, 60, "telecine=first_field=top", pieces[0])
    lavfi(FIELDS, 60, "tinterlace=mode=interleave_top", pieces[1], skip=60)
    lavfi(FILM, 60, "telecine=first_field=top", pieces[2], skip=80)
    clip = os.path.join(work, "hybrid.mkv")
    inputs = sum((["-i", p] for p in pieces), [])
    ffmpeg(*inputs, "-filter_complex", "[0:v][1:v][2:v]concat=n=3:v=1[v]", "-map", "[v]", "-pix_fmt", "yuv422p",
           "-c:v", "libx264", "-qp", "0", "-preset", "ultrafast", clip)
    for p in pieces:
        os.remove(p)
    return clip


def measure(run, plugin, clip, log):
    """The plugin's log of `clip`, read through FFMS2 by vantrice-run."""
    if os.path.exists(log):
        os.remove(log)
    script = log + ".avs"
    with open(script, "w") as f:
        f.write(f'LoadPlugin("{plugin}")\nVideoSource("{clip}", pixel_type="YUY2")\n'
                f'vantrice(param1="{log}", param3=10)\n')
    subprocess.run([run, "-q", script], check=True, cwd=os.path.dirname(log))
    return log


def read_log(path):
    scores = {}
    with open(path) as f:
        for line in f:
            words = line.split()
            if words:
                scores[int(words[0])] = [int(w) for w in words[1:]]
    return scores


def report(binary, log, *args, check_rc=True):
    r = subprocess.run([binary, log, "--no-frames", *args], capture_output=True, text=True)
    if check_rc and r.returncode != 0:
        raise RuntimeError(f"report failed: {r.stderr}")
    return r


def json_report(binary, log, work, *args):
    path = os.path.join(work, os.path.basename(log) + ".json")
    subprocess.run([binary, log, "--json", path, *args], check=True, stdout=subprocess.DEVNULL)
    with open(path) as f:
        return json.load(f)


# --- luma of pictures and frames --------------------------------------------

def luma_of_jpeg(data_url, work, name):
    path = os.path.join(work, name + ".jpg")
    with open(path, "wb") as f:
        f.write(base64.b64decode(data_url.split(",", 1)[1]))
    return ffmpeg("-i", path, "-f", "rawvideo", "-pix_fmt", "gray", "-", capture_output=True).stdout


def frames_luma(clip, numbers, vf_before=""):
    """Luma planes of the clip's frames `numbers` (after `vf_before`)."""
    numbers = sorted(set(numbers))
    select = "+".join(f"eq(n\\,{n})" for n in numbers)
    out = ffmpeg("-i", clip, "-vf", (vf_before + "," if vf_before else "") + f"select={select}", "-fps_mode",
                 "passthrough", "-f", "rawvideo", "-pix_fmt", "gray", "-", capture_output=True).stdout
    size = len(out) // len(numbers)
    return {n: out[i * size:(i + 1) * size] for i, n in enumerate(numbers)}


def crop(plane, width, x, y, w, h):
    return b"".join(plane[(y + r) * width + x:(y + r) * width + x + w] for r in range(h))


def mae(a, b):
    return sum(abs(p - q) for p, q in zip(a, b)) / max(1, len(a))


def comb(plane, w, h):
    """How much the lines of a picture stand out from both neighbours."""
    total = 0
    for y in range(1, h - 1, 2):
        up, mid, down = plane[(y - 1) * w:y * w], plane[y * w:(y + 1) * w], plane[(y + 1) * w:(y + 2) * w]
        total += sum(max(0, (m - u) * (m - d)) for u, m, d in zip(up[::2], mid[::2], down[::2]))
    return total / (w * h)


# --- what every page must show -------------------------------------------------

def check_page(name, seen, expected, log_scores, hover):
    if not check(f"{name}: no console error or warning", not seen["console"] and not seen["errors"],
                 seen["console"] + seen["errors"]) and "verdict" not in seen:
        return
    check(f"{name}: no request but the file itself", not seen["requests"], seen["requests"][:5])
    check(f"{name}: drawn without a problem", not seen["problems"], seen["problems"])
    check(f"{name}: the verdict as in the JSON", seen["verdict"] == expected["verdict"],
          f"{seen['verdict']!r} != {expected['verdict']!r}")
    ranges = [(r["first"], r["last"], r["cells"]["kind"], r["cells"]["order"], r["cells"]["phase"], r["cells"]["cadence"])
              for r in seen["ranges"]]
    want = [(r["first"], r["last"], r["kind"], r["order"] or "—", "—" if r["phase"] is None else str(r["phase"]),
             r["cadence"] or "—") for r in expected["ranges"]]
    check(f"{name}: every range as in the JSON ({len(want)})", ranges == want, f"{ranges} != {want}")
    fix = expected["fix"]
    if fix["action"] == "filter":
        check(f"{name}: the ffmpeg command as in the JSON", seen["fix"].get("ffmpeg-posix") == fix["command"],
              seen["fix"].get("ffmpeg-posix"))
        for host in ("avisynth", "vapoursynth"):
            want_script = fix[host].rstrip("\n") if fix[host] else None
            check(f"{name}: the {host} script as in the JSON", seen["fix"].get(host) == want_script,
                  seen["fix"].get(host))
    frames = {f["frame"]: f for f in expected.get("frames", [])}
    for h in seen["hover"]:
        f = h["asked"]
        rec = frames.get(f)
        ok = (h["frame"] == f and h["scores"] == log_scores[f] and rec is not None and h["cleanest"] == rec["cleanest"]
              and h["combed"] == rec["combed"] and h["scores"][rec["cleanest"]] == rec["cleanest_score"]
              and h["scores"][0] == rec["in_frame_score"])
        check(f"{name}: hovering frame {f} shows its ten scores and judgement", ok, f"{h} vs {rec}")
    v = seen["views"]
    spans = [v["whole"]["last"] - v["whole"]["first"]] + [s["last"] - s["first"] for s in v["wheel"]]
    check(f"{name}: the wheel zooms in step by step down to single frames",
          len(spans) > 1 and all(b < a for a, b in zip(spans, spans[1:])) and spans[-1] < 30, spans)
    if hover:
        z = v["zoomed"]
        check(f"{name}: zoomed around the frame under the pointer", z["first"] <= hover[0] <= z["last"], z)
    d = v["dragged"]
    check(f"{name}: dragging moves the view on", d["after"]["a"] > d["before"]["a"], d)
    check(f"{name}: 'whole clip' shows the whole clip again",
          (v["back"]["first"], v["back"]["last"]) == (v["whole"]["first"], v["whole"]["last"]), v["back"])
    check(f"{name}: the whole clip from its first frame to its last",
          (v["whole"]["first"], v["whole"]["last"]) == (expected["ranges"][0]["first"], expected["ranges"][-1]["last"]),
          v["whole"])
    for s in seen["screenshots"]:
        print(f"     screenshot {s}")


def check_pictures(name, seen, expected, clip, work, film_luma, width, height, films_of=None):
    """Every range has pictures; each is the frame it says, and the frame after
    the fix is what the fix makes: a film frame for film, the deinterlaced
    frame for interlaced video, with less combing than the frame as it is."""
    pics = seen["pictures"]
    for k, r in enumerate(expected["ranges"]):
        mine = [p for p in pics if p["range"] == k]
        check(f"{name}: range {k} ({r['kind']}) has pictures of its pattern",
              any(p["role"] == "pattern" for p in mine), [p["frame"] for p in mine])
        if r["kind"] in ("telecined", "interlaced"):
            check(f"{name}: range {k}: each picture has the frame after the fix beside it",
                  mine and all(p["asIs"] and p["fixed"] for p in mine), [(p["frame"], bool(p["fixed"])) for p in mine])
    numbers = set()
    for p in pics:
        numbers.update(n for n in (p["frame"] - 1, p["frame"], p["frame"] + 1) if n >= 0)
    clip_luma = frames_luma(clip, numbers)
    interlaced = [r for r in expected["ranges"] if r["kind"] == "interlaced"]
    deinterlaced = {}
    for r in interlaced:
        # The range deinterlaced on its own, as the fix cuts it: computed here in one run over the range.
        wanted = [p["frame"] for p in pics if r["first"] <= p["frame"] <= r["last"]]
        parity = r["order"]
        got = frames_luma(clip, [n - r["first"] for n in wanted],
                          f"trim=start_frame={r['first']}:end_frame={r['last'] + 1},setpts=PTS-STARTPTS,"
                          f"bwdif=mode=send_frame:parity={parity}")
        deinterlaced.update({n + r["first"]: plane for n, plane in got.items()})
    for p in pics:
        x, y, w, h = p["crop"]
        n = p["frame"]
        shown = luma_of_jpeg(p["asIs"], work, f"as-is-{n}")
        near = {m: mae(shown, crop(clip_luma[m], width, x, y, w, h)) for m in (n - 1, n, n + 1) if m in clip_luma}
        best = min(near, key=near.get)
        check(f"{name}: the picture of frame {n} is frame {n} of the clip", best == n and near[n] < 4, near)
        if not p["fixed"]:
            continue
        fixed = luma_of_jpeg(p["fixed"], work, f"fixed-{n}")
        r = next(r for r in expected["ranges"] if r["first"] <= n <= r["last"])
        if r["kind"] == "telecined":
            film = [mae(fixed, crop(f, width, x, y, w, h)) for f in film_luma]
            closest = film.index(min(film))
            check(f"{name}: frame {n} after the fix is a film frame one of its fields holds",
                  min(film) < 4 and (films_of is None or closest in films_of(n)),
                  f"closest film frame {closest} at {min(film):.1f}, its fields hold {films_of(n) if films_of else '?'}")
        elif r["kind"] == "interlaced":
            d = mae(fixed, crop(deinterlaced[n], width, x, y, w, h))
            check(f"{name}: frame {n} after the fix is the frame deinterlaced", d < 4, f"{d:.1f}")
        combed = [f for f in expected["frames"] if f["frame"] == n][0]["combed"]
        if combed and r["kind"] == "telecined":
            check(f"{name}: frame {n} combs as it is, not after the fix", comb(shown, w, h) > 4 * comb(fixed, w, h),
                  f"{comb(shown, w, h):.1f} vs {comb(fixed, w, h):.1f}")


# --- the cases ----------------------------------------------------------------

def case_hybrid(a, chromium):
    clip = make_hybrid(a.work)
    log = measure(a.run, a.plugin, clip, os.path.join(a.work, "hybrid.log"))
    expected = json_report(a.report, log, a.work, "--input", clip)
    check("hybrid: reads as film, interlaced, film", [r["kind"] for r in expected["ranges"]] ==
          ["telecined", "interlaced", "telecined"], expected["verdict"])
    page = os.path.join(a.work, "hybrid.html")
    r = report(a.report, log, "--input", clip, "--html", page)
    check("hybrid: the page is written without a warning", r.stderr == "", r.stderr)
    hover = [2, 10, 62, expected["ranges"][1]["last"] + 1, expected["ranges"][-1]["last"]]
    seen = probe(chromium, page, a.out, hover)
    check_page("hybrid", seen, expected, read_log(log), hover)
    if "pictures" not in seen:
        return
    film = os.path.join(a.work, "film.y4m")
    planes = []
    for skip in (0, 80):  # the two films the clip was made from
        ffmpeg("-f", "lavfi", "-i", f"{SOURCE}:rate={FILM}", "-vf", f"trim=start_frame={skip}", "-frames:v", "48",
               "-pix_fmt", "gray", "-f", "rawvideo", film)
        data = open(film, "rb").read()
        planes += [data[i:i + 640 * 480] for i in range(0, len(data), 640 * 480)]
    # ffmpeg's telecine (pattern 23, top first) lays film frames A B C D over
    # five frames as AA BB BC CD DD (top field, bottom field).
    top, bottom = (0, 1, 1, 2, 3), (0, 1, 2, 3, 3)

    def films_of(n):
        base, j = (0, n) if n < 60 else (48, n - 120)
        return {base + 4 * (j // 5) + top[j % 5], base + 4 * (j // 5) + bottom[j % 5]} if j >= 0 else set()

    check_pictures("hybrid", seen, expected, clip, a.work, planes, 640, 480, films_of)
    check("hybrid: the time axis from the clip's rate", "00:00:02.069" in (seen["hover"][2]["head"] or ""),
          seen["hover"][2]["head"])


def case_telecined_36k(a, chromium):
    clip = os.path.join(a.work, "telecined.mkv")
    ffmpeg("-f", "lavfi", "-i", f"testsrc2=size=320x240:rate={FILM}", "-vf", "telecine=first_field=bottom:pattern=32",
           "-frames:v", "36000", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "ultrafast", "-crf", "20", clip)
    log = measure(a.run, a.plugin, clip, os.path.join(a.work, "telecined.log"))
    expected = json_report(a.report, log, a.work, "--input", clip)
    check("telecined-36k: 36,000 frames read as one 3:2 range",
          expected["frames_logged"] == 35999 and expected["kind"] == "telecined", expected["verdict"])
    bare = os.path.join(a.work, "telecined-no-pictures.html")
    report(a.report, log, "--html", bare)
    check("telecined-36k: the page without pictures is under 5 MB", os.path.getsize(bare) < 5 << 20,
          os.path.getsize(bare))
    page = os.path.join(a.work, "telecined.html")
    report(a.report, log, "--input", clip, "--html", page)
    hover = [17001, 17002, 17003, 35998, 0]
    seen = probe(chromium, page, a.out, hover)
    check_page("telecined-36k", seen, expected, read_log(log), hover)
    check("telecined-36k: pictures of the range", len(seen.get("pictures", [])) >= 5, seen.get("picturesNote"))


def synthetic_log(path, frames):
    """Progressive, then 3:2 pulldown, then interlaced bottom first, with noise
    of 8% on every score, as grain makes it (noise packs worst)."""
    noise = random.Random(7)
    with open(path, "w", newline="") as f:
        for n in range(frames):
            w = (n * 7919) % 23
            if frames * 2 // 5 <= n < frames * 3 // 5:
                p = n % 5
                s = ([1400 + w, 2000, 360, 1150, 365, 1990, 1340, 1300, 1520, 1130] if p in (2, 3) else
                     [352, 1354, 352, 356, 356, 1145, 235, 1131, 1346, 235] if p == 1 else
                     [344 + w, 1216, 1016, 350, 1222, 1019, 1208, 1008, 1209, 1005])
            elif n >= frames * 4 // 5:
                s = [600 + w, 700 + w, 1450, 1030, 1610, 1000, 1110, 1060, 1090, 1090]
            else:
                s = [340 + w, 1200 + 3 * w, 1010 + 2 * w, 350, 1222, 1019, 1208, 1008, 1209, 1005]
            s = [max(0, round(v * noise.gauss(1, 0.08))) for v in s]
            f.write("%6u" % n + "".join(" %8u" % v for v in s) + "\r\n")
    return path


def case_scale_200k(a, chromium):
    log = synthetic_log(os.path.join(a.work, "big.log"), 200000)
    expected = json_report(a.report, log, a.work)
    page = os.path.join(a.work, "big.html")
    report(a.report, log, "--html", page)
    size = os.path.getsize(page)
    check(f"scale-200k: the page of 200,000 frames is under 5 MB ({size / 1e6:.2f} MB)", size < 5 << 20, size)
    hover = [100000, 80001, 199999]
    seen = probe(chromium, page, a.out, hover)
    check_page("scale-200k", seen, expected, read_log(log), hover)


def case_summary(a, chromium):
    logs = []
    for name, frames in (("short film.log", 3000), ("long one.log", 20000), ("odd <name>.log", 600)):
        logs.append(synthetic_log(os.path.join(a.work, name), frames))
    bad = os.path.join(a.work, "broken.log")
    with open(bad, "w") as f:
        f.write("not a log\n")
    folder = os.path.join(a.work, "pages")
    r = subprocess.run([a.report, "--summary", "--html", folder, *logs, bad], capture_output=True, text=True)
    check("summary: a log that cannot be read is named, exit code 1", r.returncode == 1 and "broken.log" in r.stderr,
          (r.returncode, r.stderr))
    seen = probe(chromium, os.path.join(folder, "index.html"), a.out, summary=True)
    check("summary: no console error, no request", not seen["console"] and not seen["errors"] and not seen["requests"],
          seen["console"] + seen["errors"] + seen["requests"])
    rows = {row["log"]: row for row in seen["rows"]}
    check("summary: one row per log read", sorted(rows) == sorted(logs), sorted(rows))
    for log in logs:
        row = rows.get(log)
        ok = row is not None and os.path.exists(os.path.join(folder, row["href"]))
        check(f"summary: {os.path.basename(log)} links to its page", ok, row)
    frames = {log: int(rows[log]["cells"][1]) for log in logs}
    up = sorted(logs, key=lambda l: frames[l])
    check("summary: sorted by frames, both ways", seen["sorted"]["frames"] == {"up": up, "down": up[::-1]},
          seen["sorted"]["frames"])
    check("summary: the unreadable log listed", any("broken.log" in p for p in seen["problems"]), seen["problems"])
    page = probe(chromium, os.path.join(folder, rows[logs[2]]["href"]), os.path.join(a.out, "page"), [300])
    expected = json_report(a.report, logs[2], a.work)
    check_page("summary: a page of the folder", page, expected, read_log(logs[2]), [300])


def case_cli(a, _):
    log = synthetic_log(os.path.join(a.work, "clip.log"), 300)
    page = os.path.join(a.work, "page.html")

    def run(*args):
        # From the work folder, where a command that a shell ran would leave its mark.
        return subprocess.run([a.report, log, "--no-frames", *args], capture_output=True, text=True, cwd=a.work)

    for args, code, words in [(["--html", "-"], 2, "not standard output"),
                              (["--html"], 2, "--html needs a file name"),
                              (["--html", page, "--picture-limit", "lots"], 2, "--picture-limit needs a size"),
                              (["--html", page, "--picture-limit", "-1"], 2, "--picture-limit needs a size"),
                              (["--html", os.path.join(a.work, "no", "such", "folder", "p.html")], 1, "cannot write")]:
        r = run(*args)
        check(f"cli: {' '.join(args)} exits {code} saying so", r.returncode == code and words in r.stderr,
              (r.returncode, r.stderr))

    def note(path):
        text = open(path, encoding="utf-8").read()
        return json.loads(text.split('id="vantrice-report">', 1)[1].split("</script>", 1)[0])["page"]["pictures_note"]

    r = run("--html", page, "--input", os.path.join(a.work, "missing.mkv"))
    check("cli: a clip that is not there: the page without pictures, and why",
          r.returncode == 0 and "cannot read the clip" in r.stderr and "cannot read the clip" in note(page),
          (r.returncode, r.stderr))
    text_file = os.path.join(a.work, "notes.mkv")
    with open(text_file, "w") as f:
        f.write("not a video\n")
    r = run("--html", page, "--input", text_file)
    check("cli: a clip ffmpeg cannot read: the page without pictures, and ffmpeg's word",
          r.returncode == 0 and "ffmpeg could not read" in r.stderr, (r.returncode, r.stderr))
    short = os.path.join(a.work, "short.mkv")
    lavfi(FILM, 40, "telecine", short, size="testsrc2=size=320x240")
    r = run("--html", page, "--input", short)
    check("cli: a clip shorter than its log: no pictures of the wrong frames",
          r.returncode == 0 and "ends before frame" in r.stderr and "is it the clip that was measured" in r.stderr,
          (r.returncode, r.stderr))
    # A clip whose name a shell would run: the name is only a name.
    mark = os.path.join(a.work, "PWNED")
    odd = os.path.join(a.work, "$(touch PWNED) it's; `touch PWNED` |.mkv")
    lavfi(FILM, 400, "telecine", odd, size="testsrc2=size=320x240")
    r = run("--html", page, "--input", odd, "--picture-limit", "300")
    check("cli: pictures of a clip named like a shell command, and nothing run",
          r.returncode == 0 and r.stderr == "" and not os.path.exists(mark) and "frames as pictures" in note(page),
          (r.returncode, r.stderr, note(page)))
    check("cli: the picture limit holds", os.path.getsize(page) < 300 * 1024 * 4 // 3 + 200 * 1024,
          os.path.getsize(page))
    r = run("--html", page, "--input", odd, "--picture-limit", "0")
    check("cli: --picture-limit 0: no pictures", r.returncode == 0 and '"pictures": []' in open(page).read(),
          r.stderr)
    blocker = os.path.join(a.work, "in-the-way")
    open(blocker, "w").close()
    r = subprocess.run([a.report, "--summary", "--html", blocker, log], capture_output=True, text=True)
    check("cli: --summary --html onto a file: exit 1, saying so", r.returncode == 1 and "cannot make the folder" in r.stderr,
          (r.returncode, r.stderr))


CASES = {"hybrid": case_hybrid, "telecined-36k": case_telecined_36k, "scale-200k": case_scale_200k,
         "summary": case_summary, "cli": case_cli}


class Args:
    def __init__(self, argv):
        self.report, self.run, self.plugin, work, out, self.case = argv
        self.work = os.path.join(work, self.case)
        self.out = os.path.join(out, self.case)
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        os.makedirs(self.out, exist_ok=True)


def main():
    a = Args(sys.argv[1:])
    chromium = None
    if a.case != "cli":
        chromium, why = browser()
        if not chromium:
            print(f"SKIPPED: the HTML report's {a.case} page in a browser: {why}")
            return SKIP
    CASES[a.case](a, chromium)
    print(f"{len(failures)} failed" if failures else "all passed")
    if not failures:
        shutil.rmtree(a.work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
