// Phases 4 and 5: the language of the run and the window title in it.
#include "engine/install_context.h"
#include "engine/phases.h"
#include "package/language_table.h"
#include "ui/installer_window.h"

namespace tess {

void PhaseChooseLanguage(InstallContext& context) {
  // The language page comes with the wizard; until then every run keeps the language
  // the package chose while it was read (English when it has it), as an unattended run
  // does, whatever ChooseStartupLanguage would offer.
  (void)context;
}

void PhaseWindowTitle(InstallContext& context) {
  SetInstallerWindowTitle(context, context.setup.Languages.LookupMessage(kMessageWindowTitle));
}

}  // namespace tess
