#include "engine/wizard_sequence.h"

#include "engine/end_run.h"
#include "engine/install_context.h"
#include "package/language_table.h"
#include "ui/message_box.h"
#include "ui/wizard_pages.h"

namespace tess {
namespace {

String Message(InstallContext& context, int number) {
  return context.setup.Languages.LookupMessage(number);
}

// One page per text that is not empty: the package's texts, then the language's own.
void ShowTextPages(InstallContext& context, TextPageKind kind, const Array<String>& texts,
                   int language_text) {
  Array<String> all = texts;
  all.Add(Message(context, language_text));
  for (String& text : all) {
    if (text.empty()) continue;
    ExpandTextPlaceholders(text, DefaultSystemFacts(), context.path_context);
    if (ShowTextPage(context, kind, text) == kPageCancelled) CancelRun(context);
  }
}

void ChooseDestination(InstallContext& context) {
  while (true) {
    if (!ShowDestinationPage(context)) CancelRun(context);
    context.install_dir.Trim();
    if (!context.install_dir.empty()) return;
  }
}

}  // namespace

void RunLanguageChoice(InstallContext& context) {
  const SetupData& setup = context.setup;
  const StartupLanguageChoice choice = ChooseStartupLanguage(
      setup.Languages.LanguageCount(), context.automatic_mode, setup.Styles.language);
  if (choice.show_page && ShowLanguagePage(context) == kPageCancelled) {
    EndRun(ExitCodeOf(context, RunEnd::kCancelled));
  }
}

void RunPagesBeforeInstall(InstallContext& context) {
  SetupData& setup = context.setup;
  const bool silent = context.automatic_mode;
  context.start_menu_folder = setup.ProductStartMenu;

  if (!silent && !setup.Flag(43) &&
      !ShowGreeting(context, Message(context, 65), Message(context, 1), setup.Styles.greeting)) {
    EndRun(ExitCodeOf(context, RunEnd::kCancelled));
  }
  // The password gates the installation, so an unattended run is asked for it too.
  if (!AskPassword(context)) EndRun(ExitCodeOf(context, RunEnd::kCancelled));
  if (!silent) {
    ShowTextPages(context, TextPageKind::kLicense, setup.LicenseTexts, 63);
    ShowTextPages(context, TextPageKind::kReadme, setup.ReadmeTexts, 64);
  }
  if (!silent && setup.Flag(7)) ChooseDestination(context);
  if (!silent && setup.Flag(34) && !ShowStartMenuPage(context)) CancelRun(context);
  SyncPathContext(context);
}

}  // namespace tess
