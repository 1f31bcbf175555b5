// Fixtures of the file installation tests: records, and a scratch drive whose files can
// carry version texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "install/install_files.h"
#include "system/host_file_system.h"
#include "tests/support/test_archive.h"
#include "tests/unit/install/install_test_support.h"

namespace tess::testing {

// A host file system whose files can report a "FileVersion" text.
class VersionedFileSystem : public HostFileSystem {
 public:
  using HostFileSystem::HostFileSystem;
  // VersionString looks a path up by its lower-cased form, so a key holding a capital letter is
  // never found.
  std::map<std::string, std::string> versions;  // lower-cased path -> version text
  // A path whose opens all failed has no entry, because the count is raised only after the base
  // class returned 0.
  std::map<std::string, int> opens;             // lower-cased path -> times opened successfully
  int folder_checks = 0;
  bool FolderExists(const String& path) override {
    ++folder_checks;
    return HostFileSystem::FolderExists(path);
  }
  uint32_t Open(const String& path, const OpenRequest& request,
                std::unique_ptr<FileHandle>* handle) override {
    uint32_t error = HostFileSystem::Open(path, request, handle);
    if (error == 0) ++opens[path.Lowered().str()];
    return error;
  }
  uint32_t VersionString(const String& path, const char*, String* value) override {
    auto it = versions.find(path.Lowered().str());
    // A path without an entry gets whatever the host file system reports, so a test lists just the
    // files that need a version.
    if (it == versions.end()) return HostFileSystem::VersionString(path, "", value);
    *value = it->second.c_str();
    // Clears the last error along with the 0 result, so that an error left by an earlier call is
    // not taken for this one's.
    SetLastError(0);
    return 0;
  }
};

// Records made without a date share noon of 15 June 2020, so files built from them compare as
// equally old unless a test passes another date.
inline FileRecord Record(const char* name, FileKind kind = FileKind::kAppFile, int32_t flags = 0,
                         StoredDateTime date = {2020, 6, 15, 12, 0, 0}, const char* text = "") {
  FileRecord r;
  r.name = name;
  r.kind = kind;
  r.flags = flags;
  r.date = date;
  r.text = text;
  return r;
}

// Moves the mode's number up to its place in a record's flags; the result can be combined with
// other flag bits by "|" and passed to Record.
inline int32_t Mode(OverwriteMode mode) {
  return static_cast<int32_t>(mode) << kOverwriteModeShift;
}

// A fresh drive C: with an installation directory, plus the lists of one run.
class FileInstallDrive : public BasicScratchDrive<VersionedFileSystem> {
 public:
  FileInstallDrive() {
    for (const char* folder :
         {"C:\\App\\Uninstall", "C:\\Shared", "C:\\Windows\\System32", "C:\\Windows\\Fonts"})
      MakeFolder(folder);
    log_ = std::make_unique<InstallLog>(fs());
    log_->Create();
  }

  InstallLog& log() { return *log_; }
  std::string LogText() { return log_->Contents().str(); }

  // The archive's bytes and length are handed over separately from the content sizes, and all
  // three must come from the same archive. The message stub turns number 5 into "<m5>", which lets
  // a test recognize the message without its wording. The pending pointer leads to the file
  // system's own list, so delayed operations show up there.
  FileInstallJob Job(const TestArchive& archive) {
    FileInstallJob job(fs(), setup, *log_, errors, uninstall, lists);
    job.archive.data = archive.data.bytes();
    job.archive.length = archive.data.length();
    job.content_sizes = archive.sizes;
    job.folders.install_dir = "C:\\App";
    job.folders.shared_dir = "C:\\Shared";
    job.folders.uninstall_data_dir = "C:\\App\\Uninstall";
    job.folders.system_dir = "C:\\Windows\\System32";
    job.folders.fonts_dir = "C:\\Windows\\Fonts";
    job.message = [](int n) { return String::Format("<m%d>", n); };
    job.pending = &fs().pending();
    return job;
  }

  // Files in a folder, recursively.
  int CountFiles(const String& folder) {
    int n = 0;
    // Folders add 0 and regular files add 1. The iterator throws when the folder does not exist.
    for (const auto& e : std::filesystem::recursive_directory_iterator(Native(folder)))
      n += e.is_regular_file();
    return n;
  }

  SetupData setup;
  ErrorReport errors;
  UninstallList uninstall;
  FileInstallLists lists;

 private:
  // Being a member of the derived class, the log is destroyed before the base class removes the
  // file system it was made with.
  std::unique_ptr<InstallLog> log_;
};

}  // namespace tess::testing
