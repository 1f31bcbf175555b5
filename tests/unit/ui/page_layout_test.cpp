/*
 * Checks two lookups of the wizard's layout: which dialog template a page takes for a style
 * number, and which style number a page gets from the setup data. The first test runs a table of
 * pages through styles inside and outside the known range. The second changes one context step by
 * step and reads the style back after each change.
 */
#include "ui/page_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/install_context.h"

namespace tess {
namespace {

TEST(PageTemplateTest, EachPageAndStyleNamesItsTemplate) {
  struct Case {
    WizardPage page;
    const char* plain;   // style 0
    const char* side;    // style 1
    const char* header;  // styles 2, 3 and -1
  };
  const Case cases[] = {
      {WizardPage::kLanguage, "LanguageDlg3", "LanguageDlg", "LanguageDlg3"},
      {WizardPage::kGreeting, nullptr, "GreetingDlg", "GreetingDlg3"},
      {WizardPage::kLicense, "LicenseDlg2", "LicenseDlg", "LicenseDlg3"},
      {WizardPage::kReadme, "ReadmeDlg2", "ReadmeDlg", "ReadmeDlg3"},
      {WizardPage::kDestination, "ChooseDirDlg2", "ChooseDirDlg", "ChooseDirDlg3"},
      {WizardPage::kStartMenu, "StartMenuDlg2", "StartMenuDlg", "StartMenuDlg3"},
      {WizardPage::kProgress, "ProgressDlg2", "ProgressDlg", "ProgressDlg3"},
      {WizardPage::kSummary, "SummaryDlg2", "SummaryDlg", "SummaryDlg3"},
  };
  auto name = [](const char* n) { return n ? std::string(n) : std::string("(message box)"); };
  for (const Case& c : cases) {
    SCOPED_TRACE(name(c.side));
    EXPECT_EQ(name(PageTemplateName(c.page, 0)), name(c.plain));
    EXPECT_EQ(name(PageTemplateName(c.page, 1)), name(c.side));
    // 255 and -1 have no template set of their own and must give the same answer as 2 and 3.
    for (int32_t style : {2, 3, 255, -1}) {
      EXPECT_EQ(name(PageTemplateName(c.page, style)), name(c.header)) << style;
    }
  }
}

TEST(PageTemplateTest, TheUninstallerShowsItsProgressWithTheHeaderBand) {
  InstallContext context;
  context.setup.Styles.progress = 1;
  context.setup.Styles.license = 0;
  EXPECT_EQ(PageStyle(context, WizardPage::kProgress), 1);
  // Uninstall mode overrides the configured 1 with 2 for the progress page, while the licence page
  // keeps its 0.
  context.uninstall_mode = true;
  EXPECT_EQ(PageStyle(context, WizardPage::kProgress), 2);
  EXPECT_EQ(PageStyle(context, WizardPage::kLicense), 0);
}

}  // namespace
}  // namespace tess
