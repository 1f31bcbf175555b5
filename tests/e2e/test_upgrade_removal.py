"""A product of a vendor, as a publisher ships it: installed below the vendor's folder
with settings below the vendor's keys, upgraded by a version that no longer ships one
of its programs and that program's shortcut, and removed with the command of its
Uninstall key. Whatever version put something there, and whatever folder or key the
installations made for it, the removal takes it away, and the prefix is as it was
before the first installation; `tessellon test` finds no residue of such a product."""

import json
import subprocess
import tempfile
import time
from pathlib import Path

import pytest

import bench
from conftest import BENCH_DIR, Program, _option, run_to_end
from installers import Tools
from snapshots import file_snapshot, registry_changes, registry_snapshot

WINE_ARCHES = ("win64",)

PRODUCT = "Quill Writer"
INSTALL_DIR = "C:\\Program Files (x86)\\Featherlight\\Quill Writer"
VENDOR_DIR = "C:\\Program Files (x86)\\Featherlight"
UNINSTALL_KEY = f"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{PRODUCT}"
DAT = f"{INSTALL_DIR}\\Uninstall\\Uninstall.DAT"
SHELL_FOLDERS = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"

# The settings the product keeps: values in the user's key, a key of its own on the
# machine (the 32-bit view, as the engine is a 32-bit program).
REGISTRY_ITEMS = "\n".join([
    r"\HKCU\Software\Featherlight\Quill Writer,Theme,1,dark,,",
    r"\HKCU\Software\Featherlight\Quill Writer\Recent,,1,none,,",
    r"\HKLM\Software\Featherlight\Quill Writer",
    r"\HKLM\Software\Featherlight\Quill Writer,Path,1,%InstallDir%,,",
])


def project_text(version, with_pad):
    files = {"readme.txt": "Quill Writer\r\n", "bin/quill.exe": "MZ quill " + version}
    if with_pad:
        files["bin/quillpad.exe"] = "MZ quill pad"
    records = "".join(
        f'\n[[file]]\nsource = "{path}"\nname = "{path.replace("/", chr(92) * 2)}"\n'
        f"date = 2024-01-15T12:00:00\n" for path in files)
    shortcuts = [("bin\\\\quill.exe", "Quill Writer")]
    if with_pad:
        shortcuts.append(("bin\\\\quillpad.exe", "Quill Pad"))
    links = "".join(f'\n[[shortcut]]\ntarget = "%InstallDir%\\\\{target}"\nname = "{name}"\n'
                    for target, name in shortcuts)
    items = REGISTRY_ITEMS.replace("\\", "\\\\")
    text = (f'[product]\nname = "{PRODUCT}"\nversion = "{version}"\n'
            f'publisher = "Featherlight"\n\n'
            f'[folders]\ninstall_dir = "%ProgramsDir%\\\\Featherlight\\\\Quill Writer"\n\n'
            f'[run]\nregistry_items = """\n{items}\n"""\n{records}{links}')
    return text, files


@pytest.fixture(scope="module")
def tools(host_tools, mutate_tool, pytestconfig, tmp_path_factory):
    return Tools(host_tools, mutate_tool, pytestconfig.getoption("engine"),
                 tmp_path_factory.mktemp("upgrade-removal"))


@pytest.fixture(scope="module")
def installers(tools):
    built = {}
    for version, with_pad in (("2.4.1", True), ("2.5.0", False)):
        text, files = project_text(version, with_pad)
        built[version] = tools.build(tools.project(f"quill-{version}", text, files),
                                     f"quill-{version}")
    return built


def install(driver, wine_prefix, installer):
    program = Program(wine_prefix.stage(installer, f"{BENCH_DIR}\\{Path(installer).name}"))
    outcome = run_to_end(driver, program.command("/a"), timeout=120)
    assert (outcome.exit_code, outcome.windows) == (1, [])


def remove(driver, wine_prefix):
    """Removes the product with the command its key holds for unattended removal, and
    waits for the uninstaller's own deletion, which takes the folders last."""
    command = driver.reg_read("HKLM", UNINSTALL_KEY, "QuietUninstallString")["data"]
    outcome = run_to_end(driver, command, timeout=120)
    assert (outcome.exit_code, outcome.windows) == (0, [])
    deadline = time.monotonic() + 30
    while wine_prefix.host_path(VENDOR_DIR).exists() and time.monotonic() < deadline:
        time.sleep(0.2)


def record_lines(wine_prefix):
    text = wine_prefix.host_path(DAT).read_bytes().decode("cp1252")
    return text.split("\r\n\r\n[Strings]")[0].split("\r\n")


def test_the_vendor_folder_and_keys_the_installation_made_go_with_the_product(
        driver, wine_prefix, installers):
    files_before = file_snapshot(wine_prefix)
    registry_before = registry_snapshot(wine_prefix)

    install(driver, wine_prefix, installers["2.5.0"])
    assert driver.reg_read("HKCU", "Software\\Featherlight\\Quill Writer", "Theme")["data"] == (
        "dark")
    remove(driver, wine_prefix)

    assert sorted(file_snapshot(wine_prefix) ^ files_before) == []
    assert registry_changes(registry_before, registry_snapshot(wine_prefix)) == []


def test_an_upgrade_keeps_the_earlier_entries_and_the_removal_takes_them(
        driver, wine_prefix, installers):
    files_before = file_snapshot(wine_prefix)
    registry_before = registry_snapshot(wine_prefix)
    programs = driver.reg_read("HKCU", SHELL_FOLDERS, "Programs")["data"]
    pad = f"{INSTALL_DIR}\\bin\\quillpad.exe"
    pad_link = f"{programs}\\Featherlight\\Quill Writer\\Quill Pad.LNK"

    install(driver, wine_prefix, installers["2.4.1"])
    install(driver, wine_prefix, installers["2.5.0"])
    assert driver.reg_read("HKLM", UNINSTALL_KEY, "DisplayVersion")["data"] == "2.5.0"
    # The upgrade deletes nothing of the earlier version; its record names every file
    # and folder of both versions, each once.
    assert wine_prefix.host_path(pad).exists()
    assert wine_prefix.host_path(pad_link).exists()
    lines = [line.lower() for line in record_lines(wine_prefix) if line]
    assert pad.lower() in lines and pad_link.lower() in lines
    assert f"{INSTALL_DIR}\\bin\\quill.exe".lower() in lines
    assert len(lines) == len(set(lines)), lines

    remove(driver, wine_prefix)
    assert not wine_prefix.host_path(pad).exists()
    assert not wine_prefix.host_path(pad_link).exists()
    assert sorted(file_snapshot(wine_prefix) ^ files_before) == []
    assert registry_changes(registry_before, registry_snapshot(wine_prefix)) == []


def test_tessellon_test_finds_no_residue_of_the_vendor_product(tools, installers, pytestconfig):
    """`tessellon test` makes a prefix of its own; the room for it is reserved as the
    groups' prefix copies reserve theirs."""
    wine_dir = _option(pytestconfig, "wine-dir")
    need = bench.template_bytes(wine_dir / "template-win64")
    with bench.disk_reservation(wine_dir, tempfile.gettempdir(), need):
        result = subprocess.run(
            [str(tools.builder), "test", "--json", str(installers["2.5.0"])],
            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=600)
    assert result.stdout, result.stderr
    report = json.loads(result.stdout)
    assert (result.returncode, report["failure"], report["residue"]) == (0, "", [])
    installation = report["installation"]
    assert f"{INSTALL_DIR}\\bin\\quill.exe" in installation["files_added"]
    assert "HKCU\\Software\\Featherlight" in installation["keys_added"]
