// The uninstaller's boxes, status and progress over the run's windows.
//
// The status and progress calls are the one place that switches over to the progress
// page once it exists; until then the removal shows its boxes only.
#include "engine/install_context.h"
#include "ui/message_box.h"
#include "uninstall/uninstall_run.h"

namespace tess {

int RunRemovalUi::Box(const String& text, const String& caption, unsigned type) {
  return MessageBoxLocal(context_, nullptr, text, caption, type);
}

void RunRemovalUi::ShowProgress() {}
void RunRemovalUi::CloseProgress() {}
void RunRemovalUi::SetStatus(const String&) {}
void RunRemovalUi::SetProgress(int) {}
void RunRemovalUi::ShowFile(const String&) {}
void RunRemovalUi::PacingDelay(uint32_t) {}

}  // namespace tess
