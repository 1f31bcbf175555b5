"""Every catalogue's page texts fit the controls of the engine's own page templates:
each text is laid out in its control, in the control's font at 96 DPI, by the UI
driver under Wine (with the fonts that draw every script), and must need no more room
than the control has. A text that does not fit is shortened in its catalogue; the
templates stay as they are."""

import tomllib
from pathlib import Path

import pytest

WINE_ARCHES = ("win64",)

SOURCE_DIR = Path(__file__).resolve().parents[2]
CATALOGS = sorted((SOURCE_DIR / "builder" / "catalog").glob("*.toml"))
PRODUCT = "Contoso Writer 2"
# A button's text keeps clear of its frame.
BUTTON_MARGIN = 6

SIDE, PLAIN, HEADER = "", "2", "3"
# (templates, control, message, what goes before and after the message's text)
TEXTS = [
    (["LanguageDlg", "LanguageDlg3"], 1009, 82, ""),
    (["LanguageDlg"], 1001, 48, ""),
    (["LanguageDlg"], 1003, 49, ""),
    (["GreetingDlg"], 1009, 1, ""),
    (["GreetingDlg3"], 1009, 1, "\r\n\r\n"),
    (["LicenseDlg", "LicenseDlg2", "LicenseDlg3"], 1009, 47, ""),
    (["LicenseDlg"], 1001, 45, ""),
    (["LicenseDlg"], 1003, 46, ""),
    (["ReadmeDlg", "ReadmeDlg2", "ReadmeDlg3"], 1009, 51, ""),
    (["ChooseDirDlg", "ChooseDirDlg2", "ChooseDirDlg3"], 1009, 11, ""),
    (["ChooseDirDlg"], 1013, 52, ""),
    (["ChooseDirDlg"], 1001, 90, ""),
    (["ChooseDirDlg", "ChooseDirDlg2"], 1036, 92, " 1,023.45 MB"),
    (["ChooseDirDlg", "ChooseDirDlg2"], 1037, 93, " 1,023.45 GB"),
    (["StartMenuDlg", "StartMenuDlg2", "StartMenuDlg3"], 1009, 88, ""),
    (["SummaryDlg", "SummaryDlg2", "SummaryDlg3"], 1009, 42, ""),
    (["EnterPassword"], 1009, 76, ""),
    (["MustUninstall"], 1009, 9, ""),
    (["MustUninstall"], 1001, 104, ""),
    (["ProgressDlg", "ProgressDlg2", "ProgressDlg3"], 1009, 54, ""),
    (["ProgressDlg", "ProgressDlg2", "ProgressDlg3"], 1009, 97, ""),
    (["ProgressDlg"], 1003, 49, ""),
    # The header band's page titles.
    (["LanguageDlg3"], 1035, 94, ""),
    (["GreetingDlg3"], 1035, 103, ""),
    (["LicenseDlg3"], 1035, 44, ""),
    (["ReadmeDlg3"], 1035, 50, ""),
    (["ChooseDirDlg3"], 1035, 24, ""),
    (["StartMenuDlg3"], 1035, 89, ""),
    (["SummaryDlg3"], 1035, 43, ""),
]


def catalog_texts(path):
    messages = tomllib.loads(path.read_text(encoding="utf-8"))["messages"]
    return {int(k): v.replace("<product>", PRODUCT) for k, v in messages.items()}


@pytest.mark.parametrize("catalog", CATALOGS, ids=[p.stem for p in CATALOGS])
def test_page_texts_fit_their_controls(driver, engine, catalog):
    messages = catalog_texts(catalog)
    engine_path = engine.path
    cut = []
    for templates, control, number, around in TEXTS:
        text = (around if around.startswith("\r") else "") + messages[number] + (
            around if not around.startswith("\r") else "")
        for template in templates:
            fit = driver.request("text-fit", engine_path, template, control, text)
            (width, height), (need_w, need_h) = fit["control"], fit["needed"]
            margin = BUTTON_MARGIN if control in (1001, 1003, 1013) else 0
            if need_w + margin > width or need_h > height:
                cut.append(f"{template} {control} message {number}: needs {need_w}x{need_h} "
                           f"in {width}x{height}: {text!r}")
    assert not cut, "\n".join(cut)
