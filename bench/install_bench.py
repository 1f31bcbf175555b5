#!/usr/bin/env python3
"""Install benchmark: our installer against NSIS, Wine's xcopy and a host copy, side by
side in one run under Wine on the same product (bench/install_corpus.py over the
codec corpus of bench/make-corpus).

    bench/install_bench.py --engine ENGINE.exe --uidriver tess-uidriver.exe \\
        --builder tessellon --wine-dir BUILD/wine [--corpus DIR] [--runs 5] [--work DIR]

Contenders, each installing the same files into a fresh folder of one prefix:
  ours fast, best, max, store `setup.exe /a /d:"DIR"`, built at each level (store: chunks not
                         packed, to tell decoding from writing)
  NSIS zlib, LZMA, LZMA solid
                         makensis (SetCompressor zlib, lzma, /SOLID lzma), `/S /D=DIR`
  Wine xcopy             `cmd /c xcopy SRC DIR /E /I /Q /Y >NUL` of the uncompressed files,
                         staged in the prefix beforehand: the file-system path our engine writes
                         through, the practical limit
  host cp -r             the uncompressed files copied on this side: the floor
Programs under Wine are started and awaited by the UI driver (CreateProcessW and the
process's end), so every contender pays the same start-up. Times are medians of --runs
runs, with the page cache warm from the first; the ratios are taken in the same run.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "tests" / "wine"))
import bench  # noqa: E402
import install_corpus  # noqa: E402

NSIS_SCRIPT = """Unicode true
Name "{name}"
OutFile "{out}"
SetCompressor {compressor}
RequestExecutionLevel user
InstallDir "C:\\NsisDefault"
SilentInstall silent
Section
  SetOutPath "$INSTDIR"
  File /r "{tree}/*"
SectionEnd
"""


def timed(action):
    started = time.monotonic()
    action()
    return time.monotonic() - started


def build_ours(builder, engine, project, out, level):
    """level: a builder level, or one with "+file" (the archive appended to the file)."""
    level, _, placement = level.partition("+")
    subprocess.run([str(builder), "build", str(project), "--engine", str(engine), "-o", str(out),
                    "--level", level] + (["--archive-in-file"] if placement == "file" else []),
                   check=True, stdout=subprocess.DEVNULL, timeout=3600)


def build_nsis(tree, out, compressor):
    script = out.with_suffix(".nsi")
    script.write_text(NSIS_SCRIPT.format(name=out.stem, out=out.name, compressor=compressor,
                                         tree=tree.as_posix()))
    subprocess.run(["makensis", "-V1", script.name], cwd=out.parent, check=True,
                   stdout=subprocess.DEVNULL, timeout=3600)


class Runner:
    """Runs programs in one prefix through the UI driver and times them."""

    def __init__(self, prefix, driver):
        self.prefix = prefix
        self.driver = driver

    def run(self, command_line, timeout=900):
        started = time.monotonic()
        pid = self.driver.start_process(command_line)
        code = self.driver.wait_exit(pid, timeout=timeout)
        return time.monotonic() - started, code

    def clear(self, windows_dir):
        shutil.rmtree(self.prefix.host_path(windows_dir), ignore_errors=True)


def check_tree(prefix, windows_dir, files):
    """Every file arrived with its size (the end-to-end tests check the bytes)."""
    for f in files:
        path = prefix.host_path(f"{windows_dir}\\{f.name}")
        if not path.is_file() or path.stat().st_size != f.size:
            raise SystemExit(f"install_bench: {windows_dir}\\{f.name} did not arrive whole")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--engine", required=True)
    bench.add_bench_arguments(parser)
    parser.add_argument("--corpus", default=str(HERE / "corpus"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--levels", default="fast,best,max,store",
                        help="our levels to build, comma-separated; LEVEL+file builds "
                             "LEVEL with the archive appended to the file")
    parser.add_argument("--work", default=None, help="scratch folder (default: a new one)")
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder")
    parser.add_argument("--also", action="append", default=[], metavar="LABEL=ENGINE",
                        help="another engine, built at the same levels and run in turn with "
                             "--engine in every round (repeatable)")
    parser.add_argument("--no-nsis", action="store_true", help="leave NSIS out")
    args = parser.parse_args(argv)

    work = bench.scratch_folder(args.work, "install-bench")
    corpus = install_corpus.make_corpus(args.corpus)
    files = install_corpus.product_files(corpus)
    total = sum(f.size for f in files)
    print(f"install_bench: {len(files)} files, {total:,} bytes, {args.runs} runs", flush=True)

    tree = install_corpus.copy_tree(files, work / "tree")
    project = install_corpus.write_project(work / "project", "Bench", files,
                                           options={"uninstall_support": False})
    installers, build_times = {}, {}
    engines = [("", args.engine)] + [tuple(a.split("=", 1)) for a in args.also]
    for level in args.levels.split(","):
        for name, engine in engines:
            label = f"ours {level}" + (f" ({name})" if name else "")
            out = work / f"ours-{level}{'-' + name if name else ''}.exe"
            build_times[label] = timed(lambda: build_ours(args.builder, engine, project, out, level))
            installers[label] = out
    nsis = () if args.no_nsis else (("NSIS zlib", "zlib"), ("NSIS LZMA", "lzma"),
                                    ("NSIS LZMA solid", "/SOLID lzma"))
    for label, compressor in nsis:
        out = work / f"nsis-{compressor.replace('/', '').replace(' ', '-').lower()}.exe"
        build_times[label] = timed(lambda: build_nsis(tree, out, compressor))
        installers[label] = out

    times = {label: [] for label in [*installers, "Wine xcopy", "host cp -r"]}
    with bench.running_prefix(args.wine_dir, work) as prefix:
        driver = bench.Driver(prefix, Path(args.uidriver).resolve()).start()
        runner = Runner(prefix, driver)
        staged = {label: prefix.stage(path, f"C:\\bench\\{path.name}")
                  for label, path in installers.items()}
        shutil.copytree(tree, prefix.host_path("C:\\bench\\tree"))
        for run in range(args.runs):
            for label in times:
                dest = "C:\\dest\\" + "".join(c if c.isalnum() else "-" for c in label) + f"-{run}"
                if label.startswith("ours"):
                    command = f'"{staged[label]}" /a /d:"{dest}"'
                elif label.startswith("NSIS"):
                    command = f'"{staged[label]}" /S /D={dest}'
                elif label == "Wine xcopy":
                    # Through cmd, whose redirection keeps xcopy's count off the
                    # driver's own output.
                    command = f'cmd.exe /c xcopy C:\\bench\\tree "{dest}" /E /I /Q /Y >NUL'
                else:
                    host_dest = prefix.host_path(dest)
                    host_dest.parent.mkdir(parents=True, exist_ok=True)
                    seconds = timed(lambda: subprocess.run(
                        ["cp", "-r", str(tree), str(host_dest)], check=True))
                    times[label].append(seconds)
                    check_tree(prefix, dest, files)
                    runner.clear(dest)
                    continue
                seconds, _ = runner.run(command)
                check_tree(prefix, dest, files)
                times[label].append(seconds)
                runner.clear(dest)
            print(f"install_bench: run {run + 1} of {args.runs} done", flush=True)
        driver.stop()

    median = {label: statistics.median(values) for label, values in times.items()}
    print()
    print("| contender | installer size | build time | install time (median) | "
          "install MB/s |")
    print("| --- | ---: | ---: | ---: | ---: |")
    for label in times:
        size = f"{installers[label].stat().st_size / 1e6:.1f} MB" if label in installers else "-"
        built = f"{build_times[label]:.1f} s" if label in build_times else "-"
        print(f"| {label} | {size} | {built} | {median[label]:.2f} s | "
              f"{total / 1e6 / median[label]:.0f} |")
    print()
    size = {label: path.stat().st_size for label, path in installers.items()}
    if not args.no_nsis:
        for level in ("best", "max"):
            if f"ours {level}" in size:
                print(f"- size, ours {level} / NSIS LZMA: "
                      f"{size[f'ours {level}'] / size['NSIS LZMA']:.3f}"
                      f"; / NSIS LZMA solid: {size[f'ours {level}'] / size['NSIS LZMA solid']:.3f}")
        if "ours max" in build_times:
            print(f"- build time, ours max / NSIS LZMA solid: "
                  f"{build_times['ours max'] / build_times['NSIS LZMA solid']:.2f}")
    for label in installers:
        if not label.startswith("ours") or " store" in label:
            continue
        ours = median[label]
        against = "" if args.no_nsis else (
            f" / NSIS zlib: {ours / median['NSIS zlib']:.2f};"
            f" / NSIS LZMA solid: {ours / median['NSIS LZMA solid']:.2f};")
        print(f"- install time, {label}{against} / Wine xcopy: {ours / median['Wine xcopy']:.2f}; "
              f"/ host cp -r: {ours / median['host cp -r']:.1f}")
    print(f"- runs: {', '.join(f'{k}: ' + ' '.join(f'{v:.2f}' for v in times[k]) for k in times)}")
    if not args.keep and not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
