// Dialog units in pixels, as a dialog with a given font converts them.
#pragma once

#include <windows.h>

#include <string>

namespace tess::driver {

// Converts the rectangle (dialog units) with a hidden dialog of the driver's own that
// uses font `face` at `points`; false when that dialog cannot be made.
bool DialogUnitsToPixels(const std::wstring& face, int points, RECT* rect);

}  // namespace tess::driver
