// The password page: the typed text must equal the package's password byte for byte.
#include "engine/install_context.h"
#include "ui/message_box.h"
#include "ui/page_layout.h"
#include "ui/page_rules.h"
#include "ui/ui_text_win32.h"
#include "ui/wizard_page_win32.h"
#include "ui/wizard_pages.h"

namespace tess {
namespace {

// The typed text in the language's code page; the buffers are wiped after use.
String TypedPassword(const InstallContext& context, HWND page) {
  HWND field = GetDlgItem(page, kIdPassword);
  const int length = GetWindowTextLengthW(field);
  if (length <= 0) return String();
  // One more than the length, for the closing 0 that GetWindowTextW writes; got leaves that 0 out
  // and is the count converted.
  std::wstring wide(static_cast<size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(field, wide.data(), length + 1);
  String typed;
  if (got > 0) {
    String::FromWide(reinterpret_cast<const char16_t*>(wide.data()), got,
                     static_cast<int>(LanguageCodePage(context)), "?", typed);
  }
  // SecureZeroMemory is not optimised away, as a plain memset of a buffer about to be freed could
  // be.
  SecureZeroMemory(wide.data(), wide.size() * sizeof(wchar_t));
  return typed;
}

// AskPassword creates this page only when the package has a password, so an empty field cannot
// match. A match ends the page with kIdForward; after a wrong entry it stays open.
class PasswordPage : public WizardPageDialog {
 public:
  using WizardPageDialog::WizardPageDialog;

 private:
  const String& password() const { return context_.setup.InstallPassword; }

  BOOL Init(HWND page) override {
    BeginPage(context_, page);
    SetPageCaption(context_, page, PageMessage(context_, 75));
    SetPageText(context_, page, kIdMainText, PageMessage(context_, 76));
    SetButtonText(context_, page, kIdForward, "OK", kImageForward);
    SetButtonText(context_, page, kIdCancel, PageMessage(context_, 49), kImageCancel);
    SendDlgItemMessageW(page, kIdPassword, EM_LIMITTEXT,
                        static_cast<WPARAM>(PasswordFieldLimit(password())), 0);
    return TRUE;
  }

  void Command(HWND page, int id, int code) override {
    if (id != kIdForward) return WizardPageDialog::Command(page, id, code);
    String typed = TypedPassword(context_, page);
    // The result is kept before the typed copy is wiped, because the comparison needs its bytes;
    // the wait and the message box then run with the copy already cleared.
    const bool match = typed == password();
    if (typed.length() > 0) SecureZeroMemory(typed.data(), static_cast<size_t>(typed.length()));
    if (match) {
      EndDialog(page, kIdForward);
      return;
    }
    // A wrong password costs half a second, then the user may type again.
    Sleep(500);
    MessageBoxLocal(context_, page, PageMessage(context_, 102), ErrorCaption(context_),
                    kBoxTypeOk | kBoxIconHand);
    SetFocus(GetDlgItem(page, kIdPassword));
    // Selects the whole entry, so the next key typed replaces it.
    SendDlgItemMessageW(page, kIdPassword, EM_SETSEL, 0, -1);
  }
};

}  // namespace

// True without showing a page when the package has no password; otherwise true only when Run
// returns kPageAccepted.
bool AskPassword(InstallContext& context) {
  if (context.setup.InstallPassword.empty()) return true;
  PasswordPage page(context);
  return page.Run(InstallerWindow(context), "EnterPassword") == kPageAccepted;
}

}  // namespace tess
