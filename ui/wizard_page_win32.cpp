/*
 * Runs a page as a modal dialog and routes its window messages to a C++ object. Run passes `this`
 * as the creation parameter, WM_INITDIALOG stores it in the dialog's DWLP_USER slot, and later
 * messages fetch it there to reach Command or Message. The helpers below pick an owner window and
 * read a control back as engine text.
 */
#include "ui/wizard_page_win32.h"

#include <string>

#include "core/wide_text.h"
#include "engine/install_context.h"
#include "ui/page_dialog_win32.h"
#include "ui/page_layout.h"

namespace tess {

INT_PTR WizardPageDialog::Run(HWND owner, const char* template_name) {
  return ShowModalPage(context_, template_name, owner, Procedure, reinterpret_cast<LPARAM>(this));
}

void WizardPageDialog::Command(HWND page, int id, int) {
  if (id == kIdForward || id == kIdCancel) EndDialog(page, id);
}

bool WizardPageDialog::Message(HWND, UINT, WPARAM, LPARAM, INT_PTR*) { return false; }

INT_PTR CALLBACK WizardPageDialog::Procedure(HWND page, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(page, DWLP_USER, lparam);
    return reinterpret_cast<WizardPageDialog*>(lparam)->Init(page);
  }
  auto* self = reinterpret_cast<WizardPageDialog*>(GetWindowLongPtrW(page, DWLP_USER));
  // Some messages, WM_SETFONT among them, arrive before WM_INITDIALOG, while the slot is still
  // zero; they get the default handling.
  if (!self) return FALSE;
  if (message == WM_COMMAND) {
    self->Command(page, LOWORD(wparam), HIWORD(wparam));
    return TRUE;
  }
  INT_PTR result = FALSE;
  if (self->Message(page, message, wparam, lparam, &result)) return result;
  if (message == WM_CTLCOLORSTATIC) {
    // For this message the dialog manager takes the procedure's return value itself as the
    // background brush, so it is returned directly and not through DWLP_MSGRESULT.
    return HeaderTextColor(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
  }
  return FALSE;
}

HWND InstallerWindow(const InstallContext& context) {
  return static_cast<HWND>(context.installer_window);
}

HWND CurrentPageOwner(const InstallContext& context) {
  if (context.progress_page) return static_cast<HWND>(context.progress_page);
  return InstallerWindow(context);
}

String ControlText(HWND page, int control) {
  HWND item = GetDlgItem(page, control);
  int length = item ? GetWindowTextLengthW(item) : 0;
  if (length <= 0) return String();
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  int got = GetWindowTextW(item, text.data(), length + 1);
  // The length asked for beforehand may exceed what is copied, so the text is cut to the returned
  // count, which also drops the terminator.
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return FromWideText(text);
}

}  // namespace tess
