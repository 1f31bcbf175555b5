/*
 * Replaces the icons of an executable through the Windows resource update functions, as one update
 * that is either written whole or discarded.
 */
#include <windows.h>

#include "install/uninstaller_file.h"
#include "system/path.h"

namespace tess {
namespace {

constexpr WORD kLanguageEnglishUs = 1033;

class Win32ResourceUpdater : public ResourceUpdater {
 public:
  bool ReplaceIcons(const String& path, const IconResources& icons, bool* opened) override {
    *opened = false;
    // The uninstaller path is in the ANSI code page unless it is marked UTF-8.
    HANDLE update = nullptr;
    // The marker is no part of the path, so the conversion starts one byte after it.
    if (path.StartsWith('|')) {
      String wide;
      String::ToWide(path.c_str() + 1, path.length() - 1, CP_UTF8, wide);
      update = BeginUpdateResourceW(reinterpret_cast<const wchar_t*>(wide.c_str()), FALSE);
    } else {
      // FALSE keeps the resources already in the file.
      update = BeginUpdateResourceA(path.c_str(), FALSE);
    }
    if (!update) return false;
    *opened = true;
    bool ok = true;
    for (int32_t i = 0; i < icons.images.size() && ok; ++i) {
      const String& image = icons.images[i];
      // Type 3 is RT_ICON. The images get the ids 1, 2, 3 and so on in list order, and the first
      // failure ends the loop.
      ok = UpdateResourceA(update, MAKEINTRESOURCEA(3), MAKEINTRESOURCEA(i + 1), kLanguageEnglishUs,
                           const_cast<char*>(image.c_str()),
                           static_cast<DWORD>(image.length())) != 0;
    }
    if (ok) {
      // Type 14 is RT_GROUP_ICON, the directory that refers to the single images by id.
      ok = UpdateResourceA(update, MAKEINTRESOURCEA(14), MAKEINTRESOURCEA(1), kLanguageEnglishUs,
                           const_cast<char*>(icons.group.c_str()),
                           static_cast<DWORD>(icons.group.length())) != 0;
    }
    // The update must be ended even after a failure to release its handle; TRUE then discards the
    // changes.
    return EndUpdateResourceA(update, ok ? FALSE : TRUE) != 0 && ok;
  }
};

}  // namespace

ResourceUpdater& SystemResourceUpdater() {
  static Win32ResourceUpdater updater;
  return updater;
}

}  // namespace tess
