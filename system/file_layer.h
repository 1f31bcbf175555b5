// The file layer: every file-system access of the engine goes through here.
//
// Two levels. `FileSystem` is the narrow seam to the operating system: primitive calls
// that return Windows system error codes (0 = success) and take path texts in the
// engine's encoding (a leading "|" marks UTF-8, anything else is in the ANSI code page;
// the implementation converts). `FileSystemWin32` is the product; `HostFileSystem`
// (POSIX) lets the portable logic run on real temporary folders on Linux.
//
// On top of it, portable and identical on both platforms: `FileObject` with its mode
// flags, retries and `FileError` mapping, and the queries and helpers the installer
// uses (existence, folder trees, whole-file writes, replacement, temporary files...).
// Nothing here shows a message; only the fatal open mode stops the run.
#pragma once

#include <cstdint>
#include <memory>

#include "core/containers.h"
#include "core/string.h"

namespace tess {

// --- Windows system error codes used by the layer (portable names for ERROR_*).
namespace syserr {
constexpr uint32_t kSuccess = 0;
constexpr uint32_t kInvalidFunction = 1;
constexpr uint32_t kFileNotFound = 2;
constexpr uint32_t kPathNotFound = 3;
constexpr uint32_t kTooManyOpenFiles = 4;
constexpr uint32_t kAccessDenied = 5;
constexpr uint32_t kInvalidHandle = 6;
constexpr uint32_t kNotEnoughMemory = 8;
constexpr uint32_t kInvalidDrive = 15;
constexpr uint32_t kWriteFault = 29;
constexpr uint32_t kReadFault = 30;
constexpr uint32_t kNotReady = 21;
constexpr uint32_t kSharingViolation = 32;
constexpr uint32_t kLockViolation = 33;
constexpr uint32_t kHandleEof = 38;
constexpr uint32_t kHandleDiskFull = 39;
constexpr uint32_t kNotSupported = 50;
constexpr uint32_t kRemNotList = 51;
constexpr uint32_t kBadNetPath = 53;
constexpr uint32_t kNetNameDeleted = 64;
constexpr uint32_t kNetworkAccessDenied = 65;
constexpr uint32_t kBadNetName = 67;
constexpr uint32_t kFileExists = 80;
constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kDiskFull = 112;
constexpr uint32_t kCallNotImplemented = 120;
constexpr uint32_t kInvalidName = 123;
constexpr uint32_t kDirNotEmpty = 145;
constexpr uint32_t kBusy = 170;
constexpr uint32_t kAlreadyExists = 183;
constexpr uint32_t kDirectory = 267;
constexpr uint32_t kNoNetwork = 1203;
}  // namespace syserr

// --- Result codes of the layer, with fixed texts (FileErrorText).
enum class FileError : int32_t {
  kSuccess = 0,
  kUnknown = 1,
  kInvalidName = 2,
  kNotFound = 3,
  kDirectoryMissing = 4,
  kLocked = 5,
  kReadFailed = 6,
  kWriteFailed = 7,
  kTooManyOpen = 8,
  kInvalidParameter = 9,
  kAlreadyExists = 10,
  kTooManyIndexed = 11,
  kAccessDenied = 12,
  kReadOnly = 13,
  kCorrupted = 14,
  kDeleteFailed = 15,
  kTooLarge = 16,
  kAborted = 17,
  kCreateFolderFailed = 18,
  kBadNetworkPath = 19,
  kDeviceNotReady = 20,
  kNoDrive = 21,
};

// The text of a code; every code outside the table (1 included) is the unknown text.
const char* FileErrorText(int32_t code);
inline const char* FileErrorText(FileError code) {
  return FileErrorText(static_cast<int32_t>(code));
}

// --- Open mode flags of FileObject::Open.
enum OpenMode : uint32_t {
  kOpenCreationMask = 0x3,
  kOpenOrCreate = 0x0,
  kOpenMustExist = 0x1,
  kOpenCreateNew = 0x2,
  kOpenCreateOrTruncate = 0x3,
  kOpenNoRead = 0x08,
  kOpenNoWrite = 0x10,
  kOpenFatal = 0x20,      // a failure stops the run
  kOpenRetryOnce = 0x40,  // after a first failure wait 150 ms and try once more
  kOpenShareRead = 0x100,
  kOpenShareWrite = 0x200,
  kOpenSeekStart = 0x400,
  kOpenCloseAfter = 0x800,  // existence and access test
  kOpenNoSharingRetry = 0x1000,
  kOpenPathIsUtf16 = 0x2000,  // the path String holds UTF-16 units
  // Creates a new uniquely named file in the system temporary folder (the path
  // argument may be empty); path() then names it. Used for the run's temporary log.
  kOpenTemporary = 0x4000,
};

// The modes the installer uses.
constexpr uint32_t kModeWriteFile = 0x3;
constexpr uint32_t kModeStampTimes = 0x301;
constexpr uint32_t kModeExistenceTest = 0xB19;
constexpr uint32_t kModeVerify = 0x111;
constexpr uint32_t kModeReadRewrite = 0x0;

// --- File attributes (the Windows values).
constexpr uint32_t kAttrReadOnly = 0x01;
constexpr uint32_t kAttrHidden = 0x02;
constexpr uint32_t kAttrSystem = 0x04;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;
constexpr uint32_t kAttrNormal = 0x80;
constexpr uint32_t kAttrTemporary = 0x100;
constexpr uint32_t kAttrReparsePoint = 0x400;  // a link or junction
constexpr uint32_t kAttrOffline = 0x1000;
constexpr uint32_t kAttrInvalid = 0xFFFFFFFF;

// File times are Windows FILETIME values: 100-ns ticks since 1601-01-01 UTC; 0 = none.
using FileTime = uint64_t;

struct FileInfo {
  uint32_t attributes = 0;
  int64_t size = 0;
  String name;        // the file name part
  String short_name;  // 8.3 name, empty when the volume keeps none
  FileTime creation = 0;
  FileTime last_access = 0;
  FileTime last_write = 0;
};

// Identity of an open file: equal for two handles of the same file.
struct FileIdentity {
  uint32_t volume_serial = 0;
  uint64_t index = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

enum class SeekOrigin { kBegin, kCurrent, kEnd };

// An open file of the operating system. Methods return system error codes.
class FileHandle {
 public:
  virtual ~FileHandle() = default;
  virtual uint32_t Read(void* buffer, uint32_t count, uint32_t* done) = 0;
  virtual uint32_t Write(const void* bytes, uint32_t count, uint32_t* done) = 0;
  virtual uint32_t Seek(int64_t offset, SeekOrigin origin, int64_t* position) = 0;
  virtual uint32_t GetSize(int64_t* size) = 0;
  virtual uint32_t Flush() = 0;
  // A null time is left as it is.
  virtual uint32_t SetTimes(const FileTime* creation, const FileTime* last_access,
                            const FileTime* last_write) = 0;
  virtual uint32_t GetIdentity(FileIdentity* identity) = 0;
};

enum class Creation { kOpenOrCreate, kOpenExisting, kCreateNew, kCreateOrTruncate };

struct OpenRequest {
  bool read = true;
  bool write = false;
  bool share_read = false;
  bool share_write = false;
  Creation creation = Creation::kOpenExisting;
  uint32_t attributes = kAttrNormal;  // attributes and flags of the system call
};

// What a drive letter is.
enum DriveKind : uint32_t {
  kDriveFixed = 0x1,
  kDriveRemovableMedia = 0x2,  // removable disks and CD-ROM drives
  kDriveCdRom = 0x4,
  kDriveRamDisk = 0x8,
  kDriveRemote = 0x10,
};

struct DriveFacts {
  bool present = false;    // a drive type other than "no root directory"
  uint32_t kinds = 0;      // DriveKind bits
  bool read_only = false;  // volume information unavailable or read-only volume
  int64_t free_bytes = -1;
  int64_t cluster_size = -1;
};

// The operating-system seam. Every call leaves the thread's last system error set to its
// result (LastError reads it back), as the Windows calls do.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual uint32_t LastError() const = 0;
  virtual void SetLastError(uint32_t code) = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;

  virtual uint32_t Open(const String& path, const OpenRequest& request,
                        std::unique_ptr<FileHandle>* handle) = 0;
  virtual uint32_t GetAttributes(const String& path, uint32_t* attributes) = 0;
  virtual uint32_t SetAttributes(const String& path, uint32_t attributes) = 0;
  virtual uint32_t GetInfo(const String& path, FileInfo* info) = 0;
  // The entries of a folder (no "." and ".."), in no particular order.
  virtual uint32_t ListFolder(const String& folder, Vector<FileInfo>* entries) = 0;
  // Whether the folder can be made the current directory ("access denied" counts as
  // existing); the current directory is restored.
  virtual bool FolderExists(const String& path) = 0;
  virtual uint32_t CreateFolder(const String& path) = 0;  // one level
  virtual uint32_t RemoveFolder(const String& path) = 0;  // empty folders only
  virtual uint32_t RemoveFile(const String& path) = 0;
  // Through the shell into the Recycle Bin, without any dialog.
  virtual uint32_t RecycleFile(const String& path) = 0;
  // Fails with kFileExists / kAlreadyExists when the destination exists.
  virtual uint32_t RenameFile(const String& source, const String& destination) = 0;
  // Replaces an existing destination and writes the change through to the disk.
  virtual uint32_t ReplaceByMove(const String& source, const String& destination) = 0;
  virtual uint32_t CopyFileTo(const String& source, const String& destination,
                              bool fail_if_exists) = 0;

  // The system temporary folder, with a trailing backslash.
  virtual String TempFolder() = 0;
  // Creates an empty file with a unique name "<prefix>XXXX.tmp" in folder.
  virtual uint32_t CreateUniqueFile(const String& folder, const char* prefix, String* path) = 0;
  virtual uint32_t ShortPath(const String& path, String* short_path) = 0;
  // The "FileVersion" text of the version resource (see FileVersionText).
  virtual uint32_t VersionString(const String& path, const char* name, String* value) = 0;
  virtual DriveFacts Drive(char letter) = 0;

  // Facts and calls for the operations deferred to the next system start.
  virtual bool IsNtFamily() = 0;
  virtual String WindowsFolder() = 0;  // without a trailing backslash
  // Whether the system's delayed move is available (looked up at start).
  virtual bool HasDelayedMove() = 0;
  // Records a move (or, with an empty destination, a deletion) for the next start;
  // replace_existing lets the move overwrite its destination.
  virtual uint32_t DelayUntilReboot(const String& source, const String& destination,
                                    bool replace_existing) = 0;
};

// The process's real file system (FileSystemWin32 on Windows, HostFileSystem without a
// drive root elsewhere).
FileSystem& SystemFileSystem();

// --- The open-file object.
class FileObject {
 public:
  explicit FileObject(FileSystem& fs) : fs_(fs) {}
  FileObject(const FileObject&) = delete;
  FileObject& operator=(const FileObject&) = delete;
  ~FileObject() { Close(); }

  // attributes are passed to the system call as its attributes and flags.
  FileError Open(const String& path, uint32_t mode, uint32_t attributes = kAttrNormal);
  // Reads exactly count bytes.
  bool ReadBlock(void* buffer, int32_t count);
  // Writes count bytes, in slices of at most 1 MiB.
  bool WriteBlock(const void* bytes, int32_t count);
  bool WriteBlock(const String& bytes) { return WriteBlock(bytes.data(), bytes.length()); }
  // Reads the rest of the file from the current position.
  bool ReadAll(String* bytes);
  bool Seek(int64_t position, SeekOrigin origin = SeekOrigin::kBegin);
  int64_t Position();
  int64_t Size();  // -1 when not open or unknown
  bool Flush();
  bool SetTimes(const FileTime* creation, const FileTime* last_access, const FileTime* last_write);
  void Close();

  bool IsOpen() const { return handle_ != nullptr; }
  const String& path() const { return path_; }
  const String& last_failure() const { return last_failure_; }
  FileHandle* handle() { return handle_.get(); }

  static constexpr int32_t kWriteSlice = 1048576;

 private:
  bool Fail(const char* text);
  bool FailSystem();

  FileSystem& fs_;
  std::unique_ptr<FileHandle> handle_;
  String path_;
  String last_failure_;
  bool read_ = false;
  bool write_ = false;
};

// Maps the system error of a failed open to a FileError. `write_requested` and
// `read_only` select 13 over 12 for access denied; `drive_absent` selects 21 over 4.
FileError MapOpenError(uint32_t system_error, bool write_requested, bool read_only,
                       bool drive_absent);

// --- Queries.
// The existence test: Open with kModeExistenceTest gives 0, 5 (locked) or 12.
bool FileExists(FileSystem& fs, const String& path);
bool FolderExists(FileSystem& fs, const String& path);
// kAttrInvalid when the attributes cannot be read.
uint32_t GetFileAttributesOf(FileSystem& fs, const String& path);
// Sets (value AND mask) OR (old AND NOT mask), writing only when it changes.
bool SetFileAttributesMasked(FileSystem& fs, const String& path, uint32_t value,
                             uint32_t mask = 0xFFFFFFFF);
bool ClearFileAttributes(FileSystem& fs, const String& path, uint32_t bits);
bool GetFileInfo(FileSystem& fs, const String& path, FileInfo* info);
// Last-write time (UTC), false when it cannot be read.
bool GetLastWriteTime(FileSystem& fs, const String& path, FileTime* time);
// Sets creation and last-write time (UTC FILETIME values).
bool SetFileTimes(FileSystem& fs, const String& path, FileTime creation, FileTime last_write);

// --- Folders and whole files.
// Fails with kDirectory for an empty path; true when the folder exists afterwards; the
// system error of the creation attempt is left set.
bool CreateFolderTree(FileSystem& fs, const String& path);
// Replaces the file's content safely (see ReplaceFileContents); 2 for an empty path,
// 7 when writing fails.
FileError WriteWholeFile(FileSystem& fs, const String& path, const void* bytes, int32_t count);
// Replaces an existing file safely: writes the bytes into a new temporary file in the
// destination's folder, flushes it and then moves it over the destination. Any failure
// leaves the old file as it was and removes the temporary file; the system error of the
// failing step stays set. A destination that does not exist yet is written in place,
// and removed again when the write fails. With stamp, a file written in place gets it as
// its creation and last-write time through the handle that wrote it (no second open);
// *stamped tells whether that was done (a replaced file is stamped by the caller, after
// the move).
FileError ReplaceFileContents(FileSystem& fs, const String& path, const void* bytes, int32_t count,
                              const FileTime* stamp = nullptr, bool* stamped = nullptr);
// Appends bytes at the end of a file, creating it when missing.
FileError AppendToFile(FileSystem& fs, const String& path, const void* bytes, int32_t count);
// Reads a whole file (kTooLarge above 1 GiB).
FileError ReadWholeFile(FileSystem& fs, const String& path, String* bytes);

// --- Temporary files and names.
constexpr uint32_t kTempNoFallback = 0x1;  // no retry in the system temporary folder
// An empty file with the prefix "NVT" in folder (the system temporary folder when empty);
// with an extension (".log" or "log"), renamed to that extension. Empty on failure.
String CreateUniqueTempFile(FileSystem& fs, const String& folder, const String& extension,
                            uint32_t options = 0);
// The short (8.3) form, or the path itself when the system has none.
String ShortPath(FileSystem& fs, const String& path);
// The "FileVersion" text of the file's version resource with a trailing NUL dropped;
// empty when the file has none.
String FileVersionText(FileSystem& fs, const String& path);

// --- Drives.
DriveFacts QueryDrive(FileSystem& fs, char letter);

}  // namespace tess
