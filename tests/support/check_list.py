"""The tests' one line per check: "ok   NAME", or "FAIL NAME: what was seen"
(cut to a length a terminal shows), and the names of the checks that failed.

    sys.path.insert(0, <tests/support>)
    from check_list import check, failures, passed
"""

failures = []
_passed = [0]


def check(name, ok, detail="", limit=3000):
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": " + str(detail)[:limit]), flush=True)
    if ok:
        _passed[0] += 1
    else:
        failures.append(name)
    return ok


def passed():
    return _passed[0]
