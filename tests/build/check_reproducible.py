#!/usr/bin/env python3
"""Builds the engine a second time, from the same source tree into another build folder,
and checks that it is the same file byte for byte as the engine of the first build: no
time stamp, no checksum over a time stamp, no path of the build folder gets into it.

    check_reproducible.py ENGINE.exe SOURCE_DIR WORK_DIR TOOLCHAIN_FILE
"""
import shutil
import subprocess
import sys
from pathlib import Path


def build(source, folder, toolchain):
    shutil.rmtree(folder, ignore_errors=True)
    subprocess.run(["cmake", "-S", source, "-B", folder, "-G", "Ninja",
                    f"-DCMAKE_TOOLCHAIN_FILE={toolchain}", "-DCMAKE_BUILD_TYPE=MinSizeRel",
                    "-DTESS_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", folder, "-j8", "--target", "tessellon-engine"],
                   check=True, stdout=subprocess.DEVNULL)
    return Path(folder) / "engine" / "tessellon-engine.exe"


def main():
    engine, source, work, toolchain = sys.argv[1:5]
    folder = f"{work}/second-build-elsewhere"
    a, b = Path(engine).read_bytes(), build(source, folder, toolchain).read_bytes()
    if a != b:
        diffs = [i for i in range(min(len(a), len(b))) if a[i] != b[i]]
        print(f"FAIL: the two engines differ ({len(a)} and {len(b)} bytes, "
              f"{len(diffs)} bytes differ, first at offsets {diffs[:8]})")
        return 1
    print(f"the engine builds the same in two folders: {len(a):,} bytes")
    shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
