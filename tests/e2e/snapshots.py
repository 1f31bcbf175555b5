"""Snapshots of a prefix, to compare its state before an installation with its state
after the removal: the files under drive C (with their sizes) and the registry below
the software keys of the machine and the user, one line per key and per value."""

import re

from conftest import BENCH_DIR

# What Wine itself changes while programs run, independently of the product.
VOLATILE_FILES = re.compile(r"^(windows/temp/|users/[^/]+/temp/|users/[^/]+/appdata/local/temp/"
                            r"|windows/.*\.log$|bench/)", re.IGNORECASE)

# The display settings Wine keeps for its own windows.
WINE_OWN_KEYS = "[HKEY_CURRENT_USER\\Software\\Wine\\Temporary System Parameters\\"


def file_snapshot(wine_prefix):
    root = wine_prefix.drive_c
    files = set()
    for path in root.rglob("*"):
        relative = path.relative_to(root).as_posix() + ("/" if path.is_dir() else "")
        if VOLATILE_FILES.match(relative):
            continue
        files.add(relative + ("" if path.is_dir() else f" {path.stat().st_size}"))
    return files


def registry_snapshot(wine_prefix, keys=("HKLM\\Software", "HKCU\\Software")):
    lines = set()
    wine_prefix.host_path(BENCH_DIR).mkdir(parents=True, exist_ok=True)
    for index, key in enumerate(keys):
        target = f"{BENCH_DIR}\\snapshot{index}.reg"
        wine_prefix.run(["reg", "export", key, target, "/y"], timeout=60, check=True)
        text = wine_prefix.host_path(target).read_bytes().decode("utf-16", "replace")
        key_name = ""
        for line in text.splitlines():
            if line.startswith("["):
                key_name = line
                lines.add(line)
            elif line:
                lines.add(key_name + " " + line)
    return lines


def registry_changes(before, after):
    """The lines that differ, without Wine's own window settings."""
    return sorted(line for line in before ^ after if not line.startswith(WINE_OWN_KEYS))
