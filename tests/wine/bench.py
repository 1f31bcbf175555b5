#!/usr/bin/env python3
"""The Wine test bench: prefixes copied from a template, an X display, the UI driver.

Used by the end-to-end tests (tests/e2e/conftest.py) and, through its command line,
by CTest for the unit-test prefix:

    bench.py copy-prefix [--serve] TEMPLATE_DIR DEST_DIR
        a fresh copy of a template; with --serve, its wineserver started persistent
        and its services running, their output in DEST_DIR/wine.log
    bench.py stop-prefix [--remove] DEST_DIR     end the prefix's wineserver (and remove it)
    bench.py run-unit COMMAND...                 a unit-test program, judged by its verdict

Every Wine process gets a time limit; a prefix's wineserver is started persistent
while its group runs (so each program start is cheap) and killed at the end.
"""

import contextlib
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path, PureWindowsPath

# No Mono or Gecko installers, no menu entries, and no debugger dialog on a crash
# (which would hang the test; without it a crashed program ends at once).
DLL_OVERRIDES = "mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
# Seconds a prefix's wineserver stays up after its last program ended: long enough to
# bridge the gaps between a group's programs, short enough that a server whose bench
# was killed goes away by itself.
SERVER_LINGER = 60
# The locale the templates are made in (make-template) and every program runs in.
LOCALE = "C.UTF-8"


def _die_with_parent():
    """In a child before exec: end it (SIGTERM) when the bench's process ends, even
    killed, so no Xvfb outlives a stopped test run."""
    try:
        import ctypes
        PR_SET_PDEATHSIG = 1
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
    except (OSError, AttributeError):
        pass


class BenchError(RuntimeError):
    """The bench itself failed: a time limit passed, or a tool did not start."""


def wine_environment(prefix_dir, home_dir, display=None):
    """The environment for Wine programs in one prefix, isolated from the user's own."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("WINE")}
    env.update(
        WINEPREFIX=str(prefix_dir),
        HOME=str(home_dir),
        WINEDEBUG="-all",
        WINEDLLOVERRIDES=DLL_OVERRIDES,
        # One locale everywhere: it decides the prefix's code pages and how Wine
        # converts this side's arguments.
        LC_ALL=LOCALE,
    )
    # XDG folders of the user would otherwise become the prefix's shell folders.
    for var in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
        env.pop(var, None)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    if display:
        env["DISPLAY"] = display
    return env


def copy_template(template_dir, dest_dir):
    """Replaces dest_dir with a copy of the template (prefix/ and home/)."""
    template_dir, dest_dir = Path(template_dir), Path(dest_dir)
    if not (template_dir / "template.stamp").is_file():
        raise BenchError(f"no Wine template at {template_dir}; run the template fixture first")
    if dest_dir.exists():
        stop_wineserver(dest_dir / "prefix", dest_dir / "home")
        shutil.rmtree(dest_dir)
    dest_dir.parent.mkdir(parents=True, exist_ok=True)
    with disk_reservation(template_dir.parent, dest_dir.parent, template_bytes(template_dir)):
        # cp -a keeps ownership, modes and links exactly, and is faster than copytree.
        subprocess.run(["cp", "-a", str(template_dir), str(dest_dir)], check=True, timeout=300)


# A copy of the 64-bit template takes more than a gigabyte. Many groups copying at once
# on a small disk would each fail half-way, so each copy first reserves its size: it
# waits while the free space, less what the copies still in flight will take, would
# not hold it and a margin for what the tests themselves write.
DISK_MARGIN = 1 << 30
DISK_WAIT = 600


def _tree_bytes(path):
    total = 0
    for root, _dirs, files in os.walk(path):
        for name in files:
            try:
                total += os.lstat(os.path.join(root, name)).st_blocks * 512
            except OSError:
                pass
    return total


def template_bytes(template_dir):
    """The template's size on the disk, measured once and kept beside its stamp."""
    record = template_dir / "template.bytes"
    stamp = (template_dir / "template.stamp").read_text()
    try:
        size, stored_stamp = record.read_text().split("\n", 1)
        if stored_stamp == stamp:
            return int(size)
    except (OSError, ValueError):
        pass
    size = _tree_bytes(template_dir)
    partial = record.with_name(f"{record.name}.{os.getpid()}")
    partial.write_text(f"{size}\n{stamp}")
    os.replace(partial, record)
    return size


def _pid_alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


class disk_reservation:
    """Holds room for `need` bytes on the disk of `dest` while the block runs: waits
    until the free space, less what the other holders of reservations in `folder`
    still need, holds it and DISK_MARGIN more."""

    def __init__(self, folder, dest, need):
        self.folder = Path(folder) / "disk-reservations"
        self.dest = Path(dest)
        self.need = need
        self.file = None

    def __enter__(self):
        import fcntl
        self.folder.mkdir(parents=True, exist_ok=True)
        deadline = time.monotonic() + DISK_WAIT
        while True:
            with open(self.folder / ".lock", "w") as lock:
                fcntl.flock(lock, fcntl.LOCK_EX)
                reserved = 0
                for entry in self.folder.glob("*.reserved"):
                    pid = int(entry.name.split("-", 1)[0])
                    if not _pid_alive(pid):
                        entry.unlink(missing_ok=True)
                        continue
                    try:
                        reserved += int(entry.read_text() or 0)
                    except (OSError, ValueError):
                        pass
                free = shutil.disk_usage(self.dest).free - reserved
                if free >= self.need + DISK_MARGIN:
                    self.file = self.folder / f"{os.getpid()}-{time.monotonic_ns()}.reserved"
                    self.file.write_text(str(self.need))
                    return self
            if time.monotonic() > deadline:
                raise BenchError(f"no room on the disk of {self.dest}: {self.need + DISK_MARGIN}"
                                 f" bytes are needed, {free} are free")
            time.sleep(1)

    def __exit__(self, *exc):
        if self.file:
            self.file.unlink(missing_ok=True)


def stop_wineserver(prefix_dir, home_dir):
    """Ends the prefix's wineserver and every program in it; waits until it is gone."""
    if not Path(prefix_dir).is_dir():
        return
    env = wine_environment(prefix_dir, home_dir)
    try:
        subprocess.run(["wineserver", "-k"], env=env, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=env, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        pass


class Xvfb:
    """A private X display. Xvfb picks a free display number itself (-displayfd), so
    parallel benches never race for one."""

    def __init__(self, log_path, size="1024x768x24"):
        self.log_path = Path(log_path)
        self.size = size
        self.process = None
        self.display = None

    def start(self, timeout=20):
        read_fd, write_fd = os.pipe()
        log = open(self.log_path, "ab")
        try:
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.size,
                 "-nolisten", "tcp"],
                pass_fds=(write_fd,), stdout=log, stderr=log, stdin=subprocess.DEVNULL,
                start_new_session=True, preexec_fn=_die_with_parent)
        finally:
            os.close(write_fd)
            log.close()
        number = b""
        deadline = time.monotonic() + timeout
        try:
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                ready, _, _ = select.select([read_fd], [], [], max(left, 0))
                if not ready:
                    raise BenchError("Xvfb did not report its display in time")
                chunk = os.read(read_fd, 16)
                if not chunk:
                    raise BenchError(f"Xvfb ended at start; see {self.log_path}")
                number += chunk
        except BaseException:
            self.stop()
            raise
        finally:
            os.close(read_fd)
        self.display = ":" + number.decode().strip()
        return self.display

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=10)
        self.process = None

    def screenshot(self, path, timeout=30):
        """The whole screen as a PNG (ImageMagick's import; not the `convert` on PATH,
        which may be a stand-in on these machines)."""
        env = dict(os.environ, DISPLAY=self.display)
        subprocess.run(["/usr/bin/import", "-window", "root", str(path)], env=env,
                       check=True, timeout=timeout, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


class Prefix:
    """One test group's Wine prefix: a copy of a template, with its own wineserver."""

    def __init__(self, template_dir, work_dir, display=None, default_timeout=60):
        self.template_dir = Path(template_dir)
        self.work_dir = Path(work_dir)
        self.prefix_dir = self.work_dir / "prefix"
        self.home_dir = self.work_dir / "home"
        self.log_path = self.work_dir / "wine.log"
        self.display = display
        self.default_timeout = default_timeout
        self.server = None
        self.guard = None
        self.timings = {}

    @property
    def env(self):
        return wine_environment(self.prefix_dir, self.home_dir, self.display)

    @property
    def drive_c(self):
        return self.prefix_dir / "drive_c"

    def create(self):
        started = time.monotonic()
        copy_template(self.template_dir, self.work_dir)
        self.timings["copy"] = time.monotonic() - started
        return self

    def start_server(self):
        """A persistent wineserver for the group: later program starts skip booting it."""
        log = open(self.log_path, "ab")
        try:
            self.server = subprocess.Popen(["wineserver", "-f", f"-p{SERVER_LINGER}"],
                                           env=self.env, stdin=subprocess.DEVNULL, stdout=log,
                                           stderr=log, start_new_session=True)
        finally:
            log.close()
        self.guard = _start_guard(self.work_dir)
        # The first program of a session starts the prefix's services; doing it here,
        # with output to the log, keeps them off any pipe a test reads.
        started = time.monotonic()
        self.run(["cmd", "/c", "exit", "0"], timeout=120)
        self.timings["warm"] = time.monotonic() - started

    def run(self, args, timeout=None, check=False):
        """Runs a Wine command to its end within the time limit (stdout captured,
        stderr to the group's log), in the group's folder. On a timeout every program
        of the prefix ends."""
        timeout = timeout or self.default_timeout
        with open(self.log_path, "ab") as log:
            process = subprocess.Popen(["wine", *map(str, args)], env=self.env,
                                       cwd=self.work_dir, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE, stderr=log,
                                       start_new_session=True)
            try:
                out, _ = process.communicate(timeout=timeout)
            except subprocess.TimeoutExpired:
                self.kill_all()
                _kill_group(process)
                raise BenchError(f"wine {args} did not end within {timeout} s")
        if check and process.returncode != 0:
            raise BenchError(f"wine {args} ended with {process.returncode}")
        return subprocess.CompletedProcess(args, process.returncode, out, None)

    def kill_all(self):
        stop_wineserver(self.prefix_dir, self.home_dir)

    def stop(self):
        self.kill_all()
        if self.guard:
            self.guard.terminate()
            self.guard.wait(timeout=10)
            self.guard = None
        if self.server:
            try:
                self.server.wait(timeout=30)
            except subprocess.TimeoutExpired:
                _kill_group(self.server)
            self.server = None

    def remove(self):
        self.stop()
        shutil.rmtree(self.work_dir, ignore_errors=True)

    # Paths between the prefix's drives and this machine.

    def host_path(self, windows_path):
        """The file behind a C:\\ path, found letter case ignored as Windows would."""
        win = PureWindowsPath(windows_path)
        if win.drive.upper() != "C:":
            raise ValueError(f"only C: paths live in the prefix: {windows_path}")
        path = self.drive_c
        for part in win.parts[1:]:
            exact = path / part
            if exact.exists() or not path.is_dir():
                path = exact
                continue
            try:
                matches = [p for p in path.iterdir() if p.name.lower() == part.lower()]
            except FileNotFoundError:
                matches = []  # removed meanwhile, by a self-deletion batch for one
            path = matches[0] if matches else exact
        return path

    def stage(self, host_file, windows_path):
        """Copies a file of this machine into the prefix; returns its Windows path."""
        dest = self.host_path(windows_path)
        dest.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(host_file, dest)
        return str(PureWindowsPath(windows_path))


@contextlib.contextmanager
def running_prefix(wine_dir, work, remove=None, prefix_class=None):
    """For the benchmark scripts: an X display and a fresh copy of the win64 template in
    work/wine with its wineserver started (a Prefix, or the given subclass of it). On the
    way out the server and the display stop, and the folder `remove`, when given, is
    deleted."""
    display = Xvfb(Path(work) / "xvfb.log")
    display.start()
    prefix = (prefix_class or Prefix)(Path(wine_dir) / "template-win64", Path(work) / "wine",
                                      display=display.display)
    prefix.create()
    try:
        prefix.start_server()
        yield prefix
    finally:
        prefix.stop()
        display.stop()
        if remove is not None:
            shutil.rmtree(remove, ignore_errors=True)


def scratch_folder(work, name):
    """For the benchmark scripts: the folder given with --work (made if missing), else a
    new temporary one named after the script."""
    work = Path(work or tempfile.mkdtemp(prefix=f"tess-{name}-")).resolve()
    work.mkdir(parents=True, exist_ok=True)
    return work


def add_bench_arguments(parser):
    """The options every benchmark script takes besides its engine."""
    parser.add_argument("--uidriver", required=True)
    parser.add_argument("--builder", required=True)
    parser.add_argument("--wine-dir", required=True, help="folder with template-win64/")


class DriverError(AssertionError):
    """The driver refused a request; `reply` holds its answer."""

    def __init__(self, request, reply):
        super().__init__(f"driver refused {request}: {reply.get('error')}")
        self.reply = reply


class Driver:
    """The UI driver (tess-uidriver.exe) running in a prefix, one request at a time."""

    def __init__(self, prefix, driver_exe):
        self.prefix = prefix
        self.driver_exe = driver_exe
        self.process = None
        self._buffer = b""

    def start(self, timeout=60):
        log = open(self.prefix.log_path, "ab")
        try:
            # Started in the group's folder: the programs it starts inherit that as
            # their current folder, so a relative path never reaches the sources.
            self.process = subprocess.Popen(["wine", str(self.driver_exe)], env=self.prefix.env,
                                            cwd=self.prefix.work_dir, stdin=subprocess.PIPE,
                                            stdout=subprocess.PIPE, stderr=log,
                                            start_new_session=True)
        finally:
            log.close()
        hello = self._read_reply(timeout)
        if not hello.get("ready"):
            raise BenchError(f"the driver did not greet: {hello}")
        return self

    def stop(self):
        if not self.process:
            return
        if self.process.poll() is None:
            try:
                self.request("quit", timeout=10)
                self.process.wait(timeout=10)
            except (BenchError, DriverError, subprocess.TimeoutExpired, OSError):
                _kill_group(self.process)
        for stream in (self.process.stdin, self.process.stdout):
            try:
                stream.close()
            except OSError:
                pass
        self.process = None

    def request(self, *args, timeout=30, check=True):
        """Sends one request and returns the reply; a refusal raises DriverError unless
        check is false. `timeout` (seconds) bounds the whole exchange."""
        line = json.dumps(list(args)) + "\n"
        try:
            self.process.stdin.write(line.encode())
            self.process.stdin.flush()
        except (BrokenPipeError, OSError) as e:
            raise BenchError(f"the driver is gone: {e}") from e
        reply = self._read_reply(timeout)
        if check and not reply.get("ok"):
            raise DriverError(args, reply)
        return reply

    def _read_reply(self, timeout):
        deadline = time.monotonic() + timeout
        fd = self.process.stdout.fileno()
        while b"\n" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise BenchError(f"the driver did not answer within {timeout} s")
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                chunk = os.read(fd, 65536)
                if not chunk:
                    raise BenchError("the driver ended")
                self._buffer += chunk
        line, self._buffer = self._buffer.split(b"\n", 1)
        return json.loads(line.decode("ascii").strip())

    # The commands, with time limits in seconds (the driver takes milliseconds).

    def start_process(self, command_line, directory=None):
        """Starts a program with exactly this command line; returns its process id."""
        args = ["start", command_line] + ([directory] if directory else [])
        return self.request(*args)["pid"]

    def wait_exit(self, pid, timeout=30):
        reply = self.request("wait-exit", pid, int(timeout * 1000), timeout=timeout + 10,
                             check=False)
        if not reply.get("ok"):
            raise BenchError(f"process {pid} did not end within {timeout} s: {reply}")
        return reply["exit_code"]

    def wait_window(self, pid=None, caption=None, window_class=None, timeout=30, skip=()):
        """The first visible top-level window that matches (all given fields), passing
        over the window handles in skip; raises DriverError with error "exited" (and
        exit_code) when the process ended first, or "timeout"."""
        return self.request("wait-window", pid or 0, caption, window_class,
                            int(timeout * 1000), *skip, timeout=timeout + 10)["window"]

    def wait_box(self, pid, timeout=30, skip=(), progress_pages=None):
        """The process's next dialog (a message box is one). The progress page, which
        stays up while the run works, is passed over (and added to progress_pages when
        a list is given)."""
        deadline = time.monotonic() + timeout
        skip = list(skip)
        while True:
            window = self.wait_window(pid=pid, window_class="#32770",
                                      timeout=max(deadline - time.monotonic(), 0.01), skip=skip)
            going = is_going_away(window)
            if not going and not is_progress_page(window):
                return window
            skip.append(window["hwnd"])
            if progress_pages is not None and not going:
                progress_pages.append(window)

    def describe(self, hwnd):
        return self.request("describe", hwnd)["window"]

    def read_controls(self, hwnd, *ids):
        """The named controls of a window, described as describe does, keyed by id."""
        return {c["id"]: c for c in self.request("read-controls", hwnd, *ids)["controls"]}

    def wait_gone(self, hwnd, timeout=30):
        self.request("wait-gone", hwnd, int(timeout * 1000), timeout=timeout + 10)

    def click(self, hwnd, control):
        self.request("click", hwnd, control)

    def type(self, hwnd, control, text):
        self.request("type", hwnd, control, text)

    def tick(self, hwnd, control, ticked=True):
        self.request("tick", hwnd, control, bool(ticked))

    def select(self, hwnd, control, entry):
        self.request("select", hwnd, control, entry)

    def dialog_units(self, face, points, rect):
        """The dialog-unit rectangle (x, y, width, height) in pixels for a dialog
        with that font."""
        return self.request("dialog-units", face, points, *rect)["rect"]

    def click_next(self, hwnd, control, pid, timeout=30):
        """Presses the control and waits for the process's next dialog; returns it with
        closed_ms (press to the old window gone) and gap_ms (gone to the next shown)."""
        reply = self.request("click-next", hwnd, control, pid, int(timeout * 1000),
                             timeout=timeout + 10)
        return reply["window"], reply["closed_ms"], reply["gap_ms"]

    def close(self, hwnd):
        self.request("close", hwnd)

    def kill(self, pid):
        self.request("kill", pid)

    def hold_file(self, windows_path):
        """Opens the file without sharing, as a program that has it in use; returns the
        hold for release_file."""
        return self.request("hold-file", windows_path)["hold"]

    def release_file(self, hold):
        self.request("release-file", hold)

    def list_tree(self, windows_folder):
        """The files below the folder as Windows shows them: {relative path: {attributes,
        size, write_time, creation_time}}, times in 100 ns units since 1601 (UTC)."""
        files = self.request("list-tree", windows_folder, timeout=120)["files"]
        return {f.pop("path"): f for f in files}

    def watch_memory(self, pid, timeout=60, interval_ms=5):
        """Waits for the process to end, reading its memory counters every interval_ms;
        returns {exit_code, peak_working_set, peak_private, samples} (bytes)."""
        reply = self.request("watch-memory", pid, int(timeout * 1000), interval_ms,
                             timeout=timeout + 10, check=False)
        if not reply.get("ok"):
            raise BenchError(f"process {pid} did not end within {timeout} s: {reply}")
        return reply

    def reg_read(self, root, key, value, view=0):
        """The value as {"type": "REG_SZ", "data": ...}, or None when it is missing."""
        reply = self.request("reg-read", root, key, value, view, check=False)
        if not reply.get("ok"):
            if reply.get("error") == "not found":
                return None
            raise DriverError(("reg-read", root, key, value), reply)
        return reply

    def reg_list(self, root, key, view=0):
        reply = self.request("reg-list", root, key, view, check=False)
        if not reply.get("ok"):
            if reply.get("error") == "not found":
                return None
            raise DriverError(("reg-list", root, key), reply)
        return reply


SS_TYPEMASK, SS_ICON = 0x1F, 0x3


def box_text(window):
    """A message box's text: its one text control (the icon control is not one)."""
    texts = [c["text"] for c in window["controls"]
             if c["class"].lower() == "static" and c["style"] & SS_TYPEMASK != SS_ICON]
    if len(texts) != 1:
        raise AssertionError(f"not a message box with one text: {window}")
    return texts[0]


def is_going_away(window):
    """A dialog is shown only once its controls exist, and destroying it removes them
    first: a visible dialog with none left, or with a control whose handle is already
    gone (described without a class), is one being destroyed (the progress page as the
    run ends), never a box to answer."""
    controls = window.get("controls", [])
    return not controls or any(not c["class"] for c in controls)


def is_progress_page(window):
    """The engine's progress page: a dialog with the progress bar 1007."""
    return any(c["id"] == 1007 and c["class"] == "msctls_progress32"
               for c in window.get("controls", []))


def buttons(window):
    """The visible buttons as (id, text), in the window's order."""
    return [(c["id"], c["text"]) for c in window["controls"]
            if c["class"].lower() == "button" and c["visible"]]


def _kill_group(process):
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        pass


def _start_guard(work_dir):
    """A watcher that ends every program of the prefix (wineserver -k) should this
    process end without stopping the prefix, for example when a time limit kills it.
    A killed wineserver alone would leave the prefix's Windows programs running."""
    with open(Path(work_dir) / "wine.log", "ab") as log:
        return subprocess.Popen([sys.executable, __file__, "guard", str(os.getpid()),
                                 str(work_dir)], stdin=subprocess.DEVNULL, stdout=log,
                                stderr=log, start_new_session=True)


def guard(parent_pid, work_dir):
    while True:
        try:
            os.kill(parent_pid, 0)
        except ProcessLookupError:
            break
        time.sleep(0.5)
    stop_wineserver(Path(work_dir) / "prefix", Path(work_dir) / "home")


def serve_detached(work_dir):
    """Starts the prefix's wineserver persistent, detached from the caller, and its
    services. Their output goes to the log, never to the caller's pipes: a caller such
    as CTest waits for its pipes to close, which background Wine processes would delay
    until the server ends."""
    prefix = Prefix(work_dir, work_dir)
    with open(prefix.log_path, "ab") as log:
        subprocess.run(["wineserver", f"-p{SERVER_LINGER}"], env=prefix.env,
                       stdin=subprocess.DEVNULL,
                       stdout=log, stderr=log, timeout=60, check=True)
    prefix.run(["cmd", "/c", "exit", "0"], timeout=120, check=True)


# The last line a unit-test program prints (tests/support/unit_test_main_win32.cpp).
UNIT_VERDICT = re.compile(rb"^unit tests ended with exit code (\d+)\.\r?$", re.MULTILINE)


def run_unit(command):
    """Runs a unit-test program under Wine and ends with the exit code that its verdict
    line names. Wine's server kills a process that has not vanished within a second of
    telling it that it ends; on a busy machine that can hit a program that has already
    finished, so the status of its Unix process is used only when no verdict came (a
    program that stopped or was killed before the end fails). The output goes through a
    file: a Wine program started on the way could keep a pipe open."""
    with tempfile.TemporaryFile() as out:
        process = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=out,
                                 stderr=subprocess.STDOUT)
        out.seek(0)
        text = out.read()
    sys.stdout.buffer.write(text)
    sys.stdout.flush()
    verdicts = UNIT_VERDICT.findall(text)
    if verdicts:
        return int(verdicts[-1])
    print(f"bench: no verdict line; the program ended with status {process.returncode}")
    return process.returncode if process.returncode > 0 else 1


def main(argv):
    if argv[:1] == ["copy-prefix"] and len(argv) in (3, 4):
        serve = argv[1] == "--serve"
        template_dir, dest_dir = argv[-2:]
        started = time.monotonic()
        copy_template(template_dir, dest_dir)
        copied = time.monotonic()
        print(f"bench: prefix copied in {copied - started:.1f} s")
        if serve:
            serve_detached(Path(dest_dir))
            print(f"bench: wineserver and services started in {time.monotonic() - copied:.1f} s")
        return 0
    if len(argv) == 3 and argv[0] == "guard":
        guard(int(argv[1]), argv[2])
        return 0
    if len(argv) >= 2 and argv[0] == "run-unit":
        return run_unit(argv[1:])
    if argv[:1] == ["stop-prefix"] and len(argv) in (2, 3):
        dest_dir = Path(argv[-1])
        stop_wineserver(dest_dir / "prefix", dest_dir / "home")
        if argv[1] == "--remove":
            shutil.rmtree(dest_dir, ignore_errors=True)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
