#include "ui/page_layout.h"

#include "engine/install_context.h"

namespace tess {
namespace {

struct PageTemplates {
  const char* plain;   // style 0
  const char* side;    // style 1
  const char* header;  // style 2 and every other value
};

PageTemplates TemplatesOf(WizardPage page) {
  switch (page) {
    case WizardPage::kLanguage:
      return {"LanguageDlg3", "LanguageDlg", "LanguageDlg3"};
    case WizardPage::kScope:
      return {"ScopeDlg2", "ScopeDlg", "ScopeDlg3"};
    case WizardPage::kGreeting:
      return {nullptr, "GreetingDlg", "GreetingDlg3"};
    case WizardPage::kLicense:
      return {"LicenseDlg2", "LicenseDlg", "LicenseDlg3"};
    case WizardPage::kReadme:
      return {"ReadmeDlg2", "ReadmeDlg", "ReadmeDlg3"};
    case WizardPage::kDestination:
      return {"ChooseDirDlg2", "ChooseDirDlg", "ChooseDirDlg3"};
    case WizardPage::kStartMenu:
      return {"StartMenuDlg2", "StartMenuDlg", "StartMenuDlg3"};
    case WizardPage::kProgress:
      return {"ProgressDlg2", "ProgressDlg", "ProgressDlg3"};
    case WizardPage::kSummary:
      return {"SummaryDlg2", "SummaryDlg", "SummaryDlg3"};
  }
  return {nullptr, nullptr, nullptr};
}

}  // namespace

const char* PageTemplateName(WizardPage page, int32_t style) {
  PageTemplates t = TemplatesOf(page);
  if (style == 0) return t.plain;
  if (style == 1) return t.side;
  // Any value but 0 and 1 lands here, so -1 or 7 from a package still yields a template name.
  return t.header;
}

int32_t PageStyle(const InstallContext& context, WizardPage page) {
  // The uninstaller has no package: its progress page always has the header band.
  if (context.uninstall_mode && page == WizardPage::kProgress) return 2;
  const PageStyles& s = context.setup.Styles;
  switch (page) {
    case WizardPage::kLanguage:
      return s.language;
    case WizardPage::kGreeting:
      return s.greeting;
    case WizardPage::kLicense:
      return s.license;
    case WizardPage::kReadme:
      return s.readme;
    case WizardPage::kScope:
    case WizardPage::kDestination:
      return s.destination;
    case WizardPage::kStartMenu:
      return s.start_menu;
    case WizardPage::kProgress:
      return s.progress;
    case WizardPage::kSummary:
      return s.summary;
  }
  return 2;
}

String PageMessage(const InstallContext& context, int number) {
  // The callback is optional; without it every number reads as an empty text, which callers such
  // as ErrorCaption replace.
  return context.messages ? context.messages(context, number) : String();
}

String GeneralTitle(const InstallContext& context) {
  return PageMessage(context, context.uninstall_mode ? 55 : 65);
}

String HeaderTitle(const InstallContext& context) {
  return context.uninstall_mode ? PageMessage(context, 999) : context.setup.HeaderTitle;
}

}  // namespace tess
