// A wizard page run as a modal dialog: each page is a subclass that sets its controls
// up and answers its commands; the dialog procedure lives here once.
#pragma once

#include <windows.h>

#include "core/string.h"

namespace tess {

struct InstallContext;

class WizardPageDialog {
 public:
  explicit WizardPageDialog(InstallContext& context) : context_(context) {}
  virtual ~WizardPageDialog() = default;

  // Shows the page from the named template, owned by `owner`, and returns how it ended
  // (1001, 1003, or 0 or -1 when it could not be created).
  INT_PTR Run(HWND owner, const char* template_name);

 protected:
  // WM_INITDIALOG. Returns TRUE to let the dialog put the focus on its first control.
  virtual BOOL Init(HWND page) = 0;
  // WM_COMMAND. The default ends the page with 1001 or 1003 for those buttons; IDCANCEL
  // (Escape, the Close button) has no effect.
  virtual void Command(HWND page, int id, int code);
  // Any other message; true when handled, with the dialog result in *result.
  virtual bool Message(HWND page, UINT message, WPARAM wparam, LPARAM lparam, INT_PTR* result);

  InstallContext& context_;

 private:
  static INT_PTR CALLBACK Procedure(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
};

// The installer window, owner of the pages before installing.
HWND InstallerWindow(const InstallContext& context);
// The owner of pages that may follow the progress page: the progress page while it
// exists, else the installer window.
HWND CurrentPageOwner(const InstallContext& context);

// A control's text as an engine text (the "|" UTF-8 form when the code page lacks a
// character).
String ControlText(HWND page, int control);

}  // namespace tess
