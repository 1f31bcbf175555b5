// What the end of the log reads from the run: shared by the normal end of an
// installation and the crash routine.
#pragma once

#include "install/install_log_finish.h"

namespace tess {

struct InstallContext;

FinishLogRun MakeFinishLogRun(InstallContext& context);

}  // namespace tess
