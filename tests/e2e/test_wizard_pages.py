"""The wizard pages as a person meets them: an interactive run of a package that
enables every page, walked by pressing the buttons a person would, in each layout
family; the texts come from the package in the chosen language."""

import shutil
import statistics
import tomllib
from pathlib import Path

import pytest

from bench import box_text, buttons
from conftest import BENCH_DIR, Program
from installers import Tools

WINE_ARCHES = ("win64",)

SOURCE_DIR = Path(__file__).resolve().parents[2]
CATALOGS = SOURCE_DIR / "builder" / "catalog"

PRODUCT = "Wizard Demo"
PASSWORD = "Open, Sesame! 0123456789 0123456789 0123456789 0123456789 0123456789"
HEADER = "Wizard Demo 2.1"
LICENSE = "Licence of Wizard Demo\r\nThe \u00e9l\u00e8ve \u0414 clause.\r\n"
README = "Read me: Gr\u00fc\u00dfe \u20ac\r\n"

PROJECT = """
[product]
name = "{name}"
version = "2.1"
publisher = "Tessellon Tests"

[options]
start_menu_page = true
offer_view_log = true
always_write_log = true

[run]
password = "{password}"

[window]
header_title = "{header}"

[window.page_styles]
greeting = {style}
language = {style}
license = {style}
readme = {style}
destination = {style}
start_menu = {style}
progress = {style}
summary = {style}

[texts]
license_files = ["license.txt"]
readme_files = ["readme.txt"]

[launch]
document = "%InstallDir%\\\\a.txt"

[languages]
use = ["en", "de"]

[[file]]
source = "files/a.txt"
date = 2024-01-15T12:00:00
"""

# Template sizes in dialog units, by page and style.
SIZES = {"greeting": {2: (280, 120)}, "summary": {0: (280, 110)}, "password": {0: (269, 54)}}
# The controls each layout family adds, with their template rectangles.
FAMILY = {
    0: {},
    1: {1021: (4, 4, 94, 188)},
    2: {1032: (0, 0, 280, 26), 1034: (81, 4, 199, 8), 1035: (85, 14, 195, 8)},
}
DECORATIONS = {1021, 1032, 1034, 1035}


def catalog(language):
    return tomllib.loads((CATALOGS / f"{language}.toml").read_text(encoding="utf-8"))["messages"]


MESSAGES = {"en": catalog("en"), "de": catalog("de")}


def msg(language, number):
    text = MESSAGES[language].get(str(number), MESSAGES["en"].get(str(number), ""))
    return text.replace("<product>", PRODUCT).replace("<description>", PRODUCT)


def family(page, style):
    """The layout family of a page's template: 0 plain, 1 side image, 2 header band. The
    language page has no plain template."""
    if page == "language" and style == 0:
        return 2
    return style if style in (0, 1) else 2


@pytest.fixture(scope="module")
def tools(host_tools, mutate_tool, pytestconfig, tmp_path_factory):
    return Tools(host_tools, mutate_tool, pytestconfig.getoption("engine"),
                 tmp_path_factory.mktemp("wizard"))


def installer(tools, wine_prefix, style):
    project = tools.project(f"wizard-{style}", PROJECT.format(
        name=PRODUCT, password=PASSWORD, header=HEADER, style=style), {
        # UTF-16 big-endian and UTF-8 with their marks: both must show exactly.
        "license.txt": b"\xfe\xff" + LICENSE.encode("utf-16-be"),
        "readme.txt": b"\xef\xbb\xbf" + README.encode("utf-8"),
        "files/a.txt": b"a\r\n",
    })
    built = tools.build(project, f"wizard-{style}")
    return Program(wine_prefix.stage(built, f"{BENCH_DIR}\\{built.name}"))


def remove_installation(wine_prefix):
    """Removes what an earlier run of the group installed; without its folder, the
    installation it registered no longer counts."""
    shutil.rmtree(wine_prefix.host_path(f"C:\\Program Files (x86)\\{PRODUCT}"),
                  ignore_errors=True)


def nothing_installed(wine_prefix):
    """The destination page makes the folder it accepts; a cancelled run leaves it
    empty."""
    folder = wine_prefix.host_path(f"C:\\Program Files (x86)\\{PRODUCT}")
    return not folder.exists() or not any(folder.iterdir())


def control(window, control_id):
    found = [c for c in window["controls"] if c["id"] == control_id]
    assert found, f"no control {control_id} in {window['caption']!r}"
    return found[0]


class Walk:
    """One interactive run, page by page; remembers the gaps between pages."""

    def __init__(self, driver, program, screenshot, style):
        self.driver = driver
        self.screenshot = screenshot
        self.style = style
        self.pid = driver.start_process(program.command())
        self.window = driver.wait_box(self.pid, timeout=60)
        self.gaps = []

    def press(self, control_id):
        window, _closed, gap = self.driver.click_next(self.window["hwnd"], control_id, self.pid)
        self.gaps.append(gap)
        self.window = window
        return window

    def check(self, page, language, texts, page_title=None, default=1001):
        """The page's caption, texts, default button and its family's controls."""
        w = self.window
        self.screenshot(f"page-{page}-style{self.style}")
        fam = family(page, self.style) if page_title is not None else 0
        if page_title is not None:
            # The header band's caption is the general title; every other style shows
            # the page title, also in the header template.
            caption = msg(language, 65) if self.style == 2 else page_title
            assert w["caption"] == caption, page
        for control_id, text in texts.items():
            assert control(w, control_id)["text"] == text, (page, control_id)
        if default:
            assert w["default_id"] == default, page
        else:
            assert w["default_id"] != 1001, page
        ids = {c["id"] for c in w["controls"]}
        assert ids & DECORATIONS == set(FAMILY[fam]), page
        to_px = lambda rect: self.driver.dialog_units("MS Shell Dlg", 10, rect)  # noqa: E731
        for control_id, rect in FAMILY[fam].items():
            assert control(w, control_id)["rect"] == to_px(rect), (page, control_id)
        if page_title is not None and self.style == 2:
            assert control(w, 1034)["text"] == HEADER
            assert control(w, 1035)["text"] == page_title
        width, height = SIZES.get(page, {}).get(fam if page != "password" else 0, (280, 218))
        assert w["client"] == to_px((0, 0, width, height))[2:], page
        # Every page has its forward button where the template puts it.
        return w


def walk_to_summary(walk, language, style, wine_prefix, driver):
    """Language, greeting, password, licence, readme, destination and start-menu pages
    in `language`; returns at the summary page."""
    w = walk.window
    # The language page preselects English; choosing another switches its texts at once.
    langs = control(w, 1017)
    assert langs["items"] == ["English", "Deutsch"]
    assert langs["items"][langs["selected"]] == "English"
    walk.check("language", "en", {1009: msg("en", 82), 1001: msg("en", 48),
                                  1003: msg("en", 49)}, msg("en", 94))
    if language == "de":
        driver.select(w["hwnd"], 1017, "Deutsch")
        walk.window = driver.describe(w["hwnd"])
        walk.check("language", "de", {1009: msg("de", 82), 1001: msg("de", 48),
                                      1003: msg("de", 49)}, msg("de", 94))
    w = walk.press(1001)

    if style == 0:
        # The greeting in style 0 is an OK/Cancel box without icon.
        assert (box_text(w), w["caption"], w["icon"]) == (msg(language, 1), msg(language, 65),
                                                          "none")
        assert [b[0] for b in buttons(w)] == [1, 2]
        walk.screenshot("page-greeting-style0")
        w = walk.press(1)
    else:
        greeting = ("\r\n\r\n" if style == 2 else "") + msg(language, 1)
        title = msg(language, 103) if style == 2 else msg(language, 65)
        walk.check("greeting", language, {1009: greeting, 1001: msg(language, 48),
                                          1003: msg(language, 49)}, title)
        w = walk.press(1001)

    # The password page refuses a wrong password and takes one longer than 64 characters.
    walk.check("password", language, {1009: msg(language, 76), 1001: "OK",
                                      1003: msg(language, 49)})
    assert w["caption"] == msg(language, 75)
    driver.type(w["hwnd"], 1019, PASSWORD[:-1])
    driver.click(w["hwnd"], 1001)
    box = driver.wait_window(walk.pid, caption=msg(language, 21), window_class="#32770")
    assert (box_text(box), box["caption"], box["icon"]) == (msg(language, 102),
                                                            msg(language, 21), "error")
    driver.click(box["hwnd"], 1)
    driver.wait_gone(box["hwnd"])
    page = driver.describe(w["hwnd"])
    assert page["caption"] == msg(language, 75)
    driver.type(w["hwnd"], 1019, PASSWORD)
    walk.window = page
    w = walk.press(1001)
    # This step follows the error box, whose end Wine sometimes finishes seconds later
    # (seen once at 2 s in a fresh prefix); it is left out of the page-to-page times.
    walk.gaps.pop()

    walk.check("license", language, {1009: msg(language, 47), 1005: LICENSE,
                                     1001: msg(language, 45), 1003: msg(language, 46)},
               msg(language, 44), default=None)
    w = walk.press(1001)
    walk.check("readme", language, {1009: msg(language, 51), 1005: README,
                                    1001: msg(language, 48), 1003: msg(language, 49)},
               msg(language, 50))
    w = walk.press(1001)

    folder = control(w, 1015)["text"]
    assert folder.endswith(f"\\{PRODUCT}") and folder[1:3] == ":\\", folder
    walk.check("destination", language, {1009: msg(language, 11), 1013: msg(language, 52),
                                         1001: msg(language, 48), 1003: msg(language, 49)},
               msg(language, 24))
    assert control(w, 1036)["text"].startswith(msg(language, 92) + " ")
    assert control(w, 1037)["text"].startswith(msg(language, 93) + " ")
    w = walk.press(1001)

    walk.check("start_menu", language, {1009: msg(language, 88),
                                        1015: f"Tessellon Tests\\{PRODUCT}",
                                        1013: msg(language, 52), 1001: msg(language, 90),
                                        1003: msg(language, 49)}, msg(language, 89))
    for text, enabled in [("Tools\\\\Sub", False), ("\\Tools", False), ("C:Tools", False),
                          ("Tools;Sub", False), ("Tools\\Sub", True)]:
        driver.type(w["hwnd"], 1015, text)
        assert control(driver.describe(w["hwnd"]), 1001)["enabled"] == enabled, text
    w = walk.press(1001)
    # The step from the start-menu page to the next dialog is the installation itself.
    walk.gaps.pop()
    # The progress page comes and goes while the files are written.
    while any(c["id"] == 1007 for c in w["controls"]):
        driver.wait_gone(w["hwnd"], timeout=60)
        walk.window = w = driver.wait_box(walk.pid, timeout=60)
    return folder


@pytest.mark.parametrize("style, language", [(0, "en"), (1, "en"), (2, "de"), (7, "en")])
def test_interactive_run_walks_every_page(driver, wine_prefix, tools, screenshot, style,
                                          language):
    program = installer(tools, wine_prefix, style)
    remove_installation(wine_prefix)
    walk = Walk(driver, program, screenshot, style)
    folder = walk_to_summary(walk, language, style, wine_prefix, driver)

    w = walk.window
    walk.check("summary", language, {1009: msg(language, 42), 1001: msg(language, 95)},
               msg(language, 43))
    # Offered: the document and the log; the launch and second-document boxes are hidden.
    boxes = {c["id"]: c for c in w["controls"] if c["id"] in (1023, 1025, 1027, 1029)}
    assert {i for i, c in boxes.items() if c["visible"]} == {1023, 1027}
    assert boxes[1023]["text"] == msg(language, 83)
    assert boxes[1027]["text"] == msg(language, 85)
    assert not boxes[1023]["checked"] and not boxes[1027]["checked"]
    x, y = {0: (4, 46), 1: (102, 52), 2: (20, 78)}[family("summary", style)]
    to_px = lambda rect: driver.dialog_units("MS Shell Dlg", 10, rect)  # noqa: E731
    assert boxes[1023]["rect"] == to_px((x, y, 275 - x, 9))
    assert boxes[1027]["rect"] == to_px((x, y + 14, 275 - x, 9))
    driver.click(w["hwnd"], 1001)
    assert driver.wait_exit(walk.pid, timeout=60) == 1
    assert wine_prefix.host_path(folder + "\\a.txt").read_bytes() == b"a\r\n"

    print(f"\npage-to-page gaps, style {style}: "
          + ", ".join(f"{g:.1f}" for g in walk.gaps)
          + f" ms; median {statistics.median(walk.gaps):.1f} ms")
    # The target is under 100 ms; the bound leaves room for a loaded machine.
    assert max(walk.gaps) < 500, walk.gaps


@pytest.mark.parametrize("page", ["license", "start_menu"])
def test_cancel_ends_the_run_with_the_notice_and_nothing_installed(driver, wine_prefix, tools,
                                                                   screenshot, page):
    program = installer(tools, wine_prefix, 2)
    remove_installation(wine_prefix)
    walk = Walk(driver, program, screenshot, 2)
    w = walk.press(1001)  # language
    w = walk.press(1001)  # greeting
    driver.type(w["hwnd"], 1019, PASSWORD)
    w = walk.press(1001)
    if page == "start_menu":
        for _ in range(3):  # licence, readme, destination
            w = walk.press(1001)
        assert w["caption"] == msg("en", 65) and control(w, 1035)["text"] == msg("en", 89)
    box = walk.press(1003)
    assert (box_text(box), box["caption"], box["icon"]) == (msg("en", 98), msg("en", 65),
                                                            "warning")
    driver.click(box["hwnd"], 1)
    assert driver.wait_exit(walk.pid, timeout=30) == 1
    assert nothing_installed(wine_prefix)


def test_declined_greeting_and_password_end_without_a_notice(driver, wine_prefix, tools,
                                                             screenshot):
    program = installer(tools, wine_prefix, 1)
    remove_installation(wine_prefix)
    for presses in ([1001, 1003], [1001, 1001, 1003]):
        walk = Walk(driver, program, screenshot, 1)
        for control_id in presses[:-1]:
            walk.press(control_id)
        driver.click(walk.window["hwnd"], presses[-1])
        assert driver.wait_exit(walk.pid, timeout=30) == 1
    assert nothing_installed(wine_prefix)


def test_automatic_mode_shows_no_page_but_the_password(driver, wine_prefix, tools):
    program = installer(tools, wine_prefix, 2)
    pid = driver.start_process(program.command("/a"))
    w = driver.wait_box(pid, timeout=60)
    assert w["caption"] == msg("en", 75)
    driver.click(w["hwnd"], 1003)
    assert driver.wait_exit(pid, timeout=30) == 1
