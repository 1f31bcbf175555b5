#include "tests/driver/dialog_units.h"

#include <vector>

namespace tess::driver {
namespace {

INT_PTR CALLBACK QuietDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

void Push(std::vector<WORD>& out, const std::wstring& text) {
  for (wchar_t c : text) out.push_back(static_cast<WORD>(c));
  out.push_back(0);
}

}  // namespace

bool DialogUnitsToPixels(const std::wstring& face, int points, RECT* rect) {
  // A DLGTEMPLATE with DS_SETFONT: header, no menu, default class, no title, the font.
  std::vector<WORD> t(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
  auto* header = reinterpret_cast<DLGTEMPLATE*>(t.data());
  header->style = WS_POPUP | DS_SETFONT | DS_MODALFRAME | WS_CAPTION;
  header->cx = 100;
  header->cy = 100;
  t.push_back(0);  // menu
  t.push_back(0);  // class
  t.push_back(0);  // title
  t.push_back(static_cast<WORD>(points));
  Push(t, face);
  if (t.size() % 2) t.push_back(0);
  // The template pointer is taken after the last push, as the vector may move.
  HWND dialog = CreateDialogIndirectParamW(
      GetModuleHandleW(nullptr), reinterpret_cast<DLGTEMPLATE*>(t.data()), nullptr, QuietDialog, 0);
  if (!dialog) return false;
  bool ok = MapDialogRect(dialog, rect) != FALSE;
  DestroyWindow(dialog);
  return ok;
}

}  // namespace tess::driver
