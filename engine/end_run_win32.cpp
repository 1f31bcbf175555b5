#include <ole2.h>
#include <windows.h>

#include "core/fatal.h"
#include "engine/end_run.h"
#include "engine/install_context.h"
#include "engine/unattended_stop.h"
#include "system/os_info.h"
#include "ui/message_box.h"

namespace tess {

void EndRun(int exit_code) {
  InstallContext& context = Context();
  if (context.progress_page) {
    DestroyWindow(static_cast<HWND>(context.progress_page));
    context.progress_page = nullptr;
    context.progress_bar = nullptr;
  }
  if (context.installer_window) {
    HWND window = static_cast<HWND>(context.installer_window);
    ShowWindow(window, SW_MINIMIZE);
    DestroyWindow(window);
    context.installer_window = nullptr;
  }
  MSG message;
  // PeekMessageW does not wait, so the loop also ends once the queue is empty.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_DESTROY || message.message == WM_QUIT) break;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (context.end_run_cleanup) context.end_run_cleanup(context);
  if (context.notify_thread) {
    HANDLE thread = static_cast<HANDLE>(context.notify_thread);
    // The request has 20 s in all; a server that never answers does not hold the exit.
    constexpr DWORD kNotifyBoundMs = 20000;
    // Unsigned subtraction stays right when the tick count wraps. After 5000 ms the wait is at
    // most 15000; after 25000 it is 0, where a plain subtraction would wrap to a huge wait.
    const DWORD elapsed = GetTickCount() - context.notify_start_tick;
    WaitForSingleObject(thread, elapsed < kNotifyBoundMs ? kNotifyBoundMs - elapsed : 0);
    CloseHandle(thread);
    context.notify_thread = nullptr;
  }
  if (context.setup.FsRedirectionDisabled) RevertFsRedirection(context.fs_redirection_state);
  OleUninitialize();
  ExitProcess(static_cast<UINT>(exit_code));
}

void FatalErrorBox(const String& text) {
  InstallContext& context = Context();
  const StopNotice notice = PlanStopNotice(context, StopKind::kFatal);
  if (notice.log) LogUnattendedStop(context, text);
  if (!notice.box) EndRun(ExitCodeOf(context, RunEnd::kFatal));
  FatalErrorBox(context, text);
}

}  // namespace tess
