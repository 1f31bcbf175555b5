"""Installers for the end-to-end tests, made on this side by the real host tools: the
builder `tessellon` builds them from project files, tess-mutate breaks one field of a
good one. Nothing here runs under Wine."""

import json
import subprocess
from pathlib import Path

# The text of the corrupt-installer stop before the package's own texts are known.
BUILT_IN_CORRUPT_TEXT = (
    "This installation program is corrupt.  This is usually caused by a faulty download, "
    "but it can also be caused by a virus on your computer.  The installation cannot "
    "proceed.\r\n\r\nDelete the corrupted installer (to prevent caching), then re-download "
    "it.  If the problem persists, check your system for viruses.\r\n\r\nError code: {code}"
)

NO_INSTALLATION_DATA_TEXT = (
    "This program performs installations and uninstallations.\r\n"
    "There is no installation data present.\r\n"
    "No uninstallation parameters were specified.\r\n\r\n"
    "You should not delete this program or execute it directly."
)


class ToolError(AssertionError):
    """A host tool refused: its output says why."""


def _run(args, timeout=120):
    result = subprocess.run([str(a) for a in args], capture_output=True, text=True,
                            timeout=timeout)
    if result.returncode != 0:
        raise ToolError(f"{args} ended with {result.returncode}:\n{result.stdout}"
                        f"{result.stderr}")
    return result.stdout


class Tools:
    """The host builder and tess-mutate, with a folder for what they make."""

    def __init__(self, host_tools_dir, mutate_tool, engine, out_dir):
        self.builder = Path(host_tools_dir) / "tessellon"
        self.mutate_tool = Path(mutate_tool)
        self.engine = Path(engine)
        self.out_dir = Path(out_dir)
        self.out_dir.mkdir(parents=True, exist_ok=True)

    def project(self, name, text, files=None):
        """Writes a project folder (project.toml and its files); returns the project
        file's path."""
        folder = self.out_dir / name
        folder.mkdir(parents=True, exist_ok=True)
        for relative, content in (files or {}).items():
            path = folder / relative
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(content if isinstance(content, bytes) else content.encode())
        project = folder / "project.toml"
        project.write_text(text, encoding="utf-8")
        return project

    def build(self, project, name, *options):
        """Builds an installer from a project file with the engine under test."""
        out = self.out_dir / f"{name}.exe"
        _run([self.builder, "build", project, "--engine", self.engine, "-o", out, *options])
        return out

    def mutate(self, good, name, *field):
        """A copy of the installer good with one field broken (tess-mutate FIELD VALUE)."""
        out = self.out_dir / f"{name}.exe"
        _run([self.mutate_tool, good, out, *field])
        return out

    def verify(self, installer):
        """The builder's verdict: (ok, its one line)."""
        result = subprocess.run([str(self.builder), "verify", str(installer)],
                                capture_output=True, text=True, timeout=120)
        return result.returncode == 0, result.stdout.strip()

    def inspect_json(self, installer):
        return json.loads(_run([self.builder, "inspect", "--json", installer]))
