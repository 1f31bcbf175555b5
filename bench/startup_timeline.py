#!/usr/bin/env python3
"""Where the fixed time of an installation goes: a timeline of one small installation.

    bench/startup_timeline.py --engine ENGINE.exe --uidriver tess-uidriver.exe \\
        --builder tessellon --wine-dir BUILD/wine [--runs 3] [--level best]
    bench/startup_timeline.py ... --rounds 31 [--also LABEL=ENGINE] [--floor tess-window-floor.exe]

Builds a product of one 64 KiB file and installs it with `setup.exe /a /d:"DIR"`
--runs times through the UI driver, with Wine's debug channels for DLL loading and
initialisation, COM, windows and files (`+timestamp,+pid,+process,+loaddll,+module,+ole,+win,
+file`), and prints the milestones of the last run in milliseconds from the moment the
driver creates the process: the image mapped, the load-time imports loaded, their
initialisation done, COM initialised, the own file opened, the installer window and
the progress page created, the first destination file opened, the first window
destroyed and the last line the process traced. The tracing itself slows a run down
(about a fifth); take the proportions from here and the times from --rounds.

With --rounds N there is no tracing: the same installer (and one per --also engine), the
reference program tests/driver/window_floor.cpp in its three modes (no window; the
window with its bar; the bar moved three times) and Wine's xcopy of the same file
through cmd run in turn, N rounds, and the medians are printed.
"""

import argparse
import re
import statistics
import time
import shutil
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "tests" / "wine"))
import bench  # noqa: E402
import install_corpus  # noqa: E402

CHANNELS = "+timestamp,+pid,+process,+loaddll,+module,+ole,+win,+file"
LINE = re.compile(r"^(\d+\.\d+):([0-9a-f]+):([0-9a-f]+):(\w+):(\w+):(.*)$")


class TracingPrefix(bench.Prefix):
    """A prefix whose programs trace the timeline's debug channels into wine.log."""

    @property
    def env(self):
        env = super().env
        env["WINEDEBUG"] = CHANNELS
        return env


def milestones(lines, image):
    """[(seconds, what)] of the process of `image` (file name, lower case), the first
    entry being the driver's call that created it."""
    events = []
    for line in lines:
        m = LINE.match(line)
        if m:
            events.append((float(m.group(1)), m.group(2), m.group(5), m.group(6)))
    pid = next((p for _, p, channel, rest in events
                if channel == "loaddll" and f"\\{image}\"" in rest.lower()), None)
    if pid is None:
        raise SystemExit(f"startup_timeline: no process of {image} in the trace")
    out, seen = [], set()

    def once(key, t, what):
        if key not in seen:
            seen.add(key)
            out.append((t, what))

    attached_imports = None
    for t, p, channel, rest in events:
        lower = rest.lower()
        if p != pid:
            if "createprocessinternalw" in lower and image in lower:
                once("create", t, "the driver creates the process")
            continue
        if channel == "loaddll":
            name = rest.split("\\")[-1].split('"')[0]
            if name.lower() == image:
                once("image", t, "image mapped")
            elif "imports" not in seen:
                attached_imports = t  # the last one loaded before any initialisation
        elif channel == "module" and "process_attach" in rest and "start" in lower:
            if attached_imports is not None:
                once("imports", attached_imports, "load-time imports loaded")
        elif channel == "module" and "process_attach" in rest and "end" in lower:
            last_attach = t
        elif channel == "ole" and "OleInitialize (" in rest:
            once("before main", last_attach, "their initialisation done (main begins)")
            once("ole", t, "OleInitialize")
        elif channel == "file" and rest.startswith("CreateFileW") and f"\\\\{image}\"" in lower:
            if "ole" in seen:
                once("own", t, "own file opened (the package)")
        elif channel == "win" and rest.startswith("WIN_CreateWindowEx"):
            if "OleMainThreadWndClass" not in rest:
                once("window", t, "first window of its own created")
            if "#8002" in rest or "ex=00010001" in rest:
                once("page", t, "progress page created")
        elif channel == "file" and rest.startswith("CreateFileW") and "\\\\dest\\\\" in lower:
            once("dest", t, "first file in the destination opened")
        elif channel == "win" and "destroy" in lower:
            once("destroy", t, "first window destroyed")
        out_last = t
    out.append((out_last, "last line traced by the process"))
    return sorted(out)


def rounds(args, work, files, installers):
    """Untraced: every contender once per round, in turn; prints the medians."""
    times = {}
    with bench.running_prefix(args.wine_dir, work) as prefix:
        driver = bench.Driver(prefix, Path(args.uidriver).resolve()).start()
        commands = {}
        for label, path in installers.items():
            setup = prefix.stage(path, f"C:\\bench\\{path.name}")
            commands[label] = lambda r, s=setup, n=label: f'"{s}" /a /d:"C:\\dest\\{n}-{r}"'
        if args.floor:
            floor = prefix.stage(Path(args.floor), "C:\\bench\\tess-window-floor.exe")
            for mode in ("none", "window", "bar"):
                commands[f"floor {mode}"] = (
                    lambda r, m=mode: f'"{floor}" {m} C:\\dest\\floor-{m}-{r}.bin')
        install_corpus.copy_tree(files, prefix.host_path("C:\\bench\\tree"))
        commands["Wine xcopy"] = (lambda r: "cmd.exe /c xcopy C:\\bench\\tree "
                                  f'"C:\\dest\\xcopy-{r}" /E /I /Q /Y >NUL')
        for r in range(args.rounds):
            for label, command in commands.items():
                started = time.monotonic()
                code = driver.wait_exit(driver.start_process(command(r)), timeout=120)
                times.setdefault(label, []).append(time.monotonic() - started)
                if label.startswith("floor") and code != 0:
                    raise SystemExit(f"startup_timeline: {label} ended with {code}")
        driver.stop()
    for r in range(args.rounds):
        for label in installers:
            dest = prefix.host_path(f"C:\\dest\\{label}-{r}\\{files[0].name}")
            if not dest.is_file() or dest.stat().st_size != files[0].size:
                raise SystemExit(f"startup_timeline: {label} round {r + 1} left no whole file")
    print("| program | median | runs |")
    print("| --- | ---: | --- |")
    for label, values in times.items():
        print(f"| {label} | {1000 * statistics.median(values):.0f} ms | "
              f"{' '.join(f'{1000 * v:.0f}' for v in values)} |")
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return 0


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--engine", required=True)
    bench.add_bench_arguments(parser)
    parser.add_argument("--runs", type=int, default=3, help="runs; the last one is shown")
    parser.add_argument("--level", default="best")
    parser.add_argument("--work", default=None, help="scratch folder (default: a new one)")
    parser.add_argument("--rounds", type=int, default=0,
                        help="untraced rounds of every contender instead of the timeline")
    parser.add_argument("--also", action="append", default=[], metavar="LABEL=ENGINE",
                        help="with --rounds: another engine's installer in every round")
    parser.add_argument("--floor", default=None, help="with --rounds: tess-window-floor.exe")
    args = parser.parse_args(argv)

    work = bench.scratch_folder(args.work, "startup-timeline")
    content = work / "content" / "bin" / "one.dll"
    content.parent.mkdir(parents=True, exist_ok=True)
    # Fixed bytes that do not compress: the same installer in every session.
    content.write_bytes(bytes((i * 2654435761 >> 13) & 0xFF for i in range(65536)))
    (work / "content" / "text").mkdir(exist_ok=True)
    files = install_corpus.product_files(work / "content")
    project = install_corpus.write_project(work / "project", "Timeline", files,
                                           options={"uninstall_support": False})
    engines = [("ours", args.engine)] + [tuple(a.split("=", 1)) for a in args.also]
    installers = {}
    for label, engine in engines:
        installers[label] = work / f"setup-{label}.exe"
        subprocess.run([args.builder, "build", str(project), "--engine", engine, "-o",
                        str(installers[label]), "--level", args.level], check=True,
                       stdout=subprocess.DEVNULL, timeout=600)
    if args.rounds > 0:
        return rounds(args, work, files, installers)
    installer = installers["ours"]

    with bench.running_prefix(args.wine_dir, work, prefix_class=TracingPrefix) as prefix:
        driver = bench.Driver(prefix, Path(args.uidriver).resolve()).start()
        setup = prefix.stage(installer, "C:\\bench\\setup.exe")
        for run in range(args.runs):
            mark = prefix.log_path.stat().st_size
            dest = f"C:\\dest\\run-{run}"
            driver.wait_exit(driver.start_process(f'"{setup}" /a /d:"{dest}"'), timeout=120)
        driver.stop()
    with open(prefix.log_path, "rb") as f:
        f.seek(mark)
        lines = f.read().decode("utf-8", "replace").splitlines()
    shown = milestones(lines, "setup.exe")
    print("| ms | milestone |")
    print("| ---: | --- |")
    for t, what in shown:
        print(f"| {1000 * (t - shown[0][0]):.0f} | {what} |")
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
