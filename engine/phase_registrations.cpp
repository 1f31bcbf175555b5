// Phase 10: registrations that follow the files. Applets, installer packages, image
// binding and shared-file counts come with the registration work; the pending reboot
// operations that this installation made obsolete are pruned here.
#include "engine/install_context.h"
#include "engine/phases.h"
#include "system/reboot_ops.h"

namespace tess {

void PhaseRegistrations(InstallContext& context) {
  String log_text;
  PrunePendingOperations(*context.fs, SystemPendingOperations(), context.file_lists.installed,
                         &log_text);
  if (context.log) context.log->AppendString(log_text);
}

}  // namespace tess
