// The file layer's seam on POSIX systems, so that the portable logic runs against real
// folders on the build machine.
//
// Windows paths are mapped below a drive root: "X:\\a\\b" is <drive_root>/X/a/b, a UNC
// path "\\\\srv\\share\\a" is <drive_root>/UNC/srv/share/a; a drive exists when its
// folder does. Other texts are used as POSIX paths with "\\" read as "/". Windows
// behaviour that tests rely on is emulated within one instance: share modes of open
// handles (a conflicting open, delete or rename fails with a sharing violation), the
// read-only attribute (writes and deletes are refused even for root), the other
// attribute bits, creation times, and delayed moves, which are recorded in the NT form
// of "PendingFileRenameOperations" and carried out by RunPendingOperations. Short
// names and version resources are not supported. Sleeps are counted, not slept.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "system/file_layer.h"
#include "system/reboot_ops.h"

namespace tess {

// An in-memory "PendingFileRenameOperations" value.
class MemoryPendingOperations : public PendingOperationsStore {
 public:
  bool Read(String* data) override;
  bool Write(const String& data) override;
  bool present = false;  // whether the value exists
  bool writable = true;
  String data;
};

class HostFileSystem : public FileSystem {
 public:
  explicit HostFileSystem(std::string drive_root = std::string());
  ~HostFileSystem() override;

  // The POSIX path of a path text; empty for a drive path without a drive root.
  std::string NativePath(const String& path) const;

  uint32_t LastError() const override { return last_error_; }
  void SetLastError(uint32_t code) override { last_error_ = code; }
  void Sleep(uint32_t milliseconds) override;

  uint32_t Open(const String& path, const OpenRequest& request,
                std::unique_ptr<FileHandle>* handle) override;
  uint32_t GetAttributes(const String& path, uint32_t* attributes) override;
  uint32_t SetAttributes(const String& path, uint32_t attributes) override;
  uint32_t GetInfo(const String& path, FileInfo* info) override;
  uint32_t ListFolder(const String& folder, Vector<FileInfo>* entries) override;
  bool FolderExists(const String& path) override;
  uint32_t CreateFolder(const String& path) override;
  uint32_t RemoveFolder(const String& path) override;
  uint32_t RemoveFile(const String& path) override;
  uint32_t RecycleFile(const String& path) override;
  uint32_t RenameFile(const String& source, const String& destination) override;
  uint32_t ReplaceByMove(const String& source, const String& destination) override;
  uint32_t CopyFileTo(const String& source, const String& destination,
                    bool fail_if_exists) override;
  String TempFolder() override;
  uint32_t CreateUniqueFile(const String& folder, const char* prefix, String* path) override;
  uint32_t ShortPath(const String& path, String* short_path) override;
  uint32_t VersionString(const String& path, const char* name, String* value) override;
  DriveFacts Drive(char letter) override;
  bool IsNtFamily() override { return nt_family_; }
  String WindowsFolder() override { return windows_folder_; }
  bool HasDelayedMove() override { return delayed_move_; }
  uint32_t DelayUntilReboot(const String& source, const String& destination,
                            bool replace_existing) override;

  // Test knobs.
  void set_nt_family(bool value) { nt_family_ = value; }
  void set_delayed_move(bool value) { delayed_move_ = value; }
  void set_windows_folder(const String& folder) { windows_folder_ = folder; }
  void set_temp_folder(const String& folder) { temp_folder_ = folder; }
  MemoryPendingOperations& pending() { return pending_; }
  // Total and count of the requested sleeps.
  uint64_t slept_ms() const { return slept_ms_; }
  int sleeps() const { return sleeps_; }
  // Carries out the recorded delayed moves and deletions, as a restart would.
  void RunPendingOperations();

  // Share-mode bookkeeping of the open handles (used by the handles themselves).
  struct OpenEntry {
    bool read, write, share_read, share_write;
  };
  using FileKey = std::pair<uint64_t, uint64_t>;  // device, inode
  void Release(const FileKey& key, const OpenEntry* entry);
  void RecordCreationTime(const FileKey& key, FileTime time) { creation_[key] = time; }

 private:
  uint32_t Fail(uint32_t code) {
    last_error_ = code;
    return code;
  }
  uint32_t ErrnoCode(int error, const std::string& native) const;
  bool IsOpenByAnyone(const std::string& native) const;
  bool IsReadOnly(const std::string& native) const;
  uint32_t Done() { return Fail(0); }

  std::string drive_root_;
  uint32_t last_error_ = 0;
  bool nt_family_ = true;
  bool delayed_move_ = true;
  String windows_folder_;
  String temp_folder_;
  MemoryPendingOperations pending_;
  uint64_t slept_ms_ = 0;
  int sleeps_ = 0;
  uint32_t unique_counter_ = 0;
  std::map<FileKey, std::vector<const OpenEntry*>> open_;
  std::map<FileKey, uint32_t> attributes_;  // bits besides read-only and directory
  std::map<FileKey, FileTime> creation_;
};

}  // namespace tess
