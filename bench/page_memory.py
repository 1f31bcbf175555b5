#!/usr/bin/env python3
"""Peak memory of the engine under Wine with its wizard pages against an unattended run
of the same product.

    bench/page_memory.py --engine ENGINE.exe --uidriver tess-uidriver.exe \\
        --builder tessellon --wine-dir BUILD/wine [--runs 5] [--work DIR]

One product of one small file, with every wizard page (language, greeting, password,
licence, readme, destination, start menu, summary) in the header-band style, is
installed RUNS times each way: `/a`, which shows no page (a twin of the product without
password, so that nothing waits), and interactively, the pages answered by a second UI
driver as a person would. The first driver starts the engine and reads its counters
(GetProcessMemoryInfo every 5 ms, as bench/install_memory.py does); the medians of the
peaks are printed.
"""

import argparse
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "wine"))
import bench  # noqa: E402

PASSWORD = "bench"

PROJECT = """
[product]
name = "Pages"
version = "1.0"
publisher = "Tessellon Bench"

[options]
start_menu_page = true
offer_view_log = true
always_write_log = true
uninstall_support = false

[run]
password = "{password}"

[window]
header_title = "Pages 1.0"

[texts]
license_files = ["license.txt"]
readme_files = ["readme.txt"]

[languages]
use = ["en", "de"]

[[file]]
source = "a.txt"
date = 2024-01-15T12:00:00
"""


def build(builder, engine, folder, password):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "license.txt").write_bytes(b"Licence\r\n" * 200)
    (folder / "readme.txt").write_bytes(b"Readme\r\n" * 200)
    (folder / "a.txt").write_bytes(b"a\r\n")
    (folder / "project.toml").write_text(PROJECT.format(password=password).replace(
        'password = ""\n', ""), encoding="utf-8")
    out = folder / "setup.exe"
    subprocess.run([str(builder), "build", str(folder / "project.toml"), "--engine",
                    str(engine), "-o", str(out)], check=True, stdout=subprocess.DEVNULL,
                   timeout=600)
    return out


def answer_pages(driver, pid):
    """Presses forward on every page (the password typed first) until the run ends."""
    while True:
        try:
            window = driver.wait_box(pid, timeout=120)
        except bench.DriverError as e:
            if e.reply.get("error") in ("exited", "timeout"):
                return
            raise
        ids = {c["id"] for c in window["controls"]}
        if 1007 in ids:  # the progress page goes by itself
            driver.wait_gone(window["hwnd"], timeout=120)
            continue
        if 1019 in ids:
            driver.type(window["hwnd"], 1019, PASSWORD)
        try:
            driver.click(window["hwnd"], 1001 if 1001 in ids else 1)
            driver.wait_gone(window["hwnd"], timeout=60)
        except bench.DriverError:
            pass  # the window went while it was answered


def measure(watcher, answerer, command_line, interactive):
    pid = watcher.start_process(command_line)
    thread = None
    if interactive:
        thread = threading.Thread(target=answer_pages, args=(answerer, pid))
        thread.start()
    peaks = watcher.watch_memory(pid, timeout=300, interval_ms=5)
    if thread:
        thread.join()
    return peaks


def mib(n):
    return f"{n / (1 << 20):.1f} MiB"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--engine", required=True)
    bench.add_bench_arguments(parser)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--work", default=None)
    args = parser.parse_args(argv)

    work = Path(args.work or tempfile.mkdtemp(prefix="tess-page-memory-")).resolve()
    pages = build(args.builder, args.engine, work / "pages", PASSWORD)
    plain = build(args.builder, args.engine, work / "unattended", "")

    results = {"unattended": [], "pages": []}
    with bench.running_prefix(args.wine_dir, work, remove=work / "wine") as prefix:
        exe = Path(args.uidriver).resolve()
        watcher = bench.Driver(prefix, exe).start()
        answerer = bench.Driver(prefix, exe).start()
        staged_pages = prefix.stage(pages, "C:\\bench\\pages.exe")
        staged_plain = prefix.stage(plain, "C:\\bench\\unattended.exe")
        for _ in range(args.runs):
            results["unattended"].append(
                measure(watcher, answerer, f'"{staged_plain}" /a', interactive=False))
            results["pages"].append(
                measure(watcher, answerer, f'"{staged_pages}"', interactive=True))
        watcher.stop()
        answerer.stop()

    for name, runs in results.items():
        working = statistics.median(r["peak_working_set"] for r in runs)
        private = statistics.median(r["peak_private"] for r in runs)
        codes = sorted({r["exit_code"] for r in runs})
        print(f"{name}: median peak working set {mib(working)}, private {mib(private)} "
              f"over {len(runs)} runs (exit codes {codes})")
    above = (statistics.median(r["peak_working_set"] for r in results["pages"])
             - statistics.median(r["peak_working_set"] for r in results["unattended"]))
    print(f"the pages add {mib(above)} to the peak working set")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
