"""Two builds of the example product with the engine under test give the same installer,
byte for byte, and the same `inspect --json` report. Host tools only: nothing runs
under Wine."""

import os
import shutil
from pathlib import Path

import pytest

from installers import Tools

EXAMPLE = Path(__file__).resolve().parents[2] / "examples" / "hello"


@pytest.fixture(scope="module")
def tools(host_tools, mutate_tool, pytestconfig, tmp_path_factory):
    return Tools(host_tools, mutate_tool, pytestconfig.getoption("engine"),
                 tmp_path_factory.mktemp("reproducible"))


def test_example_builds_are_byte_identical(tools):
    first = tools.build(EXAMPLE / "project.toml", "first", "--threads", "1")
    # The same project from another folder, every source file touched at another time,
    # packed on several threads: nothing of that may reach the installer.
    copy = tools.out_dir / "elsewhere" / "hello"
    shutil.copytree(EXAMPLE, copy)
    for path in copy.rglob("*"):
        os.utime(path, (1_700_000_000, 1_700_000_000))
    second = tools.build(copy / "project.toml", "second", "--threads", "4")

    assert first.read_bytes() == second.read_bytes()
    report = tools.inspect_json(first)
    assert report == tools.inspect_json(second)
    assert report["ok"] is True
    # Nothing of where it was built is in the installer.
    installer = first.read_bytes()
    assert str(EXAMPLE).encode() not in installer
    assert str(copy).encode() not in installer
