"""The engine's command line, as a user meets it: the usage box and the exit codes."""

import pytest

from bench import box_text, buttons
from conftest import run_to_end

WINE_ARCHES = ("win64", "win32")

# The box a rejected command line shows, for a complaint and the program's file name.
USAGE = (
    "{complaint}\r\n\r\nUsage:\r\n{program} [/a] [/b1:\"commands\"] [/b2:\"commands\"] "
    "[/b3:\"commands\"] [/d:\"dir\"] [/n:\"name\"] [/u:\"name\"] [/r:\"program\"]\r\n\r\n"
    "/a                  \tAutomatic mode.\r\n"
    "/d:\"dir\"        \tOverride installation directory.\r\n"
    "/b1:\"commands\"\tAdd commands to the end of the Pre-Installation Batch.\r\n"
    "/b2:\"commands\"\tAdd commands to the end of the Post-Installation Batch.\r\n"
    "/b3:\"commands\"\tAdd commands to the end of the Installation-Exit Batch.\r\n"
    "/n:\"name\"\tOverride product name.\r\n"
    "/u:\"name\"\tUninstall product by name.\r\n"
    "/r:\"program\"\tRun the specified program after a successful installation."
)


@pytest.mark.parametrize("tail, complaint", [
    ("x", "Unexpected command line parameter:\nx"),
    # Accepted atoms before the bad one do not change the complaint.
    ("/a -min x", "Unexpected command line parameter:\nx"),
    # The quoted blank stays inside the directory's atom; the next atom is the bad one.
    ('/d:"C:\\Program Files\\X" y', "Unexpected command line parameter:\ny"),
    ("/auto", "Illegal command line atom:\nauto"),
    # /r: takes its value only in quotes.
    ("/r:prog.exe", "Illegal command line atom:\nr:prog.exe"),
    ("/u", "Product name required"),
    ("/uninstall", "Product name required"),
    ("-U", "Product name required"),
])
def test_rejected_command_line_shows_usage_box_and_ends_with_1(driver, engine, tail, complaint,
                                                               screenshot):
    def look(window):
        if tail == "x":
            screenshot("usage-box")

    outcome = run_to_end(driver, engine.command(tail), on_window=look)

    assert outcome.exit_code == 1
    assert len(outcome.windows) == 1, outcome.windows
    box = outcome.windows[0]
    assert box["caption"] == "Error"
    assert box["icon"] == "error"
    assert box_text(box) == USAGE.format(complaint=complaint, program=engine.file_name)
    assert buttons(box) == [(1, "OK")]


@pytest.mark.parametrize("tail", ['/u:"Nope"', "/u:Nope", '-U:"Nope"'])
def test_uninstall_of_unknown_product_ends_with_0(driver, engine, tail):
    outcome = run_to_end(driver, engine.command(tail))

    assert outcome.exit_code == 0
    # Whatever the uninstaller tells the user, it is not the usage box.
    for box in outcome.windows:
        assert "Usage:" not in box_text(box), box
