"""The installer window and the progress page, as a person who starts setup.exe sees
them: the full-screen window with its background, picture and title; the progress page
in each of its three layouts, with exactly that layout's controls and the size of its
template; Cancel on the progress page; and pictures and title sizes that would stop a
careless reader."""

import struct
import time

import pytest

from bench import box_text, buttons, is_progress_page
from conftest import BENCH_DIR, Program
from installers import Tools

WINE_ARCHES = ("win64",)

WINDOW_CLASS = "DUD Window Class"

PROJECT = """
[product]
name = "{name}"
version = "1.0"
publisher = "Tessellon Tests"

[run]
pacing_ms = {pacing}

# No wizard pages before the installation: the window and the progress page are tested.
[options]
no_greeting = true
destination_page = false

[window]
taskbar_text = "{name} Setup"
title = "{title}"
title_size = {title_size}
title_position = 2
title_shadow = 2
title_color = "#F8F4E8"
top_color = "#183C78"
bottom_color = "#5A9AD0"
bitmap_size = {bitmap_size}
stretch_mode = 2
{bitmap}
header_title = "{name} 1.0"

[window.copyright]
position = 6
text = "(c) Tessellon Tests"

[window.page_styles]
progress = {style}

[[file]]
source = "files/readme.txt"
date = 2024-01-15T12:00:00
"""

# The progress page's template size in dialog units and the controls of its layout.
FAMILIES = {
    0: ("ProgressDlg2", (195, 73), {1009, 1007, 1011, 1003}),
    1: ("ProgressDlg", (280, 218), {1021, 66, 1009, 1007, 1011, 1003}),
    2: ("ProgressDlg3", (225, 99), {1032, 1034, 1035, 1009, 1007, 1011, 1003}),
}
DECORATIONS = {1021, 1032, 1034, 1035}


def dib(width, height, bits, rows, colors_used=0, table=b""):
    """A packed bitmap with an info header."""
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(rows), 0, 0,
                         colors_used, 0)
    return header + table + rows


def bmp_file(block):
    return struct.pack("<2sIHHI", b"BM", len(block) + 14, 0, 0, 54) + block


def arrow_picture():
    """A 48 x 48, 24-bit picture of an upward arrow, its rows stored top-down
    (negative height): drawn right side up, the arrow points up."""
    rows = bytearray()
    for y in range(48):  # the top row first
        for x in range(48):
            head = y < 20 and abs(x - 24) <= y + 1
            shaft = y >= 20 and 16 <= x < 32
            rows += bytes((40, 200, 250)) if head or shaft else bytes((90, 40, 20))
    return dib(48, -48, 24, bytes(rows))


HOSTILE_PICTURES = {
    # 8 bits per pixel and a colour count of 2^30 in a block of a few bytes.
    "colours-beyond-block": dib(8, 8, 8, bytes(64), colors_used=0x40000000),
    "zero-height": dib(8, 0, 24, b""),
    "zero-width": dib(0, 8, 24, bytes(96)),
    "negative-height-cut": dib(64, -64, 24, bytes(100)),
    # 64 x 64 at 24 bits needs 12,288 bytes of rows; 100 are there.
    "truncated-rows": dib(64, 64, 24, bytes(100)),
    "most-negative-height": dib(4, -0x80000000, 24, bytes(48)),
}


@pytest.fixture(scope="module")
def tools(host_tools, mutate_tool, pytestconfig, tmp_path_factory):
    return Tools(host_tools, mutate_tool, pytestconfig.getoption("engine"),
                 tmp_path_factory.mktemp("installer-window"))


def installer(tools, wine_prefix, name, style=2, pacing=0, title_size="1.0", picture=None,
              title=None):
    files = {"files/readme.txt": f"{name}\r\n"}
    bitmap = ""
    if picture is not None:
        files["back.bmp"] = bmp_file(picture)
        bitmap = 'background_bitmap = "back.bmp"'
    text = PROJECT.format(name=name, pacing=pacing, title=title or f"{name} for Windows",
                          title_size=title_size, bitmap_size=40 if picture else 0,
                          bitmap=bitmap, style=style)
    built = tools.build(tools.project(name.lower(), text, files), name.lower())
    return Program(wine_prefix.stage(built, f"{BENCH_DIR}\\{built.name}"))


def answer_boxes_to_end(driver, pid, timeout=60):
    """Presses each box's first button until the run ends; returns the exit code and
    the box texts."""
    texts = []
    deadline = time.monotonic() + timeout
    while True:
        try:
            box = driver.wait_box(pid, timeout=max(deadline - time.monotonic(), 0.1))
        except Exception as e:  # the run ended
            if getattr(e, "reply", {}).get("error") == "exited":
                return e.reply["exit_code"], texts
            raise
        texts.append(box_text(box))
        driver.click(box["hwnd"], buttons(box)[0][0])
        driver.wait_gone(box["hwnd"], timeout=10)


def wait_progress_page(driver, pid, timeout=30):
    deadline = time.monotonic() + timeout
    seen = []
    while True:
        window = driver.wait_window(pid=pid, window_class="#32770",
                                    timeout=max(deadline - time.monotonic(), 0.1), skip=seen)
        if is_progress_page(window):
            return window
        seen.append(window["hwnd"])


def test_interactive_run_shows_the_installer_window(driver, engine, wine_prefix, tools,
                                                    screenshot):
    quill = installer(tools, wine_prefix, "Quill", picture=arrow_picture())
    started = time.monotonic()
    pid = driver.start_process(quill.command(f'/d:"{BENCH_DIR}\\quill"'))
    window = driver.wait_window(pid=pid, window_class=WINDOW_CLASS, timeout=20)
    shown_after = time.monotonic() - started
    assert window["caption"] == "Quill Setup"
    assert window["controls"] == []
    box = driver.wait_box(pid, timeout=30)
    assert box_text(box) == "Quill has been installed successfully."
    screenshot("installer-window")
    driver.click(box["hwnd"], buttons(box)[0][0])
    assert driver.wait_exit(pid) == 1
    assert shown_after < 10, shown_after


@pytest.mark.parametrize("style", [0, 1, 2, 7])
def test_progress_page_has_its_layouts_controls_and_template_size(driver, wine_prefix, tools,
                                                                  screenshot, style):
    family = style if style in FAMILIES else 2
    template, (width, height), controls = FAMILIES[family]
    name = f"Slate{style}"
    slate = installer(tools, wine_prefix, name, style=style, pacing=1500)
    pid = driver.start_process(slate.command(f'/d:"{BENCH_DIR}\\{name}"'))
    page = wait_progress_page(driver, pid)
    ids = {c["id"] for c in page["controls"]}
    assert ids == controls, template
    assert ids & DECORATIONS == controls & DECORATIONS
    by_id = {c["id"]: c for c in page["controls"]}
    assert by_id[1003]["text"] == "Cancel" and by_id[1003]["enabled"]
    # Style 2: the general title in the caption, the page title below the heading. Any
    # other style takes the header template without its decorations.
    if style == 2:
        assert page["caption"] == f"{name} Setup"
        assert by_id[1034]["text"] == f"{name} 1.0"
        assert by_id[1035]["text"] == "Installing..."
    else:
        assert page["caption"] == "Installing..."
        if family == 2:
            assert by_id[1034]["text"] == by_id[1035]["text"] == ""
    expected = driver.dialog_units("MS Shell Dlg", 10, (0, 0, width, height))[2:]
    assert list(page["client"]) == list(expected), template
    if style != 7:
        screenshot(f"progress-{['plain', 'side', 'header'][family]}")
    code, texts = answer_boxes_to_end(driver, pid)
    assert code == 1
    assert texts == [f"{name} has been installed successfully."]


def test_cancel_on_the_progress_page_asks_and_ends_with_nothing_installed(driver, wine_prefix,
                                                                          tools):
    flint = installer(tools, wine_prefix, "Flint", pacing=4000)
    target = f"{BENCH_DIR}\\flint"
    pid = driver.start_process(flint.command(f'/d:"{target}"'))
    page = wait_progress_page(driver, pid)
    driver.click(page["hwnd"], 1003)
    question = driver.wait_box(pid, timeout=10, skip=[page["hwnd"]])
    assert (question["caption"], question["icon"]) == ("Question", "question")
    assert box_text(question) == "Do you really want to cancel the installation?"
    assert [b for b, _ in buttons(question)] == [6, 7]
    driver.click(question["hwnd"], 6)
    notice = driver.wait_box(pid, timeout=10, skip=[page["hwnd"]])
    assert box_text(notice) == "The installation has been cancelled."
    assert notice["caption"] == "Flint Setup"
    driver.click(notice["hwnd"], buttons(notice)[0][0])
    assert driver.wait_exit(pid) == 1
    assert not wine_prefix.host_path(f"{target}\\readme.txt").exists()


@pytest.mark.parametrize("case", sorted(HOSTILE_PICTURES) + ["nan", "inf", "1e300"])
def test_hostile_pictures_and_title_sizes_still_show_the_window(driver, wine_prefix, tools,
                                                                case):
    name = "Grit" + "".join(ch for ch in case.title() if ch.isalnum())
    if case in HOSTILE_PICTURES:
        grit = installer(tools, wine_prefix, name, picture=HOSTILE_PICTURES[case])
    else:
        grit = installer(tools, wine_prefix, name, title_size=case,
                         title="A title far too wide for any screen " * 4)
    started = time.monotonic()
    pid = driver.start_process(grit.command(f'/d:"{BENCH_DIR}\\{name}"'))
    driver.wait_window(pid=pid, window_class=WINDOW_CLASS, timeout=10)
    assert time.monotonic() - started < 10
    code, texts = answer_boxes_to_end(driver, pid, timeout=30)
    assert (code, texts) == (1, [f"{name} has been installed successfully."])
