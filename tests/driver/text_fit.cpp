#include "tests/driver/text_fit.h"

namespace tess::driver {
namespace {

INT_PTR CALLBACK QuietDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// How the control breaks its text: static texts wrap unless told not to, buttons and
// the rest keep one line.
UINT DrawFlags(HWND control) {
  wchar_t name[32] = {};
  GetClassNameW(control, name, 32);
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  UINT flags = DT_CALCRECT | DT_NOPREFIX;
  if (lstrcmpiW(name, L"Static") == 0) {
    const LONG kind = style & SS_TYPEMASK;
    if (kind != SS_LEFTNOWORDWRAP && kind != SS_SIMPLE) flags |= DT_WORDBREAK;
    if (style & SS_NOPREFIX) return flags;
    return flags & ~static_cast<UINT>(DT_NOPREFIX);
  }
  // Buttons show "&" as an underline, not as a letter.
  return (flags & ~static_cast<UINT>(DT_NOPREFIX)) | DT_SINGLELINE;
}

}  // namespace

bool MeasureTextFit(const std::wstring& program, const std::wstring& template_name, int control,
                    const std::wstring& text, TextFit* fit, std::string* why) {
  HMODULE module = LoadLibraryExW(program.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) {
    *why = "the program cannot be loaded";
    return false;
  }
  HWND dialog = CreateDialogParamW(module, template_name.c_str(), nullptr, QuietDialog, 0);
  HWND item = dialog ? GetDlgItem(dialog, control) : nullptr;
  bool ok = item != nullptr;
  if (!dialog) {
    *why = "no such template";
  } else if (!item) {
    *why = "no such control";
  } else {
    RECT client;
    GetClientRect(item, &client);
    fit->control = {client.right, client.bottom};
    HDC dc = GetDC(item);
    HGDIOBJ previous =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(item, WM_GETFONT, 0, 0)));
    const UINT flags = DrawFlags(item);
    // A button's text has a frame around it: measure it against the room inside.
    RECT room = {0, 0, client.right, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &room, flags);
    fit->needed = {room.right, room.bottom};
    SelectObject(dc, previous);
    ReleaseDC(item, dc);
  }
  if (dialog) DestroyWindow(dialog);
  FreeLibrary(module);
  return ok;
}

}  // namespace tess::driver
