"""The steps before the files as a person meets them, one table of cases: a fresh
installation shows each page in order; the programs the package lists are closed or
the user is asked to close them; an installed version is found through its Uninstall
key, confirmed with the text for the same, an older or a newer version (and the
upgrade or reinstall batch follows), warned about below the warn-below version, and its
location reused without a directory or start-menu page; an installed version below the
minimum must be uninstalled first, with its page even in an unattended run, and
Uninstall removes it through its registered command and starts this installer again;
a directory named by a registry value (HKLM and HKCU) is used without a page, and its
two errors end the run."""

import os
import time
import tomllib
from pathlib import Path

import pytest

from bench import DriverError, box_text
from conftest import BENCH_DIR, Program, run_to_end
from installers import Tools

WINE_ARCHES = ("win64",)

CATALOG = Path(__file__).resolve().parents[2] / "builder" / "catalog" / "en.toml"
MESSAGES = tomllib.loads(CATALOG.read_text(encoding="utf-8"))["messages"]
UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
REG_KEY = "Software\\Tess Sequence"
IDOK, IDYES, IDNO, FORWARD, CANCEL = 1, 6, 7, 1001, 1003


def msg(number, product):
    return MESSAGES[str(number)].replace("<product>", product).replace("<description>", product)


def toml_text(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


@pytest.fixture(scope="module")
def tools(host_tools, mutate_tool, pytestconfig, tmp_path_factory):
    return Tools(host_tools, mutate_tool, pytestconfig.getoption("engine"),
                 tmp_path_factory.mktemp("sequence"))


def installer(tools, wine_prefix, product, version, content, options=(), run=(),
              folders=(), license_text=None, extra=()):
    """An installer of one a.txt file with `content`; options, [run] and [folders]
    lines as given."""
    name = f"{product.replace(' ', '-')}-{version}".lower()
    files = {"a.txt": content}
    lines = ["[product]", f"name = {toml_text(product)}", f"version = {toml_text(version)}",
             "[folders]", *folders, "[options]", *options, "[run]", *run]
    if license_text:
        lines += ["[texts]", 'license_files = ["license.txt"]']
        files["license.txt"] = license_text
    lines += [*extra, "[[file]]", 'source = "a.txt"']
    built = tools.build(tools.project(name, "\n".join(lines), files), name)
    return Program(wine_prefix.stage(built, f"{BENCH_DIR}\\{built.name}"))


def seen(window):
    """What a person sees: a page by its main text, a box by caption and text."""
    main = [c for c in window["controls"] if c["id"] == 1009]
    if main:
        return ("page", main[0]["text"])
    return ("box", window["caption"], box_text(window))


def walk(driver, command_line, steps, timeout=60):
    """Runs the program; each step names what the next window must show, the control
    to press and optionally a folder to type into the page first. What follows the
    steps (the installation's own windows) is answered with the first button and
    returned with the exit code."""
    pid = driver.start_process(command_line)
    try:
        return _walk(driver, pid, steps, timeout)
    except BaseException:
        driver.kill(pid)
        raise


def _walk(driver, pid, steps, timeout):
    shown = []
    for expected, press, *typed in steps:
        try:
            window = driver.wait_box(pid, timeout=timeout)
        except DriverError as e:
            # Say what the run did instead of showing the step: how it ended, and after
            # which windows.
            if e.reply.get("error") != "exited":
                raise
            raise AssertionError(f"the run ended with {e.reply['exit_code']} instead of "
                                 f"showing {expected}; it showed {shown}") from e
        shown.append(seen(window))
        assert shown[-1] == expected, shown
        if typed:
            driver.type(window["hwnd"], 1015, typed[0])
        driver.click(window["hwnd"], press)
        driver.wait_gone(window["hwnd"], timeout=timeout)
    rest = []
    while True:
        try:
            window = driver.wait_box(pid, timeout=timeout)
        except DriverError as e:
            if e.reply.get("error") == "exited":
                return e.reply["exit_code"], rest
            raise
        rest.append(seen(window))
        press = [c["id"] for c in window["controls"]
                 if c["class"].lower() == "button" and c["visible"]][0]
        driver.click(window["hwnd"], press)
        driver.wait_gone(window["hwnd"], timeout=timeout)


def install_silently(driver, program, directory, product, version):
    """The earlier installation of a case, registered under the product's key."""
    outcome = run_to_end(driver, program.command(f'/a /d:"{directory}"'))
    assert (outcome.exit_code, outcome.windows) == (1, [])
    assert installed_version(driver, product) == version


def reg_add(wine_prefix, root, key, name, data):
    """A text value as the 32-bit engine sees it."""
    wine_prefix.run(["reg", "add", f"{root}\\{key}", "/v", name, "/d", data, "/f", "/reg:32"],
                    check=True)


def installed_version(driver, product):
    value = driver.reg_read("HKLM", f"{UNINSTALL_KEY}\\{product}", "DisplayVersion")
    return value and value["data"]


def batch_leftovers(drive_c):
    """Every must-uninstall batch, moved or not, and every private batch folder."""
    found = set()
    for folder, dirs, files in os.walk(drive_c):
        found |= {os.path.join(folder, d) for d in dirs
                  if d.lower().startswith("tess") and len(d) == 20}
        found |= {os.path.join(folder, f) for f in files
                  if f.lower() == "utrri.bat" or (f.lower().startswith("tess") and len(f) == 24)}
    return found


def greeting(product):
    # The header-band layout puts the greeting below two blank lines.
    return ("page", "\r\n\r\n" + msg(1, product))


def over_question(number, product, location):
    return ("box", msg(2, product),
            f"{msg(number, product)}\r\n{location}\r\n\r\n{msg(7, product)}")


def case_fresh(driver, wine_prefix, tools):
    product = "Seq Fresh"
    program = installer(tools, wine_prefix, product, "1.0", "fresh\r\n",
                        options=["start_menu_page = true"], license_text="Licence\r\n")
    chosen = "C:\\Seq Fresh Chosen"
    code, rest = walk(driver, program.command(), [
        (greeting(product), FORWARD),
        (("page", msg(47, product)), FORWARD),
        (("page", msg(11, product)), FORWARD, chosen),
        (("page", msg(88, product)), FORWARD),
    ])
    assert code == 1
    assert all(w[0] == "box" or w[1] not in (msg(11, product), msg(88, product)) for w in rest)
    assert wine_prefix.host_path(f"{chosen}\\a.txt").read_bytes() == b"fresh\r\n"


def case_reused(driver, wine_prefix, tools):
    """The previous location and start-menu folder are reused: no page asks for them."""
    product = "Seq Reused"
    place = "C:\\Seq Reused Place"
    install_silently(driver, installer(tools, wine_prefix, product, "1.0", "one\r\n"), place,
                     product, "1.0")
    program = installer(tools, wine_prefix, product, "1.1", "two\r\n",
                        options=["start_menu_page = true"])
    code, rest = walk(driver, program.command(), [
        (greeting(product), FORWARD),
        (over_question(3, product, place), IDYES),
    ])
    assert code == 1
    assert all(w[0] == "box" for w in rest), rest
    assert wine_prefix.host_path(f"{place}\\a.txt").read_bytes() == b"two\r\n"
    assert installed_version(driver, product) == "1.1"


def case_version_texts(driver, wine_prefix, tools, installed, package, number):
    """The question names the relation; No cancels with the notice and keeps the
    installed version."""
    product = f"Seq Versions {number}"
    place = f"C:\\Seq Versions {number}"
    install_silently(driver, installer(tools, wine_prefix, product, installed, "old\r\n"), place,
                     product, installed)
    # The batches follow the relation the question found: the upgrade batch for an
    # older installed version, the reinstall batch (here only for the same one) for it.
    program = installer(tools, wine_prefix, product, package, "new\r\n",
                        options=["classify_by_version = true",
                                 "reinstall_batch_same_version_only = true"],
                        extra=["[batches]", 'upgrade = "echo upgrade>> relation.txt"',
                               'reinstall = "echo reinstall>> relation.txt"'])
    answer = IDYES if number != 6 else IDNO
    code, rest = walk(driver, program.command(), [
        (greeting(product), FORWARD),
        (over_question(number, product, place), answer),
    ])
    assert code == 1
    if answer == IDNO:
        assert rest == [("box", msg(65, product), msg(98, product))]
        assert installed_version(driver, product) == installed
        assert wine_prefix.host_path(f"{place}\\a.txt").read_bytes() == b"old\r\n"
        assert not wine_prefix.host_path(f"{place}\\relation.txt").exists()
    else:
        assert installed_version(driver, product) == package
        assert wine_prefix.host_path(f"{place}\\a.txt").read_bytes() == b"new\r\n"
        batch = {4: b"reinstall\r\n", 5: b"upgrade\r\n"}[number]
        assert wine_prefix.host_path(f"{place}\\relation.txt").read_bytes() == batch


def case_close_programs(driver, wine_prefix, tools, dialog_fixture):
    """After the texts, a listed program is closed by message, and for another the
    user is asked (its name in the text) until it is gone."""
    product = "Seq Close"
    close_me = driver.start_process(dialog_fixture.command('box none okcancel "Seq Close Me" x'))
    ask_me = driver.start_process(dialog_fixture.command('box none ok "Seq Ask Me" y'))
    ask_window = driver.wait_window(ask_me, caption="Seq Ask Me")
    driver.wait_window(close_me, caption="Seq Close Me")
    program = installer(tools, wine_prefix, product, "1.0", "x\r\n",
                        options=["destination_page = false"], extra=[
                            "[[close_program]]", 'title = "Seq Close Me"',
                            "[[close_program]]", 'title = "*Ask M"', 'program = "Ask Program"',
                            'action = "ask"'])
    pid = driver.start_process(program.command())
    try:
        page = driver.wait_box(pid, timeout=60)
        assert seen(page) == greeting(product)
        driver.click(page["hwnd"], FORWARD)
        box = driver.wait_box(pid, timeout=60, skip=[page["hwnd"]])
        assert seen(box) == ("box", msg(65, product),
                             msg(99, product).replace("%s", "Ask Program"))
        # Retry while the program still runs asks again.
        driver.click(box["hwnd"], 4)
        driver.wait_gone(box["hwnd"])
        box = driver.wait_box(pid, timeout=60)
        assert seen(box)[2] == msg(99, product).replace("%s", "Ask Program")
        driver.click(ask_window["hwnd"], IDOK)
        assert driver.wait_exit(ask_me, timeout=30) == 1
        driver.click(box["hwnd"], 4)
        driver.wait_gone(box["hwnd"])
        # The sweep goes on with the other windows: this one is closed by message and
        # ends as if cancelled.
        assert driver.wait_exit(close_me, timeout=30) == 2
        code, rest = _walk(driver, pid, [], 60)
    except BaseException:
        driver.kill(pid)
        raise
    assert code == 1
    assert all(w[0] == "box" for w in rest), rest
    assert installed_version(driver, product) == "1.0"


def case_warn_below(driver, wine_prefix, tools):
    """An installed version below the warn-below version: after the question, an
    OK/Cancel warning; Cancel ends the run without the cancel notice."""
    product = "Seq Warn"
    place = "C:\\Seq Warn"
    install_silently(driver, installer(tools, wine_prefix, product, "1.0", "old\r\n"), place,
                     product, "1.0")
    program = installer(tools, wine_prefix, product, "2.0", "new\r\n",
                        options=["warn_below_version = true"],
                        run=['warn_below_version = "1.5"'])
    code, rest = walk(driver, program.command(), [
        (greeting(product), FORWARD),
        (over_question(3, product, place), IDYES),
        (("box", msg(20, product), msg(72, product)), 2),
    ])
    assert (code, rest) == (1, [])
    assert installed_version(driver, product) == "1.0"


def must_uninstall_pair(tools, wine_prefix, product):
    old = installer(tools, wine_prefix, product, "1.0", "old\r\n")
    new = installer(tools, wine_prefix, product, "2.0", "new\r\n",
                    options=["must_uninstall_older = true"],
                    run=['must_uninstall_below_version = "2.0"'])
    return old, new


def case_must_uninstall_cancel(driver, wine_prefix, tools):
    product = "Seq Must Cancel"
    old, new = must_uninstall_pair(tools, wine_prefix, product)
    install_silently(driver, old, "C:\\Seq Must Cancel", product, "1.0")
    before = batch_leftovers(wine_prefix.host_path("C:\\"))
    # Shown although the run was started unattended; the greeting is not.
    code, rest = walk(driver, new.command("/a"), [(("page", msg(9, product)), CANCEL)])
    assert (code, rest) == (1, [])
    assert installed_version(driver, product) == "1.0"
    assert batch_leftovers(wine_prefix.host_path("C:\\")) == before


def case_must_uninstall(driver, wine_prefix, tools):
    """Uninstall runs the registered command, then this installer's command line again:
    version 1.0 is removed and 2.0 installed, and the batch removes itself."""
    product = "Seq Must"
    old, new = must_uninstall_pair(tools, wine_prefix, product)
    install_silently(driver, old, "C:\\Seq Must", product, "1.0")
    drive_c = wine_prefix.host_path("C:\\")
    before = batch_leftovers(drive_c)
    code, rest = walk(driver, new.command("/a"), [(("page", msg(9, product)), FORWARD)])
    assert (code, rest) == (1, [])
    # The batch, the uninstaller and the new run go on by themselves.
    deadline = time.monotonic() + 90
    while (installed_version(driver, product) != "2.0"
           or batch_leftovers(drive_c) != before) and time.monotonic() < deadline:
        time.sleep(0.2)
    assert installed_version(driver, product) == "2.0"
    assert batch_leftovers(drive_c) == before
    location = driver.reg_read("HKLM", f"{UNINSTALL_KEY}\\{product}", "InstallLocation")["data"]
    assert wine_prefix.host_path(f"{location}\\a.txt").read_bytes() == b"new\r\n"


def case_registry_directory(driver, wine_prefix, tools, root):
    product = f"Seq Registry {root}"
    place = f"C:\\Seq From {root}"
    wine_prefix.host_path(place).mkdir(parents=True, exist_ok=True)
    reg_add(wine_prefix, root, REG_KEY, f"Dir {root}", place)
    source = f"{root}\\{REG_KEY}\\Dir {root}"
    program = installer(tools, wine_prefix, product, "1.0", "reg\r\n",
                        folders=[f"install_dir = {toml_text(source)}"])
    code, rest = walk(driver, program.command(), [(greeting(product), FORWARD)])
    assert code == 1
    assert all(w[0] == "box" for w in rest), rest
    assert wine_prefix.host_path(f"{place}\\a.txt").read_bytes() == b"reg\r\n"


def case_registry_directory_errors(driver, wine_prefix, tools, root, value, data):
    product = f"Seq Registry Error {value}"
    source = f"{root}\\{REG_KEY}\\{value}"
    if data is not None:
        reg_add(wine_prefix, root, REG_KEY, value, data)
    program = installer(tools, wine_prefix, product, "1.0", "x\r\n",
                        folders=[f"install_dir = {toml_text(source)}"])
    error = (f'Failed to obtain installation directory from "{source}"' if not data else
             f'Installation directory "{data}" obtained from "{source}" does not exist.')
    code, rest = walk(driver, program.command(), [
        (greeting(product), FORWARD),
        (("box", msg(21, product), error), IDOK),
    ])
    assert (code, rest) == (1, [])
    assert installed_version(driver, product) is None


CASES = [
    ("fresh", case_fresh, {}),
    ("reused", case_reused, {}),
    ("same-version", case_version_texts, dict(installed="2.0", package="2.0", number=4)),
    ("older-installed", case_version_texts, dict(installed="1.0", package="2.0", number=5)),
    ("newer-installed-declined", case_version_texts,
     dict(installed="3.0", package="2.0", number=6)),
    ("warn-below-version", case_warn_below, {}),
    ("close-programs", case_close_programs, {}),
    ("must-uninstall-cancel", case_must_uninstall_cancel, {}),
    ("must-uninstall", case_must_uninstall, {}),
    ("registry-hklm", case_registry_directory, dict(root="HKLM")),
    ("registry-hkcu", case_registry_directory, dict(root="HKCU")),
    ("registry-missing-value", case_registry_directory_errors,
     dict(root="HKLM", value="Missing", data=None)),
    ("registry-empty-value", case_registry_directory_errors,
     dict(root="HKCU", value="Empty", data="")),
    ("registry-missing-folder", case_registry_directory_errors,
     dict(root="HKCU", value="Gone", data="C:\\Seq Nowhere")),
]


@pytest.mark.parametrize("case, arguments", [pytest.param(c, a, id=n) for n, c, a in CASES])
def test_page_sequence(driver, wine_prefix, tools, dialog_fixture, case, arguments):
    if case is case_close_programs:
        arguments = dict(arguments, dialog_fixture=dialog_fixture)
    case(driver, wine_prefix, tools, **arguments)
