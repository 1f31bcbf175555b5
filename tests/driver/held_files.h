// Files the driver holds open for a test, the way another program keeps a file in use:
// opened without sharing, so nobody can write, replace or delete them until released.
#pragma once

#include <windows.h>

#include <map>
#include <string>

namespace tess::driver {

class HeldFiles {
 public:
  ~HeldFiles();

  // Opens an existing file without sharing; returns a number naming the hold, or 0
  // with `error` set.
  int Hold(const std::wstring& path, std::string* error);
  // Closes the hold; false when there is no such hold.
  bool Release(int hold);

 private:
  std::map<int, HANDLE> handles_;
  int next_ = 1;
};

}  // namespace tess::driver
