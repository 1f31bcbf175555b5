"""Who an installation is for, and the rights its programs ask for: the manifest level
of each kind of package, read back from the built installer and from the uninstaller
that the installation leaves."""

from pathlib import Path

import pytest

from conftest import BENCH_DIR, Program, run_to_end
from installers import Tools
from pe_manifest import execution_level

WINE_ARCHES = ("win64",)

FILES = {"files/readme.txt": "readme\r\n"}


@pytest.fixture(scope="module")
def tools(host_tools, mutate_tool, pytestconfig, tmp_path_factory):
    return Tools(host_tools, mutate_tool, pytestconfig.getoption("engine"),
                 tmp_path_factory.mktemp("scope"))


def project_text(name, run="", product="", build=""):
    return (f'[product]\nname = "{name}"\nversion = "1.0"\npublisher = "Tessellon Tests"\n'
            f"{product}\n[run]\n{run}\n[build]\n{build}\n"
            '[[file]]\nsource = "files/readme.txt"\nname = "readme.txt"\n')


def build(tools, label, **kwargs):
    return tools.build(tools.project(label, project_text(label, **kwargs), FILES), label)


# Machine-wide products write Program Files and HKLM; "recommended" lets a standard
# user run as they are. The uninstaller of a machine-wide product always needs the
# rights to remove what the installation wrote.
KINDS = [
    ("machine-required", 'admin = "required"', "", "requireAdministrator", "requireAdministrator"),
    ("machine-none", 'admin = "none"', "", "requireAdministrator", "requireAdministrator"),
    ("machine-recommended", 'admin = "recommended"', "", "highestAvailable",
     "requireAdministrator"),
]


@pytest.mark.parametrize("stripped", [True, False], ids=["stripped", "full"])
def test_installer_and_uninstaller_ask_for_the_level_of_the_package(driver, wine_prefix, tools,
                                                                     stripped):
    for label, run, product, installer_level, uninstaller_level in KINDS:
        label = f"{label}-{'stripped' if stripped else 'full'}"
        installer = build(tools, label, run=run, product=product,
                          build=f"strip_uninstaller = {'true' if stripped else 'false'}")
        assert execution_level(installer.read_bytes()) == installer_level, label
        assert tools.inspect_json(installer)["description"]["execution_level"] == installer_level

        directory = f"C:\\Levels\\{label}"
        program = Program(wine_prefix.stage(installer, f"{BENCH_DIR}\\{Path(installer).name}"))
        assert run_to_end(driver, program.command(f'/a /d:"{directory}"'),
                          timeout=120).exit_code == 1
        uninstaller = wine_prefix.host_path(f"{directory}\\Uninstall\\Uninstall.exe").read_bytes()
        assert execution_level(uninstaller) == uninstaller_level, label
