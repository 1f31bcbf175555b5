// The greeting: a page with the greeting text, or an OK/Cancel box in style 0.
#include "engine/install_context.h"
#include "ui/message_box.h"
#include "ui/page_layout.h"
#include "ui/wizard_page_win32.h"
#include "ui/wizard_pages.h"

namespace tess {
namespace {

class GreetingPage : public WizardPageDialog {
 public:
  GreetingPage(InstallContext& context, const String& caption, const String& text, int style)
      : WizardPageDialog(context), caption_(caption), text_(text), style_(style) {}

 private:
  BOOL Init(HWND page) override {
    BeginPage(context_, page);
    SetPageText(context_, page, kIdMainText, style_ == 2 ? String("\r\n\r\n") + text_ : text_);
    SetButtonText(context_, page, kIdForward, PageMessage(context_, 48), kImageForward);
    SetButtonText(context_, page, kIdCancel, PageMessage(context_, 49), kImageCancel);
    // The caption is the greeting's caption in both layouts; the header band shows the
    // greeting title.
    const String page_title = style_ == 2 ? PageMessage(context_, 103) : caption_;
    ApplyPageLayout(context_, page, style_, page_title, caption_, HeaderTitle(context_));
    return TRUE;
  }

  String caption_;
  String text_;
  int style_;
};

}  // namespace

bool ShowGreeting(InstallContext& context, const String& caption, const String& text, int style) {
  const char* name = PageTemplateName(WizardPage::kGreeting, style);
  if (!name) {
    return MessageBoxLocal(context, InstallerWindow(context), text, caption, kBoxTypeOkCancel) !=
           kBoxCancel;
  }
  GreetingPage page(context, caption, text, style);
  return page.Run(InstallerWindow(context), name) != kPageCancelled;
}

}  // namespace tess
