// The native build has no windows: the progress operations only keep the step time.
#include "engine/install_context.h"
#include "ui/message_box.h"
#include "ui/page_layout.h"
#include "ui/progress_page.h"

namespace tess {

bool PumpMessages() { return false; }
void ShowProgressPage(InstallContext&) {}
void CloseProgressPage(InstallContext& context) { context.progress_page = nullptr; }
void SetStatus(InstallContext&, const String&) {}
void RecordStepStart(InstallContext& context) { context.step_start = 1; }
void SetStatusMessage(InstallContext& context, int) { RecordStepStart(context); }
void SetProgress(InstallContext&, int) {}
void ShowStatusText(InstallContext&, const String&) {}
void ShowStatusTextWhenDue(InstallContext&, const String&) {}
void ShowWaitingStatus() {}
void PumpMessagesWhenDue(InstallContext&) {}
void MoveProgressBarWhenDue(InstallContext&, int) {}
void FlushProgressBar(InstallContext&) {}
void PacingDelay(InstallContext&, uint32_t) {}
}  // namespace tess
