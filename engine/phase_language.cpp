// Phases 4 and 5: the language of the run and the window title in it.
#include "engine/install_context.h"
#include "engine/phases.h"
#include "engine/wizard_sequence.h"
#include "package/language_table.h"
#include "ui/installer_window.h"

namespace tess {

void PhaseChooseLanguage(InstallContext& context) { RunLanguageChoice(context); }

void PhaseWindowTitle(InstallContext& context) {
  SetInstallerWindowTitle(context, context.setup.Languages.LookupMessage(kMessageWindowTitle));
}

}  // namespace tess
