"""The JSON of vantrice-report: its keys and their types, as docs/json.md
lists them, checked on a parsed report. Shared by the command-line and the round
trip tests."""

# key: the types it may have (None for null)
TOP = {
    "log": (str,), "frames_logged": (int,), "verdict": (str,), "kind": (str,), "order": (str, None),
    "phase": (int, None), "combed_frames": (int,), "ranges": (list,), "fix": (dict,), "cadence": (str, None),
    "frame_rate": (str, None), "missing_frames": (list,), "assumed": (str, None), "not_fitting": (list, None),
}
RANGE = {
    "first": (int,), "last": (int,), "kind": (str,), "order": (str, None), "phase": (int, None),
    "description": (str,), "filter": (str, None), "cadence": (str, None),
    "start_time": (float, int, None), "end_time": (float, int, None), "combed_frames": (int,), "off_pattern": (list,),
    "confidence": (float,),
}
FIX = {"action": (str,), "filter_option": (str, None), "filter": (str, None), "command": (str, None), "note": (str,),
       "exact": (bool, None), "variable_rate": (bool,), "avisynth": (str, None), "vapoursynth": (str, None),
       "shell": (str,), "audio": (bool, None)}
CADENCES = {"3:2", "2:3:3:2", "euro", "2:2 shifted"}
FRAME = {
    "frame": (int,), "cleanest": (int,), "cleanest_weave": (str,), "cleanest_score": (int,),
    "in_frame_score": (int,), "combed": (bool,),
}
KINDS = {"progressive", "interlaced", "telecined", "still", "irregular"}


def _typed(value, types):
    # bool is an int to Python; keep the two apart.
    if value is None:
        return None in types
    if isinstance(value, bool):
        return bool in types
    return any(t is not None and t is not bool and isinstance(value, t) for t in types)


def _keys(obj, schema, where, problems):
    if not isinstance(obj, dict):
        problems.append(f"{where}: not an object")
        return
    missing = set(schema) - set(obj)
    extra = set(obj) - set(schema)
    if missing:
        problems.append(f"{where}: missing {sorted(missing)}")
    if extra:
        problems.append(f"{where}: unexpected {sorted(extra)}")
    for key, types in schema.items():
        if key in obj and not _typed(obj[key], types):
            problems.append(f"{where}.{key}: {obj[key]!r} is not of type {types}")


def _spans(spans, first, last):
    """[[a, b], ...] in order, a <= b, within first..last."""
    at = first
    for span in spans:
        if not (isinstance(span, list) and len(span) == 2 and all(type(v) is int for v in span) and
                at <= span[0] <= span[1] <= last):
            return False
        at = span[1] + 1
    return True


def report_problems(report, with_frames):
    """Every way `report` (one log's JSON) differs from the documented form."""
    problems = []
    schema = dict(TOP, frames=(list,)) if with_frames else TOP
    _keys(report, schema, "report", problems)
    if problems:
        return problems
    if report["kind"] not in KINDS | {"mixed"}:
        problems.append(f"kind {report['kind']!r}")
    if report["order"] not in (None, "tff", "bff"):
        problems.append(f"order {report['order']!r}")
    if report["cadence"] not in CADENCES | {None}:
        problems.append(f"cadence {report['cadence']!r}")
    for i, r in enumerate(report["ranges"]):
        _keys(r, RANGE, f"ranges[{i}]", problems)
        if not problems and (r["kind"] not in KINDS or r["order"] not in (None, "tff", "bff")):
            problems.append(f"ranges[{i}]: kind {r['kind']!r} order {r['order']!r}")
        if not problems and (r["cadence"] is not None) != (r["kind"] == "telecined"):
            problems.append(f"ranges[{i}]: cadence {r['cadence']!r} for kind {r['kind']!r}")
        if not problems and not _spans(r["off_pattern"], r["first"], r["last"]):
            problems.append(f"ranges[{i}]: off_pattern {r['off_pattern']!r} not spans within the range")
        if not problems and report["frame_rate"] is not None and None in (r["start_time"], r["end_time"]):
            problems.append(f"ranges[{i}]: no start_time or end_time with a frame rate")
    if not problems and not _spans(report["missing_frames"], report["ranges"][0]["first"],
                                   report["ranges"][-1]["last"]):
        problems.append(f"missing_frames {report['missing_frames']!r} not spans within the log")
    _keys(report["fix"], FIX, "fix", problems)
    if not problems:
        fix = report["fix"]
        if fix["shell"] not in ("posix", "cmd", "powershell"):
            problems.append(f"fix.shell {fix['shell']!r}")
        if (fix["action"] == "filter") != (fix["audio"] is not None):
            problems.append("fix.audio present without a filter, or missing with one")
        if fix["action"] not in ("nothing", "filter", "unfixable"):
            problems.append(f"fix.action {fix['action']!r}")
        if (fix["action"] == "filter") != (fix["command"] is not None):
            problems.append("fix.command present without a filter, or missing with one")
        if fix["filter_option"] not in (None, "-vf", "-filter_complex"):
            problems.append(f"fix.filter_option {fix['filter_option']!r}")
        if (fix["action"] == "filter") != (fix["exact"] is not None) or \
                (fix["action"] == "filter") != (fix["vapoursynth"] is not None):
            problems.append("fix.exact or fix.vapoursynth present without a filter, or missing with one")
        if fix["avisynth"] is not None and fix["action"] != "filter":
            problems.append("fix.avisynth without a filter")
        if fix["variable_rate"] and (fix["avisynth"] is not None or "-fps_mode passthrough" not in fix["command"]):
            problems.append("a variable-rate fix with an AviSynth script, or a command that drops timestamps")
    if with_frames:
        if len(report["frames"]) != report["frames_logged"]:
            problems.append(f"{len(report['frames'])} frame records for {report['frames_logged']} frames")
        for i, f in enumerate(report["frames"]):
            _keys(f, FRAME, f"frames[{i}]", problems)
            if len(problems) > 10:
                break
        if not problems and sum(f["combed"] for f in report["frames"]) != report["combed_frames"]:
            problems.append("combed_frames is not the count of combed frame records")
    return problems
