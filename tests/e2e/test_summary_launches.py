"""The summary page's launches in an interactive run: the installation log opens once
when its box is ticked, a ticked document that no program opens is written into
"Install.LOG" as a failed launch is, and offering the log makes the installation write
it. The log's type is associated with a copy of the launch fixture, which writes down
every start."""

import os
from pathlib import Path

import pytest

from conftest import BENCH_DIR, Program, first_button, run_to_end
from installers import Tools
from test_removal import wait_until

WINE_ARCHES = ("win64",)

VIEWER = f"{BENCH_DIR}\\viewer\\tess-log-viewer.exe"
ID_NEXT, ID_DOCUMENT, ID_VIEW_LOG = 1001, 1023, 1027


def project(name, options, launch=""):
    return f'''
[product]
name = "{name}"
version = "1.0"

[options]
{options}

{launch}

[[file]]
source = "notes.qqq"
'''


@pytest.fixture(scope="module")
def tools(host_tools, mutate_tool, pytestconfig, tmp_path_factory):
    return Tools(host_tools, mutate_tool, pytestconfig.getoption("engine"),
                 tmp_path_factory.mktemp("summary-launches"))


@pytest.fixture(scope="module")
def viewer(wine_prefix, launch_fixture):
    """The program the prefix opens ".log" files with; returns its launch record."""
    wine_prefix.stage(launch_fixture, VIEWER)
    command = f'"{VIEWER}" "%1"'.replace("\\", "\\\\").replace('"', '\\"')
    reg = ("Windows Registry Editor Version 5.00\r\n\r\n"
           "[HKEY_CLASSES_ROOT\\.log]\r\n@=\"TessLogFile\"\r\n\r\n"
           "[HKEY_CLASSES_ROOT\\TessLogFile\\shell\\open\\command]\r\n"
           f"@=\"{command}\"\r\n")
    wine_prefix.host_path(f"{BENCH_DIR}\\viewer.reg").write_bytes(
        b"\xff\xfe" + reg.encode("utf-16-le"))
    wine_prefix.run(["reg", "import", f"{BENCH_DIR}\\viewer.reg"], timeout=60, check=True)
    return wine_prefix.host_path(f"{BENCH_DIR}\\viewer").joinpath("launched.txt")


def viewers_running():
    """Whether a copy of the viewer still runs (Wine shows a program's Windows command
    line as its process's)."""
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if b"tess-log-viewer.exe" in Path(f"/proc/{pid}/cmdline").read_bytes():
                return True
        except OSError:
            pass
    return False


def walk_to_the_end(driver, program, tail, ticks):
    """An interactive run: Next on every page; on the summary page the given boxes are
    ticked before Finish. Returns the outcome and the summary page as first shown."""
    seen = {}

    def on_window(window):
        ids = {c["id"]: c for c in window["controls"]}
        if ID_VIEW_LOG in ids or ID_DOCUMENT in ids:
            seen["summary"] = ids
            for control in ticks:
                driver.tick(window["hwnd"], control, True)

    def answer(window):
        ids = {c["id"] for c in window["controls"]}
        return ID_NEXT if ID_NEXT in ids else first_button(window)

    outcome = run_to_end(driver, program.command(tail), answer=answer, on_window=on_window,
                         timeout=120)
    return outcome, seen.get("summary")


def test_the_ticked_log_opens_once_and_a_document_nothing_opens_is_logged(
        driver, wine_prefix, tools, viewer):
    folder = "C:\\Products\\Launches"
    installer = tools.build(tools.project("launches", project(
        "Launches", "offer_view_log = true\nalways_write_log = true",
        '[launch]\ndocument = "%InstallDir%\\\\notes.qqq"'), {"notes.qqq": "n\r\n"}),
        "launches")
    program = Program(wine_prefix.stage(installer, f"{BENCH_DIR}\\launches.exe"))

    outcome, summary = walk_to_the_end(driver, program, f'/d:"{folder}"',
                                       [ID_DOCUMENT, ID_VIEW_LOG])

    assert outcome.exit_code == 1
    assert summary and summary[ID_VIEW_LOG]["visible"] and summary[ID_DOCUMENT]["visible"]
    log = f"{folder}\\Uninstall\\Install.LOG"
    # Every viewer the run started has written its line once it has ended.
    assert wait_until(lambda: viewer.exists() and not viewers_running())
    starts = viewer.read_text(encoding="utf-8").splitlines()
    assert starts == [f'{VIEWER}|"{VIEWER}" "{log}"'], starts
    text = wine_prefix.host_path(log).read_bytes().decode("cp1252")
    failure = f"Failed to open document: {folder}\\notes.qqq\r\n"
    assert failure in text, text
    # The reason is the shell's: no program is associated with the file.
    reason = text[text.index(failure) + len(failure):].split("\r\n")[0]
    assert "associat" in reason.lower(), reason


def test_offering_the_log_writes_it(driver, wine_prefix, tools, viewer):
    folder = "C:\\Products\\Offered"
    installer = tools.build(tools.project("offered", project("Offered", "offer_view_log = true"),
                                          {"notes.qqq": "n\r\n"}), "offered")
    program = Program(wine_prefix.stage(installer, f"{BENCH_DIR}\\offered.exe"))

    outcome, summary = walk_to_the_end(driver, program, f'/d:"{folder}"', [])

    assert outcome.exit_code == 1
    assert summary and summary[ID_VIEW_LOG]["visible"], outcome.windows[-1]
    text = wine_prefix.host_path(f"{folder}\\Uninstall\\Install.LOG").read_bytes().decode(
        "cp1252")
    assert "Installation log for: Offered\r\n" in text
