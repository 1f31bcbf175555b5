// Shared fixtures of the install tests: a scratch drive on the real file system, the
// fatal-stop catcher of every test folder and FILETIME values of dates.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/fatal.h"
#include "core/string.h"
#include "system/file_layer.h"
#include "tests/support/fatal_catcher.h"
#if !defined(_WIN32)
#include "system/host_file_system.h"
#endif

namespace tess::testing {

#if !defined(_WIN32)
// Whether the tests that run on a scratch drive are built (they use the host file
// system's drive mapping and its emulation of sharing and delayed moves).
#define TESS_HAVE_SCRATCH_DRIVE 1

// A fresh folder that a host file system (HostFileSystem or a subclass) presents as
// drive C: (and T: for the system temporary folder).
template <typename FileSystemType>
class BasicScratchDrive {
 public:
  BasicScratchDrive() {
    char pattern[] = "/tmp/tess-install-XXXXXX";
    root_ = mkdtemp(pattern);
    std::filesystem::create_directories(root_ + "/C");
    std::filesystem::create_directories(root_ + "/T/Temp");
    fs_ = std::make_unique<FileSystemType>(root_);
    fs_->set_temp_folder("T:\\Temp\\");
  }
  ~BasicScratchDrive() {
    fs_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  BasicScratchDrive(const BasicScratchDrive&) = delete;
  BasicScratchDrive& operator=(const BasicScratchDrive&) = delete;

  FileSystemType& fs() { return *fs_; }
  std::string Native(const String& path) { return fs_->NativePath(path); }

  // Writes a file at a Windows path, making its folders.
  void Write(const String& path, const std::string& content) {
    const std::filesystem::path native = Native(path);
    std::filesystem::create_directories(native.parent_path());
    std::ofstream(native, std::ios::binary) << content;
  }
  void MakeFolder(const String& path) { std::filesystem::create_directories(Native(path)); }
  bool Exists(const String& path) { return std::filesystem::exists(Native(path)); }
  std::string Read(const String& path) {
    std::ifstream in(Native(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Number of files in the temporary folder.
  int TempFileCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(root_ + "/T/Temp")) {
      ++count;
    }
    return count;
  }

 private:
  std::string root_;
  std::unique_ptr<FileSystemType> fs_;
};

using ScratchDrive = BasicScratchDrive<HostFileSystem>;
#endif  // !_WIN32

// FILETIME of a UTC date and time.
inline FileTime FileTimeOf(int year, int month, int day, int hour = 0, int minute = 0,
                           int second = 0) {
  // Days from 1601-01-01 to the date, by the proleptic Gregorian calendar.
  const int y = month <= 2 ? year - 1 : year;
  const int era = y / 400;
  const int yoe = y - era * 400;
  const int mp = (month + 9) % 12;
  const int doy = (153 * mp + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days_since_1970 = static_cast<int64_t>(era) * 146097 + doe - 719468;
  const int64_t days_since_1601 = days_since_1970 + 134774;
  const int64_t seconds = days_since_1601 * 86400 + hour * 3600 + minute * 60 + second;
  return static_cast<FileTime>(seconds) * 10000000;
}

}  // namespace tess::testing
