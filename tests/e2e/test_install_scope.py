"""Who an installation is for, and the rights its programs ask for: the manifest level
of each kind of package, read back from the built installer and from the uninstaller
that the installation leaves; a per-user product installed and removed without
touching HKLM or a file outside the user's profile; the builder's refusal of what only
the machine can have."""

import re
from pathlib import Path

import pytest

from bench import box_text
from conftest import BENCH_DIR, Program, first_button, run_to_end, see_to_end
from installers import ToolError, Tools
from pe_manifest import execution_level
from snapshots import file_snapshot, registry_changes, registry_snapshot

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
    ("per-user", 'admin = "required"', 'scope = "user"', "asInvoker", "asInvoker"),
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


PER_USER = "Scope Demo"
UNINSTALL_KEY = f"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{PER_USER}"
PER_USER_PROJECT = f'''
[product]
name = "{PER_USER}"
version = "1.0"
publisher = "Tessellon Tests"
scope = "user"
registry_key = "Tessellon Tests\\\\Scope Demo"

[folders]
start_menu = "Scope Demo"

[options]
uninstaller_start_menu_shortcut = true
remove_install_dir = true
always_write_log = true

[[file]]
source = "files/readme.txt"
name = "readme.txt"
desktop_shortcut = true
start_menu_shortcut = true
'''


def listed_programs(wine_prefix):
    return wine_prefix.run(["uninstaller", "--list"], timeout=60).stdout.decode("utf-8", "replace")


def test_per_user_product_stays_in_the_profile_and_hkcu(driver, wine_prefix, tools):
    installer = tools.build(tools.project("per-user-round-trip", PER_USER_PROJECT, FILES),
                            "per-user-round-trip")
    files_before = file_snapshot(wine_prefix)
    machine_before = registry_snapshot(wine_prefix, keys=("HKLM\\Software",))
    user_before = registry_snapshot(wine_prefix, keys=("HKCU\\Software",))

    program = Program(wine_prefix.stage(installer, f"{BENCH_DIR}\\{Path(installer).name}"))
    assert run_to_end(driver, program.command("/a"), timeout=120).exit_code == 1

    location = driver.reg_read("HKCU", UNINSTALL_KEY, "InstallLocation")["data"]
    assert re.fullmatch(r"C:\\users\\[^\\]+\\AppData\\Local\\Programs\\Scope Demo", location,
                        re.IGNORECASE), location
    command = driver.reg_read("HKCU", UNINSTALL_KEY, "QuietUninstallString")["data"]
    assert command == f'"{location}\\Uninstall\\Uninstall.exe" /a /u:"{PER_USER}" /currentuser'
    assert driver.reg_read("HKLM", UNINSTALL_KEY, "UninstallString") is None
    assert PER_USER in listed_programs(wine_prefix)
    # Nothing of the machine changed: no key under HKLM, no file outside the profile.
    assert registry_changes(machine_before, registry_snapshot(wine_prefix, keys=("HKLM\\Software",))) == []
    added = file_snapshot(wine_prefix) - files_before
    outside = [f for f in added if not re.match(r"users/[^/]+/", f, re.IGNORECASE)]
    assert outside == []
    assert any(re.search(r"/Start Menu/Programs/Scope Demo/Shortcut to readme\.txt\.LNK ", f) for f in added), added
    assert any(re.search(r"/Desktop/Shortcut to readme\.txt\.LNK ", f) for f in added), added
    uninstaller = wine_prefix.host_path(f"{location}\\Uninstall\\Uninstall.exe").read_bytes()
    assert execution_level(uninstaller) == "asInvoker"

    outcome = run_to_end(driver, command, timeout=120)
    assert outcome.exit_code == 0
    assert PER_USER not in listed_programs(wine_prefix)
    assert registry_changes(machine_before, registry_snapshot(wine_prefix, keys=("HKLM\\Software",))) == []
    assert registry_changes(user_before, registry_snapshot(wine_prefix, keys=("HKCU\\Software",))) == []
    # The installation made the user's programs folder for its directory; the removal
    # takes only the directory itself.
    left = file_snapshot(wine_prefix) ^ files_before
    assert all(re.fullmatch(r"users/[^/]+/AppData/Local/Programs/", f, re.IGNORECASE) for f in left), left


def test_uninstaller_reads_only_the_root_its_command_names(driver, wine_prefix, tools):
    """A per-user record is not found without /currentuser: the machine's list is read."""
    installer = tools.build(tools.project("per-user-root", PER_USER_PROJECT.replace(
        PER_USER, "Scope Root"), FILES), "per-user-root")
    program = Program(wine_prefix.stage(installer, f"{BENCH_DIR}\\{Path(installer).name}"))
    assert run_to_end(driver, program.command("/a"), timeout=120).exit_code == 1
    key = UNINSTALL_KEY.replace(PER_USER, "Scope Root")
    command = driver.reg_read("HKCU", key, "UninstallString")["data"]
    machine_form = command.replace(" /currentuser", "")
    outcome = run_to_end(driver, machine_form, timeout=120)
    assert [box_text(w) for w in outcome.windows] == ["No product named 'Scope Root' is installed."]
    assert driver.reg_read("HKCU", key, "UninstallString") is not None
    assert run_to_end(driver, command.replace(" /u:", " /a /u:"), timeout=120).exit_code == 0
    assert driver.reg_read("HKCU", key, "UninstallString") is None


def test_machine_only_items_are_refused_with_their_line(tools):
    text = PER_USER_PROJECT + '''
[[file]]
source = "files/readme.txt"
name = "demo.ttf"
kind = "font"
'''
    project = tools.project("per-user-font", text, FILES)
    line = text.splitlines().index('kind = "font"') + 1
    with pytest.raises(ToolError) as refused:
        tools.build(project, "per-user-font")
    assert (f"{project}:{line}: 'file[1].kind' asks for a font (installed for all users), which "
            "only the whole machine can have") in str(refused.value)


ASKING = "Ask Demo"
ASK_KEY = f"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{ASKING}"
ASK_PROJECT = '''
[product]
name = "Ask Demo"
version = "1.0"
scope = "ask"

[options]
no_greeting = true
destination_page = false

[window.page_styles]
destination = {style}

[[file]]
source = "files/readme.txt"
name = "readme.txt"
'''


def control(window, control_id):
    found = [c for c in window["controls"] if c["id"] == control_id]
    assert found, f"no control {control_id} in {window['caption']!r}"
    return found[0]


def ask_installer(tools, wine_prefix, style):
    built = tools.build(tools.project(f"ask-{style}", ASK_PROJECT.format(style=style), FILES),
                        f"ask-{style}")
    return Program(wine_prefix.stage(built, f"{BENCH_DIR}\\{built.name}"))


def scope_page(driver, pid):
    page = driver.wait_box(pid)
    assert control(page, 1040)["text"] == "Install for &me only"
    assert control(page, 1041)["text"] == "Install for &all users of this computer"
    assert control(page, 1040)["checked"] == 1 and control(page, 1041)["checked"] == 0
    return page


@pytest.mark.parametrize("style,layout", [(0, "plain"), (1, "side"), (2, "header")])
def test_asking_package_installs_for_me_from_its_page(driver, wine_prefix, tools, screenshot,
                                                      style, layout):
    program = ask_installer(tools, wine_prefix, style)
    pid = driver.start_process(program.command())
    page = scope_page(driver, pid)
    # The layout family's own control: the side image or the header band.
    if style == 1:
        control(page, 1021)
    if style == 2:
        control(page, 1032)
    screenshot(f"wizard-scope-{layout}")
    driver.click(page["hwnd"], 1001)
    driver.wait_gone(page["hwnd"])
    assert see_to_end(driver, pid, timeout=120).exit_code == 1
    command = driver.reg_read("HKCU", ASK_KEY, "UninstallString")["data"]
    assert command.endswith(f'/u:"{ASKING}" /currentuser')
    assert driver.reg_read("HKLM", ASK_KEY, "UninstallString") is None
    assert run_to_end(driver, command.replace(" /u:", " /a /u:"), timeout=120).exit_code == 0


def test_asking_package_for_all_users_starts_again_elevated(driver, wine_prefix, tools):
    program = ask_installer(tools, wine_prefix, 2)
    pid = driver.start_process(program.command('/n:"Ask Demo"'))
    page = scope_page(driver, pid)
    driver.click(page["hwnd"], 1041)
    driver.click(page["hwnd"], 1001)
    # This process hands the run over and ends; the copy that the elevation prompt
    # ("runas") started reads /allusers and installs for the machine.
    assert driver.wait_exit(pid, timeout=60) == 1
    child = driver.wait_window(window_class="#32770", timeout=60)["pid"]
    assert child != pid
    # The copy is not the driver's own process, so its end cannot be awaited: its last
    # window is the final notice, a box shown once the product is registered.
    while True:
        window = driver.wait_box(child, timeout=60)
        last = driver.reg_read("HKLM", ASK_KEY, "UninstallString") is not None
        driver.click(window["hwnd"], first_button(window))
        driver.wait_gone(window["hwnd"])
        if last:
            break
    command = driver.reg_read("HKLM", ASK_KEY, "UninstallString")["data"]
    assert "/currentuser" not in command
    assert driver.reg_read("HKLM", ASK_KEY, "InstallLocation")["data"].startswith(
        "C:\\Program Files")
    assert driver.reg_read("HKCU", ASK_KEY, "UninstallString") is None


def test_unattended_and_switches_take_the_default_or_the_choice(driver, wine_prefix, tools):
    program = ask_installer(tools, wine_prefix, 2)
    assert run_to_end(driver, program.command("/a"), timeout=120).exit_code == 1
    assert driver.reg_read("HKCU", ASK_KEY, "UninstallString") is not None
    command = driver.reg_read("HKCU", ASK_KEY, "QuietUninstallString")["data"]
    assert run_to_end(driver, command, timeout=120).exit_code == 0
    # Wine's user is an administrator: /allusers goes on in this process.
    assert run_to_end(driver, program.command("/a /allusers"), timeout=120).exit_code == 1
    assert driver.reg_read("HKLM", ASK_KEY, "UninstallString") is not None
    assert driver.reg_read("HKCU", ASK_KEY, "UninstallString") is None
    command = driver.reg_read("HKLM", ASK_KEY, "QuietUninstallString")["data"]
    assert run_to_end(driver, command, timeout=120).exit_code == 0
