/*
 * Walks a folder tree depth first and turns each file into one JSON object, which ListFileTree
 * joins into a single array. Folders get no entry of their own, so an empty subfolder leaves no
 * trace in the result. One unreadable folder fails the whole call, though its siblings are still
 * visited.
 */
#include "tests/driver/file_tree.h"

#include <windows.h>

#include <vector>

#include "tests/driver/json.h"

namespace tess::driver {
namespace {

int64_t Ticks(const FILETIME& time) {
  // The high half is widened before the shift, since a DWORD has only 32 bits: high 1 and low 0
  // give 4294967296.
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                              time.dwLowDateTime);
}

// Lists `relative` below `root` into entries; false when the folder cannot be read.
bool ListFolder(const std::wstring& root, const std::wstring& relative,
                std::vector<std::string>* entries) {
  std::wstring pattern = root + L"\\" + (relative.empty() ? L"" : relative + L"\\") + L"*";
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  // An empty drive root has no "." entry to find, so this error means an empty folder, not a
  // failed one.
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  bool ok = true;
  do {
    std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    std::wstring path = relative.empty() ? name : relative + L"\\" + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // The call stands left of && so that an earlier failure does not skip this subfolder.
      ok = ListFolder(root, path, entries) && ok;
      continue;
    }
    int64_t size = static_cast<int64_t>((static_cast<uint64_t>(found.nFileSizeHigh) << 32) |
                                        found.nFileSizeLow);
    entries->push_back(JsonObject()
                           .Add("path", path)
                           .Add("attributes", static_cast<int64_t>(found.dwFileAttributes))
                           .Add("size", size)
                           .Add("write_time", Ticks(found.ftLastWriteTime))
                           .Add("creation_time", Ticks(found.ftCreationTime))
                           .Finish());
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return ok;
}

}  // namespace

std::string ListFileTree(const std::wstring& folder, std::string* error) {
  if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
    *error = "no such folder";
    return {};
  }
  std::vector<std::string> entries;
  if (!ListFolder(folder, L"", &entries)) {
    *error = "a folder could not be listed";
    return {};
  }
  return JsonArray(entries);
}

}  // namespace tess::driver
