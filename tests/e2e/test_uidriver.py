"""The UI driver itself, against a program whose windows are known."""

import time

import pytest

from bench import DriverError, box_text, buttons
from conftest import run_to_end

WINE_ARCHES = ("win64", "win32")


@pytest.mark.parametrize("code", [0, 1, 255, 256, 0x12345678, 0xC0000005])
def test_exit_code_arrives_whole(driver, dialog_fixture, code):
    pid = driver.start_process(dialog_fixture.command(f"exit {code}"))
    assert driver.wait_exit(pid) == code


@pytest.mark.parametrize("tail", [
    '/u:"Nope"',
    '/d:"C:\\Program Files\\X" /n:Plain',
    'say "a""b" `tick` \\"escaped\\" trailing\\',
    "  spaced   out  ",
])
def test_command_line_arrives_exactly(driver, dialog_fixture, tail):
    command_line = dialog_fixture.command(f"echo {tail}")
    outcome = run_to_end(driver, command_line)
    assert [box_text(w) for w in outcome.windows] == [command_line]
    assert outcome.exit_code == 0


@pytest.mark.parametrize("icon, button_set, expected_buttons, icon_kind", [
    ("none", "ok", [(1, "OK")], "none"),
    ("error", "ok", [(1, "OK")], "error"),
    ("question", "yesno", [(6, "&Yes"), (7, "&No")], "question"),
    ("warning", "okcancel", [(1, "OK"), (2, "Cancel")], "warning"),
    ("information", "ok", [(1, "OK")], "information"),
    # Another icon is none of the four, not the nearest of them.
    ("application", "ok", [(1, "OK")], "unknown"),
])
def test_message_box_is_read_whole(driver, dialog_fixture, icon, button_set, expected_buttons,
                                   icon_kind):
    caption = f"Caption {icon}"
    # Quotes are left out: the fixture's argument parsing would take them (the exact
    # command line has its own test above).
    text = "First line\r\nSecond: Grüße – ✓ 'single' \\ back"
    pid = driver.start_process(
        dialog_fixture.command(f'box {icon} {button_set} "{caption}" "{text}"'))
    box = driver.wait_box(pid, timeout=20)
    assert (box["caption"], box["class"], box["pid"]) == (caption, "#32770", pid)
    assert box["icon"] == icon_kind
    assert box_text(box) == text
    assert buttons(box) == expected_buttons
    driver.click(box["hwnd"], expected_buttons[-1][0])
    assert driver.wait_exit(pid) == expected_buttons[-1][0]


@pytest.mark.parametrize("control, exit_code", [("No", 7), ("&Yes", 6), (7, 7)])
def test_press_names_a_button_by_text_or_id(driver, dialog_fixture, control, exit_code):
    pid = driver.start_process(dialog_fixture.command('box question yesno "Q" "Sure?"'))
    box = driver.wait_box(pid)
    driver.click(box["hwnd"], control)
    driver.wait_gone(box["hwnd"])
    assert driver.wait_exit(pid) == exit_code


def test_form_controls_are_operated_as_a_user_would(driver, dialog_fixture):
    pid = driver.start_process(dialog_fixture.command("form"))
    form = driver.wait_window(pid=pid, caption="Fixture Form", window_class="TessFixtureForm")
    hwnd = form["hwnd"]

    driver.type(hwnd, 101, "Zoë O'Brien")
    driver.tick(hwnd, "I agree", True)
    driver.select(hwnd, 103, "Blue")
    driver.select(hwnd, 104, 1)  # by index: Medium

    controls = {c["id"]: c for c in driver.describe(hwnd)["controls"]}
    assert controls[101]["text"] == "Zoë O'Brien"
    assert controls[102]["checked"] == 1
    assert (controls[103]["items"], controls[103]["selected"]) == (["Red", "Green", "Blue"], 2)
    assert (controls[104]["items"], controls[104]["selected"]) == (["Small", "Medium", "Large"], 1)

    # Clearing the tick again is a second click, also reported to the window.
    driver.tick(hwnd, 102, False)
    driver.click(hwnd, "Done")
    result = driver.wait_box(pid)
    # The form reports what the controls' notifications told it.
    assert box_text(result) == "name=Zoë O'Brien\nagree=0\ncolor=Blue\nsize=Medium"
    assert result["icon"] == "information"
    driver.click(result["hwnd"], 1)
    assert driver.wait_exit(pid) == 42


def test_refusals_say_why(driver, dialog_fixture):
    pid = driver.start_process(dialog_fixture.command("form"))
    hwnd = driver.wait_window(pid=pid, caption="Fixture Form")["hwnd"]
    cases = [
        (("click", hwnd, 999), "no such control"),
        (("click", hwnd, 101), "not a button"),
        (("tick", hwnd, "Done", True), "not a check box or radio button"),
        (("type", hwnd, 102, "x"), "not an edit control"),
        (("select", hwnd, 103, "Purple"), "no such entry"),
        (("select", hwnd, 103, "blue"), "no such entry"),  # entries are named exactly
        (("select", hwnd, 104, 3), "no such entry"),
        (("describe", 12345678), "no such window"),
        (("wait-exit", 99999, 0), "the driver did not start that process"),
        (("frobnicate",), "unknown command"),
    ]
    for request, error in cases:
        with pytest.raises(DriverError) as refused:
            driver.request(*request)
        assert refused.value.reply["error"] == error, request
    driver.close(hwnd)
    assert driver.wait_exit(pid) == 42


def test_waits_end_at_their_limit_or_when_the_process_ends(driver, dialog_fixture):
    started = time.monotonic()
    with pytest.raises(DriverError) as waited:
        driver.wait_window(caption="No such window", timeout=0.5)
    assert waited.value.reply["error"] == "timeout"
    assert time.monotonic() - started < 5

    pid = driver.start_process(dialog_fixture.command("exit 9"))
    with pytest.raises(DriverError) as waited:
        driver.wait_box(pid, timeout=30)
    assert (waited.value.reply["error"], waited.value.reply["exit_code"]) == ("exited", 9)


def test_registry_is_read_live_in_each_view(driver, wine_prefix):
    key = "Software\\TessBench"
    native = "/reg:64" if wine_prefix.arch == "win64" else "/reg:32"
    for name, kind, data in [("Text", "REG_SZ", "C:\\Program Files\\Ä"),
                             ("Number", "REG_DWORD", "305419896"),
                             ("List", "REG_MULTI_SZ", "one\\0two"),
                             ("Bytes", "REG_BINARY", "00ff10")]:
        wine_prefix.run(["reg", "add", f"HKLM\\{key}", "/v", name, "/t", kind, "/d", data, "/f",
                         native], check=True)

    view = 64 if wine_prefix.arch == "win64" else 0
    assert driver.reg_read("HKLM", key, "Text", view) == {
        "ok": True, "type": "REG_SZ", "size": 38, "data": "C:\\Program Files\\Ä"}
    assert driver.reg_read("HKLM", key, "Number", view)["data"] == 0x12345678
    assert driver.reg_read("HKLM", key, "List", view)["data"] == ["one", "two"]
    assert driver.reg_read("HKLM", key, "Bytes", view)["data"] == "00ff10"
    assert driver.reg_read("HKLM", key, "Missing", view) is None
    listing = driver.reg_list("HKLM", key, view)
    assert sorted(listing["values"]) == ["Bytes", "List", "Number", "Text"]

    # A 32-bit program on a 64-bit Windows sees HKLM\Software through Wow6432Node, so
    # the native view's key is not in its own view; on a 32-bit Windows they are one.
    own_view = driver.reg_read("HKLM", key, "Text", 0)
    if wine_prefix.arch == "win64":
        assert own_view is None
    else:
        assert own_view["data"] == "C:\\Program Files\\Ä"


def test_prefix_files_are_found_letter_case_ignored(wine_prefix):
    wine_prefix.run(["cmd", "/c", "mkdir", "C:\\CaseTest\\Sub Dir"], check=True)
    wine_prefix.run(["cmd", "/c", "echo hi>C:\\CaseTest\\Out.TXT"], check=True)
    found = wine_prefix.host_path("c:\\CASETEST\\out.txt")
    assert (found.name, found.read_bytes()) == ("Out.TXT", b"hi\r\n")
    assert wine_prefix.host_path("C:\\casetest\\SUB DIR").is_dir()
    # A missing file keeps the name it was asked for, under the folders that exist.
    assert wine_prefix.host_path("C:\\casetest\\sub dir\\New.txt") == \
        wine_prefix.drive_c / "CaseTest" / "Sub Dir" / "New.txt"
