#!/usr/bin/env python3
"""Checks the engine executable as it is built: its size against the limit kept in the
repository, and that all of its own code went through link-time optimisation in one
partition (the setting that keeps GCC 12's mingw compiler from crashing).

    check_engine.py ENGINE.exe ENGINE.map SIZE_LIMIT_FILE

The size is printed on every run, so a test log shows it. Raising the limit is a commit
of its own that says why.
"""
import re
import sys
from pathlib import Path


def read_limit(path):
    """The first line of the file that is not a comment: a number of bytes."""
    for line in Path(path).read_text().splitlines():
        line = line.strip()
        if line and not line.startswith("#"):
            return int(line)
    raise SystemExit(f"{path}: no limit in the file")


def sections(map_text):
    """(section name, size, input file) for every input section that the executable
    keeps (the memory map; the discarded sections listed before it are left out). A long
    section name stands alone on its line, with its address, size and file below."""
    pending = None
    kept = map_text[map_text.find("Linker script and memory map"):]
    for line in kept.splitlines():
        m = re.match(r"^ (\.\S+)\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        if m:
            yield m.group(1), int(m.group(2), 16), m.group(3)
            pending = None
            continue
        m = re.match(r"^ (\.\S+)$", line)
        if m:
            pending = m.group(1)
            continue
        m = re.match(r"^\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        if m and pending:
            yield pending, int(m.group(1), 16), m.group(2)
        pending = None


def lto_failures(map_text):
    """What shows that the engine's code did not all go through one LTO partition."""
    failures = []
    partitions = set(re.findall(r"ltrans(\d+)\.ltrans\.o", map_text))
    if not partitions:
        failures.append("no link-time-optimised code at all (no ltrans object in the map)")
    elif partitions != {"0"}:
        failures.append(f"{len(partitions)} LTO partitions, where one is wanted")
    own_code = {}
    for name, size, source in sections(map_text):
        if size and name.startswith(".text") and re.search(r"libtess_\w+\.a\(|\.cpp\.obj$", source):
            own_code[source] = own_code.get(source, 0) + size
    for source, size in sorted(own_code.items()):
        failures.append(f"{source}: {size} bytes of code linked without LTO")
    return failures


def main():
    engine, map_path, limit_path = sys.argv[1:4]
    size = Path(engine).stat().st_size
    limit = read_limit(limit_path)
    print(f"engine size: {size:,} bytes (limit {limit:,}, {limit - size:+,} left)")
    failures = lto_failures(Path(map_path).read_text(errors="replace"))
    if size > limit:
        failures.append(f"the engine is {size - limit:,} bytes over its limit of {limit:,}; "
                        "make it smaller, or raise the limit in its own commit with the reason")
    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
