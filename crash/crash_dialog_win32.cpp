#include <windows.h>

#include "crash/crash_dialog.h"
#include "crash/crash_dialog_ids.h"
#include "crash/crash_sender.h"
#include "crash/crash_submission.h"

namespace tess {
namespace {

constexpr const char* kCaption = "Illegal Operation";
constexpr const char* kApology =
    "We apologize for the inconvenience, but the program has performed an illegal operation "
    "and must close.  Please report this problem to %s by clicking the \"Inform Us\" button "
    "below.";

struct DialogState {
  const String* report;
  const ReportSettings* settings;
  const String* installer_file_name;
  CrashDialogResult result;
};

String ItemText(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  int n = GetWindowTextLengthA(item);
  String text;
  if (n <= 0) return text;
  // GetWindowTextA also writes a terminating zero, so the buffer gets one byte more; afterwards
  // the length is cut to the bytes really copied.
  text.SetLength(n + 1);
  n = GetWindowTextA(item, text.data(), n + 1);
  text.SetLength(n < 0 ? 0 : n);
  return text;
}

void CopyToClipboard(HWND owner, const String& text) {
  if (!OpenClipboard(owner)) return;
  EmptyClipboard();
  // SetClipboardData requires movable memory, and CF_TEXT a closing zero, hence the extra byte.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(text.length()) + 1);
  if (memory) {
    if (char* p = static_cast<char*>(GlobalLock(memory))) {
      CopyMemory(p, text.c_str(), static_cast<SIZE_T>(text.length()));
      p[text.length()] = '\0';
      GlobalUnlock(memory);
      // Once this succeeds the system owns the memory and it must not be freed here; after a
      // failure it is still ours.
      if (!SetClipboardData(CF_TEXT, memory)) GlobalFree(memory);
    } else {
      GlobalFree(memory);
    }
  }
  CloseClipboard();
}

void CentreOnScreen(HWND dialog) {
  RECT r;
  GetWindowRect(dialog, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  int x = (sw - w) / 2, y = (sh - h) / 2;
  // A dialog larger than the screen would get a negative corner: 700 wide on 640 gives -30, which
  // becomes 0 and keeps its top left visible.
  SetWindowPos(dialog, nullptr, x < 0 ? 0 : x, y < 0 ? 0 : y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Initialise(HWND dialog, DialogState& state) {
  SetWindowTextA(dialog, kCaption);
  SetDlgItemTextA(dialog, IDC_CRASH_REPORT, state.report->c_str());
  // The font is a stock object, so nobody has to delete it.
  SendDlgItemMessageA(dialog, IDC_CRASH_REPORT, WM_SETFONT,
                      reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), TRUE);
  SetDlgItemTextA(dialog, IDC_CRASH_APOLOGY,
                  String::Format(kApology, state.settings->vendor_name.c_str()).c_str());
  EnableWindow(GetDlgItem(dialog, IDC_CRASH_INFORM_US), state.settings->CanSend());
  CentreOnScreen(dialog);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      Initialise(dialog, *reinterpret_cast<DialogState*>(lparam));
      // The report is read from its top; typing starts in the address field.
      SendDlgItemMessageA(dialog, IDC_CRASH_REPORT, EM_SETSEL, 0, 0);
      SetFocus(GetDlgItem(dialog, IDC_CRASH_EMAIL));
      return FALSE;
    case WM_SYSCOMMAND:
      // Close and its neighbours on the window menu end the dialog as Exit does.
      if ((wparam & 0xFFF0) >= 0xF060 && (wparam & 0xFFF0) <= 0xF06F) {
        EndDialog(dialog, IDC_CRASH_EXIT);
        return TRUE;
      }
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_CRASH_INFORM_US: {
          if (!state->settings->CanSend()) return TRUE;
          String email = ItemText(dialog, IDC_CRASH_EMAIL);
          if (!IsAcceptableReplyAddress(email)) {
            MessageBoxA(dialog, "Please enter one e-mail address, or leave the field empty.",
                        kCaption, MB_OK | MB_ICONEXCLAMATION);
            SetFocus(GetDlgItem(dialog, IDC_CRASH_EMAIL));
            return TRUE;
          }
          String comments = ItemText(dialog, IDC_CRASH_COMMENTS);
          if (!SendCrashReport(*state->report, email, comments, *state->settings,
                               *state->installer_file_name)) {
            MessageBoxA(dialog,
                        "The report could not be sent. Click \"Copy Report\" to copy it and "
                        "send it another way.",
                        kCaption, MB_OK | MB_ICONEXCLAMATION);
            return TRUE;
          }
          state->result.inform_us = true;
          state->result.email = std::move(email);
          state->result.comments = std::move(comments);
          EndDialog(dialog, IDC_CRASH_INFORM_US);
          return TRUE;
        }
        case IDC_CRASH_COPY:
          CopyToClipboard(dialog, ItemText(dialog, IDC_CRASH_REPORT));
          return TRUE;
        case IDC_CRASH_EXIT:
        case IDCANCEL:
          EndDialog(dialog, IDC_CRASH_EXIT);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace

CrashDialogResult ShowCrashDialog(const String& report, const ReportSettings& settings,
                                  const String& installer_file_name) {
  DialogState state{&report, &settings, &installer_file_name, {}};
  DialogBoxParamA(GetModuleHandleW(nullptr), "ExceptionDlg", nullptr, DialogProc,
                  reinterpret_cast<LPARAM>(&state));
  return state.result;
}

}  // namespace tess
