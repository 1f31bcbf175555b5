/*
 * Backs the test folder with an emulated file system whose drive C: is a directory below a fresh
 * host temporary root. The constructor makes that tree first and then builds the HostFileSystem on
 * it; pending() and Restart() work on this same object.
 */
#include <stdlib.h>

#include <filesystem>

#include "system/host_file_system.h"
#include "tests/unit/system/file_test_support.h"

namespace tess::testing {

// On the host the folder lies on an emulated drive C: below a fresh temporary root.
FileTestFolder::FileTestFolder() {
  // mkdtemp overwrites the six X characters in place, so it needs this writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "tess-files-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  native_root_ = made ? made : "";
  std::filesystem::create_directories(native_root_ + "/C/Windows");
  std::filesystem::create_directories(native_root_ + "/C/t");
  owned_ = std::make_unique<HostFileSystem>(native_root_);
  fs_ = owned_.get();
  root_ = "C:\\t";
  missing_drive_ = 'Q';
  emulated_ = true;
}

FileTestFolder::~FileTestFolder() {
  owned_.reset();
  // Passing an error code keeps these calls from reporting file system errors by exception, which
  // would end the program inside a destructor.
  std::error_code ignored;
  std::filesystem::permissions(native_root_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(native_root_, ignored);
}

PendingOperationsStore& FileTestFolder::pending() {
  // The cast holds because the constructor stores a HostFileSystem in owned_.
  return static_cast<HostFileSystem*>(owned_.get())->pending();
}

bool FileTestFolder::Restart() {
  static_cast<HostFileSystem*>(owned_.get())->RunPendingOperations();
  return true;
}

}  // namespace tess::testing
