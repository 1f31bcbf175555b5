"""File names beyond the ANSI code page on the screen: the progress page's status line
shows a destination stored as marked UTF-8 with its own letters, and the destination
page's folder browser opens on such a folder and gives it back intact."""

from pathlib import Path

import pytest

from bench import box_text
from conftest import BENCH_DIR, Program, first_button, see_to_end
from installers import Tools

WINE_ARCHES = ("win64",)

INSTALL_DIR = "C:\\Names"
# Cyrillic and Japanese: no ANSI code page holds both.
NAME = "\u0414\u0430\u043d\u043d\u044b\u0435\\\u041e\u0442\u0447\u0451\u0442 \u65e5\u672c.txt"


@pytest.fixture(scope="module")
def tools(host_tools, mutate_tool, pytestconfig, tmp_path_factory):
    return Tools(host_tools, mutate_tool, pytestconfig.getoption("engine"),
                 tmp_path_factory.mktemp("unicode-names"))


def test_status_line_shows_a_marked_destination_in_its_own_letters(driver, wine_prefix,
                                                                    tools):
    project = tools.project("names", "\n".join([
        "[product]", 'name = "Names"',
        "[[file]]", 'source = "report.txt"', f"name = '{NAME}'",
    ]), {"report.txt": bytes(5 << 20)})
    good = tools.build(project, "names", "--level", "store")
    # A content that fails its checksum stops the run with the corrupt-installer box
    # while the status line still names the file being written: a fixed moment to read
    # it at. A content this large is checked as it is written, after the status line
    # names it (a small one is checked with its record, before).
    broken = tools.mutate(good, "names-broken", "content-checksum")
    program = Program(wine_prefix.stage(broken, f"{BENCH_DIR}\\{broken.name}"))
    pid = driver.start_process(program.command(f'/a /d:"{INSTALL_DIR}"'))
    pages = []
    box = driver.wait_box(pid, timeout=60, progress_pages=pages)
    assert box_text(box).endswith("Error code: 100"), box_text(box)
    page, = pages
    status = {c["id"]: c for c in driver.describe(page["hwnd"])["controls"]}[1011]["text"]
    assert status == f"{INSTALL_DIR}\\{NAME}"
    driver.click(box["hwnd"], first_button(box))
    assert driver.wait_exit(pid, timeout=60) == 1


def test_folder_browser_keeps_a_folder_beyond_the_code_page(driver, wine_prefix, tools):
    folder = "C:\\" + NAME.split("\\")[0] + " \u65e5\u672c"
    wine_prefix.host_path(folder).mkdir()
    project = tools.project("browse", "\n".join([
        "[product]", 'name = "Browse"',
        "[options]", "no_greeting = true",
        "[[file]]", 'source = "a.txt"',
    ]), {"a.txt": "a file\r\n"})
    program = Program(wine_prefix.stage(tools.build(project, "browse"),
                                        f"{BENCH_DIR}\\browse-setup.exe"))
    pid = driver.start_process(program.command())
    page = driver.wait_box(pid, timeout=60)
    driver.type(page["hwnd"], 1015, folder)
    # Browse opens the system's folder browser on the typed folder; OK gives it back.
    driver.click(page["hwnd"], 1013)
    browser = driver.wait_box(pid, timeout=30, skip=[page["hwnd"]])
    driver.click(browser["hwnd"], 1)
    driver.wait_gone(browser["hwnd"])
    controls = {c["id"]: c for c in driver.describe(page["hwnd"])["controls"]}
    assert controls[1015]["text"] == folder
    # The product goes where the browser pointed.
    driver.click(page["hwnd"], 1001)
    outcome = see_to_end(driver, pid)
    # The classic exit code of a finished installation is 1.
    assert outcome.exit_code == 1, outcome.windows
    assert [w["caption"] for w in outcome.windows] == ["Installation complete"]
    assert (wine_prefix.host_path(folder) / "a.txt").read_bytes() == b"a file\r\n"
