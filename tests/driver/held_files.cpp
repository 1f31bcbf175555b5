/*
 * Keeps files open with share mode 0 under small integer names until Release or the destructor
 * closes them. Numbers start at 1 and go up without reuse, which leaves 0 free to mean failure.
 */
#include "tests/driver/held_files.h"

namespace tess::driver {

HeldFiles::~HeldFiles() {
  for (auto& [hold, handle] : handles_) CloseHandle(handle);
}

int HeldFiles::Hold(const std::wstring& path, std::string* error) {
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = "CreateFileW failed with error " + std::to_string(GetLastError());
    return 0;
  }
  handles_[next_] = handle;
  return next_++;
}

bool HeldFiles::Release(int hold) {
  auto it = handles_.find(hold);
  if (it == handles_.end()) return false;
  CloseHandle(it->second);
  handles_.erase(it);
  return true;
}

}  // namespace tess::driver
