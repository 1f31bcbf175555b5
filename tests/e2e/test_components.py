"""Components a product registers, with real fixtures under Wine: in-process COM
servers of our own (one that registers, one whose registration fails, one that faults),
a type library compiled by widl, a Windows Installer package built by wixl, a TrueType
font, a control-panel applet, a driver INF, counted shared files and a bound
executable. One 32-bit product carries them all; it is installed twice (the second run
must neither count the shared files again nor forget its font) and removed with /u:.
A 64-bit product's COM servers go through the system's regsvr32. Each kind is checked
after the installation, and after the removal the prefix is compared with its state
before (every allowed difference named). All of it runs in one prefix group."""

import re
import time
from datetime import datetime, timezone
from pathlib import Path

import pytest

from conftest import BENCH_DIR, Program, run_to_end
from installers import Tools
from snapshots import file_snapshot, registry_changes, registry_snapshot

WINE_ARCHES = ("win64",)

PRODUCT = "Component Demo"
INSTALL_DIR = "C:\\Products\\Component Demo"
UNINSTALLER = f"{INSTALL_DIR}\\Uninstall\\Uninstall.exe"
UNINSTALL_KEY = f"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{PRODUCT}"

SYSTEM_DIR = "C:\\windows\\system32"  # as the 32-bit engine names it
SHARED_DIR = "C:\\Program Files (x86)\\Common Files\\Tessellon Tests"
SHARED_DLLS = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs"
FONTS_KEY = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"
APPLETS_KEY = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Control Panel\\Cpls"

COM_SERVER = f"{SYSTEM_DIR}\\tess-fixture-com.dll"
FAILING_SERVER = f"{SYSTEM_DIR}\\tess-fixture-failing.dll"
CRASHING_SERVER = f"{SYSTEM_DIR}\\tess-fixture-crashing.dll"
TYPE_LIBRARY = f"{SYSTEM_DIR}\\tess-fixture-types.tlb"
OWN_SHARED = f"{SHARED_DIR}\\tess-shared-own.dll"
OTHER_SHARED = f"{SHARED_DIR}\\tess-shared-other.dll"  # also used by another product

# The fixtures' own identities (tests/components/).
CLASS_KEY = "CLSID\\{5D3C0C59-4B1E-4C55-9E0A-2F6C9D1A7B10}"
TYPELIB_KEY = "TypeLib\\{5D3C0C59-4B1E-4C55-9E0A-2F6C9D1A7B01}"
INTERFACE_KEY = "Interface\\{5D3C0C59-4B1E-4C55-9E0A-2F6C9D1A7B02}"
MSI_PRODUCT = "Tessellon Fixture Package"
MSI_PRODUCT_CODE = "{6A1F2B3C-4D5E-4F60-8172-93A4B5C6D7E8}"
MSI_PACKED_CODE = "C3B2F1A6E5D406F41827394A5B6C7D8E"  # the code as the service keys it
MSI_FILE = "C:\\Program Files (x86)\\Tessellon Fixture Package\\notes.txt"
FONT_TITLE = "Tessellon Fixture Mono (TrueType)"
FONT_FILE = "tessfixture.ttf"
APPLET = "Tessellon Fixture Applet"
INF_DESTINATION = "C:\\windows\\inf\\fixture-driver.inf"

PROJECT = r'''
[product]
name = "Component Demo"
version = "1.0"
publisher = "Tessellon Tests"

[options]
always_write_log = true
log_each_item = true
bind_executables = true

[[file]]
source = "fixture-com.dll"
name = "tess-fixture-com.dll"
kind = "system_com_server"

[[file]]
source = "fixture-crashing.dll"
name = "tess-fixture-crashing.dll"
kind = "system_com_server"

[[file]]
source = "fixture-failing.dll"
name = "tess-fixture-failing.dll"
kind = "system_com_server"

[[file]]
source = "fixture-types.tlb"
name = "tess-fixture-types.tlb"
kind = "system_type_library"

[[file]]
source = "fixture-package.msi"
kind = "msi_package"
remove_msi_on_uninstall = true
package_option = 2

[[file]]
source = "fixture-font.ttf"
name = "tessfixture.ttf"
kind = "font"
text = "Tessellon Fixture Mono (TrueType)"

[[file]]
source = "fixture-com.dll"
name = "fixture.cpl"
kind = "control_panel_applet"
text = "Tessellon Fixture Applet"

[[file]]
source = "fixture-driver.inf"
kind = "driver_inf"

[[file]]
source = "shared-own.dll"
name = "tess-shared-own.dll"
kind = "shared"

[[file]]
source = "shared-other.dll"
name = "tess-shared-other.dll"
kind = "shared"

[[file]]
source = "bound.exe"
date = 2024-01-15T12:00:00
'''

FIXTURE_FILES = ("fixture-com.dll", "fixture-crashing.dll", "fixture-failing.dll", "fixture-types.tlb",
                 "fixture-package.msi", "fixture-font.ttf", "fixture-driver.inf")
SHARED_OTHER_BYTES = b"shared by two products" * 10


@pytest.fixture(scope="module")
def installer(host_tools, mutate_tool, pytestconfig, tmp_path_factory, component_fixtures,
              launch_fixture):
    tools = Tools(host_tools, mutate_tool, pytestconfig.getoption("engine"),
                  tmp_path_factory.mktemp("components"))
    missing = [name for name in FIXTURE_FILES if not (component_fixtures / name).is_file()]
    if missing:
        pytest.skip(f"component fixtures not built: {missing}")
    files = {name: (component_fixtures / name).read_bytes() for name in FIXTURE_FILES}
    files["shared-own.dll"] = b"shared by this product only" * 10
    files["shared-other.dll"] = SHARED_OTHER_BYTES
    files["bound.exe"] = Path(launch_fixture).read_bytes()
    return tools.build(tools.project("components", PROJECT, files), "components")


def run(driver, command):
    outcome = run_to_end(driver, command, timeout=180)
    return outcome.exit_code, [w.get("text") for w in outcome.windows]


def wait_for_self_deletion(wine_prefix, install_dir, timeout=30):
    """The uninstaller deletes itself and its folders once it has exited."""
    deadline = time.monotonic() + timeout
    while wine_prefix.host_path(install_dir).exists():
        assert time.monotonic() < deadline, f"{install_dir} is still there"
        time.sleep(0.2)


def reg(wine_prefix, *args):
    wine_prefix.run(["reg", *args], timeout=60, check=True)


@pytest.fixture(scope="module")
def round_trip(driver, wine_prefix, installer):
    """Another product's use of a shared file, the snapshots, two installations and the
    removal; what a test needs to see at each stage."""
    # Another product installed tess-shared-other.dll and counted it once.
    other = wine_prefix.host_path(OTHER_SHARED)
    other.parent.mkdir(parents=True, exist_ok=True)
    other.write_bytes(SHARED_OTHER_BYTES)
    reg(wine_prefix, "add", f"HKLM\\{SHARED_DLLS}", "/v", OTHER_SHARED, "/t", "REG_DWORD",
        "/d", "1", "/f", "/reg:32")
    files_before = file_snapshot(wine_prefix)
    registry_before = registry_snapshot(wine_prefix)

    program = Program(wine_prefix.stage(installer, f"{BENCH_DIR}\\components.exe"))
    state = {"installs": [run(driver, program.command(f'/a /d:"{INSTALL_DIR}"'))
                          for _ in range(2)]}
    log_path = wine_prefix.host_path(f"{INSTALL_DIR}\\Uninstall\\Install.LOG")
    state["log"] = log_path.read_bytes().decode("cp1252")
    state["dat"] = wine_prefix.host_path(
        f"{INSTALL_DIR}\\Uninstall\\Uninstall.DAT").read_bytes().decode("cp1252")
    state["installed"] = read_components(driver, wine_prefix)
    state["listed"] = listed_programs(wine_prefix)
    state["key"] = {name: data(driver.reg_read("HKLM", UNINSTALL_KEY, name))
                    for name in ("SharedFiles", "ProductFonts")}
    state["bound_time"] = wine_prefix.host_path(f"{INSTALL_DIR}\\bound.exe").stat().st_mtime

    state["removal"] = run(driver, f'"{UNINSTALLER}" /a /u:"{PRODUCT}"')
    # The parent folder that the installation made for its directory goes last.
    wait_for_self_deletion(wine_prefix, "C:\\Products")
    state["removed"] = read_components(driver, wine_prefix)
    state["listed_after"] = listed_programs(wine_prefix)
    state["files"] = file_snapshot(wine_prefix) ^ files_before
    state["registry"] = registry_changes(registry_before, registry_snapshot(wine_prefix))
    return state


def listed_programs(wine_prefix):
    """Wine's list of installed programs (its uninstaller, which reads what the
    installer service and the engine register), as {key name: display name}."""
    out = wine_prefix.run(["uninstaller", "--list"], timeout=60).stdout
    entries = (line.split("|||", 1) for line in out.decode("utf-8", "replace").splitlines())
    return {entry[0]: entry[1] for entry in entries if len(entry) == 2}


def data(value):
    return value and (value["type"], value["data"])


def on_disk(path):
    """Where a path of the 32-bit engine lies in the prefix: System32 is SysWOW64."""
    return path.replace(SYSTEM_DIR, "C:\\windows\\syswow64")


def read_components(driver, wine_prefix):
    """What each component put into the system. Views: 0 is the 32-bit view the product
    writes, 64 the native one."""
    def both(root, key, value):
        return {view: data(driver.reg_read(root, key, value, view)) for view in (0, 64)}

    def exists(path):
        return wine_prefix.host_path(on_disk(path)).exists()

    shared = (COM_SERVER, CRASHING_SERVER, FAILING_SERVER, TYPE_LIBRARY, OWN_SHARED, OTHER_SHARED)
    return {
        "com_server": both("HKCR", f"{CLASS_KEY}\\InprocServer32", ""),
        "threading": data(driver.reg_read("HKCR", f"{CLASS_KEY}\\InprocServer32",
                                          "ThreadingModel")),
        "typelib": both("HKCR", f"{TYPELIB_KEY}\\1.0\\0\\win32", ""),
        "interface": data(driver.reg_read("HKCR", f"{INTERFACE_KEY}\\TypeLib", "")),
        "msi_product": data(driver.reg_read(
            "HKCR", f"Installer\\Products\\{MSI_PACKED_CODE}", "ProductName", 64)),
        "msi_file": exists(MSI_FILE),
        "font": data(driver.reg_read("HKLM", FONTS_KEY, FONT_TITLE)),
        "font_file": exists(f"C:\\windows\\Fonts\\{FONT_FILE}"),
        "applet": data(driver.reg_read("HKLM", APPLETS_KEY, APPLET)),
        "inf": exists(INF_DESTINATION),
        "counts": {path: data(driver.reg_read("HKLM", SHARED_DLLS, path)) for path in shared},
        "files": {path: exists(path) for path in shared},
    }


def first_run_log(round_trip):
    """The log lines of the first installation (the second appends its own)."""
    return round_trip["log"].split("**********")[0]


def test_installations_and_removal_end_without_a_box(round_trip):
    assert round_trip["installs"] == [(1, []), (1, [])]
    assert round_trip["removal"] == (0, [])
    assert PRODUCT in round_trip["listed"]
    assert PRODUCT not in round_trip["listed_after"]


def test_com_server_registers_in_the_products_view_and_unregisters(round_trip):
    installed, removed = round_trip["installed"], round_trip["removed"]
    # The 32-bit server's class is in the 32-bit view only.
    assert installed["com_server"] == {0: ("REG_SZ", COM_SERVER), 64: None}
    assert installed["threading"] == ("REG_SZ", "Apartment")
    log = first_run_log(round_trip)
    assert f'Registering COM File "{COM_SERVER}"...OK\r\n' in log
    # A server that faults ends only its own registration; the next one is registered.
    assert (f'Registering COM File "{CRASHING_SERVER}"...CRASHED!\r\n'
            f'Registering COM File "{FAILING_SERVER}"...') in log
    # The user finds it among the run's failures at the end of the log.
    assert f"Crashed while registering COM file {CRASHING_SERVER}\r\n" in log
    # A server whose DllRegisterServer fails is logged with its result.
    assert f'Registering COM File "{FAILING_SERVER}"...FAILED, code 0x80040201\r\n' in log
    assert removed["com_server"] == {0: None, 64: None}
    assert removed["threading"] is None


def test_type_library_registers_under_the_classes_root_and_unregisters(round_trip):
    installed, removed = round_trip["installed"], round_trip["removed"]
    # Wine keeps type libraries in both views, as Windows shares the key between them.
    assert installed["typelib"][0] == ("REG_SZ", TYPE_LIBRARY)
    assert installed["interface"] == ("REG_SZ", "{5D3C0C59-4B1E-4C55-9E0A-2F6C9D1A7B01}")
    assert f'Registering Type Library "{TYPE_LIBRARY}"...OK\r\n' in first_run_log(round_trip)
    assert removed["typelib"] == {0: None, 64: None}
    assert removed["interface"] is None


def test_installer_package_is_listed_by_the_installer_service_and_removed(round_trip):
    installed, removed = round_trip["installed"], round_trip["removed"]
    assert round_trip["listed"].get(MSI_PRODUCT_CODE) == MSI_PRODUCT
    assert installed["msi_product"] == ("REG_SZ", MSI_PRODUCT)
    assert installed["msi_file"]
    package = f"{INSTALL_DIR}\\fixture-package.msi"
    assert f'Installing MSI package "{package}"...OK\r\n' in first_run_log(round_trip)
    # Installed twice, listed for removal once.
    assert round_trip["dat"].count(f'"{package}",2\r\n') == 1
    assert MSI_PRODUCT_CODE not in round_trip["listed_after"]
    assert removed["msi_product"] is None
    assert not removed["msi_file"]


def test_font_is_registered_and_removed_after_a_reinstallation(round_trip):
    installed, removed = round_trip["installed"], round_trip["removed"]
    assert installed["font"] == ("REG_SZ", FONT_FILE)
    assert installed["font_file"]
    # The second installation found the font up to date and kept it listed.
    assert round_trip["key"]["ProductFonts"] == ("REG_SZ", f'"{FONT_TITLE}" "{FONT_FILE}" ')
    assert removed["font"] is None
    assert not removed["font_file"]


def test_applet_is_registered_and_its_value_removed(round_trip):
    assert round_trip["installed"]["applet"] == ("REG_SZ", f"{INSTALL_DIR}\\fixture.cpl")
    assert f"[Registry]\r\n\\HKLM\\{APPLETS_KEY}\\{APPLET}\r\n" in round_trip["dat"]
    assert round_trip["removed"]["applet"] is None


def test_driver_goes_through_device_setup_and_back(round_trip):
    log = first_run_log(round_trip)
    inf = f"{INSTALL_DIR}\\fixture-driver.inf"
    # Wine's device setup takes the INF under its own name (Windows names it oemN.inf).
    assert (f'\r\nInstalling driver "{inf}"...OK\r\n'
            f"Final driver location: {INF_DESTINATION}\r\n") in log
    assert round_trip["installed"]["inf"]
    assert round_trip["dat"].count(f"[INF]\r\n{INF_DESTINATION}\r\n") == 1
    assert not round_trip["removed"]["inf"]


def test_shared_files_are_counted_once_per_product_and_released(round_trip):
    installed, removed = round_trip["installed"], round_trip["removed"]
    # Two installations of the product count each file once; the other product's count
    # stays beside it.
    assert installed["counts"] == {COM_SERVER: ("REG_DWORD", 1),
                                   CRASHING_SERVER: ("REG_DWORD", 1),
                                   FAILING_SERVER: ("REG_DWORD", 1),
                                   TYPE_LIBRARY: ("REG_DWORD", 1),
                                   OWN_SHARED: ("REG_DWORD", 1),
                                   OTHER_SHARED: ("REG_DWORD", 2)}
    # The list keeps each file's marker: "^" a COM server, 0xA9 a type library.
    listed = round_trip["key"]["SharedFiles"][1].split(";")
    assert sorted(listed) == sorted([f'"{COM_SERVER}^"', f'"{CRASHING_SERVER}^"',
                                     f'"{FAILING_SERVER}^"',
                                     f'"{TYPE_LIBRARY}\u00a9"', f'"{OWN_SHARED}"',
                                     f'"{OTHER_SHARED}"'])
    # Removal: the files only this product used go with their counts (the server that
    # faults in DllUnregisterServer too); the other product's file stays with its own
    # count.
    assert removed["counts"] == {COM_SERVER: None, CRASHING_SERVER: None, FAILING_SERVER: None,
                                 TYPE_LIBRARY: None, OWN_SHARED: None,
                                 OTHER_SHARED: ("REG_DWORD", 1)}
    assert removed["files"] == {COM_SERVER: False, CRASHING_SERVER: False,
                                FAILING_SERVER: False, TYPE_LIBRARY: False, OWN_SHARED: False,
                                OTHER_SHARED: True}


def test_executable_is_bound_and_keeps_its_date(round_trip):
    assert f"Binding {INSTALL_DIR}\\bound.exe : OK\r\n" in first_run_log(round_trip)
    packaged = datetime(2024, 1, 15, 12, 0, 0, tzinfo=timezone.utc).timestamp()
    assert round_trip["bound_time"] == packaged


def test_removal_leaves_the_prefix_as_it_was(round_trip):
    def without_size(entry):
        return entry if entry.endswith("/") else entry.rsplit(" ", 1)[0]

    # Allowed differences in the files: the folder where Wine's installer service caches
    # packages; the precompiled INF that Wine's device setup writes beside the INF and
    # leaves when it removes it.
    assert {without_size(entry) for entry in round_trip["files"]} == {
        "windows/Installer/", "windows/inf/fixture-driver.pnf"}
    # In the registry: the installer service's own keys, left empty; the system's
    # list of applets, which removal takes values from and never deletes.
    assert round_trip["registry"] == sorted([
        "[HKEY_LOCAL_MACHINE\\Software\\Classes\\Installer]",
        "[HKEY_LOCAL_MACHINE\\Software\\Classes\\Installer\\Features]",
        "[HKEY_LOCAL_MACHINE\\Software\\Classes\\Installer\\Products]",
        "[HKEY_LOCAL_MACHINE\\Software\\Classes\\Installer\\UpgradeCodes]",
        f"[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Control Panel"
        f"\\Cpls]"])


# --- A 64-bit product: its COM servers go through the system's 64-bit regsvr32.

PRODUCT64 = "Component Demo 64"
INSTALL_DIR64 = "C:\\Products\\Component Demo 64"
CLASS_KEY64 = "CLSID\\{5D3C0C59-4B1E-4C55-9E0A-2F6C9D1A7B11}"
COM_SERVER64 = f"{SYSTEM_DIR}\\tess-fixture-com64.dll"  # the native System32 here
FAILING_SERVER64 = f"{SYSTEM_DIR}\\tess-fixture-failing64.dll"
APPLET64 = "Tessellon Fixture Applet 64"

PROJECT64 = r'''
[product]
name = "Component Demo 64"
version = "1.0"
publisher = "Tessellon Tests"
bitness = "64"

[options]
always_write_log = true
log_each_item = true

[[file]]
source = "fixture-com64.dll"
name = "tess-fixture-com64.dll"
kind = "system_com_server"

[[file]]
source = "fixture-failing64.dll"
name = "tess-fixture-failing64.dll"
kind = "system_com_server"

[[file]]
source = "fixture-com64.dll"
name = "fixture64.cpl"
kind = "control_panel_applet"
text = "Tessellon Fixture Applet 64"
'''


@pytest.fixture(scope="module")
def round_trip64(driver, wine_prefix, host_tools, mutate_tool, pytestconfig, tmp_path_factory,
                 component_fixtures):
    names = ("fixture-com64.dll", "fixture-failing64.dll")
    if not all((component_fixtures / name).is_file() for name in names):
        pytest.skip("64-bit COM server fixtures not built")
    tools = Tools(host_tools, mutate_tool, pytestconfig.getoption("engine"),
                  tmp_path_factory.mktemp("components64"))
    files = {name: (component_fixtures / name).read_bytes() for name in names}
    installer = tools.build(tools.project("components64", PROJECT64, files), "components64")
    files_before = file_snapshot(wine_prefix)
    registry_before = registry_snapshot(wine_prefix)

    def server(view):
        return data(driver.reg_read("HKCR", f"{CLASS_KEY64}\\InprocServer32", "", view))

    def system_lists():
        """The applet and the server's count, in both views."""
        return {view: (data(driver.reg_read("HKLM", APPLETS_KEY, APPLET64, view)),
                       data(driver.reg_read("HKLM", SHARED_DLLS, COM_SERVER64, view)))
                for view in (0, 64)}

    program = Program(wine_prefix.stage(installer, f"{BENCH_DIR}\\components64.exe"))
    state = {"install": run(driver, program.command(f'/a /d:"{INSTALL_DIR64}"'))}
    state["log"] = wine_prefix.host_path(
        f"{INSTALL_DIR64}\\Uninstall\\Install.LOG").read_bytes().decode("cp1252")
    state["installed"] = {view: server(view) for view in (0, 64)}
    state["file"] = wine_prefix.host_path(COM_SERVER64).exists()
    state["lists"] = system_lists()
    state["removal"] = run(driver, f'"{INSTALL_DIR64}\\Uninstall\\Uninstall.exe" /a '
                                   f'/u:"{PRODUCT64}"')
    wait_for_self_deletion(wine_prefix, "C:\\Products")
    state["removed"] = {view: server(view) for view in (0, 64)}
    state["lists_after"] = system_lists()
    state["files"] = file_snapshot(wine_prefix) ^ files_before
    state["registry"] = registry_changes(registry_before, registry_snapshot(wine_prefix))
    return state


def test_64bit_com_server_registers_through_regsvr32_in_the_native_view(round_trip64):
    assert round_trip64["install"] == (1, [])
    assert round_trip64["installed"] == {0: None, 64: ("REG_SZ", COM_SERVER64)}
    assert round_trip64["file"]
    log = round_trip64["log"]
    assert f'Registering COM File "{COM_SERVER64}"...OK\r\n' in log
    # regsvr32's exit code for a server whose registration fails.
    # The system's lists of a 64-bit installation are those of the native view.
    assert round_trip64["lists"] == {
        0: (None, None),
        64: (("REG_SZ", f"{INSTALL_DIR64}\\fixture64.cpl"), ("REG_DWORD", 1))}
    failed = re.search(re.escape(f'Registering COM File "{FAILING_SERVER64}"...') +
                       r"FAILED, code (\d+)\r\n", log)
    assert failed and int(failed.group(1)) != 0, log


def test_64bit_com_server_is_unregistered_and_leaves_the_prefix_as_it_was(round_trip64):
    assert round_trip64["removal"] == (0, [])
    assert round_trip64["removed"] == {0: None, 64: None}
    assert round_trip64["lists_after"] == {0: (None, None), 64: (None, None)}
    assert round_trip64["files"] == set()
    assert round_trip64["registry"] == []
