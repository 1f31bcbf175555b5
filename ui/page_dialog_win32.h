// Creating the engine's dialogs from its own templates, and the pieces of page
// painting that a page's dialog procedure passes messages to.
#pragma once

#include <windows.h>

namespace tess {

struct InstallContext;

// Shows the named template modally (the Unicode dialog function, the ANSI one where the
// system lacks it) and returns what the dialog function returns: the page's result, or
// 0 or -1 when the page could not be created.
INT_PTR ShowModalPage(const InstallContext& context, const char* template_name, HWND owner,
                      DLGPROC procedure, LPARAM parameter);
// The same, modeless; nullptr on failure.
HWND CreateModelessPage(const InstallContext& context, const char* template_name, HWND owner,
                        DLGPROC procedure, LPARAM parameter);

// WM_CTLCOLORSTATIC for the header title and subtitle: black on a transparent
// background. Returns the brush for those two controls, 0 for any other.
INT_PTR HeaderTextColor(HDC dc, HWND control);

// The packed bitmap of an image resource (kImageSide ...), loaded on first use and
// kept for the run; nullptr when it is missing.
const BITMAPINFO* PageImage(int number);
// A button image scaled to 10 x 10 dialog units of `page`, made once and kept for the
// run; nullptr when it cannot be made.
HBITMAP ButtonImage(HWND page, int number);

}  // namespace tess
