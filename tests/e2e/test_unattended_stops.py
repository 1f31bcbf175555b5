"""Unattended runs of a package with the conventional exit codes, as deployment tools
start them: a corrupt archive and a start-up refusal end at once with 1603 and no box,
and leave their text in "Install.LOG" (when the run's log is open) and in the system's
Application event log; a package that asks for error boxes in automatic mode still
shows the box. (Packages with the classic codes keep their fatal box in automatic mode:
test_package_container shows it.)"""

import subprocess
import tomllib
from pathlib import Path

import pytest

from bench import box_text
from conftest import BENCH_DIR, Program, run_to_end
from installers import Tools

WINE_ARCHES = ("win64",)

PRODUCT = "Quiet Stop"
PRODUCT_DIR = "C:\\Products\\Quiet"
CATALOG = Path(__file__).resolve().parents[2] / "builder" / "catalog" / "en.toml"
FAILED = 1603


def project(extra=""):
    return f'''
[product]
name = "{PRODUCT}"
version = "1.0"

[options]
conventional_exit_codes = true
{extra}

[[file]]
source = "a.txt"
'''


@pytest.fixture(scope="module")
def tools(host_tools, mutate_tool, pytestconfig, tmp_path_factory):
    return Tools(host_tools, mutate_tool, pytestconfig.getoption("engine"),
                 tmp_path_factory.mktemp("unattended-stops"))


def build(tools, name, text):
    return tools.build(tools.project(name, text, {"a.txt": "a\r\n"}), name)


def message(number):
    return tomllib.loads(CATALOG.read_text(encoding="utf-8"))["messages"][str(number)]


def corrupt_text(code):
    return message(13).replace("%d", str(code))


def event_log(wine_prefix, program, tail):
    """Runs the program through wine with the event log's trace on; returns the texts
    of the error events it wrote (Wine prints each as a debug string)."""
    trace = wine_prefix.work_dir / f"{program.file_name}.eventlog"
    env = {**wine_prefix.env, "WINEDEBUG": "-all,err+eventlog"}
    with open(trace, "wb") as err:
        subprocess.run(["wine", program.path, *tail.split()], env=env, cwd=wine_prefix.work_dir,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err,
                       timeout=120, check=False)
    marker = ":err:eventlog:ReportEventW "
    return [line.split(marker, 1)[1] for line in trace.read_text(errors="replace").splitlines()
            if marker in line]


def debug_string(text):
    return 'L"' + text.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n") + '"'


def test_a_corrupt_archive_ends_with_1603_and_its_text_in_both_logs(driver, wine_prefix,
                                                                    tools):
    broken = tools.mutate(build(tools, "corrupt", project()), "corrupt-archive", "archive")
    program = Program(wine_prefix.stage(broken, f"{BENCH_DIR}\\corrupt.exe"))
    tail = f'/a /d:"{PRODUCT_DIR}"'

    outcome = run_to_end(driver, program.command(tail))

    assert (outcome.exit_code, outcome.windows) == (FAILED, [])
    text = corrupt_text(55)
    log = wine_prefix.host_path(f"{PRODUCT_DIR}\\Uninstall\\Install.LOG")
    record = log.read_bytes().decode("cp1252")
    assert f"Installation log for: {PRODUCT}\r\n" in record, record
    assert record.endswith(f"\r\n*** FAILURE SUMMARY ***\r\n{text}\r\n\r\n"), record
    assert event_log(wine_prefix, program, tail) == [debug_string(f"{PRODUCT}: {text}")]


def test_a_start_up_refusal_ends_with_1603_and_its_text_in_the_event_log(driver, wine_prefix,
                                                                       tools):
    installer = build(tools, "refused", project() + '\n[master]\nproduct = "Absent Base"\n'
                      'title = "Absent Base"\n')
    program = Program(wine_prefix.stage(installer, f"{BENCH_DIR}\\refused.exe"))
    tail = f'/a /d:"{PRODUCT_DIR}\\Refused"'

    outcome = run_to_end(driver, program.command(tail))

    assert (outcome.exit_code, outcome.windows) == (FAILED, [])
    # Refused before the run's log was opened: there is no installation log to write.
    assert not wine_prefix.host_path(f"{PRODUCT_DIR}\\Refused").exists()
    text = message(12).replace("%s", "Absent Base")
    assert event_log(wine_prefix, program, tail) == [debug_string(f"{PRODUCT}: {text}")]


def test_a_package_that_asks_for_error_boxes_in_automatic_mode_shows_the_corrupt_box(
        driver, wine_prefix, tools):
    good = build(tools, "boxes", project("error_boxes_in_automatic_mode = true"))
    broken = tools.mutate(good, "boxes-archive", "archive")
    program = Program(wine_prefix.stage(broken, f"{BENCH_DIR}\\boxes.exe"))

    outcome = run_to_end(driver, program.command(f'/a /d:"{PRODUCT_DIR}\\Boxes"'))

    assert outcome.exit_code == FAILED
    assert [box_text(box) for box in outcome.windows] == [corrupt_text(55)]
