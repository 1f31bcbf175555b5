/*
 * Places the test folder on the running system's own file system and deletes the tree afterwards.
 * The file system object is shared, so owned_ stays empty, and pending() exposes the system's
 * store, which Restart() declines to carry out.
 */
#include <windows.h>

#include "core/wide_text.h"
#include "system/reboot_ops.h"
#include "tests/unit/system/file_test_support.h"

namespace tess::testing {
namespace {

// Works depth first, because RemoveDirectoryW accepts only an empty folder.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring full = folder + L"\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(full);
      } else {
        // DeleteFileW refuses a read-only file, so the attributes are reset first.
        SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(full.c_str());
      }
    } while (FindNextFileW(find, &data));
    // An open search handle would keep the folder in use.
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

}  // namespace

// Under Windows (or Wine) the folder is a fresh folder in the system temporary folder.
FileTestFolder::FileTestFolder() {
  fs_ = &SystemFileSystem();
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, temp);
  static unsigned counter = 0;
  std::wstring folder;
  for (;;) {
    wchar_t name[64];
    // The process id separates concurrent runs and the counter separates folders within one; a
    // taken name moves on to the next number.
    wsprintfW(name, L"tess-files-%lu-%u", GetCurrentProcessId(), ++counter);
    folder = std::wstring(temp) + name;
    if (CreateDirectoryW(folder.c_str(), nullptr)) break;
  }
  root_ = FromWideText(folder);
  native_root_.assign(root_.c_str());
  DWORD drives = GetLogicalDrives();
  for (char letter = 'Z'; letter >= 'D'; --letter) {
    // Bit 0 is drive A, so Z is bit 25.
    if (!(drives & (1u << (letter - 'A')))) {
      missing_drive_ = letter;
      break;
    }
  }
  emulated_ = false;
}

FileTestFolder::~FileTestFolder() { RemoveTree(ToWideText(root_)); }

PendingOperationsStore& FileTestFolder::pending() { return SystemPendingOperations(); }

bool FileTestFolder::Restart() { return false; }

}  // namespace tess::testing
