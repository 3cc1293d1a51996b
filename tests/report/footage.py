"""Clips made the way real footage is made, with their truth kept from how
each was made: film (drawings held for two or three film frames, as
animation is), telecined, then edited, faded or encoded as video; interlaced
video from a camera; progressive video. Shared by the held-out set and the
round-trip tests.

A clip is a list of pieces joined one after the other. Each piece starts as
pictures of a source at its own rate (film at 24000/1001 or 25, fields at
60000/1001 or 50, video at 30000/1001), held as animation holds its
drawings, with grain of its own; then laid out as video (a pulldown
cadence, fields woven in pairs, or frame for frame), cut, and faded frame by
frame. The clip may then go through an encoder as a DVD or a camera does.

What a fix must give back is taken from the same making: which film frame
each field of each frame holds comes from ffmpeg laying out a tiny film
whose fields carry their own numbers in the same way (film_clips.py), and
the film frame is then the clip's own two fields of it, woven; for a clip
that nothing changed after the layout this is the film, bit for bit.
"""
import math
import os
import subprocess
import typing

from film_clips import cadence_filter, complete_films, cut_filter, ffmpeg

FILM, VIDEO, FIELDS, PAL, PAL_FIELDS = "24000/1001", "30000/1001", "60000/1001", "25/1", "50/1"


def still_picture(kind, seed, w, h):
    """One picture, as a lavfi graph of one frame: a photograph-like picture
    for pans and zooms."""
    return {
        # Detail at every scale, as a photograph has.
        "mandelbrot": f"mandelbrot=s={w}x{h}:start_scale={0.5 + seed % 7 / 4}:start_x=-0.743643887037151"
                      f":start_y={0.13182590420533 + seed % 11 / 1e4}:maxiter=300:inner=mincol",
        "testsrc2": f"testsrc2=s={w}x{h}",
        "smptehdbars": f"smptehdbars=s={w}x{h}",
        "gradients": f"gradients=s={w}x{h}:seed={seed}:n=5,noise=alls=12:all_seed={seed}",
        "colorchart": f"colorchart,scale={w}:{h}",
    }[kind] + ",trim=end_frame=1"


STILLS = ["mandelbrot", "testsrc2", "smptehdbars", "gradients", "colorchart"]


def source(kind, seed, w, h, rate):
    """A moving picture at `rate`, as a lavfi graph: the sources of the first
    held-out set, slow camera moves over a still picture, a small object over
    a still background, flat drawings moving (animation), and moving video
    under fine static horizontal lines."""
    still = STILLS[seed % len(STILLS)]
    if kind == "pan":
        # A camera panning slowly: a picture four times the size, its window
        # moving a pixel or two there per frame (a quarter to a half pixel
        # here), scaled down; the window's moves are the frames' numbers, so
        # a piece that skips pictures starts further on.
        # (Twice the size for HD: the same steps of a half or a whole pixel;
        # 4:4:4 so that the window moves by single pixels.)
        f = 4 if w <= 1000 else 2
        sx, sy = 1 + seed % 2, seed % 3 - 1
        return (f"{still_picture(still, seed, f * w + 400, f * h + 400)},loop=loop=-1:size=1,fps={rate},format=yuv444p,"
                f"crop={f * w}:{f * h}:x='200+{sx}*n':y='200+{sy}*n',scale={w}:{h}:flags=area")
    if kind == "zoom":
        # A slow zoom in, a tenth to a third of a percent per frame, from a
        # picture four times the size (twice for HD), so that no two frames
        # are alike.
        f = 4 if w <= 1000 else 2
        speed = 0.0012 + seed % 3 * 0.0009
        return (f"{still_picture(still, seed, f * w, f * h)},loop=loop=-1:size=1,fps={rate},format=yuv444p,"
                f"zoompan=z='1+{speed:.4f}*in':x='iw/2-iw/zoom/2':y='ih/2-ih/zoom/2':d=1:s={w}x{h}:fps={rate}")
    if kind == "object":
        # A still scene, and in it one small thing moving (a 24x24 patch of
        # detail going round, a pixel or a few per field), drawn four times
        # the size and scaled down, so that it moves smoothly, not by whole
        # pixels.
        r, f = max(8, h // 6), 4
        return (f"{still_picture(still, seed, f * w, f * h)},loop=loop=-1:size=1,fps={rate},format=yuv444p[bg];"
                f"testsrc2=s={24 * f}x{24 * f},trim=end_frame=1,loop=loop=-1:size=1,fps={rate},format=yuv444p[fg];"
                f"[bg][fg]overlay=x='{f * w // 2}+{f * r}*cos(t*{1 + seed % 3})':"
                f"y='{f * h // 2}+{f * r}*sin(t*{1 + seed % 3})',scale={w}:{h}:flags=area")
    if kind == "cel":
        # Animation: flat paint, hard edges, a few shapes moving over a
        # painted background.
        c = [f"0x{(seed * m) % 0xffffff:06x}" for m in (2654435761, 40503, 97, 7919)]
        return (f"color=c={c[0]}:s={w}x{h}:r={rate},drawbox=x={w // 5}:y={h // 2}:w={w // 3}:h={h // 3}:c={c[1]}:t=fill"
                f"[bg];color=c={c[2]}:s={w // 6}x{h // 4}:r={rate}[a];color=c={c[3]}:s={w // 10}x{h // 10}:r={rate}[b];"
                f"[bg][a]overlay=x='{w // 8}+t*{w // 6}':y='{h // 3}+{h // 10}*sin(t*2)'[c];"
                f"[c][b]overlay=x='{w * 3 // 4}-t*{w // 9}':y='{h // 6}+t*{h // 12}'")
    if kind == "lines":
        # Moving video under a static caption of fine horizontal lines (a
        # line every 2 to 4 lines, a third of the picture high).
        period = 2 + seed % 3
        return (f"testsrc2=s={w}x{h}:r={rate},rotate=a=0.3*t:fillcolor=gray[v];"
                f"color=c=black:s={w}x{h // 3}:r={rate},drawgrid=w={w}:h={period}:t=1:c=white[g];"
                f"[v][g]overlay=x=0:y={h // 3}")
    return {
        # Its colours are random unless given: the same seed, the same ones.
        "gradients": f"gradients=s={w}x{h}:r={rate}:speed=0.03:seed={seed}:n=3:c0=0x{seed * 2654435761 % 0xffffff:06x}"
                     f":c1=0x{seed * 40503 % 0xffffff:06x}:c2=0x{seed * 97 % 0xffffff:06x}",
        "haldclutsrc": f"haldclutsrc=level=8:rate={rate},scale={w}:{h},rotate=a={0.2 + seed % 3 / 10}*t:fillcolor=gray",
        "colorspectrum": f"colorspectrum=s={w}x{h}:r={rate},rotate=a={0.5 + seed % 5 / 10}*t",
        "smptehdbars": f"smptehdbars=s={w}x{h}:r={rate},rotate=a=0.5*t",
        "rgbtestsrc": f"rgbtestsrc=s={w}x{h}:r={rate},rotate=a=-0.7*t:fillcolor=gray",
        "colorchart": f"colorchart=r={rate},scale={w}:{h},scroll=h=0.004:v=0.003",
        "testsrc2": f"testsrc2=s={w}x{h}:r={rate}",
    }[kind]


class Piece(typing.NamedTuple):
    what: str             # film, interlaced, progressive, still (a held picture on video)
    src: str              # a name `source` knows
    seed: int
    grain: int            # noise strength (0: none); new in every film frame, field pair or video frame
    frames: int           # film frames, or frames of video
    cadence: str = ""     # film: as film_clips names it
    order: str = "tff"
    cut: int = 0          # frames of the laid-out video left out first
    skip: int = 0         # pictures of the source left out first
    end: int = 0          # frames of the laid-out video kept after the cut (0: all)
    holds: tuple = ()     # animation: film frames each drawing is held for, in turn
    fade: str = ""        # "in" or "out": a fade at the video rate over the piece's first or second half
    pal: bool = False     # video at 25 frames a second (fields at 50), not 30000/1001

    def rate(self):
        if self.what == "film":
            return PAL if self.cadence == "2:2 shifted" else FILM
        if self.what == "interlaced":
            return PAL_FIELDS if self.pal else FIELDS
        return PAL if self.pal else VIDEO

    def drawings(self):
        """Which source picture each film frame (or picture) shows."""
        n = self.frames * (2 if self.what == "interlaced" else 1)
        if self.what == "still":
            return [0] * n
        if not self.holds:
            return list(range(n))
        out, drawing = [], 0
        while len(out) < n:
            out += [drawing] * self.holds[drawing % len(self.holds)]
            drawing += 1
        return out[:n]

    def layout(self):
        """The filters from the film (or pictures) to the piece's frames that
        move fields: the cadence or the weave, then the cut."""
        if self.what == "film":
            end = self.end + self.cut if self.end else None
            return cadence_filter(self.cadence, self.order) + cut_filter(self.cut, end)
        if self.what == "interlaced":
            return f"tinterlace=mode=interleave_{'top' if self.order == 'tff' else 'bottom'}"
        return "null"


class Clip(typing.NamedTuple):
    name: str
    size: tuple
    pieces: list
    kind: str             # as the JSON's kind
    order: typing.Optional[str]
    cadence: typing.Optional[str] = None
    phase: typing.Optional[int] = None
    variable: bool = False
    encode: str = ""      # "": as made; "dvd": MPEG-2 as a DVD; "avc": H.264 as a camera (interlaced)


def _y4m_header(w, h, rate):
    num, den = rate.split("/")
    return f"YUV4MPEG2 W{w} H{h} F{num}:{den} Ip A1:1 C422\n".encode()


def _render(graph, count, w, h, skip=0):
    """`count` frames of a lavfi graph from its `skip`th on, 4:2:2, as bytes each."""
    done = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-filter_complex",
                           f"{graph},trim=start_frame={skip}:end_frame={skip + count},setpts=PTS-STARTPTS,"
                           "format=yuv422p[out]", "-map", "[out]", "-fps_mode", "passthrough", "-f", "rawvideo", "-"],
                          check=True, capture_output=True)
    size = w * h * 2
    frames = [done.stdout[i:i + size] for i in range(0, len(done.stdout), size)]
    if len(frames) != count:
        raise RuntimeError(f"{graph}: {len(frames)} frames for {count}")
    return frames


def make_piece(p, size, out):
    """The piece as Y4M 4:2:2 at `out`; which picture each film frame (or
    picture) shows, the same number for two alike."""
    w, h = size
    drawings = p.drawings()
    pictures = _render(source(p.src, p.seed, w, h, p.rate()), max(drawings) + 1, w, h, p.skip)
    first = {}
    alike = [first.setdefault(pictures[d], d) for d in drawings]
    base = out + ".base.y4m"
    with open(base, "wb") as f:
        f.write(_y4m_header(w, h, p.rate()))
        for d in drawings:
            f.write(b"FRAME\n" + pictures[d])
    # Grain after the holds: a held drawing is photographed again in every
    # film frame; a held picture on video gets new noise in every frame.
    grain = f"noise=alls={p.grain}:all_seed={p.seed}:allf=t," if p.grain else ""
    fade = ""
    if p.fade:
        frames = p.frames * 5 // 4 if p.what == "film" else p.frames
        fade = f",fade=t={p.fade}:start_frame={0 if p.fade == 'in' else frames // 2}:nb_frames={max(frames // 2, 1)}"
    ffmpeg("-i", base, "-vf", f"{grain}{p.layout()}{fade}", "-pix_fmt", "yuv422p", out)
    os.remove(base)
    return alike


class PieceTruth(typing.NamedTuple):
    combed: list          # per frame: its two fields are of two pictures (grain aside)
    fields: list          # per frame: (top, bottom) film frame (film only; else None)
    films: list           # the film frames whose two fields are in the piece, in order (film only)


def piece_truth(p, work, pictures):
    """`pictures`: which picture each film frame shows, as make_piece says."""
    if p.what == "film":
        films, fields = complete_films(work, p.frames, f"trim=end_frame={p.frames}," + p.layout(), with_fields=True)
        combed = [t is None or b is None or pictures[t] != pictures[b] for t, b in fields]
        return PieceTruth(combed, fields, films)
    n = p.frames
    if p.what == "interlaced":
        return PieceTruth([True] * n, None, None)
    return PieceTruth([False] * n, None, None)


def make_clip(clip, work):
    """The clip's file (Y4M, or as encoded), and the truth of each piece."""
    parts = [os.path.join(work, f"piece{i}.y4m") for i in range(len(clip.pieces))]
    pictures = [make_piece(p, clip.size, part) for p, part in zip(clip.pieces, parts)]
    path = os.path.join(work, "clip.y4m")
    if len(parts) == 1:
        os.rename(parts[0], path)
    else:
        inputs = sum((["-i", p] for p in parts), [])
        graph = "".join(f"[{i}:v]" for i in range(len(parts))) + f"concat=n={len(parts)}:v=1[v]"
        ffmpeg(*inputs, "-filter_complex", graph, "-map", "[v]", "-pix_fmt", "yuv422p", path)
        for p in parts:
            os.remove(p)
    tff = clip.pieces[0].order == "tff"
    if clip.encode == "dvd":
        # As a DVD is authored from telecined video: MPEG-2, interlaced
        # coding, 4:2:0, about 6 Mbit/s.
        encoded = os.path.join(work, "clip.mpg")
        ffmpeg("-i", path, "-c:v", "mpeg2video", "-b:v", "6000k", "-maxrate", "9000k", "-bufsize", "1835k",
               "-g", "15", "-bf", "2", "-flags", "+ilme+ildct", "-top", "1" if tff else "0", "-pix_fmt", "yuv420p",
               "-f", "vob", encoded)
        os.remove(path)
        path = encoded
    elif clip.encode == "avc":
        # As a camera records interlaced video: H.264 coded as MBAFF, 4:2:0.
        encoded = os.path.join(work, "clip.mkv")
        ffmpeg("-i", path, "-c:v", "libx264", "-preset", "veryfast", "-crf", "20",
               "-x264-params", f"interlaced=1:{'tff' if tff else 'bff'}=1", "-pix_fmt", "yuv420p", encoded)
        os.remove(path)
        path = encoded
    return path, [piece_truth(p, work, alike) for p, alike in zip(clip.pieces, pictures)]


def _weave(top, bottom, w, h):
    """A frame's luma from the top lines of `top` and the bottom lines of `bottom`."""
    out = bytearray(top)
    for row in range(1, h, 2):
        out[row * w:(row + 1) * w] = bottom[row * w:(row + 1) * w]
    return bytes(out)


def film_reference(truth, frames, w, h, tff):
    """The film frames an exact fix gives back from a film piece whose luma
    frames are `frames`: each film frame whose two fields are in the piece,
    from its frame where one holds both, else woven from its two fields that
    follow each other in time."""
    out = []
    for k in truth.films:
        whole = [j for j, (t, b) in enumerate(truth.fields) if t == k and b == k]
        if whole:
            out.append(frames[whole[0]])
            continue
        for j in range(len(truth.fields) - 1):
            (t0, b0), (t1, b1) = truth.fields[j], truth.fields[j + 1]
            if tff and b0 == k and t1 == k:
                out.append(_weave(frames[j + 1], frames[j], w, h))
                break
            if not tff and t0 == k and b1 == k:
                out.append(_weave(frames[j], frames[j + 1], w, h))
                break
        else:
            raise RuntimeError(f"film frame {k}: no two fields of it follow each other")
    return out


def expected_frames(clip, truths, frames):
    """What an exact fix gives, piece by piece: ("exact", frames) for film
    and moving video, ("whole", frames) for still video (any of its frames,
    in order, at least four of five: a still may be decimated to the film's
    rate); None where a piece is interlaced (no exact answer)."""
    w, h = clip.size
    out, start = [], 0
    for p, t in zip(clip.pieces, truths):
        n = len(t.combed)
        own = frames[start:start + n]
        if p.what == "interlaced":
            return None
        if p.what == "film":
            out.append(("exact", film_reference(t, own, w, h, p.order == "tff")))
        else:
            out.append(("whole" if p.what == "still" else "exact", own))
        start += n
    return out


def same_picture(a, b, tolerance):
    """a and b alike bit for bit, or with `tolerance` (dB), at least that
    PSNR apart."""
    if a == b:
        return True
    if not tolerance or len(a) != len(b):
        return False
    square = sum((x - y) * (x - y) for x, y in zip(a, b)) / len(a)
    return 10 * math.log10(255 * 255 / square) >= tolerance


def matches(got, expected, tolerance=None):
    at = 0
    for how, want in expected:
        if how == "exact":
            part = got[at:at + len(want)]
            if len(part) != len(want) or not all(same_picture(a, b, tolerance) for a, b in zip(part, want)):
                return False
            at += len(want)
            continue
        taken, k = 0, 0
        while at < len(got) and k < len(want):
            while k < len(want) and want[k] != got[at]:
                k += 1
            if k < len(want):
                taken, at, k = taken + 1, at + 1, k + 1
        if taken * 5 < len(want) * 4 - 10:
            return False
    return at == len(got)


# PSNR (dB) at which two frames of an encoded clip count as the same picture:
# fields coded in other pictures differ by 60 dB and more, a film frame
# woven with a field of the next by 40 and less.
ENCODED_TOLERANCE = 50


def tolerance(clip):
    """Through an encoder a film frame comes back from fields coded in two
    pictures or in one, and where a held drawing makes two choices of fields
    the same picture either is right: within the coding's noise. Otherwise
    bit for bit."""
    return ENCODED_TOLERANCE if clip.encode else None


# Combed frames of one cycle, and the cycle, of each cadence.
CYCLES = {"3:2": (2, 5), "3:2 (32)": (2, 5), "2:3:3:2": (1, 5), "euro": (12, 25)}


def merged(kinds):
    out = []
    for k in kinds:
        if not out or out[-1] != k:
            out.append(k)
    return out


def piece_kind(p):
    kind = {"film": "telecined", "still": "progressive"}.get(p.what, p.what)
    return kind, None if kind == "progressive" else p.order


def report_kind(r):
    # A still range is progressive video that does not move.
    return ("progressive", None) if r["kind"] == "still" else (r["kind"], r["order"])


def piece_phase(p, truth, start):
    """The phase of a film piece, counted in the clip's frame numbers: its
    frames that mix two film frames at n mod period = phase, ..."""
    cadence = "3:2" if p.cadence == "3:2 (32)" else p.cadence
    if cadence == "2:2 shifted":
        return cadence, None
    combed, period = CYCLES[cadence]
    mixed = {(start + j) % period for j, (t, b) in enumerate(truth.fields) if t != b}
    for phase in range(period):
        if mixed <= {(phase + k) % period for k in range(combed)}:
            return cadence, phase
    return cadence, -1


def judge(clip, truths, report):
    """(kind and order right, and also cadence and phase right)."""
    if len(clip.pieces) == 1:
        basic = (report["kind"], report["order"]) == (clip.kind, clip.order)
        want = (clip.cadence, clip.phase)
        if clip.phase is None and clip.kind == "telecined":
            want = piece_phase(clip.pieces[0], truths[0], 0)
        return basic, basic and (report.get("cadence"), report["phase"]) == want
    right = merged(report_kind(r) for r in report["ranges"]) == merged(piece_kind(p) for p in clip.pieces)
    if not right:
        return False, False
    # Each film piece read with its own cadence and phase over most of it.
    start, strict = 0, True
    for p, t in zip(clip.pieces, truths):
        n = len(t.combed)
        if p.what == "film":
            want = piece_phase(p, t, start)
            covered = sum(min(r["last"], start + n - 1) - max(r["first"], start) + 1 for r in report["ranges"]
                          if (r["cadence"], r["phase"]) == want and r["first"] < start + n and r["last"] >= start)
            strict &= covered * 2 > n
        start += n
    return right, strict
