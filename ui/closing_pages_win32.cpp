// The must-uninstall page and the summary page: the two pages that the window's Close
// button ends.
#include "engine/install_context.h"
#include "ui/page_layout.h"
#include "ui/page_rules.h"
#include "ui/wizard_page_win32.h"
#include "ui/wizard_pages.h"

namespace tess {
namespace {

// Init fills in the page, but there is no Command override, so its buttons are left to the base
// class. Only WM_CLOSE is answered here.
class MustUninstallPage : public WizardPageDialog {
 public:
  using WizardPageDialog::WizardPageDialog;

 private:
  BOOL Init(HWND page) override {
    BeginPage(context_, page, /*enable_close=*/false);
    SetPageCaption(context_, page, PageMessage(context_, 21));
    SetPageText(context_, page, kIdMainText, PageMessage(context_, 9));
    SetButtonText(context_, page, kIdForward, PageMessage(context_, 104), kImageForward);
    SetButtonText(context_, page, kIdCancel, PageMessage(context_, 49), kImageCancel);
    return TRUE;
  }

  bool Message(HWND page, UINT message, WPARAM, LPARAM, INT_PTR* result) override {
    // The return value says whether the message was handled, and *result is the dialog procedure's
    // reply. Close ends the page with kIdCancel, which ShowMustUninstallPage hands to its caller.
    if (message != WM_CLOSE) return false;
    EndDialog(page, kIdCancel);
    *result = TRUE;
    return true;
  }
};

// Offers up to four follow-up actions as check boxes. Init sets the boxes up, Command copies their
// ticks to context_.summary, and Message clears those choices on Close.
class SummaryPage : public WizardPageDialog {
 public:
  using WizardPageDialog::WizardPageDialog;

 private:
  BOOL Init(HWND page) override {
    BeginPage(context_, page, /*enable_close=*/false);
    const SetupData& setup = context_.setup;
    SetPageText(context_, page, kIdMainText, PageMessage(context_, 42));
    SetButtonText(context_, page, kIdForward, PageMessage(context_, 95), kImageForward);
    // These arrays and places run in parallel: index 0 is the program (text 84, Flag2(2)) and
    // index 3 the log (text 85, starts unticked). A change of order must be made in all of them
    // and agree with PlaceSummaryOptions.
    const std::array<bool, 4> offered = {!setup.LaunchProgram.empty(),
                                         !setup.LaunchDocument.empty(),
                                         !setup.LaunchDocument2.empty(), setup.Flag(57)};
    const std::array<int, 4> texts = {84, 83, 87, 85};
    const std::array<bool, 4> ticked = {setup.Flag2(2), setup.Flag2(3), setup.Flag2(4), false};
    const int32_t style = PageStyle(context_, WizardPage::kSummary);
    const auto places = PlaceSummaryOptions(style, offered);
    for (size_t i = 0; i < places.size(); ++i) {
      const SummaryOptionPlace& place = places[i];
      HWND box = GetDlgItem(page, place.id);
      if (!place.offered) {
        // Command reads all four boxes, hidden or not, so one that is not offered must be unticked
        // or it would count as chosen.
        CheckDlgButton(page, place.id, BST_UNCHECKED);
        ShowWindow(box, SW_HIDE);
        continue;
      }
      // Position and size are converted each by itself, as for the template's controls.
      RECT r = {place.x, place.y, place.width, place.height};
      MapDialogRect(page, &r);
      // After the conversion r.right and r.bottom still hold a width and a height, not edges,
      // which is what MoveWindow takes.
      MoveWindow(box, r.left, r.top, r.right, r.bottom, FALSE);
      SetPageText(context_, page, place.id, PageMessage(context_, texts[i]));
      CheckDlgButton(page, place.id, ticked[i] ? BST_CHECKED : BST_UNCHECKED);
      ShowWindow(box, SW_SHOW);
    }
    ApplyPageLayout(context_, page, style, PageMessage(context_, 43), GeneralTitle(context_),
                    HeaderTitle(context_));
    return TRUE;
  }

  void Command(HWND page, int id, int) override {
    // Other ids, Cancel among them, do nothing here and are not passed to the base class.
    if (id != kIdForward) return;
    auto ticked = [page](int control) { return IsDlgButtonChecked(page, control) == BST_CHECKED; };
    InstallContext::SummaryChoices& choices = context_.summary;
    choices.launch_program = ticked(kIdLaunchProgram);
    choices.open_document = ticked(kIdOpenDocument);
    choices.open_document2 = ticked(kIdOpenDocument2);
    choices.view_log = ticked(kIdViewLog);
    EndDialog(page, kIdForward);
  }

  bool Message(HWND page, UINT message, WPARAM, LPARAM, INT_PTR* result) override {
    if (message != WM_CLOSE) return false;
    // Closing drops whatever is ticked, so no follow-up action is taken from a page that was not
    // confirmed.
    context_.summary = InstallContext::SummaryChoices();
    EndDialog(page, kIdCancel);
    *result = TRUE;
    return true;
  }
};

}  // namespace

int ShowMustUninstallPage(InstallContext& context) {
  MustUninstallPage page(context);
  return static_cast<int>(page.Run(InstallerWindow(context), "MustUninstall"));
}

void ShowSummaryPage(InstallContext& context) {
  // Cleared before the page runs, so earlier choices cannot remain if it ends without storing any.
  // The page's result is ignored: callers read context.summary.
  context.summary = InstallContext::SummaryChoices();
  SummaryPage page(context);
  page.Run(CurrentPageOwner(context),
           PageTemplateName(WizardPage::kSummary, PageStyle(context, WizardPage::kSummary)));
}

}  // namespace tess
