"""The package container as a user meets it: the engine without a package, installers
whose package header is broken, a package for another engine version, and the
uninstaller image of an installer that strips its package."""

import tomllib
from pathlib import Path

import pytest

from bench import box_text, buttons
from conftest import BENCH_DIR, Program, run_to_end
from installers import BUILT_IN_CORRUPT_TEXT, NO_INSTALLATION_DATA_TEXT, Tools

WINE_ARCHES = ("win64", "win32")

# The example product: three languages, so a stop that comes before the package's
# texts are read must still speak the built-in English.
SOURCE_DIR = Path(__file__).resolve().parents[2]
EXAMPLE_PROJECT = SOURCE_DIR / "examples" / "hello" / "project.toml"
EXAMPLE_CATALOG = SOURCE_DIR / "builder" / "catalog" / "en.toml"


@pytest.fixture(scope="module")
def tools(host_tools, mutate_tool, pytestconfig, tmp_path_factory):
    return Tools(host_tools, mutate_tool, pytestconfig.getoption("engine"),
                 tmp_path_factory.mktemp("package-container"))


@pytest.fixture(scope="module")
def good_installer(tools):
    installer = tools.build(EXAMPLE_PROJECT, "good")
    assert tools.verify(installer)[0]
    return installer


def staged(wine_prefix, installer):
    return Program(wine_prefix.stage(installer, f"{BENCH_DIR}\\{installer.name}"))


def single_error_box(outcome):
    """The one box of a fatal stop, after checking the stop's common marks."""
    assert outcome.exit_code == 1
    assert len(outcome.windows) == 1, outcome.windows
    box = outcome.windows[0]
    assert (box["caption"], box["icon"]) == ("Error", "error")
    assert buttons(box) == [(1, "OK")]
    return box


@pytest.mark.parametrize("tail", ["", "/a"])
def test_engine_without_package_says_there_is_no_installation_data(driver, engine, tail):
    box = single_error_box(run_to_end(driver, engine.command(tail)))
    assert box_text(box) == NO_INSTALLATION_DATA_TEXT


# Each row breaks one field of the good installer (tess-mutate FIELD VALUE) so that
# exactly one check fails. Header checks come before the package's texts are read, so
# they speak the built-in English. The archive is opened only when file installation
# begins, long after the texts were read: those rows run unattended, which reaches it
# without any page (the fatal box is shown in automatic mode too), and show the
# package's own corrupt text. A broken PE signature position or section count (43, 44)
# is not here: Wine's loader refuses such a file before the engine runs, so those
# checks are tested on this side only.
BUILT_IN, PACKAGE = "built-in", "package"
CORRUPT_HEADERS = [
    (("raw-pointer", "0"), "", 9, BUILT_IN),
    (("magic", "0xA4F23DE4"), "", 20, BUILT_IN),
    (("packed-size", "0"), "", 22, BUILT_IN),
    (("packed-size", "52428800"), "", 22, BUILT_IN),
    (("payload-size", "-1"), "", 45, BUILT_IN),
    (("file-count", "-1"), "", 27, BUILT_IN),
    (("archive-size", "-1"), "", 29, BUILT_IN),
    (("content-size", "0", "0x40000001"), "", 28, BUILT_IN),
    (("description",), "", 47, BUILT_IN),
    (("description-checksum",), "", 25, BUILT_IN),
    (("archive",), "/a", 55, PACKAGE),
    (("archive-size", "+1"), "/a", 46, PACKAGE),
    # The archive then ends one byte past the section: its length is checked first.
    (("payload-size", "+1"), "/a", 46, PACKAGE),
]


def corrupt_text(texts, code):
    if texts == BUILT_IN:
        return BUILT_IN_CORRUPT_TEXT.format(code=code)
    # The example's English is the builder's catalogue; its message 13 takes the code.
    catalog = tomllib.loads(EXAMPLE_CATALOG.read_text(encoding="utf-8"))
    return catalog["messages"]["13"].replace("%d", str(code))


@pytest.mark.parametrize("field, tail, code, texts", CORRUPT_HEADERS,
                         ids=[f"{'-'.join(f)}-{c}" for f, _, c, _ in CORRUPT_HEADERS])
def test_broken_header_shows_corrupt_text_with_its_code(driver, wine_prefix, tools,
                                                        good_installer, field, tail, code,
                                                        texts):
    if field[1:] == ("+1",):
        name = {"archive-size": "ArchiveSize", "payload-size": "PayloadSize"}[field[0]]
        value = tools.inspect_json(good_installer)["header"][name]
        field = (field[0], str(value + 1))
    broken = tools.mutate(good_installer, f"broken-{'-'.join(field)}", *field)
    # The builder's own reader finds the same fault, so the row breaks what it says.
    ok, verdict = tools.verify(broken)
    assert not ok and f"code {code}:" in verdict, verdict

    outcome = run_to_end(driver, staged(wine_prefix, broken).command(tail))

    box = single_error_box(outcome)
    assert box_text(box) == corrupt_text(texts, code)


@pytest.mark.parametrize("version", ["26.9.9", "27.0.4", "27.1.3"])
def test_package_for_another_engine_version_asks_to_reinstall(driver, wine_prefix, tools,
                                                              good_installer, version):
    other = tools.mutate(good_installer, f"version-{version}", "engine-version", version)

    box = single_error_box(run_to_end(driver, staged(wine_prefix, other).command()))

    assert box_text(box) == (
        f"The installer version (27.0.3) does not match the version of Tessellon Setup "
        f"({version}).  Close all applications and reinstall Tessellon Setup.")


@pytest.mark.parametrize("options", [
    [],
    ["--archive-in-file"],
    ["--verify-checksums"],
], ids=["archive-in-section", "archive-in-file", "verified-checksums"])
def test_stripped_uninstaller_is_the_bare_engine_and_runs(driver, wine_prefix, tools, options):
    installer = tools.build(EXAMPLE_PROJECT, "strip-" + "-".join(options or ["plain"]),
                            "--strip-uninstaller", *options)
    # The installer itself makes its image without a stop and runs on unattended.
    outcome = run_to_end(driver, staged(wine_prefix, installer).command("/a"))
    assert (outcome.exit_code, outcome.windows) == (1, [])

    image = tools.mutate(installer, f"{installer.stem}-image", "strip")

    assert image.read_bytes() == tools.engine.read_bytes()
    # Started by itself the image is the engine without a package, not a broken one.
    box = single_error_box(run_to_end(driver, staged(wine_prefix, image).command()))
    assert box_text(box) == NO_INSTALLATION_DATA_TEXT
