"""Two installers at once: with the single-instance option only one engine run passes
its start-up checks at a time, whichever product it installs."""

import pytest

from bench import box_text, buttons
from conftest import BENCH_DIR, Program, run_to_end
from installers import Tools

WINE_ARCHES = ("win64",)

PROJECT = """
[product]
name = "{name}"
version = "1.0"
publisher = "Tessellon Tests"

[options]
single_instance = {single}
no_greeting = true
destination_page = false

[[file]]
source = "files/{file}"
date = 2024-01-15T12:00:00
"""

ANOTHER_RUNNING = "Another installation is running. Please wait until it has finished."


@pytest.fixture(scope="module")
def tools(host_tools, mutate_tool, pytestconfig, tmp_path_factory):
    return Tools(host_tools, mutate_tool, pytestconfig.getoption("engine"),
                 tmp_path_factory.mktemp("single-instance"))


def installer(tools, wine_prefix, name, single=True):
    folder = name.lower()
    project = tools.project(folder, PROJECT.format(name=name, single=str(single).lower(),
                                                   file=f"{folder}.txt"),
                            {f"files/{folder}.txt": f"{name}\r\n"})
    built = tools.build(project, folder)
    return Program(wine_prefix.stage(built, f"{BENCH_DIR}\\{built.name}"))


def test_second_run_stops_while_the_first_holds_the_lock(driver, wine_prefix, tools):
    ink = installer(tools, wine_prefix, "Ink")
    pen = installer(tools, wine_prefix, "Pen")
    chalk = installer(tools, wine_prefix, "Chalk", single=False)

    # An interactive run waits at its completion box, still holding the lock.
    first = driver.start_process(ink.command())
    done = driver.wait_box(first, timeout=60)
    assert box_text(done) == "Ink has been installed successfully."

    # Another product with the option stops with message 91 in an error box...
    outcome = run_to_end(driver, pen.command())
    assert outcome.exit_code == 1
    assert [box_text(w) for w in outcome.windows] == [ANOTHER_RUNNING]
    assert outcome.windows[0]["caption"] == "Error"
    assert outcome.windows[0]["icon"] == "error"
    assert buttons(outcome.windows[0]) == [(1, "OK")]

    # ...and silently in automatic mode; a product without the option is not held up.
    assert run_to_end(driver, pen.command("/a")).windows == []
    assert [box_text(w) for w in run_to_end(driver, chalk.command()).windows] == [
        "Chalk has been installed successfully."]

    driver.click(done["hwnd"], 1)
    assert driver.wait_exit(first) == 1

    # Once the first run has ended, the lock is free again.
    outcome = run_to_end(driver, pen.command())
    assert outcome.exit_code == 1
    assert [box_text(w) for w in outcome.windows] == ["Pen has been installed successfully."]
