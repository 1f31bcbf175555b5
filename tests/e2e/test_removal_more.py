"""Removal that asks and reports, a file in use that keeps the record for a second run,
the guards that keep what the product did not make, and the notification request
against a loopback server."""

import http.server
import re
import socket
import socketserver
import threading
import time

from bench import box_text, buttons
from conftest import BENCH_DIR, run_to_end
from test_removal import (FAILED, INSTALL_DIR, NOT_REMOVED, PRODUCT, QUESTION, REMOVED,
                          REMOVED_CAPTION, UNINSTALL_CAPTION, UNINSTALL_KEY, UNINSTALLER, build,
                          install, tools, uninstall_command, wait_until)  # noqa: F401

WINE_ARCHES = ("win64",)


def test_interactive_round_trip_asks_and_reports(driver, wine_prefix, tools, screenshot):
    """The confirmation question, the progress page and the final box."""
    install(driver, wine_prefix, build(tools, "interactive"))
    seen = []

    def answer(window):
        seen.append(window)
        screenshot(f"removal-box-{len(seen)}")
        return "Yes" if len(buttons(window)) == 2 else buttons(window)[0][0]

    outcome = run_to_end(driver, uninstall_command(automatic=False), answer=answer,
                         timeout=120)
    assert outcome.exit_code == 0
    question, done = outcome.windows
    assert (box_text(question), question["caption"], question["icon"]) == (
        QUESTION, UNINSTALL_CAPTION, "question")
    assert [text for _, text in buttons(question)] == ["&Yes", "&No"]
    assert (box_text(done), done["caption"], done["icon"]) == (
        REMOVED, REMOVED_CAPTION, "information")
    assert driver.reg_read("HKLM", UNINSTALL_KEY, "DisplayName") is None
    # Between the two boxes the progress page, under the uninstaller's caption, with one
    # of the removal's status lines (none yet when it was seen at its first moment) and
    # Cancel greyed: a removal once begun is not interrupted.
    page, = outcome.progress_pages
    controls = {c["id"]: c for c in page["controls"]}
    assert page["caption"] == UNINSTALL_CAPTION
    assert controls[1011]["text"] in ("", "Removing file associations...", "Removing fonts...",
                                      "Removing files...", "Removing registry entries...")
    assert (controls[1003]["text"], controls[1003]["enabled"]) == ("Cancel", False)


def test_no_to_the_question_keeps_everything_and_ends_with_1(driver, wine_prefix, tools):
    install(driver, wine_prefix, build(tools, "declined"))
    outcome = run_to_end(driver, uninstall_command(automatic=False),
                         answer=lambda w: "No", timeout=60)
    assert outcome.exit_code == 1
    assert wine_prefix.host_path(f"{INSTALL_DIR}\\readme.txt").exists()
    assert driver.reg_read("HKLM", UNINSTALL_KEY, "DisplayName")["data"] == PRODUCT
    assert run_to_end(driver, uninstall_command(), timeout=120).exit_code == 0


def test_a_file_in_use_keeps_the_record_for_a_second_run(driver, wine_prefix, tools):
    install(driver, wine_prefix, build(tools, "partial"))
    held_path = f"{INSTALL_DIR}\\bin\\tool.dll"
    hold = driver.hold_file(held_path)
    try:
        outcome = run_to_end(driver, uninstall_command(automatic=False),
                             answer=lambda w: "Yes" if len(buttons(w)) == 2 else "OK",
                             timeout=120)
    finally:
        driver.release_file(hold)
    assert outcome.exit_code == 0
    report = outcome.windows[-1]
    assert box_text(report) == FAILED.format(report=f"{NOT_REMOVED} {held_path}\r\n")
    assert report["icon"] == "warning"
    assert wine_prefix.host_path(held_path).exists()
    assert not wine_prefix.host_path(f"{INSTALL_DIR}\\readme.txt").exists()
    record = wine_prefix.host_path(f"{INSTALL_DIR}\\Uninstall\\Uninstall.DAT").read_bytes()
    assert record.split(b"\r\n")[0] == held_path.encode()
    assert driver.reg_read("HKLM", UNINSTALL_KEY, "UninstallString") is not None
    assert wine_prefix.host_path(UNINSTALLER).exists()

    outcome = run_to_end(driver, uninstall_command(), timeout=120)
    assert outcome.exit_code == 0
    assert driver.reg_read("HKLM", UNINSTALL_KEY, "UninstallString") is None
    assert wait_until(lambda: not wine_prefix.host_path(INSTALL_DIR).exists())


# --- What a removal must not touch.

def reg_add(wine_prefix, key, value="canary"):
    wine_prefix.run(["reg", "add", key, "/v", value, "/d", "1", "/f"], timeout=60, check=True)


def test_guards(driver, wine_prefix, tools, engine):
    """One product per case, each removed with /a /u:; what the case protects survives."""
    desktop = "C:\\users\\" + next(p.name for p in (wine_prefix.drive_c / "users").iterdir()
                                  if p.name.lower() not in ("public",)) + "\\Desktop"
    programs_menu = (f"{desktop.rsplit(chr(92), 1)[0]}\\AppData\\Roaming\\Microsoft\\Windows"
                     "\\Start Menu\\Programs")
    cases = []

    def case(name, directory, options="remove_install_dir = true", extra="", prepare=None,
             survivors=(), command=None):
        cases.append((name, directory, options, extra, prepare, survivors, command))

    def user_file(directory):
        path = wine_prefix.host_path(f"{directory}\\user-notes.txt")
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text("mine")

    case("an existing folder with a user's file", "C:\\Existing\\Demo",
         prepare=lambda: user_file("C:\\Existing\\Demo"),
         survivors=["C:\\Existing\\Demo\\user-notes.txt"])
    case("a drive root", "C:\\", prepare=lambda: user_file("C:\\"),
         survivors=["C:\\user-notes.txt", "C:\\windows\\system32\\kernel32.dll"])
    case("a shell folder", desktop, prepare=lambda: user_file(desktop),
         survivors=[f"{desktop}\\user-notes.txt"])

    def junction():
        target = wine_prefix.host_path("C:\\Elsewhere\\keep.txt")
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text("target")
        # Wine 8 cannot make a junction itself; it shows a symbolic link of its own file
        # system as one (a folder with the reparse-point attribute).
        link = wine_prefix.host_path(f"{INSTALL_DIR}\\data\\link")
        link.symlink_to(target.parent)
    # The link's target stays. ("!" names what must be gone.)
    case("a junction inside the product folder", INSTALL_DIR, prepare=junction,
         survivors=["C:\\Elsewhere\\keep.txt"])

    def canaries():
        reg_add(wine_prefix, "HKLM\\Software\\Canary")
        reg_add(wine_prefix, "HKLM\\Software\\Microsoft\\Canary")
        reg_add(wine_prefix, "HKCR\\CLSID\\{00000000-0000-0000-0000-00000000CA4A}")
    items = "\\\\HKLM\\\\\\n\\\\HKLM\\\\Software\\n\\\\HKLM\\\\Software\\\\Microsoft\\n\\\\HKCR\\\\CLSID\\n"
    case("registry records naming a root and shared keys", INSTALL_DIR, options="",
         extra=f'[run]\nregistry_items = "{items}"\n', prepare=canaries,
         survivors=["HKLM\\Software\\Canary", "HKLM\\Software\\Microsoft\\Canary",
                    "HKCR\\CLSID\\{00000000-0000-0000-0000-00000000CA4A}"])
    case("an empty start-menu value", INSTALL_DIR, options="",
         extra='[folders]\nstart_menu = ""\n',
         prepare=lambda: wine_prefix.host_path(programs_menu).mkdir(parents=True, exist_ok=True),
         survivors=[programs_menu, programs_menu.rsplit("\\", 1)[0]])
    # The copy is not the uninstaller: it survives, and the registered uninstaller, which
    # is not running, goes at once with the folders it leaves empty.
    case("/u: from a downloaded copy of the engine", INSTALL_DIR, options="",
         command=engine.command(f'/a /u:"{PRODUCT}"'),
         survivors=[engine.path, "!" + UNINSTALLER, "!" + UNINSTALLER.rsplit("\\", 1)[0]])

    failures = []
    for name, directory, options, extra, prepare, survivors, command in cases:
        # Without the progress page: these runs are about what survives, and a page being
        # built could be taken for a box under load.
        installer = build(tools, "guard-" + re.sub(r"\W+", "-", name),
                          options=options + "\nprogress_page = false", extra=extra)
        if prepare and "junction" not in name:
            prepare()
        install(driver, wine_prefix, installer, directory)
        if prepare and "junction" in name:
            prepare()
        uninstaller = f"{directory.rstrip(chr(92))}\\Uninstall\\Uninstall.exe"
        outcome = run_to_end(driver, command or uninstall_command(uninstaller), timeout=120)
        if outcome.exit_code != 0:
            failures.append((name, "exit code", outcome.exit_code))
        for survivor in survivors:
            if survivor.startswith("HK"):
                root, key = survivor.split("\\", 1)
                listed = driver.reg_list(root, key) if "CLSID" in key else driver.reg_read(
                    root, key, "canary")
                if listed is None:
                    failures.append((name, "lost", survivor))
            elif survivor.startswith("!"):
                if not wait_until(lambda: not wine_prefix.host_path(survivor[1:]).exists()):
                    failures.append((name, "left", survivor[1:]))
            elif not wine_prefix.host_path(survivor).exists():
                failures.append((name, "lost", survivor))
        if command:
            # No self-deletion batch was started, so none can be left running.
            temp = wine_prefix.host_path(f"{desktop.rsplit(chr(92), 1)[0]}\\Temp")
            batches = list(temp.glob("**/*.bat")) if temp.exists() else []
            if batches:
                failures.append((name, "self-deletion batch", batches))
    assert failures == []


# --- The notification request.

class Recorder(http.server.BaseHTTPRequestHandler):
    requests = []

    def do_GET(self):  # noqa: N802
        Recorder.requests.append(self.path)
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


def test_notification_reaches_a_loopback_server_once(driver, wine_prefix, tools):
    """Once after the installation and once after the removal, each with its address."""
    server = socketserver.TCPServer(("127.0.0.1", 0), Recorder)
    port = server.server_address[1]
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        Recorder.requests = []
        extra = (f'[notify]\nnew = "http://127.0.0.1:{port}/installed?v=%version%"\n'
                 f'uninstall = "http://127.0.0.1:{port}/removed?v=%version%"\n')
        install(driver, wine_prefix, build(tools, "notify", extra=extra))
        assert Recorder.requests == ["/installed?v=2.1"]
        outcome = run_to_end(driver, uninstall_command(), timeout=120)
        assert outcome.exit_code == 0
        assert Recorder.requests == ["/installed?v=2.1", "/removed?v=2.1"]
    finally:
        server.shutdown()
        server.server_close()


def test_a_server_that_never_answers_delays_the_exit_by_at_most_the_bound(
        driver, wine_prefix, tools):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    port = listener.getsockname()[1]
    try:
        extra = f'[notify]\nuninstall = "http://127.0.0.1:{port}/never"\n'
        install(driver, wine_prefix, build(tools, "silent", extra=extra))
        outcome = run_to_end(driver, uninstall_command(), timeout=120)
        assert outcome.exit_code == 0
        assert outcome.seconds < 20 + 5
    finally:
        listener.close()
