#include <windows.h>

#include <string>

#include "builder/platform/data_files.h"

namespace tess::builder {

std::filesystem::path OwnExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);  // cut: try a longer buffer
  }
}

}  // namespace tess::builder
