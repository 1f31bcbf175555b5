"""The destination page refuses what it must, one table of cases in one interactive
run: each typed folder gets its exact message (or question) and the page comes back
with the folder as typed, until a folder passes and the product is installed there.
An installation onto removable media may do without uninstall support.

Drives for the cases that C: cannot show: P: is Wine's view of /proc (no free space;
neither a folder nor a file can be made in it, even by root) and R: a folder that the
prefix declares a CD-ROM drive (removable media). A read-only volume cannot be made
here without mounting; the unit table of the checks covers it with its drive facts."""

import os
import tomllib
from pathlib import Path

import pytest

from bench import DriverError, box_text
from conftest import BENCH_DIR, Program
from installers import Tools

WINE_ARCHES = ("win64",)

CATALOG = Path(__file__).resolve().parents[2] / "builder" / "catalog" / "en.toml"
MESSAGES = tomllib.loads(CATALOG.read_text(encoding="utf-8"))["messages"]
PRODUCT = "Seq Destination"
PROGRAM_FILES = "C:\\Program Files (x86)"
UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
IDOK, IDYES, IDNO, FORWARD = 1, 6, 7, 1001


def msg(number):
    return MESSAGES[str(number)].replace("<product>", PRODUCT)


def error(text):
    return ("box", msg(21), text)


def question(number, text):
    return ("box", msg(number), text)


# Typed folder, then the boxes it brings with the button pressed in each; the page
# comes back afterwards.
CASES = [
    ("   ", []),
    ("C:\\a*b", [(error(f"{msg(14)}\r\n\r\nC:\\a*b"), IDOK)]),
    ("C:\\a\\\\b", [(error(f"{msg(14)}\r\n\r\nC:\\a\\\\b"), IDOK)]),
    ("Seq\\Relative", [(error(f"{msg(14)}\r\n\r\nSeq\\Relative"), IDOK)]),
    ("Q:\\Seq", [(error(msg(16).replace("%c", "Q")), IDOK)]),
    ("\\\\server\\share\\Seq", [(error(msg(66)), IDOK)]),
    ("C:\\", [(error(msg(17)), IDOK)]),
    (PROGRAM_FILES.lower() + "\\", [(error(msg(18).replace("%s", PROGRAM_FILES)), IDOK)]),
    ("R:\\Seq", [(error(msg(96).replace("%c", "R")), IDOK)]),
    ("P:\\Seq", [("space", IDNO)]),
    ("P:\\Seq", [("space", IDYES), (question(24, msg(23).replace("%s", "P:\\Seq")), IDYES),
                 ("cannot create P:\\Seq", IDOK)]),
    ("P:\\self", [("space", IDYES), (question(24, msg(22).replace("%s", "P:\\self")), IDYES),
                  (error(msg(73).replace("%s", "P:\\self")), IDOK)]),
    ("C:\\bench\\setup.exe\\Sub", [
        (question(24, msg(23).replace("%s", "C:\\bench\\setup.exe\\Sub")), IDYES),
        ("cannot create C:\\bench\\setup.exe\\Sub", IDOK)]),
    ("C:\\Seq Declined", [(question(24, msg(23).replace("%s", "C:\\Seq Declined")), IDNO)]),
    ("C:\\bench", [(question(24, msg(22).replace("%s", "C:\\bench")), IDNO)]),
]
CHOSEN = "C:\\Seq Chosen"


@pytest.fixture(scope="module")
def tools(host_tools, mutate_tool, pytestconfig, tmp_path_factory):
    return Tools(host_tools, mutate_tool, pytestconfig.getoption("engine"),
                 tmp_path_factory.mktemp("destination"))


@pytest.fixture(scope="module", autouse=True)
def drives(wine_prefix, tmp_path_factory):
    """P: on /proc and R: as a CD-ROM drive; the prefix restarts to take them up. Gives
    the folder behind R:."""
    cdrom = tmp_path_factory.mktemp("cdrom")
    dosdevices = wine_prefix.prefix_dir / "dosdevices"
    os.symlink("/proc", dosdevices / "p:")
    os.symlink(cdrom, dosdevices / "r:")
    wine_prefix.run(["reg", "add", "HKLM\\Software\\Wine\\Drives", "/v", "r:", "/d", "cdrom",
                     "/f", "/reg:64"], check=True)
    wine_prefix.stop()
    wine_prefix.start_server()
    yield cdrom
    for name in ("p:", "r:"):
        (dosdevices / name).unlink()


def seen(window):
    main = [c for c in window["controls"] if c["id"] == 1009]
    if main:
        return ("page", main[0]["text"])
    return ("box", window["caption"], box_text(window))


def matches(expected, window):
    got = seen(window)
    if expected == "space":
        return (got[:2] == ("box", msg(20)) and got[2].startswith("The installation needs ")
                and got[2].endswith(", but drive P: has only 0 bytes free.\r\n\r\nInstall anyway?"))
    if isinstance(expected, str) and expected.startswith("cannot create "):
        folder = expected[len("cannot create "):]
        prefix = f"{msg(25)}\r\n{folder}\r\n\r\n"
        # The system's own text of the failure follows.
        return got[:2] == ("box", msg(21)) and got[2].startswith(prefix) and len(got[2]) > len(
            prefix)
    return got == expected


def test_each_refusal_says_why_and_shows_the_page_again(driver, wine_prefix, tools):
    project = tools.project("destination", "\n".join([
        "[product]", f'name = "{PRODUCT}"', 'version = "1.0"',
        "[options]", "no_greeting = true", "confirm_install_dir = true",
        "refuse_remote_drives = true", "refuse_removable_drives = true",
        "[[file]]", 'source = "a.txt"']), {"a.txt": "chosen\r\n"})
    built = tools.build(project, "destination")
    wine_prefix.stage(built, f"{BENCH_DIR}\\setup.exe")
    program = Program(f"{BENCH_DIR}\\setup.exe")
    pid = driver.start_process(program.command())
    try:
        page = driver.wait_box(pid, timeout=60)
        assert seen(page) == ("page", msg(11))
        for typed, boxes in CASES:
            driver.type(page["hwnd"], 1015, typed)
            driver.click(page["hwnd"], FORWARD)
            driver.wait_gone(page["hwnd"])
            for expected, press in boxes:
                box = driver.wait_box(pid, timeout=60)
                assert matches(expected, box), (typed, seen(box))
                driver.click(box["hwnd"], press)
                driver.wait_gone(box["hwnd"])
            page = driver.wait_box(pid, timeout=60)
            assert seen(page) == ("page", msg(11)), typed
            folder = [c["text"] for c in page["controls"] if c["id"] == 1015][0]
            assert folder == typed.strip(), typed

        # Blanks around a folder that passes are dropped; the product goes there.
        driver.type(page["hwnd"], 1015, f"  {CHOSEN} ")
        driver.click(page["hwnd"], FORWARD)
        box = driver.wait_box(pid, timeout=60)
        assert seen(box) == question(24, msg(23).replace("%s", CHOSEN))
        driver.click(box["hwnd"], IDYES)
        while True:
            try:
                window = driver.wait_box(pid, timeout=60, skip=[box["hwnd"]])
            except DriverError as e:
                assert e.reply.get("error") == "exited", e.reply
                assert e.reply["exit_code"] == 1
                break
            assert seen(window)[1] != msg(11), "the destination page came back"
            buttons = [c["id"] for c in window["controls"]
                       if c["class"].lower() == "button" and c["visible"]]
            driver.click(window["hwnd"], buttons[0])
            driver.wait_gone(window["hwnd"])
    except BaseException:
        driver.kill(pid)
        raise
    assert wine_prefix.host_path(f"{CHOSEN}\\a.txt").read_bytes() == b"chosen\r\n"
    # Refused folders were not made, and the write test left nothing behind.
    for typed in ("C:\\Seq Declined", "C:\\bench\\setup.exe"):
        assert not wine_prefix.host_path(typed).is_dir(), typed
    assert sorted(p.name for p in wine_prefix.host_path(CHOSEN).iterdir()) == [
        "Uninstall", "a.txt"]


def test_removable_media_can_drop_uninstall_support(driver, wine_prefix, tools, drives):
    """Unattended onto the CD-ROM drive: the files go there, and with
    no_uninstall_on_removable_drives the product is not registered for removal."""
    for name, drop in (("Seq Media Kept", False), ("Seq Media Dropped", True)):
        project = tools.project(name.replace(" ", "-"), "\n".join([
            "[product]", f'name = "{name}"', 'version = "1.0"',
            "[options]", f"no_uninstall_on_removable_drives = {str(drop).lower()}",
            "[[file]]", 'source = "a.txt"']), {"a.txt": "media\r\n"})
        built = tools.build(project, name.replace(" ", "-"))
        program = Program(wine_prefix.stage(built, f"{BENCH_DIR}\\{built.name}"))
        pid = driver.start_process(program.command(f'/a /d:"R:\\{name}"'))
        assert driver.wait_exit(pid, timeout=60) == 1
        assert (driver.reg_read("HKLM", f"{UNINSTALL_KEY}\\{name}", "DisplayVersion")
                is None) == drop, name
        assert (drives / name / "a.txt").read_bytes() == b"media\r\n"
