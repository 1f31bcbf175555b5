"""A product made of real files for installation tests and the install benchmark.

The files come from the codec corpus (bench/make-corpus: Wine's 32-bit Windows
binaries and the Windows API headers of mingw-w64) and are laid out as a product
would be, in nested folders:

    bin/<extension>/<first letter>/<name>     the binaries
    include/<first letter>/<name>             the headers and wine.inf

Each file gets a fixed modification time and one of a few attribute sets, both
derived from its place in the list, so that two layouts of the same corpus give
byte-identical installers. Used by tests/e2e/test_install_files.py (a ~20 MB part)
and bench/install_bench.py (the whole corpus).
"""

import datetime
import json
import os
import shutil
import subprocess
from pathlib import Path, PurePosixPath

HERE = Path(__file__).resolve().parent
MAKE_CORPUS = HERE / "make-corpus"

# Attributes given in turn: left to the system, archive, read-only, hidden,
# read-only archive, system archive.
ATTRIBUTE_CYCLE = (-1, 0x20, 0x01, 0x02, 0x21, 0x24)
# The attributes a file record may set (read-only, hidden, system, archive,
# temporary, offline).
ATTRIBUTE_MASK = 0x1127
FIRST_DATE = datetime.datetime(2021, 3, 4, 5, 6, 7, tzinfo=datetime.timezone.utc)
# An odd step, so that seconds, minutes and hours all vary.
DATE_STEP = datetime.timedelta(seconds=3607)


class ProductFile:
    """One file of the product: where it comes from, its name below the installation
    directory (with backslashes), its record date (UTC) and attributes."""

    def __init__(self, source, name, date, attributes):
        self.source = Path(source)
        self.name = name
        self.date = date
        self.attributes = attributes

    @property
    def size(self):
        return self.source.stat().st_size


def make_corpus(dest):
    """Runs bench/make-corpus into dest unless a corpus is there already; returns dest."""
    dest = Path(dest)
    if not (dest / "MANIFEST").is_file():
        subprocess.run([str(MAKE_CORPUS), str(dest)], check=True, timeout=600,
                       stdout=subprocess.DEVNULL)
    return dest


def _take(files, limit, largest):
    """Files in order, each at most `largest` bytes, until the next would pass limit."""
    taken, total = [], 0
    for f in files:
        size = f.stat().st_size
        if size > largest:
            continue
        if total + size > limit:
            break
        taken.append(f)
        total += size
    return taken


def product_files(corpus, binary_bytes=None, text_bytes=None, largest=None):
    """The product's files from a corpus: all of it, or the binaries and the texts in
    corpus order up to the given byte counts (files above `largest` bytes left out)."""
    corpus = Path(corpus)
    binaries = sorted((corpus / "bin").iterdir())
    texts = sorted((corpus / "text").iterdir())
    if binary_bytes is not None:
        binaries = _take(binaries, binary_bytes, largest or binary_bytes)
    if text_bytes is not None:
        texts = _take(texts, text_bytes, largest or text_bytes)
    out = []
    for source in binaries + texts:
        name = source.name
        if source.parent.name == "bin":
            extension = PurePosixPath(name).suffix.lstrip(".").lower() or "other"
            parts = ("bin", extension, name[0].lower(), name)
        else:
            parts = ("include", name[0].lower(), name)
        i = len(out)
        out.append(ProductFile(source, "\\".join(parts), FIRST_DATE + i * DATE_STEP,
                               ATTRIBUTE_CYCLE[i % len(ATTRIBUTE_CYCLE)]))
    return out


def toml_text(text):
    """A TOML basic string (JSON's escapes are TOML's)."""
    return json.dumps(text, ensure_ascii=False)


def toml_date(date):
    return date.strftime("%Y-%m-%dT%H:%M:%S")


def write_project(folder, product, files, version="1.0", options=None, extra=""):
    """Writes folder/project.toml for the files and returns its path. options: more
    [options] keys; extra: more TOML text before the files."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    lines = [
        "[product]",
        f"name = {toml_text(product)}",
        f"version = {toml_text(version)}",
        "",
        "[options]",
    ]
    for key, value in (options or {}).items():
        lines.append(f"{key} = {'true' if value else 'false'}")
    lines.append(extra)
    for f in files:
        source = Path(os.path.relpath(f.source.resolve(), folder.resolve())).as_posix()
        lines += [
            "",
            "[[file]]",
            f"source = {toml_text(source)}",
            f"name = {toml_text(f.name)}",
            f"date = {toml_date(f.date)}",
        ]
        if f.attributes != -1:
            lines.append(f"attributes = {f.attributes}")
    project = folder / "project.toml"
    project.write_text("\n".join(lines) + "\n", encoding="utf-8")
    return project


def copy_tree(files, dest):
    """The product's files laid out under dest as the installer would place them (for
    the programs the benchmark compares with)."""
    dest = Path(dest)
    for f in files:
        target = dest.joinpath(*f.name.split("\\"))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(f.source, target)
    return dest
