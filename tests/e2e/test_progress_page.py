"""The progress page of an interactive run, read from another process while the files
are written, in each of the three layouts: its texts, the bar moving and Cancel's state,
answered at once (95 % of the reads within 100 ms), as tools that watch an installation (screen readers,
test drivers, deployment monitors) read it."""

import random
import time

import pytest

from bench import DriverError
from conftest import BENCH_DIR, Program, first_button, see_to_end
from installers import Tools

WINE_ARCHES = ("win64",)

ID_NEXT, ID_CANCEL, ID_BAR, ID_MAIN_TEXT, ID_STATUS = 1001, 1003, 1007, 1009, 1011
FILES = 96
FILE_SIZE = 1 << 20
READ_LIMIT = 0.1
SLOWEST_LIMIT = 0.3
FILES_END = 92
MAIN_TEXT = "Copying the files of Watched."

PROJECT = """
[product]
name = "Watched {style}"
version = "1.0"

[options]
start_menu_page = true

[run]
pacing_ms = 1000

[messages.en]
39 = "{main_text}"

[window.page_styles]
progress = {style}
"""


@pytest.fixture(scope="module")
def tools(host_tools, mutate_tool, pytestconfig, tmp_path_factory):
    return Tools(host_tools, mutate_tool, pytestconfig.getoption("engine"),
                 tmp_path_factory.mktemp("progress-page"))


@pytest.fixture(scope="module")
def files():
    # Incompressible, from a fixed seed: the files take their time to be written.
    rng = random.Random(7)
    return {f"data/part{i:02}.bin": rng.randbytes(FILE_SIZE) for i in range(FILES)}


def is_progress_page(window):
    return any(c["id"] == ID_BAR for c in window["controls"])


def reads_of_the_page(driver, page):
    """Reads the page's texts, bar and Cancel button until it goes; each read with the
    time it took."""
    reads = []
    ids = (ID_MAIN_TEXT, ID_BAR, ID_STATUS, ID_CANCEL)
    while True:
        started = time.monotonic()
        try:
            controls = driver.read_controls(page, *ids)
        except DriverError:  # the window is gone
            return reads
        took = time.monotonic() - started
        if len(controls) < len(ids) or any(not c["class"] for c in controls.values()):
            return reads  # being destroyed
        reads.append((took, controls))


@pytest.mark.parametrize("style", [0, 1, 2])
def test_the_page_answers_another_process_while_files_are_written(driver, wine_prefix, tools,
                                                                  files, style):
    records = "".join(f'\n[[file]]\nsource = "{name}"\nname = "{name[5:]}"\n' for name in files)
    project = tools.project(f"watched{style}", PROJECT.format(style=style, main_text=MAIN_TEXT) + records, files)
    installer = tools.build(project, f"watched{style}", "--level", "store")
    program = Program(wine_prefix.stage(installer, f"{BENCH_DIR}\\watched{style}.exe"))
    pid = driver.start_process(program.command(f'/d:"C:\\Products\\Watched{style}"'))
    window = driver.wait_box(pid, timeout=60)
    while not is_progress_page(window):
        control = ID_NEXT if any(c["id"] == ID_NEXT for c in window["controls"]) else \
            first_button(window)
        window, _closed, shown_after_ms = driver.click_next(window["hwnd"], control, pid,
                                                            timeout=60)

    reads = reads_of_the_page(driver, window["hwnd"])
    outcome = see_to_end(driver, pid, timeout=120)

    assert outcome.exit_code == 1
    # The reads up to the last one that shows a file being written: the page's start,
    # the pacing delays of the preparation and the archive check, and the files, whose
    # part of the bar ends at 92 (the next phase's 93 may come while the last file's name
    # still shows).
    writing = [i for i, (_, c) in enumerate(reads)
               if c[ID_STATUS]["text"].endswith(".bin") and c[ID_BAR]["position"] <= FILES_END]
    assert len(writing) >= 3, [c[ID_STATUS]["text"] for _, c in reads]
    during = reads[:writing[-1] + 1]
    times = sorted(took for took, _ in during)
    typical = times[len(times) * 95 // 100]
    after = max((took for took, _ in reads[writing[-1] + 1:]), default=0)
    print(f"\nstyle {style}: the page {shown_after_ms} ms after Next; {len(during)} reads "
          f"until the last file, {len(writing)} of them naming a file; 95 % within "
          f"{typical * 1000:.0f} ms, the slowest {times[-1] * 1000:.0f} ms; after the files "
          f"{len(reads) - len(during)} reads, the slowest {after * 1000:.0f} ms")
    # The page answers at once: 95 % of the reads within the limit. On a loaded machine a
    # few take longer for want of a processor (an idle page's reads show the same tail),
    # but none waits for the installation's own steps, which took 0.2 to 0.7 s each.
    assert typical < READ_LIMIT, times[-10:]
    assert times[-1] < SLOWEST_LIMIT, sorted(
        (round(took, 3), c[ID_STATUS]["text"], c[ID_BAR]["position"]) for took, c in during)[-5:]
    for _, c in during:
        assert c[ID_MAIN_TEXT]["text"] == MAIN_TEXT
        assert c[ID_CANCEL]["enabled"] and c[ID_CANCEL]["visible"], (
            c[ID_STATUS]["text"], c[ID_BAR]["position"], c[ID_CANCEL])
    positions = [c[ID_BAR]["position"] for _, c in during]
    assert positions == sorted(positions)
    assert len({reads[i][1][ID_BAR]["position"] for i in writing}) >= 2
