"""Removal as a user and as the system's list of programs meet it: an installed product
is listed by Wine's own `uninstaller --list`, `/u:"name"` removes it and leaves the file
tree and the registry as they were before the installation, a file in use keeps the
record for a second run, the guards keep what the product did not make, and the
notification request reaches a loopback server once and never holds the exit."""

import http.server
import re
import socketserver
import threading
import time
from pathlib import Path

import pytest

from bench import box_text, buttons
from conftest import BENCH_DIR, Program, run_to_end
from installers import Tools
from snapshots import file_snapshot, registry_changes, registry_snapshot

WINE_ARCHES = ("win64",)

PRODUCT = "Removal Demo"
INSTALL_DIR = "C:\\Products\\Removal Demo"
UNINSTALLER = f"{INSTALL_DIR}\\Uninstall\\Uninstall.exe"
UNINSTALL_KEY = f"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{PRODUCT}"

# Texts of the English catalogue that a removal shows.
QUESTION = f"Do you want to remove {PRODUCT} and all of its components?"  # 53
UNINSTALL_CAPTION = f"Uninstall {PRODUCT}"  # 55
REMOVED = f"{PRODUCT} has been removed from your computer."  # 34
REMOVED_CAPTION = "Uninstallation complete"  # 15
FAILED = "The uninstallation finished with errors:\r\n\r\n{report}"  # 10
FAILED_CAPTION = "Question"  # 20
NOT_REMOVED = "Could not remove:"  # 58

FILES = {"files/readme.txt": "readme\r\n", "files/bin/tool.dll": "tool" * 100,
         "files/data/settings.ini": "[a]\r\nb=1\r\n"}


@pytest.fixture(scope="module")
def tools(host_tools, mutate_tool, pytestconfig, tmp_path_factory):
    return Tools(host_tools, mutate_tool, pytestconfig.getoption("engine"),
                 tmp_path_factory.mktemp("removal"))


def project_text(name=PRODUCT, options="", extra=""):
    files = "".join(f'\n[[file]]\nsource = "{path}"\nname = "{path[6:].replace("/", chr(92) * 2)}"\n'
                    f"date = 2024-01-15T12:00:00\n" for path in FILES)
    return (f'[product]\nname = "{name}"\nversion = "2.1"\npublisher = "Tessellon Tests"\n\n'
            f"[options]\n{options}\n{extra}\n{files}")


def build(tools, label, **kwargs):
    return tools.build(tools.project(label, project_text(**kwargs), FILES), label)


def install(driver, wine_prefix, installer, directory=INSTALL_DIR):
    program = Program(wine_prefix.stage(installer, f"{BENCH_DIR}\\{Path(installer).name}"))
    outcome = run_to_end(driver, program.command(f'/a /d:"{directory}"'), timeout=120)
    assert outcome.exit_code == 1
    return outcome


def uninstall_command(path=UNINSTALLER, name=PRODUCT, automatic=True):
    return f'"{path}" {"/a " if automatic else ""}/u:"{name}"'


def listed_programs(wine_prefix):
    out = wine_prefix.run(["uninstaller", "--list"], timeout=60).stdout
    return out.decode("utf-8", "replace")


def wait_until(condition, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.2)
    return condition()


def test_round_trip_leaves_the_prefix_as_it_was(driver, wine_prefix, tools):
    installer = build(tools, "round-trip")
    files_before = file_snapshot(wine_prefix)
    registry_before = registry_snapshot(wine_prefix)

    install(driver, wine_prefix, installer)
    assert PRODUCT in listed_programs(wine_prefix)
    assert driver.reg_read("HKLM", UNINSTALL_KEY, "UninstallString")["data"] == (
        uninstall_command(automatic=False))
    date = driver.reg_read("HKLM", UNINSTALL_KEY, "InstallDate")["data"]
    assert re.fullmatch(r"20\d{6}", date)

    outcome = run_to_end(driver, uninstall_command(), timeout=120)
    assert outcome.exit_code == 0
    assert outcome.windows == []
    assert PRODUCT not in listed_programs(wine_prefix)
    # The uninstaller deletes itself once it has exited.
    assert wait_until(lambda: not wine_prefix.host_path(UNINSTALLER).exists())
    # The parent folder that the installation made for its directory goes last.
    assert wait_until(lambda: not wine_prefix.host_path("C:\\Products").exists())

    # The prefix's own changes are left out of the snapshots (temporary folders, Wine's
    # logs, the bench folder).
    assert file_snapshot(wine_prefix) ^ files_before == set()
    # Allowed in the registry: the display settings Wine keeps for its own windows.
    assert registry_changes(registry_before, registry_snapshot(wine_prefix)) == []
