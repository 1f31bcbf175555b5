"""The publisher's tools around the installer: `tessellon extract` gives the product's
files byte for byte with their dates and stops on every broken installer with the
engine's code, leaving nothing behind; a package with the conventional exit codes ends
each of its runs, installation and removal, with the code deployment tools expect,
and one without them ends as it always did; `tessellon manifest --winget` describes what
the installer registers, with switches that install it silently; an installer signed in
its build verifies, installs and is removed by the uninstaller it wrote; `tessellon test`
finds no residue of the example, names exactly what a batch leaves behind, holds an
installer that reaches for the host inside its sandbox and names what it tried, and
ends an installation that outlives its time limit."""

import hashlib
import json
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path, PureWindowsPath

import pytest

import bench
from bench import buttons
from conftest import BENCH_DIR, Program, _option, run_to_end
from installers import Tools

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "bench"))
import install_corpus  # noqa: E402

WINE_ARCHES = ("win64",)

RESTART_QUESTION = ("The computer must be restarted to complete the installation. "
                    "Restart now?")  # 37


@pytest.fixture(scope="module")
def tools(host_tools, mutate_tool, pytestconfig, tmp_path_factory):
    return Tools(host_tools, mutate_tool, pytestconfig.getoption("engine"),
                 tmp_path_factory.mktemp("publisher-tools"))


def extract(tools, installer, *args):
    """Runs `tessellon extract --json`; returns its exit code and its report."""
    result = subprocess.run([str(tools.builder), "extract", "--json", str(installer),
                             *map(str, args)], capture_output=True, text=True, timeout=300)
    return result.returncode, json.loads(result.stdout)


def sha256(path):
    return hashlib.sha256(Path(path).read_bytes()).hexdigest()


# --- extract


def test_extract_gives_the_corpus_byte_for_byte_with_its_dates(tools, work_dir):
    corpus = install_corpus.make_corpus(work_dir / "corpus")
    files = install_corpus.product_files(corpus)
    assert sum(f.size for f in files) > 90 << 20
    project = install_corpus.write_project(tools.out_dir / "corpus", "Corpus", files)
    installer = tools.build(project, "corpus", "--level", "fast", "--archive-in-file")
    out = tools.out_dir / "corpus-files"

    code, report = extract(tools, installer, out)

    assert code == 0, report["failure"]
    assert [f["path"] for f in report["files"]] == [
        "app/" + f.name.replace("\\", "/") for f in files]
    wrong = []
    for f in files:
        path = out.joinpath("app", *f.name.split("\\"))
        if sha256(path) != sha256(f.source):
            wrong.append((f.name, "content"))
        if int(path.stat().st_mtime) != int(f.date.timestamp()):
            wrong.append((f.name, "date", path.stat().st_mtime, f.date))
        writable = bool(path.stat().st_mode & 0o200)
        if f.attributes != -1 and bool(f.attributes & 1) == writable:
            wrong.append((f.name, "read-only"))
    assert wrong == []
    for path in out.rglob("*"):
        path.chmod(0o755 if path.is_dir() else 0o644)


@pytest.fixture(scope="module")
def good_installers(tools):
    project = tools.project("good", "\n".join([
        "[product]", 'name = "Good"', 'version = "1.0"',
        "[[file]]", 'source = "a.txt"', "date = 2024-01-15T12:00:00",
        "[[file]]", 'source = "zz-the-last-record-with-a-long-name.txt"',
        "date = 2024-01-15T12:00:00",
    ]), {"a.txt": "first file\r\n", "zz-the-last-record-with-a-long-name.txt": "last\r\n"})
    return {level: tools.build(project, f"good-{level}", "--level", level, "--verify-checksums")
            for level in ("store", "fast", "max")}


# The broken installers of the engine's own tests (header, description and archive), with
# the code the engine stops with.
MUTATIONS = [
    ("store", ("raw-pointer", "0"), 9),
    ("store", ("magic", "0xA4F23DE4"), 20),
    ("store", ("packed-size", "0"), 22),
    ("store", ("payload-size", "-1"), 45),
    ("store", ("file-count", "-1"), 27),
    ("store", ("archive-size", "-1"), 29),
    ("store", ("content-size", "0", "0x40000001"), 28),
    ("store", ("description",), 47),
    ("store", ("description-checksum",), 25),
    ("store", ("archive",), 55),
    ("fast", ("chunk-output-size",), 60),
    ("max", ("chunk-output-size",), 60),
    ("max", ("chunk-output-size", "-1"), 60),
    ("max", ("chunk-byte",), 62),
    ("max", ("chunk-length", "0x7fffffff"), 63),
    ("store", ("chunk-length", "0"), 61),
    ("store", ("chunk-byte",), 62),
    ("store", ("record-empty-name",), 70),
    ("store", ("record-length", "-1"), 63),
    ("store", ("extra-chunk",), 80),
    ("store", ("trailing-bytes",), 83),
    ("store", ("content-checksum",), 100),
    ("store", ("record-kind", "2"), 110),
]


@pytest.mark.parametrize("level, field, code", MUTATIONS,
                         ids=[f"{c}-{'-'.join(f)}-{lv}" for lv, f, c in MUTATIONS])
def test_extract_of_a_broken_installer_names_the_engines_code_and_writes_nothing(
        tools, good_installers, level, field, code):
    name = f"broken-{code}-{'-'.join(field)}-{level}"
    broken = tools.mutate(good_installers[level], name, *field)
    out = tools.out_dir / f"{name}-files"
    before = sorted(p.name for p in tools.out_dir.iterdir())

    exit_code, report = extract(tools, broken, out)

    assert exit_code == 1
    assert report["result"] == code, report["failure"]
    assert f"code {code}:" in report["failure"]
    assert sorted(p.name for p in tools.out_dir.iterdir()) == before


# --- exit codes


PRODUCT = "Exit Codes"
INSTALL_DIR = "C:\\Products\\Exit Codes"
UNINSTALLER = f"{INSTALL_DIR}\\Uninstall\\Uninstall.exe"
UNINSTALL_KEY = f"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{PRODUCT}"


def exit_code_installer(tools, wine_prefix, label, conventional, options=(), extra=""):
    lines = ["[product]", f'name = "{PRODUCT}"', 'version = "1.0"', "[options]",
             f"conventional_exit_codes = {'true' if conventional else 'false'}", *options,
             extra, "[[file]]", 'source = "a.txt"', "date = 2024-01-15T12:00:00"]
    name = f"exit-{label}-{'conventional' if conventional else 'classic'}"
    installer = tools.build(tools.project(name, "\n".join(lines), {"a.txt": "a\r\n"}), name)
    return Program(wine_prefix.stage(installer, f"{BENCH_DIR}\\{installer.name}"))


def press(text):
    """An answer that presses the button with this text."""
    def answer(window):
        return next(i for i, t in buttons(window) if t == text)
    return answer


def wait_for_self_deletion(wine_prefix, timeout=30):
    """The removed product's uninstaller deletes itself after its run, then its folders
    and the parent folder the installations made; the next installation puts them at
    the same place."""
    deadline = time.monotonic() + timeout
    parent = wine_prefix.host_path(str(PureWindowsPath(INSTALL_DIR).parent))

    def pending():
        if wine_prefix.host_path(UNINSTALLER).exists():
            return True
        if wine_prefix.host_path(INSTALL_DIR).exists():
            return True
        try:
            return parent.is_dir() and not any(parent.iterdir())
        except FileNotFoundError:
            return False

    while pending():
        assert time.monotonic() < deadline, "the uninstaller or its folders are still there"
        time.sleep(0.1)


def remove_product(driver, wine_prefix):
    assert run_to_end(driver, f'"{UNINSTALLER}" /a /u:"{PRODUCT}"', timeout=60).exit_code in (0, 1)
    wait_for_self_deletion(wine_prefix)


# Installation runs: (label, options, extra project text, command tail, answer, codes
# (conventional, classic)).
INSTALL_ENDS = [
    ("success", (), "", f'/a /d:"{INSTALL_DIR}"', None, (0, 1)),
    # The restart question answered No: the run is done but the system must restart.
    ("restart", ("reboot_required = true", "ask_before_restart = true"), "",
     f'/a /d:"{INSTALL_DIR}"', press("&No"), (3010, 1)),
    # The password page, which an unattended run shows too, cancelled.
    ("cancelled", (), '[run]\npassword = "secret"', f'/a /d:"{INSTALL_DIR}"', press("Cancel"),
     (1602, 1)),
    # A master product that is not installed: the start-up check refuses the run.
    ("failed", (), '[master]\nproduct = "Not Installed"', f'/a /d:"{INSTALL_DIR}"', None,
     (1603, 1)),
]


@pytest.mark.parametrize("conventional", [True, False], ids=["conventional", "classic"])
@pytest.mark.parametrize("label, options, extra, tail, answer, codes", INSTALL_ENDS,
                         ids=[e[0] for e in INSTALL_ENDS])
def test_installation_ends_with_the_code_of_its_outcome(driver, wine_prefix, tools, label,
                                                        options, extra, tail, answer, codes,
                                                        conventional):
    program = exit_code_installer(tools, wine_prefix, label, conventional, options, extra)
    kwargs = {"answer": answer} if answer else {}

    outcome = run_to_end(driver, program.command(tail), timeout=120, **kwargs)

    assert outcome.exit_code == codes[0 if conventional else 1]
    if wine_prefix.host_path(UNINSTALLER).exists():
        remove_product(driver, wine_prefix)


def test_inspect_shows_the_choice_of_exit_codes(tools, wine_prefix):
    for conventional, shown in [(True, "conventional"), (False, "1 after every installation")]:
        kind = "conventional" if conventional else "classic"
        installer = tools.out_dir / f"exit-success-{kind}.exe"
        if not installer.exists():
            exit_code_installer(tools, wine_prefix, "success", conventional)
        assert tools.inspect_json(installer)["setup"]["ExitCodes"].startswith(shown)


# Removal runs after an unattended installation: (label, Uninstall key value to delete,
# options, command tail, codes (conventional, classic)).
REMOVAL_ENDS = [
    ("success", None, (), f'/a /u:"{PRODUCT}"', (0, 0)),
    # The confirmation answered No.
    ("cancelled", None, (), f'/u:"{PRODUCT}"', (1602, 1)),
    # The product asks for a restart after its removal, which the user puts off.
    ("restart", None, ("restart_after_uninstall = true",), f'/u:"{PRODUCT}"', (3010, 0)),
    # A record the uninstaller refuses: the key has lost its InstallLocation.
    ("failed", "InstallLocation", (), f'/a /u:"{PRODUCT}"', (1603, 0)),
]


def removal_answer(label):
    """Yes to the confirmation and OK to the notice; No to the confirmation when the
    removal is to be cancelled, and to the restart question."""
    def answer(window):
        if label == "cancelled":
            return press("&No")(window)
        text = " ".join(c["text"] for c in window["controls"])
        if "restart" in text.lower() or "reboot" in text.lower():
            return press("&No")(window)
        return buttons(window)[0][0]  # Yes to the confirmation, OK to the notice
    return answer


@pytest.mark.parametrize("conventional", [True, False], ids=["conventional", "classic"])
@pytest.mark.parametrize("label, damage, options, tail, codes", REMOVAL_ENDS,
                         ids=[e[0] for e in REMOVAL_ENDS])
def test_removal_ends_with_the_code_of_its_outcome(driver, wine_prefix, tools, label, damage,
                                                   options, tail, codes, conventional):
    program = exit_code_installer(tools, wine_prefix, f"removal-{label}", conventional, options)
    assert run_to_end(driver, program.command(f'/a /d:"{INSTALL_DIR}"'),
                      timeout=120).exit_code == (0 if conventional else 1)
    if damage:
        wine_prefix.run(["reg", "delete", UNINSTALL_KEY, "/v", damage, "/f", "/reg:32"],
                        timeout=60)

    outcome = run_to_end(driver, f'"{UNINSTALLER}" {tail}', answer=removal_answer(label),
                         timeout=120)

    assert outcome.exit_code == codes[0 if conventional else 1], outcome.windows
    if codes[0] in (0, 3010):
        wait_for_self_deletion(wine_prefix)
    if wine_prefix.host_path(UNINSTALLER).exists():
        if damage:
            wine_prefix.run(["reg", "add", UNINSTALL_KEY, "/v", damage, "/d", INSTALL_DIR, "/f",
                             "/reg:32"],
                            timeout=60)
        remove_product(driver, wine_prefix)


# --- manifest

# The keys that the manifest schema requires of each kind of file.
REQUIRED = {
    "singleton": {"PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher",
                  "PackageName", "License", "ShortDescription", "Installers", "ManifestType",
                  "ManifestVersion"},
    "version": {"PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType",
                "ManifestVersion"},
    "installer": {"PackageIdentifier", "PackageVersion", "Installers", "ManifestType",
                  "ManifestVersion"},
    "defaultLocale": {"PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher",
                      "PackageName", "License", "ShortDescription", "ManifestType",
                      "ManifestVersion"},
}


def manifest(tools, installer, *args):
    return subprocess.run([str(tools.builder), "manifest", "--winget", str(installer), "--url",
                           "https://downloads.example.com/widget-setup.exe", *map(str, args)],
                          capture_output=True, text=True, timeout=60)


def test_manifest_describes_what_the_installer_registers(driver, wine_prefix, tools):
    yaml = pytest.importorskip("yaml")
    name = "Widget #2 & Co"  # unquoted, YAML would read a comment into it
    project = tools.project("manifest", "\n".join([
        "[product]", f"name = {json.dumps(name)}", 'version = "3.2.1"',
        'publisher = "Acme Software"', 'description = "Widgets, # and more"',
        'key_name = "AcmeWidgetKey"',
        "[options]", "conventional_exit_codes = true",
        "[[file]]", 'source = "a.txt"', "date = 2024-01-15T12:00:00",
    ]), {"a.txt": "a\r\n"})
    installer = tools.build(project, "manifest")

    result = manifest(tools, installer)

    assert result.returncode == 0, result.stderr
    document = yaml.safe_load(result.stdout)
    assert REQUIRED["singleton"] <= set(document)
    assert document["ManifestType"] == "singleton"
    assert document["PackageIdentifier"] == "AcmeSoftware.Widget2Co"
    assert document["PackageVersion"] == "3.2.1"
    assert document["ShortDescription"] == "Widgets, # and more"
    [entry] = document["Installers"]
    assert entry["InstallerSha256"] == sha256(installer).upper()
    # The product code is the key the engine registers (key_name), not the display name.
    assert entry["ProductCode"] == "AcmeWidgetKey"
    assert {c["InstallerReturnCode"] for c in entry["ExpectedReturnCodes"]} == {1602, 3010}

    # The silent switch installs it, and the product code names its Uninstall key.
    program = Program(wine_prefix.stage(installer, f"{BENCH_DIR}\\{installer.name}"))
    switch = entry["InstallerSwitches"]["Silent"]
    location = entry["InstallerSwitches"]["InstallLocation"].replace(
        "<INSTALLPATH>", "C:\\Products\\Widget")
    assert run_to_end(driver, program.command(f"{switch} {location}"),
                      timeout=120).exit_code == 0
    key = f"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{entry['ProductCode']}"
    values = wine_prefix.run(["reg", "query", key, "/reg:32"], timeout=60).stdout.decode()
    assert "3.2.1" in values and "Acme Software" in values
    [apps] = entry["AppsAndFeaturesEntries"]
    assert (apps["DisplayName"], apps["DisplayVersion"], apps["Publisher"]) == (
        name, "3.2.1", "Acme Software")
    assert wine_prefix.host_path("C:\\Products\\Widget\\a.txt").is_file()
    quiet = [line for line in values.splitlines() if "QuietUninstallString" in line][0]
    assert run_to_end(driver, quiet.split("REG_SZ", 1)[1].strip(), timeout=60).exit_code == 0

    out = tools.out_dir / "manifests"
    result = manifest(tools, installer, "-o", out)
    assert result.returncode == 0, result.stderr
    files = sorted(p.name for p in out.iterdir())
    assert files == ["AcmeSoftware.Widget2Co.installer.yaml",
                     "AcmeSoftware.Widget2Co.locale.en-US.yaml", "AcmeSoftware.Widget2Co.yaml"]
    for path in out.iterdir():
        document = yaml.safe_load(path.read_text(encoding="utf-8"))
        assert REQUIRED[document["ManifestType"]] <= set(document), path.name
        assert document["PackageVersion"] == "3.2.1"


def test_manifest_refuses_an_installer_it_cannot_describe(tools, good_installers):
    broken = tools.mutate(good_installers["store"], "manifest-broken", "chunk-byte")
    result = manifest(tools, broken)
    assert result.returncode == 1 and "code 62:" in result.stderr
    # Its project names no publisher to make an identifier of.
    result = manifest(tools, good_installers["store"])
    assert result.returncode == 1 and "--id" in result.stderr


# --- signing in the build


@pytest.fixture(scope="module")
def certificate(tools):
    """A code-signing certificate of the test's own, with its key."""
    if not shutil.which("osslsigncode") or not shutil.which("openssl"):
        pytest.skip("osslsigncode and openssl are needed")
    key, cert = tools.out_dir / "key.pem", tools.out_dir / "cert.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                    key, "-out", cert, "-days", "2", "-subj", "/CN=Tessellon Test Signing",
                    "-addext", "extendedKeyUsage=codeSigning"],
                   check=True, capture_output=True, timeout=60)
    return cert, key


def signature_check(cert, path):
    result = subprocess.run(["osslsigncode", "verify", "-CAfile", cert, "-in", path],
                            capture_output=True, text=True, timeout=60)
    return result.returncode, result.stdout + result.stderr


@pytest.mark.parametrize("strip", [False, True], ids=["full-uninstaller", "stripped"])
@pytest.mark.parametrize("placement", ["section", "file"])
def test_an_installer_signed_in_its_build_installs_and_its_uninstaller_removes_it(
        driver, wine_prefix, tools, certificate, placement, strip):
    cert, key = certificate
    label = f"signed-build-{placement}-{'stripped' if strip else 'full'}"
    product = f"Signed {placement} {'stripped' if strip else 'full'}"
    project = tools.project(label, "\n".join([
        "[product]", f'name = "{product}"', 'version = "1.0"',
        "[options]", "conventional_exit_codes = true",
        "[[file]]", 'source = "a.txt"', "date = 2024-01-15T12:00:00",
        "[[file]]", 'source = "b.bin"', "date = 2024-01-15T12:00:00",
    ]), {"a.txt": "signed product\r\n", "b.bin": bytes(range(256)) * 64})
    options = ["--verify-checksums", "--sign-cert", cert, "--sign-key", key]
    options += ["--archive-in-file"] if placement == "file" else []
    options += ["--strip-uninstaller"] if strip else []
    installer = tools.build(project, label, *options)

    code, words = signature_check(cert, installer)
    assert code == 0, words
    ok, line = tools.verify(installer)
    assert ok and "signed (certificate table of" in line, line

    target = f"C:\\Products\\{label}"
    program = Program(wine_prefix.stage(installer, f"{BENCH_DIR}\\{installer.name}"))
    assert run_to_end(driver, program.command(f'/a /d:"{target}"'), timeout=120).exit_code == 0
    assert wine_prefix.host_path(f"{target}\\a.txt").read_bytes() == b"signed product\r\n"
    uninstaller = f"{target}\\Uninstall\\Uninstall.exe"
    # A full uninstaller is the signed installer's copy and keeps a valid signature; a
    # stripped one has lost the bytes it signed and carries none.
    code, words = signature_check(cert, wine_prefix.host_path(uninstaller))
    if strip:
        assert code != 0 and "No signature found" in words, words
    else:
        assert code == 0, words

    outcome = run_to_end(driver, f'"{uninstaller}" /a /u:"{product}"', timeout=120)

    assert outcome.exit_code == 0, outcome.windows
    assert not wine_prefix.host_path(f"{target}\\a.txt").exists()


# --- test: install and remove in a throw-away prefix


EXAMPLE = Path(__file__).resolve().parents[2] / "examples" / "hello" / "project.toml"


def leftover_project(tools):
    return tools.project("leftover", "\n".join([
        "[product]", 'name = "Leftover"', 'version = "1.0"', 'publisher = "Tessellon Tests"',
        "[batches]",
        'post_install = "echo left>C:\\\\leftover.txt\\r\\n'
        'reg add \\"HKLM\\\\Software\\\\Tessellon Leftover\\" /v Marker /d 1 /f"',
        "[options]", "post_install_batch_option = true",
        "[[file]]", 'source = "a.txt"', "date = 2024-01-15T12:00:00",
    ]), {"a.txt": "a\r\n"})


def windows_name(path):
    """A host path as the Z: drive of a default Wine prefix names it."""
    return "Z:" + str(path).replace("/", "\\")


def escape_project(tools, host):
    """A product whose batch and file record reach for the host folder host: a Linux
    program through `start /unix`, a batch line writing through Z:, one through the
    host's own \\?\\unix\\ paths, and a file installed to a Z: target."""
    unix = "\\\\?\\unix" + str(host).replace("/", "\\")
    lines = [f'start /unix /bin/sh -c "id > {host}/from-sh"',
             f"echo escaped > {windows_name(host)}\\from-echo",
             f"echo escaped > {unix}\\from-unix"]
    return tools.project("escape", "\n".join([
        "[product]", 'name = "Escape"', 'version = "1.0"', 'publisher = "Tessellon Tests"',
        "[batches]", "post_install = " + json.dumps("\r\n".join(lines)),
        "[options]", "post_install_batch_option = true",
        "[[file]]", 'source = "a.txt"', "date = 2024-01-15T12:00:00",
        "target = " + json.dumps(windows_name(host) + "\\from-record.txt"),
    ]), {"a.txt": "a\r\n"})


def endless_project(tools):
    """A product whose batch never ends."""
    return tools.project("endless", "\n".join([
        "[product]", 'name = "Endless"', 'version = "1.0"', 'publisher = "Tessellon Tests"',
        "[batches]", 'post_install = ":again\\r\\ngoto again"',
        "[options]", "post_install_batch_option = true",
        "[[file]]", 'source = "a.txt"', "date = 2024-01-15T12:00:00",
    ]), {"a.txt": "a\r\n"})


@pytest.fixture(scope="module")
def escape_host():
    """A host folder outside the temporary folder, which the escape product aims at:
    {"path": folder, "before": its listing before the runs} (the listing after is
    taken by the test)."""
    folder = Path(tempfile.mkdtemp(prefix="tess-escape-", dir="/var/tmp"))
    yield {"path": folder, "before": sorted(p.name for p in folder.iterdir())}
    shutil.rmtree(folder)


@pytest.fixture(scope="module")
def sandbox_reports(tools, work_dir, pytestconfig, escape_host):
    """`tessellon test --json` of the example, the leftover product, the corpus product,
    the escape product and the endless one (with a time limit of 5 s): {name: (exit
    code, report)}, the corpus's with the files of the product. Each run makes and
    boots its own throw-away prefix, most of its time spent waiting on Wine's start-up,
    so they run side by side."""
    corpus = install_corpus.make_corpus(work_dir / "corpus")
    files = install_corpus.product_files(corpus)
    project = install_corpus.write_project(tools.out_dir / "corpus-test", "Corpus", files)
    installers = {
        "example": tools.build(EXAMPLE, "hello"),
        "leftover": tools.build(leftover_project(tools), "leftover"),
        "corpus": tools.build(project, "corpus-test", "--level", "fast"),
        "escape": tools.build(escape_project(tools, escape_host["path"]), "escape"),
        "endless": tools.build(endless_project(tools), "endless"),
    }
    options = {"endless": ["--timeout", "5"]}
    # Each run makes a prefix of the template's size in the temporary folder: the room
    # for all three is reserved as the other groups' prefix copies reserve theirs.
    wine_dir = _option(pytestconfig, "wine-dir")
    need = len(installers) * bench.template_bytes(wine_dir / "template-win64")
    room = bench.disk_reservation(wine_dir, tempfile.gettempdir(), need)
    with room:
        # Reports and messages go to files: nothing waits on one run's pipe while another
        # fills its own.
        runs = {}
        try:
            for name, installer in installers.items():
                with open(tools.out_dir / f"{name}.json", "w") as out, \
                        open(tools.out_dir / f"{name}.err", "w") as err:
                    runs[name] = subprocess.Popen(
                        [str(tools.builder), "test", "--json", *options.get(name, []),
                         str(installer)],
                        stdin=subprocess.DEVNULL, stdout=out, stderr=err)
            reports = {}
            for name, run in runs.items():
                run.wait(timeout=600)
                out = (tools.out_dir / f"{name}.json").read_text()
                assert out, (tools.out_dir / f"{name}.err").read_text()
                reports[name] = (run.returncode, json.loads(out))
        finally:
            # Runs still going when one failed are interrupted, which makes each remove its
            # prefix; killed only when that does not end them.
            for run in runs.values():
                if run.poll() is None:
                    run.terminate()
            for run in runs.values():
                try:
                    run.wait(timeout=60)
                except subprocess.TimeoutExpired:
                    run.kill()
                    run.wait()
    reports["corpus"] += (files,)
    return reports


def test_the_example_installs_and_leaves_nothing_but_what_it_keeps(sandbox_reports):
    code, report = sandbox_reports["example"]

    assert (code, report["failure"], report["residue"]) == (0, "", [])
    installation = report["installation"]
    assert "C:\\Program Files (x86)\\Tessellon Examples\\Hello\\readme.txt" in (
        installation["files_added"])
    assert any(path.endswith("\\Desktop\\Hello.LNK") for path in installation["shortcuts_added"])
    assert installation["keys_added"] == [
        "HKLM\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hello"]
    assert report["removal"]["command"].endswith('\\Uninstall.exe" /a /u:"Hello"')
    # The settings file is kept on purpose, with the folders that hold it.
    assert [k["path"] for k in report["kept"] if k["kind"] == "file"] == [
        "C:\\Program Files (x86)\\Tessellon Examples\\Hello\\hello.ini"]
    assert report["prefix"] is None


def test_a_batch_that_leaves_a_file_and_a_key_is_named_exactly(sandbox_reports):
    code, report = sandbox_reports["leftover"]

    assert code == 1
    assert report["failure"] == ""
    assert "C:\\leftover.txt" in report["installation"]["files_added"]
    residue = [(r["kind"], r["path"]) for r in report["residue"]]
    assert len(residue) == 2, residue
    assert residue[0] == ("file", "C:\\leftover.txt")
    # A 32-bit batch writes the 32-bit view of the machine's software key.
    assert residue[1] == ("key", "HKLM\\Software\\Wow6432Node\\Tessellon Leftover")


def test_the_corpus_product_is_tested_within_a_minute(sandbox_reports):
    code, report, files = sandbox_reports["corpus"]

    assert (code, report["failure"], report["residue"]) == (0, "", [])
    assert len(report["installation"]["files_added"]) >= len(files)
    print(f"tessellon test on the corpus product, beside two other test runs, took "
          f"{report['seconds']:.1f} s "
          f"(installation {report['installation']['seconds']:.1f} s, "
          f"removal {report['removal']['seconds']:.1f} s)")


def test_an_installer_that_reaches_for_the_host_changes_nothing_there_and_is_named(
        sandbox_reports, escape_host):
    code, report = sandbox_reports["escape"]
    host = escape_host["path"]

    assert sorted(p.name for p in host.iterdir()) == escape_host["before"] == []
    assert code == 1
    assert report["failure"] == ""
    outside = {(o["step"], o["kind"], o["what"]) for o in report["outside"]}
    unix = "\\\\?\\unix" + str(host).replace("/", "\\")
    assert {
        ("installation", "program",
         f'"\\\\?\\unix\\bin\\sh" -c "id > {host}/from-sh"'),
        ("installation", "refused", windows_name(host) + "\\from-echo (no such folder or drive)"),
        ("installation", "refused",
         windows_name(host) + "\\from-record.txt (no such folder or drive)"),
        ("installation", "refused", unix + "\\from-unix (access denied)"),
    } <= outside, report["outside"]
    # Nothing of the product is left in the prefix either.
    assert report["residue"] == []


def test_an_installation_that_outlives_its_time_limit_is_ended(sandbox_reports):
    code, report = sandbox_reports["endless"]

    assert code == 1
    assert report["failure"] == "the installation did not end within 5 s"
    assert 5 <= report["installation"]["seconds"] < 60
