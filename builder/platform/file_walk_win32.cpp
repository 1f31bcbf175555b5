#include <windows.h>

#include <cwchar>

#include "builder/platform/file_walk.h"

namespace tess::builder {
namespace {

// The "\\?\" form of a path, which the wide calls take past 260 characters: the full
// path with backslashes; a share becomes "\\?\UNC\server\share".
std::wstring LongForm(const std::filesystem::path& path) {
  const std::wstring given = path.wstring();
  if (given.starts_with(L"\\\\?\\")) return given;
  DWORD n = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  if (n == 0) return given;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(given.c_str(), n, full.data(), nullptr);
  full.resize(n);
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::error_code LastError() {
  return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

void Walk(const std::filesystem::path& folder, std::vector<std::filesystem::path>& files,
          std::error_code& ec) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileExW((LongForm(folder) + L"\\*").c_str(), FindExInfoBasic, &found,
                                 FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) {
    if (GetLastError() != ERROR_FILE_NOT_FOUND) ec = LastError();
    return;
  }
  std::vector<std::filesystem::path> folders;
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        folders.push_back(folder / found.cFileName);
    } else if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)) {
      files.push_back(folder / found.cFileName);
    }
  } while (FindNextFileW(find, &found));
  if (GetLastError() != ERROR_NO_MORE_FILES) ec = LastError();
  FindClose(find);
  for (const std::filesystem::path& sub : folders) {
    if (ec) return;
    Walk(sub, files, ec);
  }
}

}  // namespace

std::vector<std::filesystem::path> RegularFilesBelow(const std::filesystem::path& folder,
                                                     std::error_code& ec) {
  std::vector<std::filesystem::path> files;
  ec.clear();
  Walk(folder, files, ec);
  return files;
}

std::chrono::sys_seconds ModificationSeconds(const std::filesystem::path& file,
                                             std::error_code& ec) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(LongForm(file).c_str(), GetFileExInfoStandard, &data)) {
    ec = LastError();
    return {};
  }
  ec.clear();
  // 100-nanosecond steps since 1601-01-01.
  const int64_t ticks = (static_cast<int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                        data.ftLastWriteTime.dwLowDateTime;
  constexpr int64_t kTicksPerSecond = 10'000'000;
  constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
  return std::chrono::sys_seconds(
      std::chrono::seconds(ticks / kTicksPerSecond - kSecondsFrom1601To1970));
}

}  // namespace tess::builder
