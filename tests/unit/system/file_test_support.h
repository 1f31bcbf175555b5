// Support for the file-layer tests: a fresh folder on the platform's real file system,
// and a wrapper around a FileSystem that counts calls and injects failures.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "system/file_layer.h"
#include "system/reboot_ops.h"

namespace tess::testing {

// A fresh, empty folder for one test, removed again with everything in it.
class FileTestFolder {
 public:
  FileTestFolder();
  ~FileTestFolder();
  FileTestFolder(const FileTestFolder&) = delete;
  FileTestFolder& operator=(const FileTestFolder&) = delete;

  FileSystem& fs() { return *fs_; }
  // The folder as a path text, without a trailing backslash.
  const String& root() const { return root_; }
  String Path(const char* relative) const { return root_ + "\\" + relative; }
  // A drive letter that does not exist.
  char MissingDrive() const { return missing_drive_; }
  // True on the emulating host file system (Windows-only facts are then fakes).
  bool emulated() const { return emulated_; }

  // Whether the system refuses writes to read-only files for this user (Wine running
  // as root does not).
  bool ReadOnlyEnforced();
  // Where the file system records operations for the next start.
  PendingOperationsStore& pending();
  // Carries out the pending operations as a restart would; false where a test cannot.
  bool Restart();

  // Small helpers for fixtures.
  void Write(const char* relative, const std::string& bytes);
  std::string Read(const char* relative);
  int CountEntries(const String& folder);

 private:
  FileSystem* fs_ = nullptr;
  std::unique_ptr<FileSystem> owned_;
  String root_;
  std::string native_root_;
  char missing_drive_ = 0;
  bool emulated_ = false;
};

// Forwards every call to another FileSystem; counts sleeps and opens, and can make
// writes fail after a number of bytes or complete short.
class ProbeFileSystem : public FileSystem {
 public:
  explicit ProbeFileSystem(FileSystem& inner) : inner_(inner) {}

  int opens = 0;
  int drives = 0;  // drive queries
  int sleeps = 0;
  uint64_t slept_ms = 0;
  uint32_t largest_write = 0;
  int64_t fail_writes_after = -1;  // bytes accepted before writes fail (-1: never)
  bool short_writes = false;       // writes report one byte less than asked
  uint32_t fail_replace = 0;       // ReplaceByMove fails with this code when not 0

  uint32_t LastError() const override { return inner_.LastError(); }
  void SetLastError(uint32_t code) override { inner_.SetLastError(code); }
  void Sleep(uint32_t ms) override {
    ++sleeps;
    slept_ms += ms;
  }
  uint32_t Open(const String& path, const OpenRequest& request,
                std::unique_ptr<FileHandle>* handle) override;
  uint32_t GetAttributes(const String& p, uint32_t* a) override {
    return inner_.GetAttributes(p, a);
  }
  uint32_t SetAttributes(const String& p, uint32_t a) override {
    return inner_.SetAttributes(p, a);
  }
  uint32_t GetInfo(const String& p, FileInfo* i) override { return inner_.GetInfo(p, i); }
  uint32_t ListFolder(const String& f, Vector<FileInfo>* e) override {
    return inner_.ListFolder(f, e);
  }
  bool FolderExists(const String& p) override { return inner_.FolderExists(p); }
  uint32_t CreateFolder(const String& p) override { return inner_.CreateFolder(p); }
  uint32_t RemoveFolder(const String& p) override { return inner_.RemoveFolder(p); }
  uint32_t RemoveFile(const String& p) override { return inner_.RemoveFile(p); }
  uint32_t RecycleFile(const String& p) override { return inner_.RecycleFile(p); }
  uint32_t RenameFile(const String& s, const String& d) override { return inner_.RenameFile(s, d); }
  uint32_t ReplaceByMove(const String& s, const String& d) override {
    if (fail_replace) {
      inner_.SetLastError(fail_replace);
      return fail_replace;
    }
    return inner_.ReplaceByMove(s, d);
  }
  uint32_t CopyFileTo(const String& s, const String& d, bool f) override {
    return inner_.CopyFileTo(s, d, f);
  }
  String TempFolder() override { return inner_.TempFolder(); }
  uint32_t CreateUniqueFile(const String& f, const char* p, String* out) override {
    return inner_.CreateUniqueFile(f, p, out);
  }
  uint32_t ShortPath(const String& p, String* s) override { return inner_.ShortPath(p, s); }
  uint32_t VersionString(const String& p, const char* n, String* v) override {
    return inner_.VersionString(p, n, v);
  }
  DriveFacts Drive(char l) override {
    ++drives;
    return inner_.Drive(l);
  }
  bool IsNtFamily() override { return inner_.IsNtFamily(); }
  String WindowsFolder() override { return inner_.WindowsFolder(); }
  bool HasDelayedMove() override { return inner_.HasDelayedMove(); }
  uint32_t DelayUntilReboot(const String& s, const String& d, bool r) override {
    return inner_.DelayUntilReboot(s, d, r);
  }

  int64_t written = 0;

 private:
  FileSystem& inner_;
};

}  // namespace tess::testing
