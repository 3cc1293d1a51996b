"""Clips of film in every pulldown cadence, made with ffmpeg, and what a fix
must give back: the film frames whose two fields are both in the clip.

Which film frames those are is found with ffmpeg itself, not with the
report's code: the same telecine and the same cut applied to a tiny film
whose every field says which frame and field it is (its lines hold the frame
number, top lines below 100, bottom ones above), then read back.
"""
import os
import shutil
import subprocess
import typing

# How ffmpeg's telecine makes each cadence (its pattern), or, for 2:2 shifted
# by one field, the fields of each frame woven again one field later.
TELECINE = {"3:2": "23", "3:2 (32)": "32", "2:3:3:2": "2332", "euro": "222222222223"}
FIRST = {"tff": "top", "bff": "bottom"}


def ffmpeg(*args, **kw):
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", *args], check=True, **kw)


def cadence_filter(cadence, order):
    """The filter that lays film frames out in `cadence`, `order` first."""
    if cadence == "2:2 shifted":
        # Fields in the other order, the first one dropped, woven in `order`:
        # each frame's second field and the next frame's first one picture.
        other = "bff" if order == "tff" else "tff"
        return f"setfield={other},separatefields,trim=start_frame=1,weave=first_field={FIRST[order]}"
    return f"telecine=first_field={FIRST[order]}:pattern={TELECINE[cadence]}"


def cut_filter(cut, end=None):
    """Frames `cut` on (to frame `end`, not included), numbered from 0."""
    if not cut and end is None:
        return ""
    args = ([f"start_frame={cut}"] if cut else []) + ([f"end_frame={end}"] if end is not None else [])
    return ",trim=" + ":".join(args) + ",setpts=PTS-STARTPTS"


def _marked_film(path, frames, width=32, height=8):
    """A film whose frame k has k+16 on its top lines and k+116 on its bottom
    ones (k below 100)."""
    data = b""
    for k in range(frames):
        for row in range(height):
            data += bytes([16 + k if row % 2 == 0 else 116 + k]) * width
        data += bytes([128]) * (width * height)
    ffmpeg("-f", "rawvideo", "-pix_fmt", "yuv422p", "-s", f"{width}x{height}", "-r", "24000/1001", "-i", "-",
           path, input=data)


def _fields(path, width=32, height=8):
    """(top, bottom) film frame of every frame of a marked clip; None where a
    field is not one picture's."""
    with open(path, "rb") as f:
        data = f.read()
    body = data[data.index(b"\n") + 1:]
    size = len(b"FRAME\n") + width * height * 2
    out = []
    for i in range(len(body) // size):
        y = body[i * size + 6:i * size + 6 + width * height]
        top = {y[r * width] for r in range(0, height, 2)}
        bottom = {y[r * width] for r in range(1, height, 2)}
        t = top.pop() - 16 if len(top) == 1 and max(top or {0}) < 116 else None
        b = bottom.pop() - 116 if len(bottom) == 1 and min(bottom or {255}) >= 116 else None
        out.append((t, b))
    return out


def complete_films(work, film_frames, chain, with_fields=False):
    """The film frames, in order, that `chain` (ffmpeg filters from the film
    to the clip) leaves with both their fields in the clip. film_frames < 100.
    With `with_fields`, also the film frame of each frame's top and bottom
    field (None where a field is not one film frame's)."""
    film = os.path.join(work, "marked-film.y4m")
    clip = os.path.join(work, "marked-clip.y4m")
    _marked_film(film, film_frames)
    ffmpeg("-i", film, "-vf", chain, clip)
    fields = _fields(clip)
    os.remove(film)
    os.remove(clip)
    tops = {t for t, _ in fields if t is not None}
    bottoms = {b for _, b in fields if b is not None}
    films = sorted(tops & bottoms)
    return (films, fields) if with_fields else films


def film_chain(cadence, order, cut=0, film_frames=None):
    """The ffmpeg filters make_film_clip applies, from the film on."""
    end = f"trim=end_frame={film_frames}," if film_frames else ""
    return end + cadence_filter(cadence, order) + cut_filter(cut)


def measure(clip, log, build, threshold=None):
    """Measures any clip ffmpeg reads with vantrice analyse of `build` (at
    its own threshold unless one is given), every frame once (also of a clip
    of variable frame rate), and writes its comb log, ten scores a line, to
    `log`, and the frames' blocks beside it (log + ".blocks"). ffmpeg decodes,
    as it decodes the clip for the checks, into analyse's standard input."""
    vantrice = os.path.join(os.path.abspath(build), "tools", "vantrice", "vantrice")
    decode = subprocess.Popen(["ffmpeg", "-nostdin", "-v", "error", "-i", "file:" + os.path.abspath(clip), "-map", "0:v:0",
                               "-fps_mode", "passthrough", "-pix_fmt", "yuv422p", "-f", "yuv4mpegpipe", "-"],
                              stdout=subprocess.PIPE)
    args = [vantrice, "analyse", "-q", "--log", log] + ([] if threshold is None else ["--threshold", str(threshold)])
    run = subprocess.run(args + ["-"], stdin=decode.stdout, stdout=subprocess.DEVNULL)
    decode.stdout.close()
    if decode.wait() != 0 or run.returncode != 0:
        raise RuntimeError(f"measuring {clip} failed")


def y4m_info(path):
    """(rate as "num/den", frames, width, height) of a 4:2:2 or 4:2:0 Y4M file."""
    with open(path, "rb") as f:
        header = f.readline().split()
    field = lambda c: [x for x in header if x.startswith(c)][0][1:].decode()
    width, height = int(field(b"W")), int(field(b"H"))
    chroma = [x for x in header if x.startswith(b"C")]
    per_pixel = 2 if chroma and chroma[0].startswith(b"C422") else 1.5
    frame_bytes = len(b"FRAME\n") + int(width * height * per_pixel)
    frames = (os.path.getsize(path) - len(b" ".join(header)) - 1) // frame_bytes
    return field(b"F").replace(":", "/"), frames, width, height


def luma(path, passthrough=True):
    """The luma plane of every frame of any clip ffmpeg reads, as bytes, one
    item per frame (each frame once: timestamps are not made regular)."""
    args = ["-fps_mode", "passthrough"] if passthrough else []
    done = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, *args, "-vf", "extractplanes=y",
                           "-f", "rawvideo", "-"], check=True, capture_output=True)
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "stream=width,height", "-of", "csv=p=0", path], check=True, capture_output=True, text=True)
    width, height = map(int, probe.stdout.strip().split(",")[:2])
    size = width * height
    return [done.stdout[i:i + size] for i in range(0, len(done.stdout), size)]


class Film(typing.NamedTuple):
    """Film of a lavfi source laid out in a cadence, cut `cut` frames in;
    `chain`, when given, stands for the cadence and the cut (the filters
    from the film to the clip, after its first `frames` frames are taken)."""
    cadence: str
    order: str
    cut: int = 0
    rate: str = "24000/1001"
    chain: typing.Optional[str] = None

    def steps(self, frames):
        if self.chain:
            return f"trim=end_frame={frames}," + self.chain
        return film_chain(self.cadence, self.order, self.cut, frames)

    def make(self, out, source, frames):
        """The clip, as Y4M 4:2:2: `frames` film frames of `source` (a lavfi
        source without its rate)."""
        ffmpeg("-f", "lavfi", "-i", f"{source}:rate={self.rate}", "-vf", self.steps(frames), "-pix_fmt", "yuv422p",
               out)
        return out

    def reference(self, work, source, frames):
        """The luma of the film frames an exact fix gives back, in order."""
        films = complete_films(work, frames, self.steps(frames))
        out = os.path.join(work, "reference.y4m")
        ffmpeg("-f", "lavfi", "-i", f"{source}:rate={self.rate}", "-vf", f"trim=end_frame={films[-1] + 1}",
               "-pix_fmt", "yuv422p", out)
        all_frames = luma(out)
        os.remove(out)
        return [all_frames[k] for k in films]


def frames_differ(got, want):
    """Where two lists of frames (luma planes) part: the first frames that
    differ, or the two counts; "" when they are the same."""
    if got == want:
        return ""
    differ = [i for i, (a, b) in enumerate(zip(got, want)) if a != b][:10]
    return f"frames {differ} differ" if differ else f"{len(got)} frames for {len(want)}"


def fixed_clip_checks(fixed, rate, film_reference=None, frames_in=0, per_frame=0.0, slack=0):
    """The checks of a fixed clip, as (name, ok, detail): its rate; then the
    film frames (`film_reference` gives their luma) with no frame more or
    fewer, or, where the fix is not exact, `frames_in` frames become
    `per_frame` times as many, give or take `slack`."""
    got_rate, frames, _, _ = y4m_info(fixed)
    checks = [(f"rate {rate}", got_rate == rate, got_rate)]
    if film_reference:
        differ = frames_differ(luma(fixed), film_reference())
        checks.append(("the film frames whose fields are in the clip, luma identical, no frame more or fewer",
                       not differ, differ))
    else:
        checks.append((f"{frames_in} frames become {frames_in} * {per_frame:g}, give or take {slack}",
                       abs(frames - frames_in * per_frame) <= slack, frames))
    return checks


def start_case(cases, name, work_root):
    """The case of that name, and an empty folder of its own for its files."""
    if name not in cases:
        raise SystemExit(f"no case {name!r}; the cases: {', '.join(cases)}")
    work = os.path.join(work_root, name)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    return cases[name], work
