// The uninstaller's boxes, status and progress over the run's windows.
#include "engine/install_context.h"
#include "ui/message_box.h"
#include "ui/progress_page.h"
#include "uninstall/uninstall_run.h"

namespace tess {

int RunRemovalUi::Box(const String& text, const String& caption, unsigned type) {
  return MessageBoxLocal(context_, nullptr, text, caption, type);
}

void RunRemovalUi::ShowProgress() { ShowProgressPage(context_); }
void RunRemovalUi::CloseProgress() { CloseProgressPage(context_); }
void RunRemovalUi::SetStatus(const String& text) {
  RecordStepStart(context_);
  tess::SetStatus(context_, text);
}
void RunRemovalUi::SetProgress(int percent) { tess::SetProgress(context_, percent); }
// The progress page has no file line; the status line names the step.
void RunRemovalUi::ShowFile(const String&) { PumpMessages(); }
void RunRemovalUi::PacingDelay(uint32_t milliseconds) { tess::PacingDelay(context_, milliseconds); }

}  // namespace tess
