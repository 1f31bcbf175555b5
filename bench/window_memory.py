#!/usr/bin/env python3
"""The engine's memory and the time to its first windows, with the installer window
and the progress page, for one or more engines under Wine.

    bench/window_memory.py --engine NAME=ENGINE.exe [--engine NAME=...] \\
        --uidriver tess-uidriver.exe --builder tessellon --wine-dir BUILD/wine [--runs 7]

Each engine gets the same one-file installer with a background picture, a title, a
copyright line and a progress page with the header band. The UI driver starts
`setup.exe /a` (the window and the progress page show; nothing asks) and reads
GetProcessMemoryInfo every 5 ms until the run ends; in further runs it times, from the
process start, the installer window and the progress page appearing. Medians of
--runs runs are printed.
"""

import argparse
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "wine"))
import bench  # noqa: E402

PROJECT = """
[product]
name = "Gauge"
version = "1.0"

[run]
pacing_ms = 300

[options]
no_greeting = true
destination_page = false

[window]
title = "Gauge for Windows"
title_position = 2
title_shadow = 2
top_color = "#183C78"
bottom_color = "#5A9AD0"
background_bitmap = "back.bmp"
bitmap_size = 40

[window.copyright]
position = 6
text = "(c) Gauge"

[window.page_styles]
progress = 2

[[file]]
source = "readme.txt"
date = 2024-01-15T12:00:00
"""


def picture():
    rows = bytes(range(256)) * (64 * 64 * 3 // 256)
    header = struct.pack("<IiiHHIIiiII", 40, 64, 64, 1, 24, 0, len(rows), 0, 0, 0, 0)
    block = header + rows
    return struct.pack("<2sIHHI", b"BM", len(block) + 14, 0, 0, 54) + block


def build(builder, engine, work, name):
    folder = work / name
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "project.toml").write_text(PROJECT)
    (folder / "readme.txt").write_text("Gauge\r\n")
    (folder / "back.bmp").write_bytes(picture())
    out = work / f"{name}.exe"
    subprocess.run([str(builder), "build", str(folder / "project.toml"), "--engine", str(engine),
                    "-o", str(out)], check=True, capture_output=True, timeout=120)
    return out


def first_windows(driver, command):
    started = time.monotonic()
    pid = driver.start_process(command)
    # The first visible window of the run (an engine before the painted window had a
    # plain one of another class).
    window = page = None
    seen = []
    try:
        driver.wait_window(pid=pid, timeout=30)
        window = time.monotonic() - started
        while True:
            w = driver.wait_window(pid=pid, window_class="#32770", timeout=30, skip=seen)
            if bench.is_progress_page(w):
                page = time.monotonic() - started
                break
            seen.append(w["hwnd"])
    except bench.DriverError as e:
        if e.reply.get("error") != "exited":
            raise
    driver.wait_exit(pid, timeout=60)
    return window, page


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--engine", action="append", required=True, help="NAME=PATH")
    bench.add_bench_arguments(parser)
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args(argv)

    work = Path(tempfile.mkdtemp(prefix="tess-window-memory-")).resolve()
    engines = [e.split("=", 1) for e in args.engine]
    installers = {name: build(args.builder, Path(path).resolve(), work, name)
                  for name, path in engines}
    results = {}
    with bench.running_prefix(args.wine_dir, work, remove=work) as prefix:
        driver = bench.Driver(prefix, Path(args.uidriver).resolve()).start()
        for name, installer in installers.items():
            staged = prefix.stage(installer, f"C:\\bench\\{installer.name}")
            peaks, privates, windows, pages = [], [], [], []
            for i in range(args.runs):
                command = f'"{staged}" /a /d:"C:\\dest\\{name}{i}"'
                pid = driver.start_process(command)
                m = driver.watch_memory(pid, timeout=120, interval_ms=5)
                peaks.append(m["peak_working_set"])
                privates.append(m["peak_private"])
                w, p = first_windows(driver, f'"{staged}" /a /d:"C:\\dest\\{name}t{i}"')
                windows.append(w)
                pages.append(p)
            shown = [p for p in pages if p is not None]
            seen = [w for w in windows if w is not None]
            results[name] = (statistics.median(peaks), statistics.median(privates),
                             statistics.median(seen) if seen else None,
                             statistics.median(shown) if shown else None,
                             m["exit_code"])
        driver.stop()

    print(f"medians of {args.runs} runs, setup.exe /a of one small file under Wine:")
    for name, (peak, private, window, page, code) in results.items():
        first = f"first window after {window * 1000:.0f} ms" if window else "no window seen"
        shown = f"progress page after {page * 1000:.0f} ms" if page else "no progress page"
        print(f"  {name}: peak working set {peak / (1 << 20):.1f} MiB, peak private "
              f"{private / (1 << 20):.1f} MiB; {first}, {shown}; exit code {code}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
