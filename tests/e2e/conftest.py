"""Fixtures for the end-to-end tests: the real programs under Wine, read through the UI
driver.

A test module is a test group. Each group gets a fresh prefix copied from the build's
template, with a persistent wineserver while the group runs, and its own UI driver;
the pytest session (one per CTest entry) has its own Xvfb display, so groups running
in parallel never see each other's windows. A module chooses its Windows kinds with
`WINE_ARCHES` ("win64": 64-bit Windows with WoW64; "win32": 32-bit Windows); every
test of the module runs once per kind. A group's prefix is removed when all its tests
passed and kept for a look otherwise.

Paths come from options or, as CTest passes them, environment variables:
  --engine / TESS_ENGINE                 tessellon-engine.exe
  --crash-engine / TESS_CRASH_ENGINE     the test build that fails on purpose (crash tests)
  --uidriver / TESS_UIDRIVER             tess-uidriver.exe
  --dialog-fixture / TESS_DIALOG_FIXTURE tess-dialog-fixture.exe
  --launch-fixture / TESS_LAUNCH_FIXTURE tess-launch-fixture.exe, which logs who started it
  --wine-dir / TESS_WINE_DIR             folder with template-win64/ and template-win32/
  --work-dir / TESS_E2E_WORK             where the groups' prefixes go
  --host-tools / TESS_HOST_TOOLS_DIR     folder of the host builder `tessellon`
  --mutate / TESS_MUTATE                 tess-mutate, which breaks one field of an installer
  --windows-builder / TESS_WINDOWS_BUILDER  the Windows builder tessellon.exe (optional)
  --screenshot-dir / TESS_SCREENSHOT_DIR where `screenshot` saves pictures (optional)
  --component-fixtures / TESS_COMPONENT_FIXTURES  the built component fixtures (COM server,
                                         type library, installer package, font, INF)
"""

import os
import shutil
import sys
import tempfile
import time
from pathlib import Path

import pytest

sys.path.insert(0, os.environ.get("TESS_WINE_BENCH_DIR",
                                  str(Path(__file__).resolve().parent.parent / "wine")))
import bench  # noqa: E402
from bench import BenchError, DriverError  # noqa: E402,F401

OPTIONS = {
    "engine": "TESS_ENGINE",
    "crash-engine": "TESS_CRASH_ENGINE",
    "uidriver": "TESS_UIDRIVER",
    "dialog-fixture": "TESS_DIALOG_FIXTURE",
    "launch-fixture": "TESS_LAUNCH_FIXTURE",
    "wine-dir": "TESS_WINE_DIR",
    "work-dir": "TESS_E2E_WORK",
    "host-tools": "TESS_HOST_TOOLS_DIR",
    "mutate": "TESS_MUTATE",
    "windows-builder": "TESS_WINDOWS_BUILDER",
    "screenshot-dir": "TESS_SCREENSHOT_DIR",
    "component-fixtures": "TESS_COMPONENT_FIXTURES",
}

# Where a group puts the programs it runs, inside its prefix.
BENCH_DIR = "C:\\bench"
# A failed group keeps its prefix for inspection only while this much disk stays free.
KEEP_FAILED_PREFIX_FREE = 20 << 30


def pytest_addoption(parser):
    group = parser.getgroup("tessellon", "Tessellon end-to-end bench")
    for option, env in OPTIONS.items():
        group.addoption(f"--{option}", default=os.environ.get(env),
                        help=f"(default: ${env})")


def _option(config, name, required=True):
    value = config.getoption(name.replace("-", "_"))
    if required and not value:
        pytest.skip(f"--{name} (or ${OPTIONS[name]}) is not set")
    return Path(value) if value else None


def pytest_generate_tests(metafunc):
    if "wine_prefix" in metafunc.fixturenames:
        arches = getattr(metafunc.module, "WINE_ARCHES", ("win64",))
        metafunc.parametrize("wine_prefix", arches, indirect=True, scope="module")


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    if report.failed:
        arch = getattr(item, "callspec", None) and item.callspec.params.get("wine_prefix")
        item.config.stash.setdefault(_failed_groups, set()).add((item.module.__name__, arch))


_failed_groups = pytest.StashKey()


@pytest.fixture(scope="session")
def work_dir(pytestconfig):
    path = _option(pytestconfig, "work-dir", required=False)
    if path is None:
        path = Path(tempfile.mkdtemp(prefix="tess-e2e-"))
    path.mkdir(parents=True, exist_ok=True)
    return path


@pytest.fixture(scope="session")
def display(work_dir):
    """This session's X display (an Xvfb the bench starts and stops)."""
    xvfb = bench.Xvfb(work_dir / "xvfb.log")
    xvfb.start()
    yield xvfb
    xvfb.stop()


@pytest.fixture(scope="module")
def wine_prefix(request, pytestconfig, work_dir, display):
    """The group's prefix: a fresh copy of the template, its wineserver running."""
    arch = request.param
    wine_dir = _option(pytestconfig, "wine-dir")
    group = f"{request.module.__name__}-{arch}"
    prefix = bench.Prefix(wine_dir / f"template-{arch}", work_dir / group,
                          display=display.display)
    prefix.arch = arch
    prefix.create()
    try:
        prefix.start_server()
    except BaseException:
        prefix.stop()
        raise
    yield prefix
    prefix.stop()
    failed = pytestconfig.stash.get(_failed_groups, set())
    keep = os.environ.get("TESS_KEEP_PREFIXES")
    if (request.module.__name__, arch) in failed and not keep:
        # A failed group's prefix helps to find the fault, but not at the price of
        # the disk the other groups still need.
        keep = shutil.disk_usage(prefix.work_dir).free > KEEP_FAILED_PREFIX_FREE
        if not keep:
            print(f"\nremoved the failed group's prefix {prefix.work_dir}: the disk is short")
    if keep:
        print(f"\nkept the prefix of {group}: {prefix.work_dir}")
    else:
        prefix.remove()


@pytest.fixture(scope="module")
def driver(pytestconfig, wine_prefix):
    """The UI driver, running in the group's prefix."""
    exe = _option(pytestconfig, "uidriver")
    d = bench.Driver(wine_prefix, exe).start()
    yield d
    d.stop()


@pytest.fixture(scope="module")
def engine(pytestconfig, wine_prefix):
    """The engine, staged in the prefix as the setup program a user would start."""
    exe = _option(pytestconfig, "engine")
    return Program(wine_prefix.stage(exe, f"{BENCH_DIR}\\setup.exe"))


@pytest.fixture(scope="module")
def dialog_fixture(pytestconfig, wine_prefix):
    exe = _option(pytestconfig, "dialog-fixture")
    return Program(wine_prefix.stage(exe, f"{BENCH_DIR}\\fixture.exe"))


@pytest.fixture(scope="module")
def launch_fixture(pytestconfig):
    """The host path of tess-launch-fixture.exe; tests stage it where they need it."""
    return _option(pytestconfig, "launch-fixture")


@pytest.fixture(scope="session")
def host_tools(pytestconfig):
    """The folder of the host builder `tessellon`."""
    return _option(pytestconfig, "host-tools")


@pytest.fixture(scope="session")
def mutate_tool(pytestconfig):
    """The host tool tess-mutate."""
    return _option(pytestconfig, "mutate")


@pytest.fixture(scope="session")
def component_fixtures(pytestconfig):
    """The folder of the built component fixtures."""
    return _option(pytestconfig, "component-fixtures")


@pytest.fixture
def screenshot(pytestconfig, display):
    """screenshot(name): saves the screen as NAME.png in the screenshot folder, when
    one is set."""
    folder = _option(pytestconfig, "screenshot-dir", required=False)

    def take(name):
        if folder:
            folder.mkdir(parents=True, exist_ok=True)
            display.screenshot(folder / f"{name}.png")

    return take


class Program:
    """A program staged in the prefix; `command(tail)` is its exact command line."""

    def __init__(self, windows_path):
        self.path = windows_path
        self.file_name = windows_path.rsplit("\\", 1)[-1]

    def command(self, tail=""):
        return f'"{self.path}" {tail}' if tail else f'"{self.path}"'


class Outcome:
    def __init__(self, exit_code, windows, seconds, progress_pages=()):
        self.exit_code = exit_code
        self.windows = windows
        self.seconds = seconds
        # The progress pages seen, which run_to_end leaves to the run.
        self.progress_pages = list(progress_pages)


def first_button(window):
    visible = bench.buttons(window)
    if not visible:
        raise AssertionError(f"the window has no button to press: {window}")
    return visible[0][0]


def run_to_end(driver, command_line, answer=first_button, on_window=None, timeout=60):
    """Starts a program with exactly this command line and sees it to its end. Each
    dialog it shows (a message box is one) is recorded, passed to on_window, and
    answered by pressing the control that answer(window) names, by default its first
    button. Returns the exit code (all 32 bits) and the dialogs in order."""
    started = time.monotonic()
    pid = driver.start_process(command_line)
    return see_to_end(driver, pid, answer, on_window, timeout, started, command_line)


def see_to_end(driver, pid, answer=first_button, on_window=None, timeout=60, started=None,
               what=None):
    """run_to_end for a process already running (a test drove its first windows)."""
    started = started or time.monotonic()
    what = what or f"process {pid}"
    deadline = started + timeout
    windows = []
    progress_pages = []
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            driver.kill(pid)
            raise BenchError(f"{what} did not end within {timeout} s")
        try:
            window = driver.wait_box(pid, timeout=left,
                                     skip=[p["hwnd"] for p in progress_pages],
                                     progress_pages=progress_pages)
        except DriverError as e:
            if e.reply.get("error") == "exited":
                return Outcome(e.reply["exit_code"], windows, time.monotonic() - started,
                               progress_pages)
            if e.reply.get("error") == "timeout":
                driver.kill(pid)
                raise BenchError(f"{what} did not end within {timeout} s") from e
            raise
        windows.append(window)
        if on_window:
            on_window(window)
        driver.click(window["hwnd"], answer(window))
        driver.wait_gone(window["hwnd"], timeout=max(deadline - time.monotonic(), 1))
