#!/usr/bin/env python3
"""README's code blocks, by name.

Every fenced block of README.md follows a line of its own naming it:

    <!-- test: NAME -->
    ```LANGUAGE
    ...
    ```

A block indented in a list keeps its indent in README; its text here is
dedented by the fence's indent. The names are unique, so a test finds the
block it runs by name and runs it exactly as README shows it.

As a program it prints one block's text, for the shell scripts that run
a block themselves (scripts/test.sh, scripts/test-package.sh):

    tests/readme/readme_blocks.py README.md NAME
"""
import re
import sys
from dataclasses import dataclass

MARKER = re.compile(r"^\s*<!-- test: ([a-z0-9-]+) -->\s*$")
FENCE = re.compile(r"^(\s*)```(\S*)\s*$")


@dataclass
class Block:
    name: str       # from the marker; "" for a block without one
    language: str   # the fence's tag
    text: str       # the lines between the fences, dedented, each ending in "\n"
    line: int       # README's line of the opening fence, from 1


class ReadmeError(Exception):
    pass


def read_blocks(path):
    """Every fenced block of the file, in order. A marker not followed by a
    fence, a fence left open, or a name given twice is an error."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    blocks, pending, i = [], None, 0
    while i < len(lines):
        line = lines[i]
        marker = MARKER.match(line)
        fence = FENCE.match(line)
        if marker:
            if pending:
                raise ReadmeError(f"{path}:{pending[1]}: marker '{pending[0]}' is followed by no code block")
            pending = (marker.group(1), i + 1)
        elif fence:
            indent, language = fence.group(1), fence.group(2)
            body, j = [], i + 1
            while j < len(lines) and not re.match(r"^\s*```\s*$", lines[j]):
                if lines[j].strip() and not lines[j].startswith(indent):
                    raise ReadmeError(f"{path}:{j + 1}: a line of the block at line {i + 1} is not indented as its fence")
                body.append(lines[j][len(indent):])
                j += 1
            if j == len(lines):
                raise ReadmeError(f"{path}:{i + 1}: the code block is not closed")
            name = pending[0] if pending else ""
            blocks.append(Block(name, language, "".join(l + "\n" for l in body), i + 1))
            pending = None
            i = j
        elif pending and line.strip():
            raise ReadmeError(f"{path}:{pending[1]}: marker '{pending[0]}' is followed by no code block")
        i += 1
    if pending:
        raise ReadmeError(f"{path}:{pending[1]}: marker '{pending[0]}' is followed by no code block")
    seen = {}
    for b in blocks:
        if b.name and b.name in seen:
            raise ReadmeError(f"{path}:{b.line}: the name '{b.name}' is given at line {seen[b.name]} too")
        seen[b.name] = b.line
    return blocks


def block(path, name):
    for b in read_blocks(path):
        if b.name == name:
            return b
    raise ReadmeError(f"{path}: no code block named '{name}'")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: readme_blocks.py README.md NAME")
    try:
        sys.stdout.write(block(sys.argv[1], sys.argv[2]).text)
    except (OSError, ReadmeError) as e:
        sys.exit(f"readme_blocks.py: {e}")
