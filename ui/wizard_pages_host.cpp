// The native build has no pages: each reads as accepted with what it was given, and a
// password, which nobody can type here, is refused.
#include "engine/install_context.h"
#include "ui/wizard_pages.h"

namespace tess {

int ShowLanguagePage(InstallContext&) { return kPageAccepted; }
int ShowScopePage(InstallContext&, bool* all_users) {
  *all_users = false;
  return kPageAccepted;
}
bool ShowGreeting(InstallContext&, const String&, const String&, int) { return true; }
bool AskPassword(InstallContext& context) { return context.setup.InstallPassword.empty(); }
int ShowTextPage(InstallContext&, TextPageKind, const String&) { return kPageAccepted; }
bool ShowDestinationPage(InstallContext&) { return true; }
bool ShowStartMenuPage(InstallContext&) { return true; }
int ShowMustUninstallPage(InstallContext&) { return kPageCancelled; }
void ShowSummaryPage(InstallContext& context) {
  context.summary = InstallContext::SummaryChoices();
}
bool BrowseForFolder(const InstallContext&, void*, const String&, const String&, int, bool,
                     String*) {
  return false;
}

}  // namespace tess
