// The system folder browser with the page's language in its title.
#include <shlobj.h>
#include <windows.h>

#include "core/wide_text.h"
#include "engine/install_context.h"
#include "system/os_info.h"
#include "ui/ui_text_win32.h"
#include "ui/wizard_page_win32.h"
#include "ui/wizard_pages.h"

namespace tess {
namespace {

constexpr UINT_PTR kReselectTimer = 1;

// Everything goes through the wide calls, so that a folder outside the ANSI code page
// is selected at the start and comes back in its own letters (as a marked text).
struct BrowseState {
  std::wstring title;
  std::wstring initial;
  bool reselect_later = false;
};

void CALLBACK Reselect(HWND browser, UINT, UINT_PTR timer, DWORD) {
  KillTimer(browser, timer);
  auto* state = reinterpret_cast<BrowseState*>(GetWindowLongPtrW(browser, GWLP_USERDATA));
  if (state) {
    SendMessageW(browser, BFFM_SETSELECTIONW, TRUE,
                 reinterpret_cast<LPARAM>(state->initial.c_str()));
  }
}

int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM, LPARAM data) {
  if (message != BFFM_INITIALIZED) return 0;
  auto* state = reinterpret_cast<BrowseState*>(data);
  SetWindowTextW(browser, state->title.c_str());
  LONG_PTR extended = GetWindowLongPtrW(browser, GWL_EXSTYLE);
  SetWindowLongPtrW(browser, GWL_EXSTYLE, extended & ~static_cast<LONG_PTR>(WS_EX_CONTEXTHELP));
  SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(state->initial.c_str()));
  // The Windows 7 browser forgets a selection made this early.
  if (state->reselect_later) {
    SetWindowLongPtrW(browser, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    SetTimer(browser, kReselectTimer, 400, Reselect);
  }
  return 0;
}

}  // namespace

bool BrowseForFolder(const InstallContext& context, void* owner, const String& title,
                     const String& initial, int root, bool shareable, String* chosen) {
  BrowseState state;
  state.title = LanguageWide(context, title);
  state.initial = ToWideText(initial);
  state.reselect_later = IsWindows7();

  LPITEMIDLIST root_item = nullptr;
  if (root >= 0) SHGetSpecialFolderLocation(static_cast<HWND>(owner), root, &root_item);
  BROWSEINFOW info = {};
  info.hwndOwner = static_cast<HWND>(owner);
  info.pidlRoot = root_item;
  info.lpszTitle = state.title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | (shareable ? BIF_SHAREABLE : 0);
  info.lpfn = BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(&state);
  LPITEMIDLIST item = SHBrowseForFolderW(&info);
  bool ok = false;
  if (item) {
    wchar_t path[MAX_PATH] = {};
    ok = SHGetPathFromIDListW(item, path) != FALSE;
    if (ok) *chosen = FromWideText(path);
    CoTaskMemFree(item);
  }
  if (root_item) CoTaskMemFree(root_item);
  return ok;
}

}  // namespace tess
