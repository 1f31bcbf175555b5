"""The installer in its customer's language: a package of several languages started
with /lang:, and one that follows the user's own language, read back through the UI
driver in the languages' own letters; pages of a language read from the right are
mirrored."""

import tomllib
from pathlib import Path

import pytest

import bench
from bench import box_text, buttons
from conftest import BENCH_DIR, Program, run_to_end, see_to_end
from installers import Tools

WINE_ARCHES = ("win64",)

SOURCE_DIR = Path(__file__).resolve().parents[2]
CATALOGS = SOURCE_DIR / "builder" / "catalog"
WS_EX_LAYOUTRTL = 0x00400000

PRODUCT = "Polyglot"
LANGUAGES = ["en", "de", "ja", "ar", "ru", "el", "fi"]

PROJECT = """
[product]
name = "{name}"
version = "1.0"
publisher = "Tessellon Tests"

[window.page_styles]
greeting = 2
language = 2
destination = 2

[options]
destination_page = true

[languages]
use = {use}

[[file]]
source = "files/a.txt"
date = 2024-01-15T12:00:00
"""


def catalog(language):
    return tomllib.loads((CATALOGS / f"{language}.toml").read_text(encoding="utf-8"))


CATALOG = {code: catalog(code) for code in LANGUAGES}


def msg(language, number):
    return CATALOG[language]["messages"][str(number)].replace("<product>", PRODUCT)


def control(window, control_id):
    found = [c for c in window["controls"] if c["id"] == control_id]
    assert found, f"no control {control_id} in {window['caption']!r}"
    return found[0]


@pytest.fixture(scope="module")
def tools(host_tools, mutate_tool, pytestconfig, tmp_path_factory):
    return Tools(host_tools, mutate_tool, pytestconfig.getoption("engine"),
                 tmp_path_factory.mktemp("languages"))


@pytest.fixture(scope="module")
def polyglot(tools, wine_prefix):
    """A package of seven languages that starts in the user's own."""
    use = "[" + ", ".join(f'"{c}"' for c in ["auto"] + LANGUAGES) + "]"
    project = tools.project("polyglot", PROJECT.format(name=PRODUCT, use=use),
                            {"files/a.txt": b"a\r\n"})
    built = tools.build(project, "polyglot")
    return Program(wine_prefix.stage(built, f"{BENCH_DIR}\\{built.name}"))


def walk_and_cancel(driver, pid, language, screenshot):
    """The language page, the greeting and the destination page in `language`, then
    Cancel and its notice; returns the exit code."""
    mirrored = language == "ar"
    page = driver.wait_box(pid, timeout=60)
    screenshot(f"language-{language}")
    names = control(page, 1017)
    assert names["items"] == [CATALOG[c]["language"] for c in LANGUAGES]
    assert names["items"][names["selected"]] == CATALOG[language]["language"]
    assert page["caption"] == msg(language, 65)
    assert control(page, 1009)["text"] == msg(language, 82)
    assert control(page, 1035)["text"] == msg(language, 94)
    assert dict(buttons(page))[1001] == msg(language, 48)
    assert dict(buttons(page))[1003] == msg(language, 49)
    assert bool(page["ex_style"] & WS_EX_LAYOUTRTL) == mirrored

    greeting, _, _ = driver.click_next(page["hwnd"], 1001, pid)
    screenshot(f"greeting-{language}")
    # The header layout puts two line breaks before the greeting: the text still shows
    # in its own letters after them.
    assert control(greeting, 1009)["text"] == "\r\n\r\n" + msg(language, 1)
    assert control(greeting, 1035)["text"] == msg(language, 103)
    assert bool(greeting["ex_style"] & WS_EX_LAYOUTRTL) == mirrored

    destination, _, _ = driver.click_next(greeting["hwnd"], 1001, pid)
    screenshot(f"destination-{language}")
    assert control(destination, 1009)["text"] == msg(language, 11)
    assert control(destination, 1035)["text"] == msg(language, 24)
    assert dict(buttons(destination))[1001] == msg(language, 90)
    assert dict(buttons(destination))[1013] == msg(language, 52)
    assert bool(destination["ex_style"] & WS_EX_LAYOUTRTL) == mirrored

    box, _, _ = driver.click_next(destination["hwnd"], 1003, pid)
    screenshot(f"cancelled-{language}")
    assert (box_text(box), box["caption"]) == (msg(language, 98), msg(language, 65))
    driver.click(box["hwnd"], 1)
    return driver.wait_exit(pid, timeout=30)


@pytest.mark.parametrize("language", ["ja", "ar", "ru"])
def test_lang_switch_shows_every_page_and_box_in_that_language(driver, polyglot, language,
                                                               screenshot):
    pid = driver.start_process(polyglot.command(f"/lang:{language}"))
    try:
        assert walk_and_cancel(driver, pid, language, screenshot) == 1
    finally:
        driver.request("kill", pid, check=False)


class _GermanUser:
    """The group's prefix as a German user's session: the UI language is German, the
    code pages stay those of the other tests."""

    def __init__(self, prefix):
        self._prefix = prefix

    def __getattr__(self, name):
        return getattr(self._prefix, name)

    @property
    def env(self):
        env = dict(self._prefix.env)
        env.pop("LC_ALL", None)
        env.update(LANG=bench.LOCALE, LC_MESSAGES="de_DE.UTF-8")
        return env


def test_auto_starts_in_the_users_language_and_lang_overrides_it(pytestconfig, wine_prefix,
                                                                   polyglot, screenshot):
    german = bench.Driver(_GermanUser(wine_prefix), pytestconfig.getoption("uidriver")).start()
    try:
        pid = german.start_process(polyglot.command())
        assert walk_and_cancel(german, pid, "de", screenshot) == 1
        pid = german.start_process(polyglot.command("/lang:ja"))
        assert walk_and_cancel(german, pid, "ja", screenshot) == 1
    finally:
        german.stop()


JA_DIR = "C:\\Products\\Polyglot"
UTF8_MARK = b"\xef\xbb\xbf"


def test_a_japanese_installation_logs_records_and_removes_in_japanese(driver, wine_prefix,
                                                                      tools, screenshot):
    """A message stored as UTF-8 keeps its mark and bytes in Install.LOG and in
    Uninstall.DAT; the removal reads it back from there and asks in Japanese."""
    text = PROJECT.format(name=PRODUCT, use='["en", "ja"]').replace(
        "destination_page = true", "destination_page = true\nalways_write_log = true")
    project = tools.project("polyglot-log", text, {"files/a.txt": b"a\r\n"})
    built = tools.build(project, "polyglot-log")
    program = Program(wine_prefix.stage(built, f"{BENCH_DIR}\\{built.name}"))
    assert run_to_end(driver, program.command(f'/a /lang:ja /d:"{JA_DIR}"')).exit_code == 1

    data = Path(wine_prefix.host_path(f"{JA_DIR}\\Uninstall")).iterdir()
    files = {p.name.lower(): p.read_bytes() for p in data}
    # The log's trailer and the record's texts are the catalogue's UTF-8 with its mark.
    assert UTF8_MARK + msg("ja", 43).encode() in files["install.log"]
    for number in (53, 55, 34):
        text = msg("ja", number).encode()
        assert f"~{number}\r\n".encode() + UTF8_MARK + text in files["uninstall.dat"], number

    uninstaller = f"{JA_DIR}\\Uninstall\\Uninstall.exe"
    pid = driver.start_process(f'"{uninstaller}" /u:"{PRODUCT}"')
    question = driver.wait_box(pid, timeout=60)
    screenshot("remove-question-ja")
    assert (box_text(question), question["caption"]) == (msg("ja", 53), msg("ja", 55))
    assert [text for _, text in buttons(question)] == [msg("ja", 79), msg("ja", 80)]
    driver.click(question["hwnd"], 6)  # Yes
    outcome = see_to_end(driver, pid)
    assert outcome.exit_code == 0
    done = outcome.windows[-1]
    assert (box_text(done), done["caption"]) == (msg("ja", 34), msg("ja", 15))


@pytest.fixture(scope="module")
def paced(tools, wine_prefix):
    """The seven languages with a pause between progress steps, so that the progress
    page can be read and pictured."""
    use = "[" + ", ".join(f'"{c}"' for c in LANGUAGES) + "]"
    text = PROJECT.format(name=PRODUCT, use=use).replace(
        "[options]", "[run]\npacing_ms = 700\n\n[options]")
    project = tools.project("polyglot-paced", text, {"files/a.txt": b"a\r\n"})
    built = tools.build(project, "polyglot-paced")
    return Program(wine_prefix.stage(built, f"{BENCH_DIR}\\{built.name}"))


@pytest.mark.parametrize("language", ["ja", "ar", "ru", "el", "fi"])
def test_an_installation_runs_to_its_summary_in_that_language(driver, paced, language,
                                                              screenshot):
    folder = f"C:\\Products\\Polyglot-{language}"
    pid = driver.start_process(paced.command(f'/lang:{language} /d:"{folder}"'))
    try:
        install_to_the_end(driver, pid, language, screenshot)
    finally:
        driver.request("kill", pid, check=False)
    # The next language installs afresh, not over this one.
    removal = run_to_end(driver, f'"{folder}\\Uninstall\\Uninstall.exe" /a /u:"{PRODUCT}"')
    assert removal.exit_code == 0


def install_to_the_end(driver, pid, language, screenshot):
    page = driver.wait_box(pid, timeout=60)
    greeting, _, _ = driver.click_next(page["hwnd"], 1001, pid)
    screenshot(f"docs-greeting-{language}")
    destination, _, _ = driver.click_next(greeting["hwnd"], 1001, pid)
    screenshot(f"docs-destination-{language}")
    driver.click(destination["hwnd"], 1001)
    progress = driver.wait_window(pid=pid, window_class="#32770", timeout=60,
                                  skip=[destination["hwnd"]])
    assert bench.is_progress_page(progress)
    screenshot(f"docs-progress-{language}")
    assert dict(buttons(progress))[1003] == msg(language, 49)
    assert bool(progress["ex_style"] & WS_EX_LAYOUTRTL) == (language == "ar")
    # With nothing to offer on a summary page, the run ends with its notice.
    notice = driver.wait_box(pid, timeout=60)
    screenshot(f"docs-finished-{language}")
    assert (box_text(notice), notice["caption"]) == (msg(language, 42), msg(language, 43))
    driver.click(notice["hwnd"], buttons(notice)[0][0])
    assert driver.wait_exit(pid, timeout=30) == 1
