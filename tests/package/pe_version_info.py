#!/usr/bin/env python3
"""Prints the version resource of a Windows PE file (DLL or program), as
Windows reads it for the file's Details tab, one "Name: value" a line:

    FileVersion (fixed): 1.0.0.0
    ProductVersion (fixed): 1.0.0.0
    FileType (fixed): DLL
    FileDescription: ...
    FileVersion: 1.0.0
    ...

The fixed versions and type come from VS_FIXEDFILEINFO, the rest from the
strings of every StringFileInfo table. Exits 1, saying why, for a file that
is not a PE image, has no version resource, or whose resource is malformed.

    pe_version_info.py FILE
"""
import struct
import sys

RT_VERSION = 16
FIXED_SIGNATURE = 0xFEEF04BD
FILE_TYPES = {1: "APP", 2: "DLL"}


class Malformed(Exception):
    pass


def unpack(fmt, data, offset):
    size = struct.calcsize(fmt)
    if offset < 0 or offset + size > len(data):
        raise Malformed(f"a read of {size} bytes at {offset} is past the end ({len(data)} bytes)")
    return struct.unpack_from(fmt, data, offset)


def sections(image):
    """The PE's sections as (virtual address, virtual size, file offset, file size),
    and the resource directory's RVA and size."""
    if image[:2] != b"MZ":
        raise Malformed("not a PE file (no MZ header)")
    (pe,) = unpack("<I", image, 0x3C)
    if image[pe:pe + 4] != b"PE\0\0":
        raise Malformed("not a PE file (no PE signature)")
    count, optional_size = unpack("<H12xH", image, pe + 6)
    optional = pe + 24
    (magic,) = unpack("<H", image, optional)
    directories = {0x10B: optional + 96, 0x20B: optional + 112}.get(magic)
    if directories is None:
        raise Malformed(f"unknown optional header magic {magic:#x}")
    (directory_count,) = unpack("<I", image, directories - 4)
    if directory_count <= 2:
        raise Malformed("no resource directory")
    resource_rva, resource_size = unpack("<II", image, directories + 2 * 8)
    table = optional + optional_size
    found = [unpack("<8xIIII", image, table + 40 * i) for i in range(count)]
    return [(va, vsize, raw, rawsize) for vsize, va, rawsize, raw in found], resource_rva, resource_size


def reader(image, layout):
    def at(rva, size):
        for va, vsize, raw, rawsize in layout:
            if va <= rva and rva + size <= va + max(vsize, rawsize):
                offset = raw + rva - va
                if rva + size > va + rawsize:
                    raise Malformed(f"RVA {rva:#x} (+{size}) lies past its section's data in the file")
                return image[offset:offset + size]
        raise Malformed(f"RVA {rva:#x} (+{size}) is in no section")
    return at


def version_resource(image):
    layout, rva, size = sections(image)
    if rva == 0 or size == 0:
        raise Malformed("no resources")
    at = reader(image, layout)
    tree = at(rva, size)

    def entries(offset):
        named, ids = unpack("<12xHH", tree, offset)
        return [unpack("<II", tree, offset + 16 + 8 * i) for i in range(named + ids)]

    def first_below(offset, depth):
        # Name and language: the first of each, as the loader takes them.
        found = entries(offset)
        if not found:
            raise Malformed("an empty resource directory")
        target = found[0][1]
        if depth < 2:
            if not target & 0x80000000:
                raise Malformed("a resource leaf where a directory belongs")
            return first_below(target & 0x7FFFFFFF, depth + 1)
        if target & 0x80000000:
            raise Malformed("a resource directory where a leaf belongs")
        data_rva, data_size = unpack("<II", tree, target)
        return at(data_rva, data_size)

    for name, target in entries(0):
        if not name & 0x80000000 and name == RT_VERSION:
            if not target & 0x80000000:
                raise Malformed("the version resource's type entry is a leaf")
            return first_below(target & 0x7FFFFFFF, 1)
    raise Malformed("no version resource (RT_VERSION)")


def node(data, offset, end):
    """One node of VS_VERSIONINFO at OFFSET: (key, wType, value bytes, children's span, node's end)."""
    length, value_length, kind = unpack("<HHH", data, offset)
    node_end = offset + length
    if length < 6 or node_end > end:
        raise Malformed(f"a version node at {offset} of length {length} runs past its parent (ends at {end})")
    key_start = offset + 6
    key_end = key_start
    while True:
        if key_end + 2 > node_end:
            raise Malformed(f"the key of the version node at {offset} is not terminated")
        if data[key_end:key_end + 2] == b"\0\0":
            break
        key_end += 2
    key = data[key_start:key_end].decode("utf-16-le")
    value_start = (key_end + 2 + 3) & ~3
    value_size = value_length * 2 if kind == 1 else value_length
    if value_start + value_size > node_end:
        raise Malformed(f"the value of version node {key!r} runs past the node")
    value = data[value_start:value_start + value_size]
    children = (value_start + value_size + 3) & ~3
    return key, kind, value, children, node_end


def children(data, start, end):
    offset = start
    while offset < end:
        found = node(data, offset, end)
        yield found
        offset = (found[4] + 3) & ~3


def describe(data):
    key, _, value, first_child, end = node(data, 0, len(data))
    if key != "VS_VERSION_INFO":
        raise Malformed(f"the version resource's root is {key!r}, not 'VS_VERSION_INFO'")
    if len(value) < 52:
        raise Malformed("no VS_FIXEDFILEINFO")
    fixed = struct.unpack_from("<13I", value)
    if fixed[0] != FIXED_SIGNATURE:
        raise Malformed(f"VS_FIXEDFILEINFO's signature is {fixed[0]:#x}")

    def dotted(ms, ls):
        return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"

    lines = [f"FileVersion (fixed): {dotted(fixed[2], fixed[3])}",
             f"ProductVersion (fixed): {dotted(fixed[4], fixed[5])}",
             f"FileType (fixed): {FILE_TYPES.get(fixed[9], fixed[9])}"]
    for block, _, _, block_children, block_end in children(data, first_child, end):
        if block != "StringFileInfo":
            continue
        for _, _, _, table_children, table_end in children(data, block_children, block_end):
            for name, kind, text, _, _ in children(data, table_children, table_end):
                if kind != 1:
                    raise Malformed(f"the string {name!r} is not text")
                lines.append(f"{name}: {text.decode('utf-16-le').rstrip(chr(0))}")
    return lines


def main(argv):
    if len(argv) != 2:
        print("usage: pe_version_info.py FILE", file=sys.stderr)
        return 2
    try:
        with open(argv[1], "rb") as f:
            image = f.read()
        lines = describe(version_resource(image))
    except OSError as e:
        print(f"pe_version_info.py: {argv[1]}: {e.strerror}", file=sys.stderr)
        return 1
    except (Malformed, UnicodeDecodeError) as e:
        print(f"pe_version_info.py: {argv[1]}: {e}", file=sys.stderr)
        return 1
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
