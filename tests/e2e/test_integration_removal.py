"""The product's integrations undone: the product of test_integrations (shortcuts in a
start-menu folder of its own and on the desktop, registry items of several types in the
machine's 32-bit view, the user's hive and every profile, two associations of one type,
one of them on an extension that existed with values of its own which a third
association gives another type, a verb added to a type that existed with its icon, the
machine's PATH,
firewall lines) installed twice and removed with `/a /u:`. Afterwards the file tree and
the registry equal their state before the first installation except for what the
product keeps on purpose ("Install.LOG" by its flag, a registry value marked to stay),
the PATH value is the same bytes, and nothing is left in the user's temporary folder."""

import re

import pytest

from conftest import BENCH_DIR, Program, run_to_end
from test_integrations import (ENVIRONMENT, PRODUCT_DIR, PROJECT, install, install_log,
                               lnkinfo, path_value, tools)  # noqa: F401
from snapshots import file_snapshot, registry_changes, registry_snapshot
from test_removal import wait_until

WINE_ARCHES = ("win64",)

PRODUCT = "Acme Tool"
UNINSTALLER = f"{PRODUCT_DIR}\\Uninstall\\Uninstall.exe"
SHELL_FOLDERS = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"

# The integrations' project with the installation log kept at removal, and registry
# items in the user's hive and in every profile, each with its key record so that the
# removal takes the key as well as the values; one value is kept on purpose.
REMOVAL_PROJECT = PROJECT.replace(
    "add_to_path = true\n", "add_to_path = true\nkeep_install_log = true\n").replace(
    '\\\\HKLM\\\\Software\\\\Acme\\\\Items,Never,1,x,1,\n',
    '\\\\HKLM\\\\Software\\\\Acme\\\\Items,Never,1,x,1,\n'
    '\\\\HKLM\\\\Software\\\\Acme\\\\Kept,Stays,1,yes,,1\n'
    '\\\\HKCU\\\\Software\\\\Acme User\n'
    '\\\\HKCU\\\\Software\\\\Acme User,Mode,4,2,,\n'
    '\\\\HKAU\\\\Software\\\\Acme Profiles\n'
    '\\\\HKAU\\\\Software\\\\Acme Profiles,Text,2,%TEMP%\\\\acme,,\n')
# A third association gives the extension that existed another type: its value from
# before the installation is the backup both associations keep, and comes back. A fourth
# adds a verb, and no icon, to the type another extension already had; the type keeps
# its icon.
REMOVAL_PROJECT += r'''
[[association]]
extension = ".acmeold"
type_name = "Acme.Other"
verb = "open"
command = "\"%InstallDir%\\app.exe\" /other \"%1\""

[[association]]
extension = ".acmeseen"
type_name = ""
verb = "acmeview"
verb_text = "View with Acme"
command = "\"%InstallDir%\\app.exe\" /view \"%1\""
'''
SEEDED = [["HKCR\\.acmeold", "/v", "Content Type", "/d", "text/old"],
          ["HKCR\\.acmeold", "/ve", "/d", "Old.Type"],
          ["HKCR\\.acmeseen", "/ve", "/d", "Acme.Seen"],
          ["HKCR\\Acme.Seen", "/ve", "/d", "Seen document"],
          ["HKCR\\Acme.Seen\\DefaultIcon", "/ve", "/d", "seen.exe,2"]]
assert REMOVAL_PROJECT.count("Acme Profiles") == 2 and "keep_install_log" in REMOVAL_PROJECT

MACHINE = "[HKEY_LOCAL_MACHINE\\Software"
KEPT_KEY = f"{MACHINE}\\Acme\\Kept]"


@pytest.fixture(scope="module")
def installer(tools):  # noqa: F811
    project = tools.project("acme-removal", REMOVAL_PROJECT,
                            {"app.exe": b"MZ not really a program",
                             "data/readme.txt": "Read me\r\n"})
    return tools.build(project, "acme-removal")


def temp_folders(wine_prefix):
    """The users' temporary folders with what they hold."""
    return {str(entry.relative_to(wine_prefix.drive_c))
            for temp in (wine_prefix.drive_c / "users").glob("*/Temp")
            for entry in temp.iterdir()}


def export(wine_prefix, key):
    """The key as "reg export" writes it: its exact bytes."""
    target = "C:\\bench\\export.reg"
    wine_prefix.run(["reg", "export", key, target, "/y"], timeout=60, check=True)
    return wine_prefix.host_path(target).read_bytes()


@pytest.fixture(scope="module")
def removed(driver, wine_prefix, installer):
    """The prefix before the first installation, after two, and after the removal."""
    for key in SEEDED:
        wine_prefix.run(["reg", "add", *key, "/f"], check=True)
    state = {"files": file_snapshot(wine_prefix), "registry": registry_snapshot(wine_prefix),
             "environment": export(wine_prefix, f"HKLM\\{ENVIRONMENT}"),
             "path": path_value(driver), "temp": temp_folders(wine_prefix)}
    state["installs"] = [install(driver, wine_prefix, installer) for _ in range(2)]
    folders = {name: driver.reg_read("HKCU", SHELL_FOLDERS, name)["data"]
               for name in ("Programs", "Desktop")}
    state["links"] = [f"{folders['Programs']}\\Acme\\Tools\\Run Acme.LNK",
                      f"{folders['Desktop']}\\Acme.lnk Viewer.LNK",
                      f"{PRODUCT_DIR}\\Uninstall\\Uninstall {PRODUCT}.LNK"]
    state["programs"] = folders["Programs"]
    state["installed_links"] = [lnkinfo(wine_prefix.host_path(link)) for link in state["links"]]
    state["log"] = install_log(wine_prefix)
    state["backup"] = driver.reg_read("HKCR", ".acmeold", "Acme Tool Backup", 0)
    state["seen"] = driver.reg_read("HKCR", "Acme.Seen\\shell\\acmeview\\command", "", 0)
    state["record"] = wine_prefix.host_path(f"{PRODUCT_DIR}\\Uninstall\\Uninstall.DAT").read_bytes()
    state["removal"] = run_to_end(driver, f'"{UNINSTALLER}" /a /u:"{PRODUCT}"', timeout=120)
    assert wait_until(lambda: not wine_prefix.host_path(UNINSTALLER).exists())
    return state


def test_both_installations_and_the_removal_end_without_a_box(removed):
    assert [(o.exit_code, o.windows) for o in removed["installs"]] == [(1, [])] * 2
    assert (removed["removal"].exit_code, removed["removal"].windows) == (0, [])


def test_shortcuts_and_their_start_menu_folder_are_gone(wine_prefix, removed):
    assert [fields["Local path"] for fields in removed["installed_links"][:2]] == [
        f"{PRODUCT_DIR}\\app.exe"] * 2
    for link in removed["links"]:
        assert not wine_prefix.host_path(link).exists(), link
    assert not wine_prefix.host_path(f"{removed['programs']}\\Acme").exists()
    assert wine_prefix.host_path(removed["programs"]).is_dir()


def test_the_file_tree_is_as_before_but_for_the_kept_log(wine_prefix, removed):
    # The log is the one product file left; its folders stay with it.
    log = wine_prefix.host_path(f"{PRODUCT_DIR}\\Uninstall\\Install.LOG")
    assert log.read_bytes().decode("cp1252") == removed["log"]
    assert wait_until(lambda: file_snapshot(wine_prefix) ^ removed["files"] == {
        "Products/", "Products/Acme/", "Products/Acme/Uninstall/",
        f"Products/Acme/Uninstall/Install.LOG {log.stat().st_size}"})


def test_the_registry_is_as_before_but_for_the_kept_value(wine_prefix, removed):
    assert registry_changes(removed["registry"], registry_snapshot(wine_prefix)) == sorted([
        f"{MACHINE}\\Acme]", KEPT_KEY, f'{KEPT_KEY} "Stays"="yes"'])


def test_the_extension_that_existed_keeps_its_own_value(driver, removed):
    assert b"[Associations]\r\n.acmedoc~!~Acme.Document~!~open\r\n" in removed["record"]
    assert driver.reg_read("HKCR", ".acmeold", "Content Type", 0)["data"] == "text/old"
    assert removed["backup"]["data"] == "Old.Type"
    assert driver.reg_read("HKCR", ".acmeold", "", 0)["data"] == "Old.Type"
    assert driver.reg_read("HKCR", ".acmeold", "Acme Tool Backup", 0) is None
    assert driver.reg_list("HKCR", ".acmedoc", 0) is None
    for created in ("Acme.Document", "Acme.Other"):
        assert driver.reg_list("HKCR", created, 0) is None
    # The type that existed had the verb added and keeps its own icon.
    assert removed["seen"]["data"] == f'"{PRODUCT_DIR}\\app.exe" /view "%1"'
    assert driver.reg_read("HKCR", "Acme.Seen\\DefaultIcon", "", 0)["data"] == "seen.exe,2"
    assert driver.reg_list("HKCR", "Acme.Seen\\shell", 0) is None


def test_path_is_the_same_bytes_as_before(wine_prefix, driver, removed):
    assert path_value(driver) == removed["path"]
    assert export(wine_prefix, f"HKLM\\{ENVIRONMENT}") == removed["environment"]


def test_the_firewall_lines_are_saved_for_the_removal(removed):
    # Wine's firewall objects accept the exceptions (they keep nothing a test could read
    # back); each installation logs them and the record keeps them for the removal, whose
    # calls the unit tests pin.
    added = ["Added firewall exception: TCP port 8080", "Added firewall exception: UDP port 8080",
             f"Added firewall exception: {PRODUCT_DIR}\\app.exe"]
    assert re.findall(r"^.*firewall.*$", removed["log"], re.MULTILINE | re.IGNORECASE) == [
        line + "\r" for line in added] * 2
    assert b"[Firewall]\r\n8080;Acme web;3;\r\napp.exe;Acme app;0;\r\n" in removed["record"]


def test_nothing_is_left_in_the_temporary_folders(wine_prefix, removed):
    assert wait_until(lambda: temp_folders(wine_prefix) == removed["temp"]), \
        sorted(temp_folders(wine_prefix) ^ removed["temp"])



PROJECT_64 = r'''
[product]
name = "Acme Wide"
version = "1.0"
registry_key = "Acme Wide\\Tool"
bitness = "64"

[run]
registry_items = """
\\HKLM\\Software\\Acme Wide\\Items
\\HKLM\\Software\\Acme Wide\\Items,Text,1,%InstallDir%,,
\\HKLM\\Software\\Acme Wide\\Items,Count,4,3,,
"""

[[file]]
source = "app.exe"
'''


def test_a_64_bit_product_removes_its_items_from_the_64_bit_view(
        driver, wine_prefix, tools, removed):  # noqa: F811
    """After the round trip above, in the same prefix: the product's own key and its items
    live in the machine's 64-bit view and leave it with the removal."""
    installer = tools.build(tools.project("acme-wide", PROJECT_64, {"app.exe": b"MZ"}),
                            "acme-wide")
    directory = "C:\\Products\\Acme Wide"
    registry_before = registry_snapshot(wine_prefix)
    program = Program(wine_prefix.stage(installer, f"{BENCH_DIR}\\acme-wide.exe"))
    assert run_to_end(driver, program.command(f'/a /d:"{directory}"')).exit_code == 1
    key = "Software\\Acme Wide\\Items"
    assert driver.reg_read("HKLM", key, "Count", 64)["data"] == 3
    assert driver.reg_list("HKLM", key, 0) is None
    assert driver.reg_list("HKLM", "Software\\Acme Wide\\Tool", 64) is not None

    uninstaller = f"{directory}\\Uninstall\\Uninstall.exe"
    outcome = run_to_end(driver, f'"{uninstaller}" /a /u:"Acme Wide"', timeout=120)
    assert (outcome.exit_code, outcome.windows) == (0, [])
    assert driver.reg_list("HKLM", "Software\\Acme Wide", 64) is None
    assert registry_changes(registry_before, registry_snapshot(wine_prefix)) == []
    assert wait_until(lambda: not wine_prefix.host_path(directory).exists())
