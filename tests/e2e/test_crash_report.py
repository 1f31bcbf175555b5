"""When the engine itself fails: the test build of the engine (which fails on purpose
where a file beside it asks) shows the report dialog in an interactive run, writes the
report into the log, sends it to the report endpoint, and ends at once in an
unattended run and when the crash routine itself fails."""

import http.server
import re
import threading
import time
from email.parser import BytesParser
from email.policy import HTTP

import pytest

import bench
from conftest import Program, _option
from installers import Tools

WINE_ARCHES = ("win64",)

CAPTION = "Illegal Operation"
INFORM_US, EXIT, APOLOGY, REPORT, COPY, EMAIL, COMMENTS = 2700, 2701, 2702, 2703, 2704, 2705, 2707
TARGET = "C:\\Products\\Crashing"
VENDOR = "Example Software"
SENDER = "installer@example.test"


class ReportServer:
    """An HTTP server on the loopback address that keeps every request it gets."""

    def __init__(self):
        requests = self.requests = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):  # noqa: N802 (the library's name)
                length = int(self.headers.get("Content-Length", "0"))
                requests.append((self.command, self.path, dict(self.headers),
                                 self.rfile.read(length)))
                self.send_response(200)
                self.send_header("Content-Length", "0")
                self.end_headers()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/crash/form"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


@pytest.fixture(scope="module")
def server():
    s = ReportServer()
    yield s
    s.close()


@pytest.fixture(scope="module")
def tools(host_tools, mutate_tool, pytestconfig, tmp_path_factory):
    return Tools(host_tools, mutate_tool, _option(pytestconfig, "crash-engine"),
                 tmp_path_factory.mktemp("crash-report"))


@pytest.fixture(scope="module")
def installer(tools, server):
    project = tools.project("crashing", "\n".join([
        "[product]", 'name = "Crashing"', 'version = "1.0"',
        "[crash_report]", f'vendor = "{VENDOR}"', f'sender = "{SENDER}"',
        f'endpoint = "{server.url}"',
        "[[file]]", 'source = "a.txt"', "date = 2024-01-15T12:00:00",
    ]), {"a.txt": "a file\r\n"})
    return tools.build(project, "crashing")


def staged(wine_prefix, installer, request):
    """The installer in a folder of its own, with the request beside it."""
    folder = f"C:\\crash-{int(time.monotonic() * 1000)}"
    program = Program(wine_prefix.stage(installer, f"{folder}\\setup.exe"))
    request_file = wine_prefix.host_path(folder) / "force-crash.txt"
    request_file.write_text(request)
    return program


def install_log(wine_prefix):
    path = wine_prefix.host_path(f"{TARGET}\\Uninstall\\Install.LOG")
    return path.read_bytes().decode("cp1252") if path.is_file() else ""


def forward_or_first(window):
    ids = [i for i, _ in bench.buttons(window)]
    return 1001 if 1001 in ids else ids[0]


def texts(window):
    return {c["id"]: c.get("text", "") for c in window["controls"]}


def crash_dialog(driver, pid, timeout=90):
    """Presses the forward button of every page before the crash; returns the report
    dialog."""
    deadline = time.monotonic() + timeout
    while True:
        window = driver.wait_box(pid, timeout=max(deadline - time.monotonic(), 1))
        if window["caption"] == CAPTION and INFORM_US in texts(window):
            return window
        driver.click(window["hwnd"], forward_or_first(window))
        driver.wait_gone(window["hwnd"], timeout=max(deadline - time.monotonic(), 1))


def box_above(driver, pid, below, timeout=20):
    """The process's dialog that is not `below`: the box it opened over it."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        window = driver.wait_box(pid, timeout=5)
        if window["hwnd"] != below["hwnd"]:
            return window
    raise AssertionError("no box opened over the dialog")


def test_interactive_crash_shows_the_report_and_sends_it(driver, wine_prefix, installer,
                                                         server, screenshot):
    program = staged(wine_prefix, installer, "files")
    pid = driver.start_process(program.command(f'/d:"{TARGET}"'))
    dialog = crash_dialog(driver, pid)
    screenshot("crash-report-dialog")
    shown = texts(dialog)
    assert shown[APOLOGY] == (
        "We apologize for the inconvenience, but the program has performed an illegal "
        f"operation and must close.  Please report this problem to {VENDOR} by clicking the "
        "\"Inform Us\" button below.")
    assert (shown[INFORM_US], shown[COPY], shown[EXIT]) == ("Inform Us", "Copy Report", "Exit")
    assert next(c for c in dialog["controls"] if c["id"] == INFORM_US)["enabled"]
    report = shown[REPORT]
    assert report.startswith("Exception: Illegal memory access.\r\n")
    assert "Read/write: write\r\nMemory address: 00000000\r\n" in report
    assert re.search(r"\r\n  EIP: [0-9A-F]{8}\r\n", report)
    assert re.search(r"^Module: setup\.exe\r$", report, re.IGNORECASE | re.MULTILINE)
    # The same report is already in the log.
    log = install_log(wine_prefix)
    assert "INSTALLER CRASHED!\r\n" + report.splitlines()[0] in log

    # Two addresses, or one with a header line behind it, are refused, and the dialog
    # stays.
    driver.type(dialog["hwnd"], COMMENTS,
                "step one\r\n--TessellonFormBoundary0000000000000000\r\nstep two")
    for address in ["a@example.test, b@example.test",
                    "me@example.test\r\nBcc: other@example.test"]:
        driver.type(dialog["hwnd"], EMAIL, address)
        driver.click(dialog["hwnd"], INFORM_US)
        refusal = box_above(driver, pid, dialog)
        assert refusal["caption"] == CAPTION
        driver.click(refusal["hwnd"], forward_or_first(refusal))
        driver.wait_gone(refusal["hwnd"])
    assert server.requests == []

    driver.type(dialog["hwnd"], EMAIL, "me@example.test")
    driver.click(dialog["hwnd"], INFORM_US)
    assert driver.wait_exit(pid, timeout=30) == 1

    # Exactly one request, with the form's four fields.
    assert len(server.requests) == 1
    method, path, headers, body = server.requests.pop()
    assert (method, path) == ("POST", "/crash/form")
    assert headers["User-Agent"] == "Norvane 13.0"
    content_type = headers["Content-Type"]
    assert content_type.startswith("multipart/form-data; boundary=")
    message = BytesParser(policy=HTTP).parsebytes(
        f"Content-Type: {content_type}\r\n\r\n".encode() + body)
    fields = {part.get_param("name", header="content-disposition"):
              part.get_payload(decode=True).decode("cp1252") for part in message.iter_parts()}
    assert list(fields) == ["from", "body", "subject", "headers"]
    assert fields["from"] == SENDER
    assert fields["subject"] == "Exception - Installer 27.0.3: setup.exe"
    assert fields["headers"] == ("X-Quillmark-Internal: 2\r\nX-Exception-Email: me@example.test"
                                 "\r\nReply-To: me@example.test\r\n")
    assert fields["body"].startswith("Exception: Illegal memory access.\r\n")
    # The comments arrive as text, the boundary look-alike included.
    assert fields["body"].endswith(
        "\r\nEmail: me@example.test\r\n\r\nComments:\r\nstep one\r\n"
        "--TessellonFormBoundary0000000000000000\r\nstep two")


@pytest.mark.parametrize("request_text", ["files", "files+crash handler"])
def test_unattended_crash_ends_at_once(driver, wine_prefix, installer, server, request_text):
    program = staged(wine_prefix, installer, request_text)
    started = time.monotonic()
    pid = driver.start_process(program.command(f'/a /d:"{TARGET}"'))
    # A dialog would keep the run waiting for a person: it ends by itself, at once.
    assert driver.wait_exit(pid, timeout=30) == 1
    assert time.monotonic() - started < 20
    assert server.requests == []
    if request_text == "files":
        log = install_log(wine_prefix)
        assert "INSTALLER CRASHED!\r\nException: Illegal memory access." in log


def closed_port():
    """A loopback port that nothing listens on."""
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def test_a_report_that_cannot_be_sent_says_so(driver, wine_prefix, tools):
    # https to a port where nothing listens: the request cannot be made.
    project = tools.project("unsendable", "\n".join([
        "[product]", 'name = "Crashing"', 'version = "1.0"',
        "[crash_report]", f'vendor = "{VENDOR}"', f'sender = "{SENDER}"',
        f'endpoint = "https://127.0.0.1:{closed_port()}/crash/form"',
        "[[file]]", 'source = "a.txt"', "date = 2024-01-15T12:00:00",
    ]), {"a.txt": "a file\r\n"})
    program = staged(wine_prefix, tools.build(project, "unsendable"), "files")
    pid = driver.start_process(program.command(f'/d:"{TARGET}"'))
    dialog = crash_dialog(driver, pid)
    driver.click(dialog["hwnd"], INFORM_US)
    box = box_above(driver, pid, dialog, timeout=60)
    assert box["caption"] == CAPTION
    assert any("could not be sent" in c.get("text", "") for c in box["controls"]), box
    driver.click(box["hwnd"], forward_or_first(box))
    driver.wait_gone(box["hwnd"])
    # The dialog stays, so the report can still be copied; Exit ends the run.
    driver.click(dialog["hwnd"], EXIT)
    assert driver.wait_exit(pid, timeout=30) == 1
