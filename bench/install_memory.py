#!/usr/bin/env python3
"""Peak memory of the engine under Wine while it installs one 1 GiB file and 5,000
small ones, or the install benchmark's product.

    bench/install_memory.py --engine ENGINE.exe --uidriver tess-uidriver.exe \\
        --builder tessellon --wine-dir BUILD/wine [--corpus DIR] [--content corpus|zeros]
        [--product large|corpus] [--level fast|best|max|store]
        [--chunk-size BYTES] [--archive-in-file] [--work DIR]

The UI driver starts `setup.exe /a` and reads the engine process's counters with
GetProcessMemoryInfo every 5 ms until it ends (PeakWorkingSetSize and
PeakPagefileUsage, which Wine takes from the Linux process's peak resident set and
its private memory). The same is measured for an installer of one small file, the
baseline of a run (Wine's own libraries, the engine, its window). The large file is
the codec corpus laid end to end and repeated up to 1 GiB (--content corpus: real
binaries, so the package is large), or zeros (--content zeros: the package is a few
megabytes and what remains above the baseline is the engine's own buffers).
--archive-in-file builds both installers with the archive appended to the file after
the package section, which the engine reads chunk by chunk instead of mapping it.
--product corpus installs the install benchmark's product (bench/install_corpus.py, the
codec corpus as 339 files) instead; --level builds both installers at that level.
"""

import argparse
import datetime
import shutil
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "tests" / "wine"))
import bench  # noqa: E402
import install_corpus  # noqa: E402

LARGE_SIZE = 1 << 30
SMALL_COUNT = 5000
DATE = datetime.datetime(2024, 1, 15, 12, 0, 0, tzinfo=datetime.timezone.utc)


def write_large(path, corpus, content):
    with open(path, "wb") as out:
        if content == "zeros":
            out.truncate(LARGE_SIZE)
            return
        sources = sorted((corpus / "bin").iterdir()) + sorted((corpus / "text").iterdir())
        written = 0
        while written < LARGE_SIZE:
            for source in sources:
                data = source.read_bytes()[:LARGE_SIZE - written]
                out.write(data)
                written += len(data)
                if written == LARGE_SIZE:
                    return


def write_small(folder, corpus):
    """5,000 files of 1 to 8 KiB, slices of the corpus headers."""
    text = b"".join(p.read_bytes() for p in sorted((corpus / "text").iterdir()))
    files, offset = [], 0
    for i in range(SMALL_COUNT):
        size = 1024 + (i * 1543) % 7169
        if offset + size > len(text):
            offset = 0
        path = folder / f"{i // 100:02d}" / f"file{i:04d}.txt"
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(text[offset:offset + size])
        offset += size
        files.append(install_corpus.ProductFile(
            path, f"small\\{i // 100:02d}\\file{i:04d}.txt", DATE, -1))
    return files


def build(builder, engine, project, out, chunk_size, archive_in_file=False, level="fast"):
    command = [str(builder), "build", str(project), "--engine", str(engine), "-o", str(out),
               "--level", level]
    if chunk_size:
        command += ["--chunk-size", str(chunk_size)]
    if archive_in_file:
        command.append("--archive-in-file")
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, timeout=3600)
    return out


def inspect_chunk_count(builder, installer):
    out = subprocess.run([str(builder), "inspect", str(installer)], check=True,
                         capture_output=True, text=True, timeout=600).stdout
    return out


def measure(driver, prefix, installer, dest):
    staged = prefix.stage(installer, f"C:\\bench\\{installer.name}")
    pid = driver.start_process(f'"{staged}" /a /d:"{dest}"')
    peaks = driver.watch_memory(pid, timeout=1800, interval_ms=5)
    return peaks


def mib(n):
    return f"{n / (1 << 20):.1f} MiB"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--engine", required=True)
    bench.add_bench_arguments(parser)
    parser.add_argument("--corpus", default=str(HERE / "corpus"))
    parser.add_argument("--content", choices=("corpus", "zeros"), default="corpus")
    parser.add_argument("--product", choices=("large", "corpus"), default="large")
    parser.add_argument("--level", default="fast")
    parser.add_argument("--chunk-size", type=int, default=0, help="default: the builder's")
    parser.add_argument("--archive-in-file", action="store_true",
                        help="append the archive to the file instead of the package section")
    parser.add_argument("--work", default=None)
    args = parser.parse_args(argv)

    work = bench.scratch_folder(args.work, "install-memory")
    corpus = install_corpus.make_corpus(args.corpus)
    if args.product == "corpus":
        files = install_corpus.product_files(corpus)
        landing = files[0].name
        landing_size = files[0].size
        what = f"the install benchmark's {len(files)} files"
    else:
        large = work / "large.bin"
        write_large(large, corpus, args.content)
        files = [install_corpus.ProductFile(large, "large.bin", DATE, -1)]
        files += write_small(work / "small", corpus)
        landing, landing_size = "large.bin", LARGE_SIZE
        what = f"content 1 GiB + {SMALL_COUNT} small files, large file from {args.content}"
    project = install_corpus.write_project(work / "project", "Memory", files,
                                           options={"uninstall_support": False})
    installer = build(args.builder, args.engine, project, work / "memory.exe", args.chunk_size,
                      args.archive_in_file, args.level)
    tiny = install_corpus.write_project(work / "tiny", "Tiny", files[-1:],
                                        options={"uninstall_support": False})
    baseline_installer = build(args.builder, args.engine, tiny, work / "tiny.exe",
                               args.chunk_size, args.archive_in_file, args.level)
    summary = inspect_chunk_count(args.builder, installer)

    with bench.running_prefix(args.wine_dir, work, remove=work / "wine") as prefix:
        driver = bench.Driver(prefix, Path(args.uidriver).resolve()).start()
        base = measure(driver, prefix, baseline_installer, "C:\\dest\\tiny")
        peaks = measure(driver, prefix, installer, "C:\\dest\\memory")
        landed = prefix.host_path(f"C:\\dest\\memory\\{landing}")
        if not landed.is_file() or landed.stat().st_size != landing_size:
            raise SystemExit(f"install_memory: {landing} did not arrive whole")
        driver.stop()

    size = installer.stat().st_size
    print(f"installer: {size:,} bytes ({mib(size)}), level {args.level}, {what}, archive "
          f"{'in the file' if args.archive_in_file else 'in the section'}")
    for line in summary.splitlines():
        if line.strip().startswith("Archive"):
            print(f"  {line.strip()}")
    print(f"baseline (one small file): peak working set {mib(base['peak_working_set'])}, "
          f"peak private {mib(base['peak_private'])} ({base['samples']} readings)")
    print(f"product: peak working set {mib(peaks['peak_working_set'])}, "
          f"peak private {mib(peaks['peak_private'])} ({peaks['samples']} readings), "
          f"exit code {peaks['exit_code']}")
    above = peaks["peak_working_set"] - base["peak_working_set"]
    package = size - baseline_installer.stat().st_size
    held = (f"the archive ({mib(package)} more than the baseline's) is read from the file"
            if args.archive_in_file else f"of which the package {mib(package)}")
    print(f"above the baseline: working set {mib(above)}, {held}; private "
          f"{mib(peaks['peak_private'] - base['peak_private'])}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
