// The language page: the package's languages in a list; choosing one switches the
// page's texts at once.
#include "engine/install_context.h"
#include "package/setup_extensions.h"
#include "ui/installer_window.h"
#include "ui/page_layout.h"
#include "ui/page_rules.h"
#include "ui/ui_text_win32.h"
#include "ui/wizard_page_win32.h"
#include "ui/wizard_pages.h"

namespace tess {
namespace {

bool LanguageChosenAtStart(const InstallContext& context) {
  const SetupExtensions& x = context.setup.Extensions;
  if (x.language_ids.empty()) return false;
  return !context.command_line.language.empty() || x.start_language == kStartInUserLanguage;
}

class LanguagePage : public WizardPageDialog {
 public:
  using WizardPageDialog::WizardPageDialog;

 private:
  LanguageTable& table() { return context_.setup.Languages; }
  int32_t style() const { return PageStyle(context_, WizardPage::kLanguage); }

  BOOL Init(HWND page) override {
    BeginPage(context_, page);
    HWND list = GetDlgItem(page, kIdLanguages);
    for (const String& name : table().names) {
      SendMessageW(list, LB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>(LanguageWide(context_, name).c_str()));
    }
    // A language chosen at the start (by /lang: or by the user's language) stays
    // chosen; otherwise the entry named as the user's language is.
    int32_t chosen = table().current_language();
    if (!LanguageChosenAtStart(context_)) {
      char native[128] = {};
      GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SNATIVELANGNAME, native, sizeof native);
      chosen = PreselectLanguage(table().names, String(native));
    }
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
    ShowLanguage(page, chosen);
    return TRUE;
  }

  // Makes the entry the current language and shows the page in it.
  void ShowLanguage(HWND page, int32_t index) {
    // Must come before the texts are fetched, since they are looked up in the current language.
    table().SetCurrentLanguage(index);
    SetPageText(context_, page, kIdMainText, PageMessage(context_, 82));
    SetButtonText(context_, page, kIdForward, PageMessage(context_, 48), kImageForward);
    SetButtonText(context_, page, kIdCancel, PageMessage(context_, 49), kImageCancel);
    // With flag 42 the window's title stays the same when the language changes.
    if (!context_.setup.Flag(42)) {
      SetInstallerWindowTitle(context_, PageMessage(context_, 0));
    }
    ApplyPageLayout(context_, page, style(), PageMessage(context_, 94), GeneralTitle(context_),
                    HeaderTitle(context_));
  }

  int32_t Selected(HWND page) {
    LRESULT selected = SendDlgItemMessageW(page, kIdLanguages, LB_GETCURSEL, 0, 0);
    // A negative reply means nothing is selected and gives the first language. Too high a number
    // is held to the last one: with 3 languages, 5 gives 2.
    if (selected < 0) return 0;
    return selected < table().LanguageCount() ? static_cast<int32_t>(selected)
                                              : table().LanguageCount() - 1;
  }

  void Command(HWND page, int id, int code) override {
    if (id == kIdLanguages && code == LBN_SELCHANGE) {
      if (SendDlgItemMessageW(page, kIdLanguages, LB_GETCURSEL, 0, 0) >= 0) {
        ShowLanguage(page, Selected(page));
      }
    } else if ((id == kIdLanguages && code == LBN_DBLCLK) || id == kIdForward) {
      // A double click confirms like Forward. The language is set again from the list, so the
      // result does not depend on an earlier selection message.
      table().SetCurrentLanguage(Selected(page));
      EndDialog(page, kIdForward);
    } else if (id == kIdCancel) {
      // The language shown last stays current after Cancel.
      EndDialog(page, kIdCancel);
    }
  }
};

}  // namespace

// Returns the id the page ended with, kIdForward or kIdCancel when a control ended it; the chosen
// language is in the context's table.
int ShowLanguagePage(InstallContext& context) {
  LanguagePage page(context);
  return static_cast<int>(
      page.Run(InstallerWindow(context),
               PageTemplateName(WizardPage::kLanguage, PageStyle(context, WizardPage::kLanguage))));
}

}  // namespace tess
