#!/usr/bin/env python3
"""Wine server requests per installed file: our installer against Wine's xcopy.

    bench/server_requests.py --engine ENGINE.exe --uidriver tess-uidriver.exe \\
        --builder tessellon --wine-dir BUILD/wine [--corpus DIR] [--files 48] [--level best]

Every request a Wine program makes of its server (an open, a close, a time stamp, a
message taken from the queue) is a round trip to another process; this counts them.
The prefix's wineserver runs with request tracing (`wineserver -d1`), and each request
is charged to the process whose thread made it. Two products are installed, one of
--files files taken evenly from the install benchmark's product (bench/install_corpus.py)
and one of its first file alone, with `setup.exe /a /d:"DIR"`; xcopy copies the same two
trees (`xcopy SRC DIR /E /I /Q /Y`). The difference of the two runs over the difference
of their file counts is a program's requests per file, without its fixed start-up.
"""

import argparse
import collections
import re
import shutil
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "tests" / "wine"))
import bench  # noqa: E402
import install_corpus  # noqa: E402

LINE = re.compile(r"^([0-9a-f]{4,8}): ([a-z_0-9]+)\((.*)$")
PID = re.compile(r"\bpid=([0-9a-f]+)")
TID = re.compile(r"\btid=([0-9a-f]+)")
IMAGE = re.compile(r'imagepath=L"([^"]*)"')
PROCESS = re.compile(r"\bprocess=([0-9a-f]+)")


def requests_by_image(lines):
    """{image file name (lower case): Counter of request names} over trace lines."""
    pid_of_thread = {}
    image_of_pid = {}
    pending_image = {}  # thread -> image of the new_process request it made
    pending_thread = {}  # thread -> whether its new_thread request was for itself
    counts = collections.defaultdict(collections.Counter)
    for line in lines:
        m = LINE.match(line)
        if not m:
            continue
        thread, name, rest = m.groups()
        if rest.startswith(") = "):
            if name == "init_first_thread":
                if p := PID.search(rest):
                    pid_of_thread[thread] = p.group(1)
            elif name == "new_process" and thread in pending_image:
                if p := PID.search(rest):
                    image_of_pid[p.group(1)] = pending_image.pop(thread)
            elif name == "new_thread" and pending_thread.pop(thread, False):
                if (t := TID.search(rest)) and thread in pid_of_thread:
                    pid_of_thread[t.group(1)] = pid_of_thread[thread]
            continue
        if name == "new_process":
            if i := IMAGE.search(rest):
                pending_image[thread] = i.group(1).split("\\")[-1].lower()
        elif name == "new_thread":
            p = PROCESS.search(rest)
            pending_thread[thread] = bool(p) and p.group(1) == "ffffffff"
        image = image_of_pid.get(pid_of_thread.get(thread, ""), "?")
        counts[image][name] += 1
    return counts


class TracedPrefix(bench.Prefix):
    """A prefix whose wineserver traces every request into trace.log."""

    def start_server(self):
        self.trace_path = self.work_dir / "trace.log"
        trace = open(self.trace_path, "ab")
        try:
            self.server = subprocess.Popen(["wineserver", "-f", "-d1", f"-p{bench.SERVER_LINGER}"],
                                           env=self.env, stdin=subprocess.DEVNULL, stdout=trace,
                                           stderr=trace, start_new_session=True)
        finally:
            trace.close()
        self.run(["cmd", "/c", "exit", "0"], timeout=120)

    def traced(self, action):
        """Runs action; the trace lines written meanwhile."""
        start = self.trace_path.stat().st_size
        action()
        time.sleep(0.5)  # the last replies reach the file
        with open(self.trace_path, "rb") as f:
            f.seek(start)
            return f.read().decode("utf-8", "replace").splitlines()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--engine", required=True)
    bench.add_bench_arguments(parser)
    parser.add_argument("--corpus", default=str(HERE / "corpus"))
    parser.add_argument("--files", type=int, default=48)
    parser.add_argument("--level", default="best")
    parser.add_argument("--work", default=None, help="scratch folder (default: a new one)")
    parser.add_argument("--startup-rows", type=int, default=25,
                        help="request names listed for the one-file runs (0: none)")
    args = parser.parse_args(argv)

    work = bench.scratch_folder(args.work, "server-requests")
    corpus = install_corpus.make_corpus(args.corpus)
    every = install_corpus.product_files(corpus)
    step = max(1, len(every) // args.files)
    products = {"many": every[::step][:args.files], "one": every[:1]}
    installers, trees = {}, {}
    for label, files in products.items():
        trees[label] = install_corpus.copy_tree(files, work / f"tree-{label}")
        project = install_corpus.write_project(work / f"project-{label}", "Requests", files,
                                               options={"uninstall_support": False})
        installers[label] = work / f"setup-{label}.exe"
        subprocess.run([args.builder, "build", str(project), "--engine", args.engine, "-o",
                        str(installers[label]), "--level", args.level], check=True,
                       stdout=subprocess.DEVNULL, timeout=600)

    counts = {}
    with bench.running_prefix(args.wine_dir, work, prefix_class=TracedPrefix) as prefix:
        driver = bench.Driver(prefix, Path(args.uidriver).resolve()).start()
        for label in products:
            setup = prefix.stage(installers[label], f"C:\\bench\\setup-{label}.exe")
            shutil.copytree(trees[label], prefix.host_path(f"C:\\bench\\tree-{label}"))
            commands = {
                "ours": f'"{setup}" /a /d:"C:\\dest\\ours-{label}"',
                "xcopy": f'cmd.exe /c xcopy C:\\bench\\tree-{label} "C:\\dest\\xcopy-{label}" '
                         "/E /I /Q /Y >NUL",
            }
            for who, command in commands.items():
                lines = prefix.traced(
                    lambda: driver.wait_exit(driver.start_process(command), timeout=300))
                image = f"setup-{label}.exe" if who == "ours" else "xcopy.exe"
                counts[(who, label)] = requests_by_image(lines)[image]
        driver.stop()

    extra = len(products["many"]) - len(products["one"])
    per_file = {}
    for who in ("ours", "xcopy"):
        diff = counts[(who, "many")].copy()
        diff.subtract(counts[(who, "one")])
        per_file[who] = {name: n / extra for name, n in diff.items()}
    names = sorted(set(per_file["ours"]) | set(per_file["xcopy"]),
                   key=lambda n: -(per_file["ours"].get(n, 0) + per_file["xcopy"].get(n, 0)))
    print(f"server_requests: {len(products['many'])} files against 1, level {args.level}")
    print("| request | ours per file | xcopy per file |")
    print("| --- | ---: | ---: |")
    for name in names:
        ours, xcopy = per_file["ours"].get(name, 0), per_file["xcopy"].get(name, 0)
        if abs(ours) >= 0.05 or abs(xcopy) >= 0.05:
            print(f"| {name} | {ours:.2f} | {xcopy:.2f} |")
    print(f"| all | {sum(per_file['ours'].values()):.2f} | {sum(per_file['xcopy'].values()):.2f} |")
    for key, c in counts.items():
        print(f"- {key[0]} {key[1]}: {sum(c.values())} requests")
    if args.startup_rows > 0:
        print_startup(counts[("ours", "one")], counts[("xcopy", "one")], args.startup_rows)
    return 0


def print_startup(ours, xcopy, rows):
    """The one-file runs by request name: nearly all of it is the program's start and end."""
    print()
    print("one file: requests by name (start, one file, end)")
    print("| request | ours | xcopy |")
    print("| --- | ---: | ---: |")
    names = sorted(set(ours) | set(xcopy), key=lambda n: -(ours[n] + xcopy[n]))
    for name in names[:rows]:
        print(f"| {name} | {ours[name]} | {xcopy[name]} |")
    rest = names[rows:]
    if rest:
        print(f"| {len(rest)} others | {sum(ours[n] for n in rest)} | "
              f"{sum(xcopy[n] for n in rest)} |")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
