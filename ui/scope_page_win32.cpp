// The scope page: install for the current user only, or for every user of the computer.
// It comes before the language page, so its texts are the engine's own.
#include "engine/install_context.h"
#include "ui/page_layout.h"
#include "ui/page_rules.h"
#include "ui/wizard_page_win32.h"
#include "ui/wizard_pages.h"

namespace tess {
namespace {

class ScopePage : public WizardPageDialog {
 public:
  ScopePage(InstallContext& context, bool* all_users)
      : WizardPageDialog(context), all_users_(all_users) {}

 private:
  int32_t style() const { return PageStyle(context_, WizardPage::kScope); }

  BOOL Init(HWND page) override {
    BeginPage(context_, page);
    SetPageText(context_, page, kIdMainText,
                "Who should be able to use " + context_.product_name + "?");
    SetPageText(context_, page, kIdScopeCurrentUser, "Install for &me only");
    SetPageText(context_, page, kIdScopeAllUsers, "Install for &all users of this computer");
    CheckRadioButton(page, kIdScopeCurrentUser, kIdScopeAllUsers, kIdScopeCurrentUser);
    SetButtonText(context_, page, kIdForward, PageMessage(context_, 48), kImageForward);
    SetButtonText(context_, page, kIdCancel, PageMessage(context_, 49), kImageCancel);
    ApplyPageLayout(context_, page, style(), "Choose users", GeneralTitle(context_),
                    HeaderTitle(context_));
    return TRUE;
  }

  void Command(HWND page, int id, int code) override {
    if (id == kIdForward) {
      *all_users_ = IsDlgButtonChecked(page, kIdScopeAllUsers) == BST_CHECKED;
      EndDialog(page, kIdForward);
      return;
    }
    WizardPageDialog::Command(page, id, code);
  }

  bool* all_users_;
};

}  // namespace

int ShowScopePage(InstallContext& context, bool* all_users) {
  *all_users = false;
  ScopePage page(context, all_users);
  return static_cast<int>(
      page.Run(InstallerWindow(context),
               PageTemplateName(WizardPage::kScope, PageStyle(context, WizardPage::kScope))));
}

}  // namespace tess
