"""The Windows builder (tessellon.exe under Wine) against the Linux builder: a project
whose folders and files have blanks, letters outside the ANSI code page and paths longer
than 260 characters gives the same installer on both, which installs those files with
their names intact; a broken project is reported with the same file:line text, and
what the builder prints to pipes is the same bytes."""

import subprocess
from pathlib import Path, PureWindowsPath

import pytest

from conftest import BENCH_DIR, Program, _option, run_to_end
from installers import Tools

WINE_ARCHES = ("win64",)

EXAMPLE = Path(__file__).resolve().parents[2] / "examples" / "hello"
INSTALL_DIR = "C:\\Products\\Paths \u00fc"
# Folder names long enough that the deepest file's path passes 260 characters both
# where the project lies and where it is installed.
LONG_FOLDERS = ("\u043e\u0447\u0435\u043d\u044c \u0434\u043b\u0438\u043d\u043d\u0430\u044f "
                "\u043f\u0430\u043f\u043a\u0430 " * 6).strip() + "/" + ("deep folder " * 10).strip()
FILES = {
    "\u0424\u0430\u0439\u043b \u0434\u0430\u043d\u043d\u044b\u0445.txt": b"cyrillic\r\n",
    "\u65e5\u672c\u8a9e \u30d5\u30a1\u30a4\u30eb.txt": b"japanese\r\n",
    "\u00fcber caf\u00e9.txt": b"code page 1252\r\n",
    f"{LONG_FOLDERS}/\u0444\u0430\u0439\u043b \u0432 \u0433\u043b\u0443\u0431\u0438\u043d\u0435.txt":
        b"deep\r\n",
}


@pytest.fixture(scope="module")
def windows_builder(pytestconfig):
    path = _option(pytestconfig, "windows-builder")
    if not path.is_file():
        pytest.skip(f"no {path} (build the win64-builder preset)")
    return path


@pytest.fixture(scope="module")
def tools(host_tools, mutate_tool, pytestconfig, tmp_path_factory):
    return Tools(host_tools, mutate_tool, pytestconfig.getoption("engine"),
                 tmp_path_factory.mktemp("windows-builder"))


def windows_path(path):
    """A file of this machine as a Windows program under Wine names it (drive Z:)."""
    return "Z:" + str(path).replace("/", "\\")


def run_windows(prefix, builder, args, cwd):
    """tessellon.exe under Wine in the group's prefix, stdout and stderr on pipes."""
    return subprocess.run(["wine", str(builder), *map(str, args)], env=prefix.env, cwd=cwd,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=300)


def run_linux(tools, args, cwd):
    return subprocess.run([str(tools.builder), *map(str, args)], cwd=cwd,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=300)


def test_names_outside_the_code_page_and_long_paths_build_alike_and_install_intact(
        tools, windows_builder, wine_prefix, driver):
    folder = tools.out_dir / "Proj\u0435\u043a\u0442 \u65e5\u672c \u00fcber"
    text = '[product]\nname = "Paths"\n\n'
    for i, (relative, content) in enumerate(FILES.items()):
        source = folder / "files" / relative
        source.parent.mkdir(parents=True, exist_ok=True)
        source.write_bytes(content)
        name = relative.replace("/", "\\")
        text += (f"[[file]]\nsource = 'files/{relative}'\nname = '{name}'\n"
                 f"date = 2024-05-17T13:45:0{i}\n\n")
    project = folder / "project.toml"
    project.write_text(text, encoding="utf-8")
    deepest = max((folder / "files" / r for r in FILES), key=lambda p: len(str(p)))
    assert len(windows_path(deepest)) > 260

    linux_out = folder / "linux setup.exe"
    result = run_linux(tools, ["build", project, "--engine", tools.engine, "-o", linux_out],
                       tools.out_dir)
    assert result.returncode == 0, result.stderr.decode()
    # Drive letter and backslashes, as a Windows user writes them.
    windows_out = folder / "windows setup.exe"
    result = run_windows(wine_prefix, windows_builder,
                         ["build", windows_path(project), "--engine", windows_path(tools.engine),
                          "-o", windows_path(windows_out)], tools.out_dir)
    assert result.returncode == 0, result.stderr.decode()
    assert windows_out.read_bytes() == linux_out.read_bytes()
    # The same files found by walking their folder.
    walked = [folder / "linux walked.exe", folder / "windows walked.exe"]
    result = run_linux(tools, ["build", "--files", "files", "--name", "Paths", "--engine",
                               tools.engine, "-o", walked[0]], folder)
    assert result.returncode == 0, result.stderr.decode()
    result = run_windows(wine_prefix, windows_builder,
                         ["build", "--files", "files", "--name", "Paths", "--engine",
                          windows_path(tools.engine), "-o", windows_path(walked[1])], folder)
    assert result.returncode == 0, result.stderr.decode()
    assert walked[0].read_bytes() == walked[1].read_bytes()

    program = Program(wine_prefix.stage(windows_out, f"{BENCH_DIR}\\paths-setup.exe"))
    outcome = run_to_end(driver, program.command(f'/a /d:"{INSTALL_DIR}"'), timeout=120)
    # An unattended run that completes ends with 1 and shows nothing.
    assert (outcome.exit_code, outcome.windows) == (1, [])
    for relative, content in FILES.items():
        installed = PureWindowsPath(INSTALL_DIR, *relative.split("/"))
        assert wine_prefix.host_path(str(installed)).read_bytes() == content, installed
    assert len(str(PureWindowsPath(INSTALL_DIR, *max(FILES, key=len).split("/")))) > 260


# A broken project, once per kind of error: the TOML reader's, the project's own.
BROKEN_PROJECTS = [
    ("toml", '[product]\nname = "A"\nversion = \n'),
    ("file name", '[product]\nname = "A"\n\n[[file]]\nsource = "project.toml"\nname = "a:b"\n'),
    ("unknown key", '[product]\nname = "A"\ncolour = "red"\n'),
]


@pytest.mark.parametrize("kind,text", BROKEN_PROJECTS, ids=[k for k, _ in BROKEN_PROJECTS])
def test_project_errors_read_the_same_on_both(tools, windows_builder, wine_prefix, kind, text):
    project = tools.project(f"broken {kind}", text)
    args = ["build", "project.toml", "--engine", None, "-o", "out.exe"]
    linux = run_linux(tools, [a if a else tools.engine for a in args], project.parent)
    windows = run_windows(wine_prefix, windows_builder,
                          [a if a else windows_path(tools.engine) for a in args], project.parent)
    assert linux.returncode == windows.returncode == 1
    assert linux.stderr.startswith(b"tessellon: error: project.toml:"), linux.stderr
    assert windows.stderr == linux.stderr


def test_reports_on_pipes_are_the_same_bytes(tools, windows_builder, wine_prefix):
    installer = tools.build(EXAMPLE / "project.toml", "hello")
    for args in (["inspect", "--json"], ["inspect"], ["verify"]):
        linux = run_linux(tools, [*args, installer.name], tools.out_dir)
        windows = run_windows(wine_prefix, windows_builder, [*args, installer.name], tools.out_dir)
        assert linux.returncode == windows.returncode == 0, windows.stderr
        assert windows.stdout == linux.stdout, args
        assert b"\r" not in windows.stdout
    # A build with its output on pipes draws no progress bar and no escape sequences.
    build = run_windows(wine_prefix, windows_builder,
                        ["build", windows_path(EXAMPLE / "project.toml"), "--engine",
                         windows_path(tools.engine), "-o", "piped.exe"], tools.out_dir)
    assert build.returncode == 0, build.stderr
    assert build.stderr == b""
    assert b"\r" not in build.stdout and b"\x1b" not in build.stdout


def test_the_windows_builder_says_that_the_sandboxed_test_runs_on_linux(
        tools, windows_builder, wine_prefix):
    installer = tools.build(EXAMPLE / "project.toml", "hello-for-test")
    result = run_windows(wine_prefix, windows_builder,
                         ["test", windows_path(installer)], installer.parent)
    said = result.stdout.decode() + result.stderr.decode()

    assert result.returncode == 1, said
    assert ("Failure    the sandboxed test runs on Linux with Wine: run tessellon test on a "
            "Linux machine (the installer is the same file there)") in said
    assert "install-deps" not in said
