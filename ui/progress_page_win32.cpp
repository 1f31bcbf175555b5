#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>

#include "engine/install_context.h"
#include "ui/message_box.h"
#include "ui/page_dialog_win32.h"
#include "ui/page_layout.h"
#include "ui/progress_page.h"
#include "ui/ui_text_win32.h"

namespace tess {
namespace {

// The flag constants are bit numbers for setup.Flag, not masks.
constexpr int kFlagMaximized = 40;
constexpr int kFlagProgressPage = 51;
constexpr int kFlagNoCancel = 21;
constexpr int kFlagPageIcons = 52;
constexpr int kIdBar = 1007;
constexpr int kIdStatus = 1011;

InstallContext* g_context = nullptr;
// The paced displays of the page and the values waiting for their turn. Kept here rather
// than in the context: message boxes, which show the waiting text first, get the context
// read-only.
DisplayPace g_status_pace(kStatusInterval);
String g_status_waiting;
DisplayPace g_bar_pace(kBarInterval);
int g_bar_waiting = 0;
int g_bar_position = -1;   // the position last given to the bar (-1: none yet)
uint32_t g_last_pump = 0;  // tick of the last rate-limited message dispatch

AreaRect ReferenceArea(const InstallContext& context) {
  RECT r;
  // The work area leaves out the taskbar; a maximized installer window, or a failed query, uses
  // the whole primary screen instead.
  if (context.setup.Flag(kFlagMaximized) || !SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) {
    r = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  return {r.left, r.top, r.right, r.bottom};
}

void InitPage(InstallContext& context, HWND page) {
  EnableMenuItem(GetSystemMenu(page, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
  if (context.setup.Flag(kFlagPageIcons)) {
    SendMessageW(page, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(context.small_icon));
    SendMessageW(page, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(context.large_icon));
  }
  RECT r;
  GetWindowRect(page, &r);
  const uint32_t code = context.uninstall_mode ? 27 : context.setup.ProgressPosition;
  PagePosition p = PlaceProgressPage(code, ReferenceArea(context), r.right - r.left,
                                     r.bottom - r.top, {r.left, r.top});
  SetWindowPos(page, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  context.progress_bar = GetDlgItem(page, kIdBar);
  g_bar_position = -1;
  g_bar_pace.Drop();
  SetButtonText(context, page, kIdCancel, PageMessage(context, 49), kImageCancel);
  if (context.uninstall_mode || context.setup.Flag(kFlagNoCancel)) {
    EnableWindow(GetDlgItem(page, kIdCancel), FALSE);
  }
}

INT_PTR CALLBACK ProgressProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  InstallContext* context = g_context;
  if (!context) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      InitPage(*context, page);
      return TRUE;
    case WM_COMMAND:
      // Only a press of the button itself: a command without its control is ignored.
      if (LOWORD(wparam) == kIdCancel && lparam != 0 && !context->setup.Flag(kFlagNoCancel)) {
        ConfirmCancel(*context);
      }
      return TRUE;
    case WM_QUERYENDSESSION:
      // Logging off or shutting down is refused while files are being written.
      SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
      return TRUE;
    case WM_CTLCOLORSTATIC:
      // For this message the returned value is itself the brush, so it does not go through
      // DWLP_MSGRESULT.
      return HeaderTextColor(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case WM_DESTROY:
      // Stops SetProgress from posting to a bar that is being destroyed.
      context->progress_bar = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

// Posts the position unless the bar already stands there (most files of a large product
// leave the percentage as it was); a position waiting for its turn is dropped.
void MoveProgressBar(InstallContext& context, int percent) {
  g_bar_pace.Drop();
  if (context.progress_bar && percent != g_bar_position) {
    PostMessageW(static_cast<HWND>(context.progress_bar), PBM_SETPOS, static_cast<WPARAM>(percent),
                 0);
    g_bar_position = percent;
  }
}

// A program that reads the page from outside (a screen reader, a test driver, a
// deployment monitor) sends one message after another (each control's text, the bar's
// position, the button's state), and each waits until this thread next looks at its
// queue. Once such messages have come, the thread keeps answering them while they keep
// coming, each within kFollowUpMs of the last, for at most kAnswerBudgetMs: a whole read
// then takes one dispatch instead of one per message, and a reader that never stops
// cannot hold up the installation for longer than that at a time.
constexpr DWORD kFollowUpMs = 10;
constexpr DWORD kAnswerBudgetMs = 50;

void AnswerFollowingSentMessages() {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < kAnswerBudgetMs &&
         MsgWaitForMultipleObjects(0, nullptr, FALSE, kFollowUpMs, QS_SENDMESSAGE) ==
             WAIT_OBJECT_0) {
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

}  // namespace

bool PumpMessages() {
  const bool asked_from_outside = HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE;
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
    if (message.message == WM_DESTROY || message.message == WM_QUIT) return true;
  }
  if (asked_from_outside) AnswerFollowingSentMessages();
  return false;
}

void ShowProgressPage(InstallContext& context) {
  if (context.setup.Flag(kFlagProgressPage) && !context.progress_page) {
    // Must come before the creation, which sends WM_INITDIALOG before it returns: ProgressProc
    // ignores messages while g_context is null.
    g_context = &context;
    InitCommonControls();
    const int32_t style = PageStyle(context, WizardPage::kProgress);
    HWND page = CreateModelessPage(context, PageTemplateName(WizardPage::kProgress, style),
                                   static_cast<HWND>(context.installer_window), ProgressProc, 0);
    // If creation fails, progress_page stays null and the run goes on without a page.
    if (page) {
      context.progress_page = page;
      const bool uninstall = context.uninstall_mode;
      ApplyPageLayout(context, page, style, PageMessage(context, uninstall ? 55 : 54),
                      GeneralTitle(context), HeaderTitle(context));
      SetPageText(context, page, kIdMainText, PageMessage(context, uninstall ? 71 : 39));
      ShowWindow(page, SW_SHOW);
    }
  }
  PumpMessages();
}

void CloseProgressPage(InstallContext& context) {
  if (context.progress_page) {
    DestroyWindow(static_cast<HWND>(context.progress_page));
    context.progress_page = nullptr;
    context.progress_bar = nullptr;
  }
}

void ShowStatusText(InstallContext& context, const String& text) {
  g_status_pace.Drop();
  if (context.progress_page) {
    SetPageText(context, context.progress_page, kIdStatus, text);
  }
}

void ShowStatusTextWhenDue(InstallContext& context, const String& text) {
  if (!context.progress_page) return;
  if (g_status_pace.Offer(GetTickCount()))
    ShowStatusText(context, text);
  else
    g_status_waiting = text;
}

void ShowWaitingStatus() {
  if (g_context && g_status_pace.Flush(GetTickCount()))
    ShowStatusText(*g_context, g_status_waiting);
}

void SetStatus(InstallContext& context, const String& text) {
  ShowStatusText(context, text);
  PumpMessages();
}

void RecordStepStart(InstallContext& context) {
  context.step_start = GetTickCount();
  // RunPacingDelay reads 0 as no start recorded, so a tick count of 0 is stored as 1.
  if (context.step_start == 0) context.step_start = 1;
}

void SetStatusMessage(InstallContext& context, int number) {
  // Taken before SetStatus pumps, so time spent on messages counts towards the step.
  RecordStepStart(context);
  SetStatus(context, PageMessage(context, number));
}

void SetProgress(InstallContext& context, int percent) {
  MoveProgressBar(context, percent);
  PumpMessages();
}

void PumpMessagesWhenDue(InstallContext& context) {
  const uint32_t now = GetTickCount();
  if (!IntervalDue(now, g_last_pump, kPumpInterval)) return;
  if (g_status_pace.Due(now)) ShowStatusText(context, g_status_waiting);
  if (g_bar_pace.Due(now)) MoveProgressBar(context, g_bar_waiting);
  PumpMessages();
}

void MoveProgressBarWhenDue(InstallContext& context, int percent) {
  if (percent == g_bar_position) {
    g_bar_pace.Drop();
    return;
  }
  g_bar_waiting = percent;
  if (g_bar_pace.Offer(GetTickCount())) MoveProgressBar(context, percent);
}

void FlushProgressBar(InstallContext& context) {
  if (g_bar_pace.Flush(GetTickCount())) MoveProgressBar(context, g_bar_waiting);
}

void PacingDelay(InstallContext& context, uint32_t milliseconds) {
  class TickClock : public PacingClock {
   public:
    uint32_t Now() override { return GetTickCount(); }
    bool Pump() override { return PumpMessages(); }
    // Up to 50 ms, but a message (from this process or another) ends the wait at once:
    // the pump that follows answers it without the rest of the 50 ms.
    void Sleep() override { MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT); }
  } clock;
  RunPacingDelay(context.automatic_mode, context.step_start, milliseconds, clock);
}

}  // namespace tess
