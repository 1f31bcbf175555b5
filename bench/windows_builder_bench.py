#!/usr/bin/env python3
"""The Windows builder under Wine against the Linux builder on the codec corpus laid out
as a product (bench/install_corpus.py): for each level and thread count, both build the
same project; the installers must be the same bytes and `inspect --json` and `verify`
must print the same; the table gives both build times and their ratio.

    bench/windows_builder_bench.py [--levels best,max] [--threads 1,4] [--work DIR]

Needs build/release (tessellon), build/win64-builder (tessellon.exe) and build/win32
(the engine). Wine runs in a prefix of its own, its server kept up for the whole run so
that no timing holds Wine's start-up."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "bench"))
import install_corpus  # noqa: E402

LINUX = ROOT / "build/release/builder/tessellon"
WINDOWS = ROOT / "build/win64-builder/builder/tessellon.exe"
ENGINE = ROOT / "build/win32/engine/tessellon-engine.exe"


def windows_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def run(args, env=None, cwd=None):
    started = time.monotonic()
    result = subprocess.run([str(a) for a in args], env=env, cwd=cwd, capture_output=True,
                            stdin=subprocess.DEVNULL, timeout=3600)
    seconds = time.monotonic() - started
    if result.returncode not in (0,):
        raise SystemExit(f"{args} ended with {result.returncode}:\n"
                         f"{result.stderr.decode(errors='replace')}")
    return result.stdout, seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--levels", default="best,max")
    parser.add_argument("--threads", default="1,4")
    parser.add_argument("--work", type=Path, help="keeps the corpus here between runs")
    options = parser.parse_args()
    for need in (LINUX, WINDOWS, ENGINE):
        if not need.is_file():
            raise SystemExit(f"{need} is missing: build the release, win64-builder and win32 "
                             "presets")

    work = options.work or Path(tempfile.mkdtemp(prefix="tess-winbuilder-bench-"))
    work.mkdir(parents=True, exist_ok=True)
    corpus = install_corpus.make_corpus(work / "corpus")
    files = install_corpus.product_files(corpus)
    project = install_corpus.write_project(work / "product", "Corpus", files)
    content = sum(f.source.stat().st_size for f in files)

    prefix = Path(tempfile.mkdtemp(prefix="tess-winbuilder-prefix-"))
    env = dict(os.environ, WINEPREFIX=str(prefix), WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d")
    # The server stays up between the runs, and the prefix's services start with no pipe
    # of ours, which they would hold open.
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    server = subprocess.Popen(["wineserver", "-f", "-p"], env=env, **quiet)
    subprocess.run(["wineboot", "-i"], env=env, check=True, timeout=300, **quiet)
    try:
        run(["wine", WINDOWS, "--version"], env=env)  # warms the server
        print(f"corpus product: {len(files)} files, {content:,} bytes")
        print("| level | threads | Linux | Windows under Wine | ratio | installer bytes |")
        print("|---|---|---|---|---|---|")
        for level in options.levels.split(","):
            for threads in options.threads.split(","):
                common = ["--engine", ENGINE, "--level", level, "--threads", threads]
                linux_out = work / f"linux-{level}-{threads}.exe"
                windows_out = work / f"windows-{level}-{threads}.exe"
                _, linux_s = run([LINUX, "build", project, "-o", linux_out, *common])
                _, windows_s = run(["wine", WINDOWS, "build", windows_path(project),
                                    "-o", windows_path(windows_out), "--engine",
                                    windows_path(ENGINE), "--level", level,
                                    "--threads", threads], env=env)
                if linux_out.read_bytes() != windows_out.read_bytes():
                    raise SystemExit(f"level {level}, {threads} threads: the installers differ")
                for report in (["inspect", "--json"], ["verify"]):
                    linux_text, _ = run([LINUX, *report, linux_out.name], cwd=work)
                    # The same bytes under one name: verify prints the name.
                    windows_text, _ = run(["wine", WINDOWS, *report, linux_out.name],
                                          env=env, cwd=work)
                    if linux_text != windows_text:
                        raise SystemExit(f"level {level}, {threads} threads: "
                                         f"{' '.join(report)} differs")
                print(f"| {level} | {threads} | {linux_s:.1f} s | {windows_s:.1f} s | "
                      f"{windows_s / linux_s:.2f}x | {linux_out.stat().st_size:,} |", flush=True)
                linux_out.unlink()
                windows_out.unlink()
        print("installers, inspect --json and verify: the same bytes on both")
    finally:
        subprocess.run(["wineserver", "-k"], env=env)
        server.wait(timeout=60)
        shutil.rmtree(prefix, ignore_errors=True)
        if not options.work:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
