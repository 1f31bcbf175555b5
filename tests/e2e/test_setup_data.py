"""The product description as the engine reads it at start-up: descriptions that break
one check, the package's own corrupt text once its languages are known, and where a
product goes when the package names no folder."""

import pytest

from bench import box_text, buttons
from conftest import BENCH_DIR, Program, run_to_end
from installers import BUILT_IN_CORRUPT_TEXT, Tools

WINE_ARCHES = ("win64", "win32")

# German first: the texts of a stop after the languages have been read must come from
# the language named "English", not from the first one.
PROJECT = """
[product]
name = "{name}"
version = "2.0"
publisher = "Tessellon Tests"
{product_extra}

[folders]
{folders}

[languages]
use = ["de", "en"]

[messages.en]
13 = "Quill's installer is damaged (error %d).\\r\\nDownload it again."
21 = "Quill Setup Problem"

[[file]]
source = "files/quill.txt"
date = 2024-01-15T12:00:00
"""

OWN_CORRUPT_TEXT = "Quill's installer is damaged (error {code}).\r\nDownload it again."
OWN_CAPTION = "Quill Setup Problem"


def project_text(name, product_extra="", folders=""):
    return PROJECT.format(name=name, product_extra=product_extra, folders=folders)


@pytest.fixture(scope="module")
def tools(host_tools, mutate_tool, pytestconfig, tmp_path_factory):
    return Tools(host_tools, mutate_tool, pytestconfig.getoption("engine"),
                 tmp_path_factory.mktemp("setup-data"))


def build_product(tools, name, **project):
    folder = name.replace(" ", "-").lower()
    path = tools.project(folder, project_text(name, **project),
                         {"files/quill.txt": "A feather for writing.\r\n"})
    return tools.build(path, folder)


@pytest.fixture(scope="module")
def good_installer(tools):
    installer = build_product(tools, "Quill")
    assert tools.verify(installer)[0]
    return installer


def staged(wine_prefix, installer):
    return Program(wine_prefix.stage(installer, f"{BENCH_DIR}\\{installer.name}"))


# Each row edits the good installer's decoded description (tess-mutate FIELD VALUE).
# A check made before the language table is read speaks the built-in English; one
# made after it uses the package's own message 13 and caption 21.
BROKEN_DESCRIPTIONS = [
    (("pacing-time", "10000"), 19, False),
    (("license-texts", "21"), 24, False),
    (("deletions", "1002"), 38, False),
    (("close-programs", "1001"), 41, False),
    (("languages", "0"), 30, False),
    (("end-marker",), 32, True),
    # Cut inside the end marker, and inside the last messages.
    (("description-cut", "1"), 32, True),
    (("description-cut", "40"), 32, True),
]


@pytest.mark.parametrize("field, code, own_texts", BROKEN_DESCRIPTIONS,
                         ids=[f"{'-'.join(f)}-{c}" for f, c, _ in BROKEN_DESCRIPTIONS])
def test_broken_description_stops_with_its_code(driver, wine_prefix, tools, good_installer,
                                                field, code, own_texts):
    broken = tools.mutate(good_installer, f"broken-{'-'.join(field)}", *field)
    ok, verdict = tools.verify(broken)
    assert not ok and f"code {code}:" in verdict, verdict

    outcome = run_to_end(driver, staged(wine_prefix, broken).command())

    assert outcome.exit_code == 1
    assert len(outcome.windows) == 1, outcome.windows
    box = outcome.windows[0]
    assert box["icon"] == "error"
    assert buttons(box) == [(1, "OK")]
    if own_texts:
        assert (box["caption"], box_text(box)) == (OWN_CAPTION, OWN_CORRUPT_TEXT.format(code=code))
    else:
        assert (box["caption"], box_text(box)) == ("Error", BUILT_IN_CORRUPT_TEXT.format(code=code))


# The largest lists a description may hold: read without a stop, the unattended run
# goes on to its end.
@pytest.mark.parametrize("field", [
    ("license-texts", "20"),
    ("deletions", "1001"),
    ("close-programs", "1000"),
], ids=lambda f: "-".join(f))
def test_longest_lists_are_accepted(driver, wine_prefix, tools, good_installer, field):
    full = tools.mutate(good_installer, f"full-{'-'.join(field)}", *field)
    assert tools.verify(full)[0]

    outcome = run_to_end(driver, staged(wine_prefix, full).command("/a"))

    assert (outcome.exit_code, outcome.windows) == (1, [])


# Where an unattended installation puts the product's file, by Windows kind. The
# Program Files folder of a 32-bit program on 64-bit Windows is the "(x86)" one; a
# 64-bit product goes to the native one. A product for the other kind of Windows is
# refused silently in automatic mode and installs nothing.
PLACES = [
    ("Quill Any", "", "", {"win64": "C:\\Program Files (x86)\\Quill Any",
                           "win32": "C:\\Program Files\\Quill Any"}),
    ("Quill Wide", 'bitness = "64"', "", {"win64": "C:\\Program Files\\Quill Wide",
                                          "win32": None}),
    ("Quill Narrow", 'bitness = "32"', "", {"win64": None,
                                            "win32": "C:\\Program Files\\Quill Narrow"}),
    ("Quill Sub", "", 'install_dir = "Tessellon Tests\\\\Quill Sub"',
     {"win64": "C:\\Program Files (x86)\\Tessellon Tests\\Quill Sub",
      "win32": "C:\\Program Files\\Tessellon Tests\\Quill Sub"}),
    ("Quill Wide Sub", 'bitness = "64"', 'install_dir = "Tessellon Tests\\\\Quill Wide Sub"',
     {"win64": "C:\\Program Files\\Tessellon Tests\\Quill Wide Sub", "win32": None}),
]


@pytest.mark.parametrize("name, product_extra, folders, expected", PLACES,
                         ids=[p[0] for p in PLACES])
def test_default_installation_directory_is_below_program_files(driver, wine_prefix, tools, name,
                                                               product_extra, folders,
                                                               expected):
    installer = build_product(tools, name, product_extra=product_extra, folders=folders)
    candidates = [f"C:\\Program Files{x86}\\{sub}{name}\\quill.txt"
                  for x86 in ("", " (x86)") for sub in ("", "Tessellon Tests\\")]

    outcome = run_to_end(driver, staged(wine_prefix, installer).command("/a"))

    assert (outcome.exit_code, outcome.windows) == (1, [])
    want = expected[wine_prefix.arch]
    landed = [c for c in candidates if wine_prefix.host_path(c).is_file()]
    assert landed == ([f"{want}\\quill.txt"] if want else [])
    if want:
        assert wine_prefix.host_path(f"{want}\\quill.txt").read_bytes() == \
            b"A feather for writing.\r\n"
