"""The product in the system as an unattended installation leaves it: shortcuts read
back by Debian's lnkinfo, registry items with their exact types and bytes in the
product's view, file associations beside keys that existed before, the machine's PATH
(once, however often the product is installed) and the firewall step on a system
without the firewall service."""

import subprocess
from pathlib import Path

import pytest

from conftest import BENCH_DIR, Program, run_to_end
from installers import Tools

WINE_ARCHES = ("win64",)

PRODUCT_DIR = "C:\\Products\\Acme"
ENVIRONMENT = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment"

PROJECT = r'''
[product]
name = "Acme Tool"
version = "1.0"
registry_key = "Acme\\Tool"

[folders]
install_dir = "Acme"
start_menu = "Acme"

[options]
always_write_log = true
log_each_item = true
add_to_path = true
uninstaller_shortcut_in_uninstall_folder = true

[run]
registry_items = """
\\HKLM\\Software\\Acme\\Items
\\HKLM\\Software\\Acme\\Items,Text,1,%InstallDir%\\app.exe,,
\\HKLM\\Software\\Acme\\Items,Count,4,-1,,
\\HKLM\\Software\\Acme\\Items,Bytes,3,0A 0b ff,,
\\HKLM\\Software\\Acme\\Items,Big,11,4294967297,,
\\HKLM\\Software\\Acme\\Items,Never,1,x,1,
"""
firewall = "8080;Acme web;3;\r\napp.exe;Acme app;0;\r\n"

[[shortcut]]
target = "%InstallDir%\\app.exe"
name = "Tools\\Run Acme"
icon = "%InstallDir%\\data\\acme.ico"
arguments = "--start here"
working_folder = "%InstallDir%\\data"
start_menu = true
show_state = 2

[[shortcut]]
target = "%InstallDir%\\app.exe"
name = "Acme.lnk Viewer"
desktop = true
start_menu = false

[[association]]
extension = "acmedoc"
type_name = "Acme.Document"
description = "Acme document"
verb = "open"
verb_text = "&Open with Acme"
command = "\"%InstallDir%\\app.exe\" \"%1\""
icon = "%InstallDir%\\app.exe,0"
flags = 1

[[association]]
extension = ".acmeold"
type_name = "Acme.Document"
verb = "open"
command = "\"%InstallDir%\\app.exe\" \"%1\""

[[file]]
source = "app.exe"

[[file]]
source = "data/readme.txt"
name = "data\\readme.txt"
'''


@pytest.fixture(scope="module")
def tools(host_tools, mutate_tool, pytestconfig, tmp_path_factory):
    return Tools(host_tools, mutate_tool, pytestconfig.getoption("engine"),
                 tmp_path_factory.mktemp("integrations"))


@pytest.fixture(scope="module")
def installer(tools):
    project = tools.project("acme", PROJECT, {"app.exe": b"MZ not really a program",
                                              "data/readme.txt": "Read me\r\n"})
    return tools.build(project, "acme")


def install(driver, wine_prefix, installer):
    program = Program(wine_prefix.stage(installer, f"{BENCH_DIR}\\acme.exe"))
    return run_to_end(driver, program.command(f'/a /d:"{PRODUCT_DIR}"'))


def lnkinfo(path):
    """lnkinfo's fields of a link file: {"Local path": ..., ...}."""
    out = subprocess.run(["lnkinfo", str(path)], capture_output=True, text=True,
                         timeout=60, check=True).stdout
    fields = {}
    for line in out.splitlines():
        name, sep, value = line.strip().partition(":")
        if sep and value:
            fields.setdefault(name.strip(), value.strip())
    return fields


def path_value(driver):
    return driver.reg_read("HKLM", ENVIRONMENT, "Path", 64)


def install_log(wine_prefix):
    path = wine_prefix.host_path(f"{PRODUCT_DIR}\\Uninstall\\Install.LOG")
    return path.read_bytes().decode("cp1252")


@pytest.fixture(scope="module")
def installed(driver, wine_prefix, installer):
    """The state before the first installation, then two installations of the product."""
    wine_prefix.run(["reg", "add", "HKCR\\.acmeold", "/v", "Content Type", "/d", "text/old",
                     "/f"], check=True)
    before = {"path": path_value(driver)}
    first = install(driver, wine_prefix, installer)
    after_first = path_value(driver)
    second = install(driver, wine_prefix, installer)
    return {"before": before, "outcomes": (first, second), "path_after_first": after_first}


def test_installations_end_without_a_box(installed):
    for outcome in installed["outcomes"]:
        assert (outcome.exit_code, outcome.windows) == (1, [])


def test_shortcuts_read_back_with_lnkinfo(wine_prefix, driver, installed):
    programs = driver.reg_read(
        "HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
        "Programs")["data"]
    desktop = driver.reg_read(
        "HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
        "Desktop")["data"]
    run = wine_prefix.host_path(f"{programs}\\Acme\\Tools\\Run Acme.LNK")
    assert run.is_file(), run
    fields = lnkinfo(run)
    assert fields["Local path"] == f"{PRODUCT_DIR}\\app.exe"
    assert fields["Command line arguments"] == "--start here"
    assert fields["Working directory"] == f"{PRODUCT_DIR}\\data"
    # The icon path is expanded like the target, not taken from the uninstall data folder.
    assert fields["Icon location"] == f"{PRODUCT_DIR}\\data\\acme.ico"
    # A name with ".lnk" inside it still gets its extension and is a link.
    viewer = wine_prefix.host_path(f"{desktop}\\Acme.lnk Viewer.LNK")
    assert viewer.is_file(), viewer
    assert lnkinfo(viewer)["Local path"] == f"{PRODUCT_DIR}\\app.exe"
    uninstaller = wine_prefix.host_path(f"{PRODUCT_DIR}\\Uninstall\\Uninstall Acme Tool.LNK")
    assert lnkinfo(uninstaller)["Command line arguments"] == '/u:"Acme Tool"'


def test_the_list_of_programs_shows_the_uninstallers_icon_and_offers_no_change_or_repair(
        driver, installed):
    key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Acme Tool"
    values = {name: (driver.reg_read("HKLM", key, name, 0) or {}).get("data")
              for name in ("DisplayIcon", "NoModify", "NoRepair")}
    assert values == {"DisplayIcon": f"{PRODUCT_DIR}\\Uninstall\\Uninstall.exe",
                      "NoModify": 1, "NoRepair": 1}


def test_registry_items_have_their_types_and_bytes_in_the_products_view(driver, installed):
    key = "Software\\Acme\\Items"
    # A 32-bit product: its keys are in the 32-bit view, not in the native one.
    assert driver.reg_read("HKLM", key, "Count", 64) is None
    assert driver.reg_read("HKLM", key, "Text", 0) == {
        "ok": True, "type": "REG_SZ", "size": 2 * (len(PRODUCT_DIR) + len("\\app.exe") + 1),
        "data": f"{PRODUCT_DIR}\\app.exe"}
    assert driver.reg_read("HKLM", key, "Count", 0)["data"] == 0xFFFFFFFF
    assert driver.reg_read("HKLM", key, "Bytes", 0)["data"] == "0a0bff"
    big = driver.reg_read("HKLM", key, "Big", 0)
    assert (big["type"], big["size"]) == ("REG_QWORD", 8)
    assert driver.reg_read("HKLM", key, "Never", 0) is None
    assert driver.reg_list("HKLM", "Software\\Acme\\Tool", 0) is not None


def test_associations_beside_what_existed(driver, installed):
    assert driver.reg_read("HKCR", ".acmedoc", "", 0)["data"] == "Acme.Document"
    assert driver.reg_read("HKCR", "Acme.Document", "", 0)["data"] == "Acme document"
    assert driver.reg_read("HKCR", "Acme.Document\\shell\\open\\command", "", 0)["data"] == \
        f'"{PRODUCT_DIR}\\app.exe" "%1"'
    assert driver.reg_read("HKCR", "Acme.Document\\DefaultIcon", "", 0)["data"] == \
        f"{PRODUCT_DIR}\\app.exe,0"
    # The extension that existed keeps its own value beside the new type.
    assert driver.reg_read("HKCR", ".acmeold", "", 0)["data"] == "Acme.Document"
    assert driver.reg_read("HKCR", ".acmeold", "Content Type", 0)["data"] == "text/old"


def test_path_holds_the_directory_once_and_keeps_its_type(driver, installed):
    before = installed["before"]["path"]
    after = path_value(driver)
    assert after["type"] == before["type"] == "REG_EXPAND_SZ"
    assert after["data"] == before["data"] + ";" + PRODUCT_DIR
    assert installed["path_after_first"] == after


def test_firewall_step_logs_what_it_did_and_goes_on(wine_prefix, installed):
    log = install_log(wine_prefix)
    connected = "Added firewall exception: TCP port 8080\r\n" in log
    if connected:
        assert "Added firewall exception: UDP port 8080\r\n" in log
        assert f"Added firewall exception: {PRODUCT_DIR}\\app.exe\r\n" in log
    else:
        assert "Failed to connect to the firewall service: code " in log
    saved = wine_prefix.host_path(f"{PRODUCT_DIR}\\Uninstall\\Uninstall.DAT").read_bytes()
    assert (b"[Firewall]\r\n8080;Acme web;3;\r\n" in saved) == connected
    assert b"[Associations]\r\n.acmedoc~!~Acme.Document~!~open\r\n" in saved
