"""Batches and launches of an unattended installation through Wine's real cmd.exe: the
engine's variables reach the batch with "&", "%" and characters outside ASCII intact,
labelled output lands in Install.LOG, the /b1:, /b2: and /b3: commands run exactly
once each, no batch file stays behind anywhere, and a launch path with blanks starts
the program it names even when a planted C:\\Program.exe waits for the shorter
reading."""

import os
import time
from pathlib import Path

import pytest

from conftest import BENCH_DIR, Program, run_to_end
from installers import Tools

WINE_ARCHES = ("win64",)

INSTALL_DIR = "C:\\Products\\Tom & Jerry\\100% \u00e9"
PRODUCT_NAME = "Batches & Co 100%"


@pytest.fixture(scope="module")
def tools(host_tools, mutate_tool, pytestconfig, tmp_path_factory):
    return Tools(host_tools, mutate_tool, pytestconfig.getoption("engine"),
                 tmp_path_factory.mktemp("batches"))


def toml_text(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\r", "\\r").replace(
        "\n", "\\n") + '"'


def batch_leftovers(drive_c):
    """Every batch file, capture file and private batch folder on the drive."""
    found = set()
    for folder, dirs, files in os.walk(drive_c):
        for name in dirs:
            if name.lower().startswith("tess") and len(name) == 20:
                found.add(os.path.join(folder, name))
        for name in files:
            lower = name.lower()
            if lower.endswith(".bat") or lower == "cs_batch.log":
                found.add(os.path.join(folder, name))
    return found


def read_cmd_text(path):
    # Wine's cmd writes redirected output in the ANSI code page.
    return Path(path).read_bytes().decode("cp1252")


def test_batches_get_the_variables_intact_and_run_each_addition_once(driver, wine_prefix,
                                                                        tools):
    project = tools.project("batches", "\n".join([
        "[product]", f"name = {toml_text(PRODUCT_NAME)}",
        "[options]", "always_write_log = true", "label_pre_install_batch = true",
        "label_post_install_batch = true",
        "[batches]",
        "pre_install = " + toml_text("set InstallDir> vars.txt\nset ProductName>> vars.txt\n"
                                     "cd>> vars.txt\necho pre>> runs.txt\n"
                                     "echo captured pre output\npause\n"),
        "post_install = " + toml_text("echo post>> runs.txt\r\necho captured post output"),
        "exit = " + toml_text("echo exit>> runs.txt"),
        "[[file]]", 'source = "readme.txt"',
    ]), {"readme.txt": "hello\r\n"})
    installer = tools.build(project, "batches")
    program = Program(wine_prefix.stage(installer, f"{BENCH_DIR}\\batches.exe"))
    drive_c = wine_prefix.host_path("C:\\")
    before = batch_leftovers(drive_c)

    outcome = run_to_end(driver, program.command(
        f'/a /d:"{INSTALL_DIR}" /b1:"echo b1>> runs.txt" /b2:"echo b2>> runs.txt" '
        f'/b3:"echo b3>> runs.txt"'))
    assert outcome.exit_code == 1
    assert outcome.windows == []

    vars_path = wine_prefix.host_path(f"{INSTALL_DIR}\\vars.txt")
    assert read_cmd_text(vars_path) == (
        f"InstallDir={INSTALL_DIR}\r\nProductName={PRODUCT_NAME}\r\n{INSTALL_DIR}\r\n")
    runs = read_cmd_text(wine_prefix.host_path(f"{INSTALL_DIR}\\runs.txt"))
    assert runs == "pre\r\nb1\r\npost\r\nb2\r\nexit\r\nb3\r\n"

    log = wine_prefix.host_path(f"{INSTALL_DIR}\\Uninstall\\Install.LOG").read_bytes()
    log = log.decode("cp1252")
    assert "\r\nRunning Pre-Installation Batch...\r\ncaptured pre output\r\n\r\n" in log
    assert "\r\nRunning Post-Installation Batch...\r\ncaptured post output\r\n\r\n" in log

    assert batch_leftovers(drive_c) == before


def test_a_launch_path_with_blanks_starts_that_program_not_a_planted_prefix(
        driver, wine_prefix, tools, launch_fixture):
    real = "C:\\Program Files\\Fixture\\mark.exe"
    wine_prefix.stage(launch_fixture, real)
    wine_prefix.stage(launch_fixture, "C:\\Program.exe")
    project = tools.project("launch", "\n".join([
        "[product]", 'name = "Launch"', "[[file]]", 'source = "readme.txt"',
    ]), {"readme.txt": "hello\r\n"})
    program = Program(wine_prefix.stage(tools.build(project, "launch"),
                                        f"{BENCH_DIR}\\launch.exe"))

    outcome = run_to_end(driver, program.command(
        f'/a /d:"C:\\Products\\Launch" /r:"{real} 7"'))
    assert outcome.exit_code == 1

    # The program is started without waiting; its line appears when it has run.
    marks = wine_prefix.host_path("C:\\Program Files\\Fixture") / "launched.txt"
    deadline = time.monotonic() + 20
    while not marks.is_file() and time.monotonic() < deadline:
        time.sleep(0.1)
    line = marks.read_text(encoding="utf-8").splitlines()[0]
    own, command = line.split("|", 1)
    assert own.lower() == real.lower()
    assert command == f"{real} 7"
    assert not (wine_prefix.host_path("C:\\") / "launched.txt").exists()
