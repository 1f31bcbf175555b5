"""The pages at a higher display scale: the engine declares per-monitor awareness, so
Windows does not stretch it as a bitmap; its dialog-unit pages grow with the font.
Every control of a page at 144 DPI lies where the 96-DPI page puts it, scaled as the
page is (about 1.5 on each axis)."""

import pytest

from conftest import BENCH_DIR, Program, see_to_end
from installers import Tools

WINE_ARCHES = ("win64",)

FILES = {"files/readme.txt": "readme\r\n"}
PROJECT = '''
[product]
name = "Scale Demo"
version = "1.0"

[options]
no_greeting = true

[window.page_styles]
destination = {style}

[[file]]
source = "files/readme.txt"
name = "readme.txt"
'''


@pytest.fixture(scope="module")
def tools(host_tools, mutate_tool, pytestconfig, tmp_path_factory):
    return Tools(host_tools, mutate_tool, pytestconfig.getoption("engine"),
                 tmp_path_factory.mktemp("scale"))


def set_dpi(wine_prefix, dpi):
    wine_prefix.run(["reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t",
                     "REG_DWORD", "/d", str(dpi), "/f"], timeout=60, check=True)


def destination_page(driver, wine_prefix, program, dpi, screenshot, layout):
    set_dpi(wine_prefix, dpi)
    pid = driver.start_process(program.command())
    page = driver.wait_box(pid)
    screenshot(f"dpi{dpi}-destination-{layout}")
    rects = {c["id"]: c["rect"] for c in page["controls"] if c["visible"]}
    driver.click(page["hwnd"], 1003)
    driver.wait_gone(page["hwnd"])
    see_to_end(driver, pid, timeout=60)
    return rects


@pytest.mark.parametrize("style,layout", [(0, "plain"), (1, "side"), (2, "header")])
def test_controls_at_144_dpi_are_those_at_96_scaled(driver, wine_prefix, tools, screenshot,
                                                    style, layout):
    built = tools.build(tools.project(f"scale-{style}", PROJECT.format(style=style), FILES),
                        f"scale-{style}")
    program = Program(wine_prefix.stage(built, f"{BENCH_DIR}\\{built.name}"))
    at_96 = destination_page(driver, wine_prefix, program, 96, screenshot, layout)
    at_144 = destination_page(driver, wine_prefix, program, 144, screenshot, layout)
    set_dpi(wine_prefix, 96)
    assert at_96.keys() == at_144.keys()
    # Dialog units follow the font: across by its average width, down by its height,
    # whose glyph metrics round a little differently. Every control scales by the same
    # factor on each axis as the page does, so nothing moves out of place or is cut.
    def extent(rects, axis):
        return max(r[axis] + r[axis + 2] for r in rects.values()) - min(
            r[axis] for r in rects.values())
    across = extent(at_144, 0) / extent(at_96, 0)
    down = extent(at_144, 1) / extent(at_96, 1)
    assert 1.45 <= across <= 1.55 and 1.45 <= down <= 1.65, (across, down)
    for control, small in at_96.items():
        big = at_144[control]
        scaled = [small[0] * across, small[1] * down, small[2] * across, small[3] * down]
        assert all(abs(b - s) <= 3 for b, s in zip(big, scaled)), (control, small, big, scaled)
