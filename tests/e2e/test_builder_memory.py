"""The builder's memory does not follow the product: many small files and one large
file build with a peak resident set that stays far below what their contents, or a
buffer per file, would take. Nothing here runs under Wine; the builder is the release
build that every other group uses."""

import os
import subprocess
from pathlib import Path

import pytest

from installers import Tools

MIB = 1 << 20


@pytest.fixture(scope="module")
def tools(host_tools, mutate_tool, pytestconfig, tmp_path_factory):
    return Tools(host_tools, mutate_tool, pytestconfig.getoption("engine"),
                 tmp_path_factory.mktemp("builder-memory"))


def peak_build(tools, files, name, *options):
    """Builds an installer of the folder files; returns the builder's peak resident set
    in bytes (the kernel's own count for that one process)."""
    out = tools.out_dir / f"{name}.exe"
    process = subprocess.Popen(
        [str(tools.builder), "build", "--files", str(files), "--name", name, "--engine",
         str(tools.engine), "-o", str(out), *options],
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    assert process.returncode == 0, process.stderr.read().decode()
    process.stderr.close()
    return usage.ru_maxrss * 1024


def test_many_small_files_take_no_buffer_each(tools):
    files = tools.out_dir / "small"
    for i in range(1000):
        path = files / f"d{i // 100}" / f"f{i:04}.txt"
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(f"{i:09}\n")
    assert peak_build(tools, files, "small") < 100 * MIB


@pytest.mark.parametrize("level", ["fast", "best"])
def test_a_large_product_is_read_as_a_stream(tools, level):
    # 1.2 GiB in two files of zeros (sparse: no disk), one thread: what the builder holds
    # is the chunk being packed and the encoder's state, not the contents.
    files = tools.out_dir / f"large-{level}"
    files.mkdir()
    for i in range(2):
        with open(files / f"part{i}.bin", "wb") as f:
            f.truncate(600 * MIB + i)
    peak = peak_build(tools, files, f"large-{level}", "--level", level, "--threads", "1")
    assert peak < 300 * MIB, f"peak {peak / MIB:.0f} MiB"
