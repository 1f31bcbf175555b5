#!/usr/bin/env python3
"""Removal benchmark: our uninstaller against NSIS's, side by side in one run under Wine
on the same product (the files of bench/install_bench.py).

    bench/removal_bench.py --engine ENGINE.exe --uidriver tess-uidriver.exe \\
        --builder tessellon --wine-dir BUILD/wine [--corpus DIR] [--runs 5] [--work DIR]

Each run installs both products afresh and then removes them:
  ours   the registered uninstaller, `"DIR\\Uninstall\\Uninstall.exe" /a /u:"Bench"`; it
         deletes the files listed in Uninstall.DAT, then a batch deletes the uninstaller
  NSIS   `uninst.exe /S`, an uninstall section with one Delete per installed file and one
         RMDir per folder (what NSIS's documentation recommends over RMDir /r); it copies
         itself into the temporary folder and runs from there
A removal counts as done when the installation directory is gone (both leave a helper
running after the program that was started has exited), polled every 20 ms. Residue:
what either leaves in the user's temporary folder 10 s after its last run. Times are
medians of --runs runs.
"""

import argparse
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path, PureWindowsPath

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "tests" / "wine"))
import bench  # noqa: E402
import install_bench  # noqa: E402
import install_corpus  # noqa: E402

NSIS_SCRIPT = """Unicode true
Name "{name}"
OutFile "{out}"
SetCompressor zlib
RequestExecutionLevel user
InstallDir "C:\\NsisDefault"
SilentInstall silent
SilentUnInstall silent
Section
  SetOutPath "$INSTDIR"
  File /r "{tree}/*"
  WriteUninstaller "$INSTDIR\\uninst.exe"
SectionEnd
Section "Uninstall"
{deletes}
  Delete "$INSTDIR\\uninst.exe"
{folders}
SectionEnd
"""


def build_nsis(tree, files, out):
    deletes = "\n".join(f'  Delete "$INSTDIR\\{f.name}"' for f in files)
    folders = set()
    for f in files:
        parent = PureWindowsPath(f.name).parent
        while str(parent) != ".":
            folders.add(str(parent))
            parent = parent.parent
    rmdirs = "\n".join(f'  RMDir "$INSTDIR\\{d}"'
                       for d in sorted(folders, key=len, reverse=True))
    rmdirs += '\n  RMDir "$INSTDIR"'
    script = out.with_suffix(".nsi")
    script.write_text(NSIS_SCRIPT.format(name=out.stem, out=out.name, tree=tree.as_posix(),
                                         deletes=deletes, folders=rmdirs))
    subprocess.run(["makensis", "-V1", script.name], cwd=out.parent, check=True,
                   stdout=subprocess.DEVNULL, timeout=3600)


def temp_entries(prefix):
    users = prefix.drive_c / "users"
    found = set()
    for temp in users.glob("*/Temp"):
        found |= {p.relative_to(users).as_posix() for p in temp.rglob("*")}
    for temp in users.glob("*/AppData/Local/Temp"):
        found |= {p.relative_to(users).as_posix() for p in temp.rglob("*")}
    return found


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--engine", required=True)
    bench.add_bench_arguments(parser)
    parser.add_argument("--corpus", default=str(HERE / "corpus"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--work", default=None, help="scratch folder (default: a new one)")
    args = parser.parse_args(argv)

    work = bench.scratch_folder(args.work, "removal-bench")
    corpus = install_corpus.make_corpus(args.corpus)
    files = install_corpus.product_files(corpus)
    total = sum(f.size for f in files)
    print(f"removal_bench: {len(files)} files, {total:,} bytes, {args.runs} runs", flush=True)

    tree = install_corpus.copy_tree(files, work / "tree")
    project = install_corpus.write_project(work / "project", "Bench", files)
    ours = work / "ours.exe"
    install_bench.build_ours(args.builder, args.engine, project, ours, "fast")
    nsis = work / "nsis.exe"
    build_nsis(tree, files, nsis)

    times = {"ours": [], "NSIS": []}
    exits = {"ours": [], "NSIS": []}
    with bench.running_prefix(args.wine_dir, work) as prefix:
        driver = bench.Driver(prefix, Path(args.uidriver).resolve()).start()
        runner = install_bench.Runner(prefix, driver)
        staged = {"ours": prefix.stage(ours, "C:\\bench\\ours.exe"),
                  "NSIS": prefix.stage(nsis, "C:\\bench\\nsis.exe")}
        temp_before = temp_entries(prefix)
        for run in range(args.runs):
            for label in times:
                dest = f"C:\\dest\\{label}-{run}"
                if label == "ours":
                    runner.run(f'"{staged[label]}" /a /d:"{dest}"')
                    remove = f'"{dest}\\Uninstall\\Uninstall.exe" /a /u:"Bench"'
                else:
                    runner.run(f'"{staged[label]}" /S /D={dest}')
                    remove = f'"{dest}\\uninst.exe" /S'
                install_bench.check_tree(prefix, dest, files)
                host_dest = prefix.host_path(dest)
                started = time.monotonic()
                seconds, _ = runner.run(remove)
                exits[label].append(seconds)
                while host_dest.exists() and time.monotonic() - started < 300:
                    time.sleep(0.02)
                if host_dest.exists():
                    raise SystemExit(f"removal_bench: {label} left {dest}")
                times[label].append(time.monotonic() - started)
            print(f"removal_bench: run {run + 1} of {args.runs} done", flush=True)
        time.sleep(10)
        residue = temp_entries(prefix) - temp_before
        driver.stop()

    print()
    print("| contender | program exit (median) | folder gone (median) | removal MB/s |")
    print("| --- | ---: | ---: | ---: |")
    for label in times:
        done = statistics.median(times[label])
        print(f"| {label} | {statistics.median(exits[label]):.2f} s | {done:.2f} s | "
              f"{total / 1e6 / done:.0f} |")
    print()
    print(f"- folder gone, ours / NSIS: "
          f"{statistics.median(times['ours']) / statistics.median(times['NSIS']):.2f}")
    print(f"- left in the temporary folder: {sorted(residue) or 'nothing'}")
    print(f"- runs: {', '.join(f'{k}: ' + ' '.join(f'{v:.2f}' for v in times[k]) for k in times)}")
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
