"""A forged uninstall record under Wine: everything it names outside the product, in
the spellings that once slipped past the guards, survives the removal. The prefix's
files and registry are the same before the installation and after the removal, but for
the folder the installation made for its directory; each refusal is in the removal's
log."""

from conftest import run_to_end
from snapshots import file_snapshot, registry_changes, registry_snapshot
from test_removal import (INSTALL_DIR, PRODUCT, build, install, tools,  # noqa: F401
                          uninstall_command, wait_until)

WINE_ARCHES = ("win64",)

ENVIRONMENT = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment"
EVENTLOG = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Eventlog"
UNINSTALL_KEY_32 = f"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{PRODUCT}"
SHELL_LINK_CLSID = "{00021401-0000-0000-C000-000000000046}"
# The keys the snapshots read: the software keys and the system keys the record names.
SNAPSHOT_KEYS = ("HKLM\\Software", "HKCU\\Software", ENVIRONMENT, EVENTLOG)


def forged_lines(user):
    profile = f"C:\\users\\{user}"
    body = [
        "C:\\windows\\win.ini",
        # The engine is a 32-bit program: this is SysWOW64's kernel32.dll.
        "C:\\windows\\system32\\kernel32.dll",
        "C:/windows/Sysnative/kernel32.dll",
        f"~\\\\?\\{profile}\\Favorites",
        f"~{profile}\\.\\Temp",
        "~C:\\windows\\Temp",
        f"~{profile}\\Downloads",
        f"~{profile}\\Music",
        f"~{profile}\\Links",
        "~C:\\users\\Public\\Music",
        f"~\\??\\{profile}\\Videos\\",
    ]
    sections = {
        "[Associations]": [".txt~!~txtfile~!~open"],
        "[Registry]": ["\\HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager"
                       "\\Environment\\PATH"],
        "[Registry2]": ["\\HKLM\\Software\\Policies", "\\HKCU\\Software\\Policies",
                        "\\" + EVENTLOG, "\\HKCR\\txtfile\\shell",
                        f"\\HKCR\\CLSID\\{SHELL_LINK_CLSID}",
                        "\\HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager"
                        "\\Environment,PATH,2,x,1,0"],
        "[ConditionalDelete]": ['"C:\\windows\\*.ini",0,,8'],
        # Empty folders and keys of the system, claimed as made by the installation.
        "[CreatedFolders]": [f"{profile}\\Links", "C:\\users\\Public\\Music",
                             "C:\\windows\\TessEmpty", "C:\\users"],
        "[CreatedKeys]": ["\\HKCU\\Software\\Policies\\Empty", "\\HKCU\\Software\\Policies"],
    }
    return body, sections


def test_a_forged_record_changes_nothing_outside_the_product(driver, wine_prefix, tools):
    user = next(p.name for p in (wine_prefix.drive_c / "users").iterdir()
                if p.name.lower() != "public")
    # Folders the record names, present and empty, as a removal would find them.
    for folder in (f"C:\\users\\{user}\\Links", "C:\\users\\Public\\Music",
                   f"C:\\users\\{user}\\Downloads", f"C:\\users\\{user}\\Music",
                   f"C:\\users\\{user}\\Videos", f"C:\\users\\{user}\\Favorites"):
        wine_prefix.host_path(folder).mkdir(parents=True, exist_ok=True)
    wine_prefix.host_path("C:\\windows\\TessEmpty").mkdir(exist_ok=True)
    wine_prefix.run(["reg", "add", "HKCU\\Software\\Policies\\Empty", "/f"], timeout=60,
                    check=True)
    for key in ("HKLM\\Software\\Policies\\Canary", "HKCU\\Software\\Policies\\Canary"):
        wine_prefix.run(["reg", "add", key, "/v", "canary", "/d", "1", "/f"], timeout=60,
                        check=True)
    path_before = driver.reg_read("HKLM", ENVIRONMENT[5:], "PATH", 64)
    command_before = driver.reg_read("HKCR", "txtfile\\shell\\open\\command", "")
    assert path_before and command_before
    installer = build(tools, "forged-record")
    files_before = file_snapshot(wine_prefix)
    registry_before = registry_snapshot(wine_prefix, SNAPSHOT_KEYS)

    install(driver, wine_prefix, installer)
    record_path = wine_prefix.host_path(f"{INSTALL_DIR}\\Uninstall\\Uninstall.DAT")
    record = record_path.read_bytes().decode("latin-1")
    body, sections = forged_lines(user)
    record = "\r\n".join(body) + "\r\n" + record
    for header, lines in sections.items():
        record += "\r\n\r\n" + header + "\r\n" + "\r\n".join(lines) + "\r\n"
    record_path.write_bytes(record.encode("latin-1"))
    # The product's key name in the Uninstall key, as a record could hold it.
    wine_prefix.run(["reg", "add", UNINSTALL_KEY_32, "/v", "ProductRegistry", "/d", "Policies",
                     "/f", "/reg:32"], timeout=60, check=True)

    outcome = run_to_end(driver, uninstall_command(), timeout=120)
    assert outcome.exit_code == 0
    assert outcome.windows == []
    # The uninstaller deletes itself once it has exited (unless the removal broke the
    # system under it: the snapshots below then show why).
    # The parent folder that the installation made for its directory goes last.
    wait_until(lambda: not wine_prefix.host_path("C:\\Products").exists())

    assert sorted(file_snapshot(wine_prefix) ^ files_before) == []
    assert registry_changes(registry_before, registry_snapshot(wine_prefix, SNAPSHOT_KEYS)) == []
    # Below the volatile temporary folders, which the snapshots leave out.
    assert wine_prefix.host_path("C:\\windows\\Temp").is_dir()
    assert wine_prefix.host_path(f"C:\\users\\{user}\\Temp").is_dir()
    assert driver.reg_read("HKLM", ENVIRONMENT[5:], "PATH", 64) == path_before
    assert driver.reg_read("HKCR", "txtfile\\shell\\open\\command", "") == command_before

    log = wine_prefix.host_path(f"C:\\users\\{user}\\Temp\\{PRODUCT} removal.log")
    text = log.read_bytes().decode("latin-1")
    for named in ("C:\\windows\\win.ini", "C:\\windows\\system32\\kernel32.dll",
                  f"\\\\?\\C:\\users\\{user}\\Favorites", f"C:\\users\\{user}\\.\\Temp",
                  "C:\\users\\Public\\Music", 'the value "PATH"', "HKLM\\Software\\Policies",
                  "HKCU\\Software\\Policies", "HKCR\\txtfile\\shell", SHELL_LINK_CLSID,
                  EVENTLOG, "the product key Software\\Policies",
                  "the created key \\HKCU\\Software\\Policies\\Empty"):
        assert named in text, named
