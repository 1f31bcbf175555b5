"""File installation as an unattended run meets it: a product of real files lands byte
for byte with its dates and attributes, the overwrite modes and the version and date
tests decide against files already there, a file held open is replaced at the next
start, and a broken archive stops with the check that failed."""

import datetime
import hashlib
import os
import re
import sys
from collections import namedtuple
from pathlib import Path, PureWindowsPath

import pytest

from bench import box_text
from conftest import BENCH_DIR, Program, run_to_end
from installers import Tools

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "bench"))
import install_corpus  # noqa: E402

WINE_ARCHES = ("win64",)

SESSION_MANAGER = "SYSTEM\\CurrentControlSet\\Control\\Session Manager"
# Language messages of the English catalogue that these runs show or log.
COMPLETION_CAPTION = "Installation complete"  # 43
RESTART_QUESTION = ("The computer must be restarted to complete the installation. "
                    "Restart now?")  # 37
FILETIME_UNIX_EPOCH = 116444736000000000  # 1970-01-01 in 100 ns units since 1601
ARCHIVE = 0x20


@pytest.fixture(scope="module")
def tools(host_tools, mutate_tool, pytestconfig, tmp_path_factory):
    return Tools(host_tools, mutate_tool, pytestconfig.getoption("engine"),
                 tmp_path_factory.mktemp("install-files"))


@pytest.fixture(scope="module")
def corpus(work_dir):
    """The codec corpus (bench/make-corpus), made once per work folder."""
    return install_corpus.make_corpus(work_dir / "corpus")


def install(driver, wine_prefix, installer, directory, answer=None, timeout=300):
    """Runs the installer unattended into directory; returns the outcome."""
    program = Program(wine_prefix.stage(installer, f"{BENCH_DIR}\\{Path(installer).name}"))
    kwargs = {"answer": answer} if answer else {}
    return run_to_end(driver, program.command(f'/a /d:"{directory}"'), timeout=timeout, **kwargs)


def install_log(wine_prefix, directory):
    path = wine_prefix.host_path(f"{directory}\\Uninstall\\Install.LOG")
    return path.read_bytes().decode("cp1252") if path.is_file() else None


def filetime(date):
    return FILETIME_UNIX_EPOCH + int(date.timestamp()) * 10_000_000


def sha256(path):
    return hashlib.sha256(Path(path).read_bytes()).hexdigest()


def log_date(date):
    """A date as file installation writes it into its log lines."""
    return (f"{date.year}/{date.month}/{date.day:02d} "
            f"{date.hour}:{date.minute:02d}:{date.second:02d}")


# --- A product of real files.

CORPUS_DIR = "C:\\Products\\Corpus"


@pytest.fixture(scope="module")
def corpus_files(corpus):
    # About 20 MB in a few hundred files: binaries up to 1 MiB each and headers.
    return install_corpus.product_files(corpus, binary_bytes=14 << 20, text_bytes=6 << 20,
                                        largest=1 << 20)


def test_real_corpus_installs_byte_exact_with_dates_and_attributes(driver, wine_prefix, tools,
                                                                  corpus_files):
    assert len(corpus_files) > 200
    project = install_corpus.write_project(
        tools.out_dir / "corpus", "Corpus", corpus_files, version="2.5.1",
        options={"always_write_log": True, "log_each_item": True})
    installer = tools.build(project, "corpus")

    outcome = install(driver, wine_prefix, installer, CORPUS_DIR)

    assert outcome.exit_code == 1
    assert outcome.windows == []
    tree = driver.list_tree(CORPUS_DIR)
    product = {name: info for name, info in tree.items()
               if not name.lower().startswith("uninstall\\")}
    assert sorted(product) == sorted(f.name for f in corpus_files)
    wrong = []
    for f in corpus_files:
        info = product[f.name]
        if info["size"] != f.size or sha256(wine_prefix.host_path(
                f"{CORPUS_DIR}\\{f.name}")) != sha256(f.source):
            wrong.append((f.name, "content"))
        if info["write_time"] != filetime(f.date):
            wrong.append((f.name, "date", info["write_time"], filetime(f.date)))
        # Wine shows every file with the archive attribute; it cannot be cleared there.
        mask = install_corpus.ATTRIBUTE_MASK & ~ARCHIVE
        got = info["attributes"] & mask
        if f.attributes == -1:
            # Left to the system: nothing that hides or protects the file.
            if got & 0x07:
                wrong.append((f.name, "attributes", hex(got)))
        elif got != f.attributes & mask:
            wrong.append((f.name, "attributes", hex(got), hex(f.attributes)))
    assert wrong == []

    log = install_log(wine_prefix, CORPUS_DIR)
    assert log is not None
    header = re.match(
        r"Installation log for: Corpus\r\n"
        r"Install date: \d{1,2}-[A-Z][a-z]{2}-\d{4} \d{1,2}:\d{2}:\d{2}[ap]\r\n"
        r"Install type: New\r\n"
        r"Install location: C:\\Products\\Corpus\r\n"
        r"Installer version: 27\.0\.3\r\n"
        r"Product version: 2\.5\.1\r\n"
        r"Operating system: [^\r\n]+\r\n\r\n", log)
    assert header, log[:600]
    body = log[header.end():]
    # One line per file written, in the archive's order.
    written = [f"{PureWindowsPath(f.name).name} >>> {CORPUS_DIR}\\{f.name}\r\n"
               for f in corpus_files]
    positions = [body.find(line) for line in written]
    assert -1 not in positions, [w for w, p in zip(written, positions) if p < 0][:3]
    assert positions == sorted(positions)
    assert "FAILURE SUMMARY" not in body
    assert body.endswith(f"\r\n{COMPLETION_CAPTION}\r\n")


# --- Overwrite modes and the version and date tests, against files already there.

TABLE_DIR = "C:\\Table"
# Shared files go to a folder of their own through the record's target.
SHARED_TARGET = f"{TABLE_DIR}\\shared\\"
OLD = datetime.datetime(2010, 1, 2, 3, 4, 5, tzinfo=datetime.timezone.utc)
MID = datetime.datetime(2020, 6, 15, 12, 30, 45, tzinfo=datetime.timezone.utc)
NEW = datetime.datetime(2030, 11, 20, 22, 10, 9, tzinfo=datetime.timezone.utc)

# What lies at the destination before the run: its modification time, whether it is a
# real program with a version resource (else a text without one), read-only.
Seed = namedtuple("Seed", "date versioned read_only", defaults=(False, False))
# kind and overwrite as the project file names them; text is the record's version
# ("{v}" stands for the seeded program's own); log is the decision's line ("{d}" the
# destination, "{v}" the seeded version), None when the file's only line is the one
# naming it as written.
Case = namedtuple("Case", "name kind overwrite date text seed written log")
OVERWRITE_CASES = [
    Case("always-new", "app", "always", MID, "", None, True, None),
    # Where the system refuses to write a read-only file (Wine running as root does
    # not), the package's option clears the attribute and the second attempt writes.
    Case("always-read-only", "app", "always", MID, "", Seed(OLD, read_only=True), True, None),
    Case("never", "app", "never", MID, "", Seed(OLD), False, None),
    Case("present-missing", "app", "only_if_present", MID, "", None, False,
         "{d} was not installed because it does not already exist."),
    Case("present-there", "app", "only_if_present", MID, "", Seed(OLD), True, None),
    Case("absent-there", "app", "only_if_absent", MID, "", Seed(OLD), False,
         "{d} was not installed because it already exists."),
    Case("absent-missing", "app", "only_if_absent", MID, "", None, True, None),
    Case("unless-newer-newer", "app", "unless_existing_newer", MID, "", Seed(NEW), False,
         "{d} was not installed because the existing file is newer."),
    Case("unless-newer-older", "app", "unless_existing_newer", MID, "", Seed(OLD), True, None),
    # The same time is not later: the file is written.
    Case("unless-newer-same", "app", "unless_existing_newer", MID, "", Seed(MID), True, None),
    Case("version-same", "versioned_app", "always", NEW, "{v}", Seed(MID, versioned=True), False,
         "{d} was not installed because its version ({v}) is not newer than {v}"),
    Case("version-older", "versioned_app", "always", NEW, "1.0", Seed(MID, versioned=True), False,
         "{d} was not installed because its version (1.0) is not newer than {v}"),
    # A newer version is not enough: the date must be newer too.
    Case("version-newer-date-older", "versioned_app", "always", OLD, "99.0",
         Seed(MID, versioned=True), False,
         f"{{d}} was not installed because its date ({log_date(OLD)}) is not newer than "
         f"{log_date(MID)}."),
    Case("version-newer-date-newer", "versioned_app", "always", NEW, "99.0",
         Seed(MID, versioned=True), True,
         f"{{d}} needs replacement because its version (99.0) is newer than {{v}} and its date "
         f"({log_date(NEW)}) is newer than {log_date(MID)}"),
    Case("no-version-date-newer", "versioned_app", "always", NEW, "99.0", Seed(MID), True,
         f"{{d}} needs replacement because its date ({log_date(NEW)}) is newer than "
         f"{log_date(MID)}"),
    Case("no-version-date-same", "versioned_app", "always", MID, "99.0", Seed(MID), False,
         f"{{d}} was not installed because its date ({log_date(MID)}) is not newer than "
         f"{log_date(MID)}."),
    Case("version-absent", "versioned_app", "always", MID, "99.0", None, True, None),
    Case("shared-same-time", "shared", "always", MID, "", Seed(MID), False, "{d} is up to date."),
    Case("shared-older", "shared", "always", MID, "", Seed(OLD), True,
         "{d} is out of date and will be replaced."),
]


def destination(case):
    name = f"{case.name}.dat"
    return f"{SHARED_TARGET}{name}" if case.kind == "shared" else f"{TABLE_DIR}\\{name}"


@pytest.fixture(scope="module")
def versioned_program(corpus, tools):
    """A real program of the corpus and the version text of its version resource, as
    the builder reads it."""
    for source in sorted((corpus / "bin").glob("*.dll")):
        project = tools.project("version-probe", "\n".join([
            '[product]', 'name = "Probe"', '[[file]]',
            f'source = {install_corpus.toml_text(str(source))}', 'kind = "versioned_app"']))
        version = tools.inspect_json(tools.build(project, "version-probe"))["files"][0]["text"]
        if version:
            return source, version
    pytest.fail("no program of the corpus has a version resource")


def test_overwrite_modes_and_version_and_date_tests(driver, wine_prefix, tools,
                                                     versioned_program):
    program, version = versioned_program
    files = {}
    entries = []
    for case in OVERWRITE_CASES:
        content = f"new content of {case.name}\r\n"
        files[f"{case.name}.dat"] = content
        entry = [
            "[[file]]",
            f'source = "{case.name}.dat"',
            f'kind = "{case.kind}"',
            f'overwrite = "{case.overwrite}"',
            f"date = {install_corpus.toml_date(case.date)}",
            f"text = {install_corpus.toml_text(case.text.format(v=version))}",
        ]
        if case.kind == "shared":
            entry.append(f"target = {install_corpus.toml_text(SHARED_TARGET)}")
        entries.append("\n".join(entry))
    project = tools.project("table", "\n".join([
        "[product]", 'name = "Table"',
        "[options]", "always_write_log = true", "log_each_item = true",
        # A read-only destination is made writable rather than left to a restart.
        "clear_blocking_attributes = true", *entries]), files)
    installer = tools.build(project, "table")

    old_content = {}
    for case in OVERWRITE_CASES:
        if not case.seed:
            continue
        path = wine_prefix.host_path(destination(case))
        path.parent.mkdir(parents=True, exist_ok=True)
        data = program.read_bytes() if case.seed.versioned else f"old {case.name}\r\n".encode()
        path.write_bytes(data)
        old_content[case.name] = data
        stamp = case.seed.date.timestamp()
        os.utime(path, (stamp, stamp))
        if case.seed.read_only:
            path.chmod(0o444)

    outcome = install(driver, wine_prefix, installer, TABLE_DIR)

    assert outcome.exit_code == 1
    assert outcome.windows == []
    log = install_log(wine_prefix, TABLE_DIR)
    assert log is not None
    for case in OVERWRITE_CASES:
        d = destination(case)
        content = wine_prefix.host_path(d).read_bytes() if wine_prefix.host_path(d).exists() \
            else None
        lines = [line for line in log.split("\r\n") if d in line]
        written_line = f"{case.name}.dat >>> {d}"
        expected_lines = [case.log.format(d=d, v=version)] if case.log else []
        if case.written:
            expected_lines.append(written_line)
            expected_content = f"new content of {case.name}\r\n".encode()
        else:
            expected_content = old_content.get(case.name)
        assert (case.name, lines, content == expected_content) == \
            (case.name, expected_lines, True), content
    assert "FAILURE SUMMARY" not in log


# --- A destination held open by another program.

LOCKED_DIR = "C:\\Locked"
# Both held open during the run. A file whose kind tests the existing copy (here by its
# date) is known to have existed and is left for the next start; an application file
# counts as new, and without the option to replace new files at the next start it
# fails.
HELD = f"{LOCKED_DIR}\\held.dat"
HELD_APP = f"{LOCKED_DIR}\\held-app.dat"
LOCKED_DATE = datetime.datetime(2022, 2, 3, 4, 5, 6, tzinfo=datetime.timezone.utc)
LockedRun = namedtuple("LockedRun", "outcome questions log")


@pytest.fixture(scope="module")
def locked_run(driver, wine_prefix, tools):
    """An installation whose destinations are held open by another program throughout."""
    date = install_corpus.toml_date(LOCKED_DATE)
    project = tools.project("locked", "\n".join([
        "[product]", 'name = "Locked"',
        "[options]", "always_write_log = true",
        # In an unattended run the engine would restart the machine; asking lets the
        # test say no and look before the restart.
        "ask_before_restart = true",
        "[[file]]", 'source = "held.dat"', 'kind = "versioned_app"', f"date = {date}",
        "[[file]]", 'source = "held-app.dat"', f"date = {date}",
        "[[file]]", 'source = "free.txt"', f"date = {date}",
    ]), {"held.dat": "the new held file\r\n", "held-app.dat": "the new application file\r\n",
         "free.txt": "free\r\n"})
    installer = tools.build(project, "locked")
    holds = []
    for path in (HELD, HELD_APP):
        host = wine_prefix.host_path(path)
        host.parent.mkdir(parents=True, exist_ok=True)
        host.write_bytes(b"the old held file\r\n")
        stamp = OLD.timestamp()
        os.utime(host, (stamp, stamp))
        holds.append(driver.hold_file(path))
    questions = []

    def answer(window):
        text = box_text(window)
        questions.append(text)
        return "&No" if text == RESTART_QUESTION else window["controls"][0]["id"]

    try:
        outcome = install(driver, wine_prefix, installer, LOCKED_DIR, answer=answer)
    finally:
        for hold in holds:
            driver.release_file(hold)
    return LockedRun(outcome, questions, install_log(wine_prefix, LOCKED_DIR))


def test_file_in_use_is_replaced_at_the_next_start(driver, wine_prefix, locked_run):
    assert locked_run.outcome.exit_code == 1
    held_path = wine_prefix.host_path(HELD)
    assert held_path.read_bytes() == b"the old held file\r\n"
    assert wine_prefix.host_path(f"{LOCKED_DIR}\\free.txt").read_bytes() == b"free\r\n"
    log = locked_run.log or ""
    registered = re.search(
        r'"C:\\Locked\\held\.dat" was successfully registered for replacement\.\r\n'
        r'Temporary file is "(?P<temp>[^"]+)"\r\nReboot will be required\.\r\n\r\n', log)
    assert registered, log
    # The summary names only the file that could not be left for the next start.
    summary = log.split("*** FAILURE SUMMARY ***\r\n", 1)[-1]
    assert f"Failed: {HELD_APP}\r\n" in summary
    assert HELD not in summary.replace(HELD_APP, "")
    assert "held-app.dat\" was successfully registered" not in log
    temp = registered["temp"]
    assert temp.upper().startswith(LOCKED_DIR.upper() + "\\"), temp
    assert wine_prefix.host_path(temp).read_bytes() == b"the new held file\r\n"
    pending = driver.reg_read("HKLM", SESSION_MANAGER, "PendingFileRenameOperations")
    assert pending and pending["type"] == "REG_MULTI_SZ"
    pairs = list(zip(pending["data"][0::2], pending["data"][1::2]))
    assert [p for p in pairs if "locked" in p[1].lower()] == [(f"\\??\\{temp}", f"!\\??\\{HELD}")]

    restart(driver, wine_prefix)

    assert held_path.read_bytes() == b"the new held file\r\n"
    assert not wine_prefix.host_path(temp).exists()
    assert wine_prefix.host_path(HELD_APP).read_bytes() == b"the old held file\r\n"
    assert driver.list_tree(LOCKED_DIR)["held.dat"]["write_time"] == filetime(LOCKED_DATE)
    assert driver.reg_read("HKLM", SESSION_MANAGER, "PendingFileRenameOperations") in (
        None, {"ok": True, "type": "REG_MULTI_SZ", "data": []})


def test_file_in_use_makes_the_run_ask_for_a_restart(locked_run):
    assert locked_run.questions == [RESTART_QUESTION]


def restart(driver, wine_prefix):
    """A restart of the machine: every program of the prefix ends, and a new wineserver
    carries out the operations left for the next start."""
    driver.stop()
    wine_prefix.stop()
    wine_prefix.start_server()
    driver.start()


# --- Broken archives.

MUTATION_DIR = "C:\\Broken"


@pytest.fixture(scope="module")
def good_archives(tools):
    """Installers of two small files with verified chunk checksums: plain chunks (whose
    records tess-mutate can edit) and packed ones. The last name is long enough for the
    edits that take bytes from it."""
    project = tools.project("mutation-base", "\n".join([
        "[product]", 'name = "Broken"',
        "[[file]]", 'source = "a.txt"', "date = 2024-01-15T12:00:00",
        "[[file]]", 'source = "zz-the-last-record-with-a-long-name.txt"',
        "date = 2024-01-15T12:00:00",
    ]), {"a.txt": "first file\r\n", "zz-the-last-record-with-a-long-name.txt": "last\r\n"})
    return {level: tools.build(project, f"good-{level}", "--level", level, "--verify-checksums")
            for level in ("store", "fast", "max")}


@pytest.mark.parametrize("level, field, code", [
    ("fast", ["chunk-output-size"], 60),
    ("max", ["chunk-output-size"], 60),  # the stream ends before the announced size
    ("max", ["chunk-output-size", "-1"], 60),  # the stream runs on past it
    ("max", ["chunk-byte"], 62),
    ("max", ["chunk-length", "0x7fffffff"], 63),  # the stream is cut off
    ("store", ["chunk-length", "0"], 61),
    ("store", ["chunk-byte"], 62),
    ("store", ["chunk-length", "0x7fffffff"], 63),
    ("store", ["record-empty-name"], 70),
    # Record lengths that no archive holds, near the 32-bit limits and negative.
    ("store", ["record-length", "0x7fffffff"], 63),
    ("store", ["record-length", "0x7ffff7ff"], 63),
    ("store", ["record-length", "-1"], 63),
    ("store", ["extra-chunk"], 80),
    ("store", ["trailing-bytes"], 83),
    ("store", ["content-checksum"], 100),
    ("store", ["record-kind", "2"], 110),
])
def test_broken_archive_stops_with_its_code(driver, wine_prefix, tools, good_archives, level,
                                            field, code):
    name = "-".join([str(code), *field])
    broken = tools.mutate(good_archives[level], f"broken-{name}", *field)
    assert tools.verify(broken)[1].split("code ", 1)[-1].startswith(f"{code}:")
    directory = f"{MUTATION_DIR}\\{name}"

    outcome = install(driver, wine_prefix, broken, directory, timeout=60)

    assert outcome.exit_code == 1
    assert len(outcome.windows) == 1, outcome.windows
    assert re.search(r"Error code: (\d+)$", box_text(outcome.windows[0]))[1] == str(code)
    # A stopped run leaves no log record.
    assert install_log(wine_prefix, directory) is None


# Texts the engine parses only when it uses them (deletions before the files, firewall
# lines after them): verify names the code the engine stops with.
@pytest.mark.parametrize("field, code", [
    (["firewall", "8080;Acme web"], 90),  # three fields where four are needed
    (["deletion-date", "13/45/2020"], 65),
])
def test_texts_parsed_during_the_installation_fail_verify_too(driver, wine_prefix, tools,
                                                               good_archives, field, code):
    broken = tools.mutate(good_archives["store"], f"broken-late-{code}", *field)
    ok, line = tools.verify(broken)
    assert not ok and f"code {code}:" in line, line
    directory = f"{MUTATION_DIR}\\late-{code}"
    # A file already there, so that the deletion compares its date.
    folder = wine_prefix.host_path(directory)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "old.txt").write_text("old")

    outcome = install(driver, wine_prefix, broken, directory, timeout=60)

    assert outcome.exit_code == 1
    assert outcome.windows, "no box"
    assert re.search(r"Error code: (\d+)$", box_text(outcome.windows[-1]))[1] == str(code)
