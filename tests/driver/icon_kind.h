// Telling which system icon a message box shows.
//
// An icon handle means nothing outside the process that loaded it, so the kind is read
// from the screen: the icon control's pixels are compared with each system icon drawn
// by this process. That needs the box to be uncovered, which holds when every test
// group has its own display or virtual desktop.
#pragma once

#include <windows.h>

namespace tess::driver {

// "error", "question", "warning", "information", "none" (no visible icon control) or
// "unknown" (an icon that is none of these). Waits up to `wait_ms` for the box to be
// painted before settling on "unknown".
const char* IconKind(HWND icon_control, DWORD wait_ms);

}  // namespace tess::driver
