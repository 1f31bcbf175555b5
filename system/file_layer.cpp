#include "system/file_layer.h"

#include <algorithm>

#include "core/fatal.h"
#include "core/system_error.h"
#include "system/path.h"

namespace tess {
namespace {

// 2 to the power of 30, so a permitted size also fits the int32_t lengths used for strings and
// blocks.
constexpr int64_t kMaxWholeFile = 1073741824;

// Restores the system error that an operation must leave set after helper queries.
class KeepLastError {
 public:
  // The code is captured here, so the object must be created before the first helper query.
  explicit KeepLastError(FileSystem& fs) : fs_(fs), code_(fs.LastError()) {}
  ~KeepLastError() { fs_.SetLastError(code_); }
  uint32_t code() const { return code_; }

 private:
  FileSystem& fs_;
  uint32_t code_;
};

// The read and write bits are negative: a mode with neither of them asks for both rights. The
// sharing bits are positive, so without them nothing is shared.
OpenRequest RequestFor(uint32_t mode, uint32_t attributes) {
  OpenRequest r;
  r.read = !(mode & kOpenNoRead);
  r.write = !(mode & kOpenNoWrite);
  r.share_read = (mode & kOpenShareRead) != 0;
  r.share_write = (mode & kOpenShareWrite) != 0;
  // A handle that cannot read has no reason to keep others from reading, and likewise
  // for writing.
  if (!r.read && r.share_write) r.share_read = true;
  // Together with the line above, a handle with neither right shares both ways as soon as one
  // sharing bit is set.
  if (!r.write && r.share_read) r.share_write = true;
  static constexpr Creation kCreation[] = {Creation::kOpenOrCreate, Creation::kOpenExisting,
                                           Creation::kCreateNew, Creation::kCreateOrTruncate};
  // The creation bits index the table directly, which ties its order to the values of the mode
  // constants.
  r.creation = kCreation[mode & kOpenCreationMask];
  r.attributes = attributes;
  return r;
}

// The path of a String that holds UTF-16 units, as a marked UTF-8 text.
String PathFromUtf16(const String& units) {
  String utf8;
  // The string's length counts bytes, so it is halved to count units: 10 bytes are 5 units.
  if (!String::FromWide(reinterpret_cast<const char16_t*>(units.c_str()), units.length() / 2,
                        kCodePageUtf8, "?", utf8)) {
    return String();
  }
  // An empty text stays without the mark, so that Open still recognises it as an empty path and
  // reports an invalid name.
  return utf8.empty() ? String() : String("|") + utf8;
}

}  // namespace

// The code is the index into the table, so the texts must stay in the order of the FileError
// values. A code outside it, such as -1 or 22, gets the text for an unknown error.
const char* FileErrorText(int32_t code) {
  static const char* const kTexts[] = {
      "Success.",
      "An unknown error occurred.",
      "The filename is invalid.",
      "The file was not found.",
      "The directory does not exist.",
      "The file is locked by another application.",
      "Failed to read the file into memory.",
      "Failed to write data to the file.",
      "Too many files are already open.",
      "An invalid parameter was used.",
      "The file already exists.",
      "Too many indexed files exist.",
      "Access denied.",
      "The file's Read-Only attribute is set.",
      "The file's contents are corrupted.",
      "Deletion failed.",
      "The file is too large to load into memory.",
      "Aborted by the user.",
      "Failed to create the directory.",
      "The network path is not valid.",
      "The device is not ready (usually because no disk is inserted).",
      "The drive does not exist.",
  };
  constexpr int32_t kCount = static_cast<int32_t>(sizeof(kTexts) / sizeof(kTexts[0]));
  if (code < 0 || code >= kCount) return kTexts[1];
  return kTexts[code];
}

// Works from its arguments alone. The read-only flag matters only for "access denied" and the
// absent drive only for "path not found", so a caller needs to find them out only in those cases.
FileError MapOpenError(uint32_t system_error, bool write_requested, bool read_only,
                       bool drive_absent) {
  switch (system_error) {
    case syserr::kSuccess:
      return FileError::kSuccess;
    case syserr::kFileNotFound:
      return FileError::kNotFound;
    case syserr::kPathNotFound:
      return drive_absent ? FileError::kNoDrive : FileError::kDirectoryMissing;
    case syserr::kTooManyOpenFiles:
      return FileError::kTooManyOpen;
    case syserr::kAccessDenied:
      // The read-only attribute is blamed only when writing was asked for; a refused read stays
      // "access denied".
      return write_requested && read_only ? FileError::kReadOnly : FileError::kAccessDenied;
    case syserr::kInvalidDrive:
      return FileError::kNoDrive;
    case syserr::kNotReady:
      return FileError::kDeviceNotReady;
    case syserr::kSharingViolation:
      return FileError::kLocked;
    case syserr::kFileExists:
      return FileError::kAlreadyExists;
    case syserr::kInvalidParameter:
      return FileError::kInvalidParameter;
    case syserr::kInvalidName:
      return FileError::kInvalidName;
    case syserr::kRemNotList:
    case syserr::kBadNetPath:
    case syserr::kNetNameDeleted:
    case syserr::kNetworkAccessDenied:
    case syserr::kBadNetName:
    case syserr::kNoNetwork:
      return FileError::kBadNetworkPath;
    default:
      return FileError::kUnknown;
  }
}

// Maps a failed open, asking the file system only what the mapping needs; the system
// error of the open stays set.
static FileError MapFailedOpen(FileSystem& fs, const String& path, uint32_t error, bool write) {
  // Must come before the attribute and drive queries, which may change the last error. Its
  // destructor puts the code back when the function returns.
  KeepLastError keep(fs);
  bool read_only = false;
  bool drive_absent = false;
  if (error == syserr::kAccessDenied && write) {
    uint32_t attributes = 0;
    // A folder is excluded: its read-only bit is not the reason why it cannot be opened as a file.
    read_only = fs.GetAttributes(path, &attributes) == 0 && attributes != kAttrInvalid &&
                (attributes & kAttrReadOnly) && !(attributes & kAttrDirectory);
  } else if (error == syserr::kPathNotFound) {
    char letter = DriveLetterOf(path);
    // Without a drive letter the flag stays false, and the error is reported as a missing
    // directory.
    drive_absent = letter != 0 && !fs.Drive(letter).present;
  }
  return MapOpenError(error, write, read_only, drive_absent);
}

// Opens with the retries the mode asks for; the system error of the last attempt.
static uint32_t OpenWithRetries(FileSystem& fs, const String& target, uint32_t mode,
                                const OpenRequest& request, std::unique_ptr<FileHandle>* handle) {
  bool retried_once = false;
  int sharing_retries = 0;
  for (;;) {
    uint32_t error = fs.Open(target, request, handle);
    if (error == 0 && *handle) return 0;
    if ((mode & kOpenRetryOnce) && !retried_once) {
      retried_once = true;
      fs.Sleep(150);
      continue;
    }
    if (error == syserr::kSharingViolation && !(mode & kOpenNoSharingRetry) &&
        sharing_retries < 5) {
      ++sharing_retries;
      fs.Sleep(100);
      continue;
    }
    return error;
  }
}

// --- FileObject

FileError FileObject::Open(const String& path, uint32_t mode, uint32_t attributes) {
  Close();
  last_failure_.Clear();
  String target = (mode & kOpenPathIsUtf16) ? PathFromUtf16(path) : path;
  if (mode & kOpenTemporary) {
    target = CreateUniqueTempFile(fs_, String(), String());
    // The unique file exists already; it is opened anew, empty.
    mode = (mode & ~kOpenCreationMask) | kOpenCreateOrTruncate;
  }
  path_ = target;
  FileError result = FileError::kSuccess;
  if (target.empty()) {
    fs_.SetLastError(syserr::kInvalidName);
    result = FileError::kInvalidName;
  } else {
    OpenRequest request = RequestFor(mode, attributes);
    std::unique_ptr<FileHandle> handle;
    if (uint32_t error = OpenWithRetries(fs_, target, mode, request, &handle)) {
      result = MapFailedOpen(fs_, target, error, request.write);
      fs_.SetLastError(error);
    } else {
      handle_ = std::move(handle);
    }
  }
  if (result != FileError::kSuccess) {
    last_failure_ = FileErrorText(result);
    if (mode & kOpenFatal) {
      FatalPrintf("Failed to open required file:\r\n%s\r\n\r\n%s", target.c_str(),
                  last_failure_.c_str());
    }
    return result;
  }
  if (mode & kOpenSeekStart) Seek(0);
  read_ = !(mode & kOpenNoRead);
  write_ = !(mode & kOpenNoWrite);
  if (mode & kOpenCloseAfter) Close();
  return FileError::kSuccess;
}

// Returns false so that a caller can record the text and leave in one statement. The system's last
// error is not touched.
bool FileObject::Fail(const char* text) {
  last_failure_ = text;
  return false;
}

// The text is made from the last error, so the caller must have stored the operation's code there
// first.
bool FileObject::FailSystem() {
  last_failure_ = SystemErrorText(fs_.LastError());
  return false;
}

// All or nothing: true means that exactly count bytes arrived. After a failure the buffer may
// already hold the first part. A count of zero allows a null buffer but still needs an open,
// readable file.
bool FileObject::ReadBlock(void* buffer, int32_t count) {
  if (count < 0) return Fail(String::Format("Illegal block size %d", count).c_str());
  if (!buffer && count > 0) return Fail("read(NULL)");
  if (!handle_) return Fail("File not open");
  if (!read_) return Fail("Read access denied");
  char* out = static_cast<char*>(buffer);
  int32_t done_total = 0;
  while (done_total < count) {
    // A short read is not an error. If 10 bytes are wanted and 4 arrive, the next round asks for
    // at most the remaining 6.
    uint32_t slice = static_cast<uint32_t>(std::min(count - done_total, kWriteSlice));
    uint32_t done = 0;
    uint32_t error = handle_->Read(out + done_total, slice, &done);
    fs_.SetLastError(error);
    if (error != 0) return FailSystem();
    // No bytes and no error means the end of the file; without this check the loop would never
    // finish.
    if (done == 0) return Fail("Read past end of file");
    done_total += static_cast<int32_t>(done);
  }
  return true;
}

bool FileObject::WriteBlock(const void* bytes, int32_t count) {
  if (count < 0) return Fail(String::Format("Illegal block size %d", count).c_str());
  if (!bytes && count > 0) return Fail("NULL block pointer");
  if (!handle_) return Fail("File not open");
  if (!write_) return Fail("Write access denied");
  const char* in = static_cast<const char*>(bytes);
  int32_t done_total = 0;
  while (done_total < count) {
    uint32_t slice = static_cast<uint32_t>(std::min(count - done_total, kWriteSlice));
    uint32_t done = 0;
    uint32_t error = handle_->Write(in + done_total, slice, &done);
    // Stored even when it is zero, so after a short write the last error is zero although the
    // block failed. ReplaceFileContents allows for that.
    fs_.SetLastError(error);
    if (error != 0) return FailSystem();
    // The system completing a slice short is a failure, not a reason to loop.
    if (done != slice) return Fail("Not all data could be written");
    done_total += static_cast<int32_t>(done);
  }
  return true;
}

// Reads from the current position to the end, not the whole file: at position 40 of 100 bytes it
// returns 60.
bool FileObject::ReadAll(String* bytes) {
  int64_t size = Size();
  int64_t position = Position();
  if (size < 0 || position < 0) return false;
  int64_t rest = size - position;
  if (rest > kMaxWholeFile) return Fail(FileErrorText(FileError::kTooLarge));
  bytes->SetLength(static_cast<int32_t>(rest));
  // With nothing left to read, ReadBlock and its check of the read right are skipped.
  if (rest == 0) return true;
  return ReadBlock(bytes->data(), static_cast<int32_t>(rest));
}

bool FileObject::Seek(int64_t position, SeekOrigin origin) {
  if (!handle_) return Fail("File not open");
  int64_t now = 0;
  uint32_t error = handle_->Seek(position, origin, &now);
  fs_.SetLastError(error);
  return error == 0 || FailSystem();
}

int64_t FileObject::Position() {
  if (!handle_) return -1;
  int64_t now = 0;
  // Moving by zero from the current position reports the position without changing it.
  uint32_t error = handle_->Seek(0, SeekOrigin::kCurrent, &now);
  fs_.SetLastError(error);
  return error == 0 ? now : -1;
}

// -1 stands for a closed file or a failed query, so that zero can mean a file that is really
// empty.
int64_t FileObject::Size() {
  if (!handle_) return -1;
  int64_t size = 0;
  uint32_t error = handle_->GetSize(&size);
  fs_.SetLastError(error);
  return error == 0 ? size : -1;
}

bool FileObject::Flush() {
  if (!handle_) return Fail("File not open");
  uint32_t error = handle_->Flush();
  fs_.SetLastError(error);
  return error == 0 || FailSystem();
}

bool FileObject::SetTimes(const FileTime* creation, const FileTime* last_access,
                          const FileTime* last_write) {
  if (!handle_) return Fail("File not open");
  uint32_t error = handle_->SetTimes(creation, last_access, last_write);
  fs_.SetLastError(error);
  return error == 0 || FailSystem();
}

// May be called repeatedly. The path and the last failure text are kept, so the reason for a
// failed write can still be read after closing.
void FileObject::Close() {
  handle_.reset();
  read_ = false;
  write_ = false;
}

// --- Queries

bool FileExists(FileSystem& fs, const String& path) {
  // Opened (and closed at once), locked or denied: there is something of that name. The
  // system error alone tells it, so a missing folder costs no drive query, as
  // FileObject's mapping of it would.
  if (path.empty()) {
    fs.SetLastError(syserr::kInvalidName);
    return false;
  }
  std::unique_ptr<FileHandle> handle;
  const uint32_t error = OpenWithRetries(fs, path, kModeExistenceTest,
                                         RequestFor(kModeExistenceTest, kAttrNormal), &handle);
  handle.reset();
  fs.SetLastError(error);
  return error == 0 || error == syserr::kSharingViolation || error == syserr::kAccessDenied;
}

bool FolderExists(FileSystem& fs, const String& path) {
  return !path.empty() && fs.FolderExists(path);
}

uint32_t GetFileAttributesOf(FileSystem& fs, const String& path) {
  uint32_t attributes = kAttrInvalid;
  if (fs.GetAttributes(path, &attributes) != 0) return kAttrInvalid;
  return attributes;
}

// Changes only the bits in the mask. With current bits 0x21, value 0x02 and mask 0x03, the mask
// part gives 0x02, the kept part 0x20, and 0x22 is written.
bool SetFileAttributesMasked(FileSystem& fs, const String& path, uint32_t value, uint32_t mask) {
  uint32_t old = GetFileAttributesOf(fs, path);
  if (old == kAttrInvalid) return false;
  // "Directory" and "normal" are states, not attributes that can be set.
  uint32_t current = old & ~(kAttrDirectory | kAttrNormal);
  uint32_t wanted = ((value & mask) | (current & ~mask)) & ~(kAttrDirectory | kAttrNormal);
  // Nothing would change, so success is reported without touching the file.
  if (wanted == current) return true;
  // An empty set is written as kAttrNormal, the state that stands for no other attributes.
  return fs.SetAttributes(path, wanted == 0 ? kAttrNormal : wanted) == 0;
}

bool ClearFileAttributes(FileSystem& fs, const String& path, uint32_t bits) {
  return SetFileAttributesMasked(fs, path, 0, bits);
}

bool GetFileInfo(FileSystem& fs, const String& path, FileInfo* info) {
  return !path.empty() && fs.GetInfo(path, info) == 0;
}

bool GetLastWriteTime(FileSystem& fs, const String& path, FileTime* time) {
  FileInfo info;
  // A last-write time of zero counts as unknown. *time is written only on success.
  if (!GetFileInfo(fs, path, &info) || info.last_write == 0) return false;
  *time = info.last_write;
  return true;
}

bool SetFileTimes(FileSystem& fs, const String& path, FileTime creation, FileTime last_write) {
  FileObject file(fs);
  if (file.Open(path, kModeStampTimes) != FileError::kSuccess) return false;
  // A zero time is handed on as null, just as the last-access time is, instead of being stamped as
  // a date.
  return file.SetTimes(creation ? &creation : nullptr, nullptr, last_write ? &last_write : nullptr);
}

// --- Folders and whole files

bool CreateFolderTree(FileSystem& fs, const String& path) {
  if (path.empty()) {
    fs.SetLastError(syserr::kDirectory);
    return false;
  }
  if (fs.FolderExists(path)) return true;
  // The missing ancestors, innermost first, collected without recursion so that a very
  // deep path cannot exhaust the stack.
  Vector<String> missing;
  missing.Add(path);
  for (String folder = path;;) {
    String parent = ParentFolder(folder);
    if (parent == folder || parent.length() <= 3 || fs.FolderExists(parent)) break;
    missing.Add(parent);
    folder = parent;
  }
  uint32_t error = 0;
  // Runs backwards, outermost folder first, because a folder can only be created inside one that
  // exists.
  for (int32_t i = missing.Count() - 1; i >= 0; --i) {
    error = fs.CreateFolder(missing[i]);
  }
  // Success is judged by the folder being there at the end, so one that another process created
  // meanwhile counts too. The last error can then be nonzero although the result is true.
  bool exists = fs.FolderExists(path);
  fs.SetLastError(error);
  return exists;
}

FileError ReplaceFileContents(FileSystem& fs, const String& path, const void* bytes, int32_t count,
                              const FileTime* stamp, bool* stamped) {
  if (stamped) *stamped = false;
  if (path.empty()) {
    fs.SetLastError(syserr::kInvalidName);
    return FileError::kInvalidName;
  }
  if (count < 0 || (!bytes && count > 0)) {
    fs.SetLastError(syserr::kInvalidParameter);
    return FileError::kInvalidParameter;
  }
  // Nothing to protect when there is no file yet: the content is written in place,
  // and a failed write removes what it left. (Most files of an installation are new,
  // and the temporary file's flush and rename cost more than the write itself.) The
  // create-new open is itself the existence test: it fails for any file or folder of
  // that name, with no moment between a probe and the open for one to appear.
  {
    FileObject file(fs);
    if (file.Open(path, kOpenCreateNew | kOpenNoSharingRetry) == FileError::kSuccess) {
      if (file.WriteBlock(bytes, count)) {
        if (stamp && file.SetTimes(stamp, nullptr, stamp) && stamped) *stamped = true;
        file.Close();
        fs.SetLastError(0);
        return FileError::kSuccess;
      }
      uint32_t error = fs.LastError();
      file.Close();
      fs.RemoveFile(path);
      fs.SetLastError(error ? error : syserr::kWriteFault);
      return FileError::kWriteFailed;
    }
    // Not created (the name is taken, a missing folder, no access): the safe path
    // below replaces the file or reports why it cannot.
  }
  // The temporary file must lie in the destination's folder: only a move within one
  // volume replaces the destination in one step.
  String folder = ParentFolder(path);
  String temp =
      CreateUniqueTempFile(fs, folder.empty() ? String(".") : folder, String(), kTempNoFallback);
  if (temp.empty()) {
    // The unique-name service reports a missing folder as "not a directory"; callers
    // look for "path not found" (and create the folder then).
    uint32_t error = fs.LastError();
    if (!folder.empty() && !fs.FolderExists(folder)) error = syserr::kPathNotFound;
    FileError mapped = MapFailedOpen(fs, path, error, true);
    fs.SetLastError(error);
    return mapped == FileError::kSuccess ? FileError::kUnknown : mapped;
  }
  auto give_up = [&](FileError result) {
    uint32_t error = fs.LastError();
    fs.RemoveFile(temp);
    fs.SetLastError(error);
    return result;
  };
  {
    FileObject file(fs);
    FileError opened = file.Open(temp, kModeWriteFile);
    if (opened != FileError::kSuccess) return give_up(opened);
    if (!file.WriteBlock(bytes, count) || !file.Flush()) {
      uint32_t error = fs.LastError();
      file.Close();
      fs.SetLastError(error);
      return give_up(FileError::kWriteFailed);
    }
  }
  uint32_t error = fs.ReplaceByMove(temp, path);
  if (error == syserr::kAccessDenied) {
    // Renaming over a file that another program holds open is refused as "access
    // denied"; report it as the lock it is.
    FileObject probe(fs);
    if (probe.Open(path, kOpenMustExist | kOpenNoSharingRetry) == FileError::kLocked) {
      error = syserr::kSharingViolation;
    }
  }
  if (error != 0) {
    FileError mapped = MapFailedOpen(fs, path, error, true);
    fs.SetLastError(error);
    return give_up(mapped == FileError::kSuccess ? FileError::kUnknown : mapped);
  }
  fs.SetLastError(0);
  return FileError::kSuccess;
}

FileError WriteWholeFile(FileSystem& fs, const String& path, const void* bytes, int32_t count) {
  return ReplaceFileContents(fs, path, bytes, count);
}

// A missing file is created, a missing folder is not. There is no temporary file here: if a later
// slice fails, the slices already written stay in the file.
FileError AppendToFile(FileSystem& fs, const String& path, const void* bytes, int32_t count) {
  FileObject file(fs);
  FileError opened = file.Open(path, kOpenOrCreate);
  if (opened != FileError::kSuccess) return opened;
  if (!file.Seek(0, SeekOrigin::kEnd) || !file.WriteBlock(bytes, count)) {
    return FileError::kWriteFailed;
  }
  return FileError::kSuccess;
}

FileError ReadWholeFile(FileSystem& fs, const String& path, String* bytes) {
  bytes->Clear();
  FileObject file(fs);
  FileError opened = file.Open(path, kModeVerify);
  if (opened != FileError::kSuccess) return opened;
  int64_t size = file.Size();
  if (size < 0) return FileError::kReadFailed;
  // ReadAll checks the limit too, but its plain false would reach the caller as a failed read
  // instead of "too large".
  if (size > kMaxWholeFile) return FileError::kTooLarge;
  // The string already has its full length when the read starts, so its content counts only after
  // success.
  return file.ReadAll(bytes) ? FileError::kSuccess : FileError::kReadFailed;
}

// --- Temporary files and names

String CreateUniqueTempFile(FileSystem& fs, const String& folder, const String& extension,
                            uint32_t options) {
  String dir = folder.empty() ? fs.TempFolder() : folder;
  String path;
  if (fs.CreateUniqueFile(dir, "NVT", &path) != 0) {
    // With an empty folder argument the temporary folder has just been tried, so there is nothing
    // to fall back to.
    if (folder.empty() || (options & kTempNoFallback)) return String();
    dir = fs.TempFolder();
    if (fs.CreateUniqueFile(dir, "NVT", &path) != 0) return String();
  }
  if (extension.empty()) return path;
  String suffix = extension.StartsWith('.') ? extension : String(".") + extension;
  for (int attempt = 0; attempt < 100; ++attempt) {
    String target = path;
    String name = FileNamePart(target);
    // The dot is sought in the name only, so one in a folder name is not cut. In C:\t.x\NVT1.tmp
    // the name has 8 bytes with its dot at 4; 4 bytes are dropped, and "dat" gives
    // C:\t.x\NVT1.dat.
    int32_t dot = name.FindLastByte('.');
    if (dot >= 0) target.Truncate(target.length() - (name.length() - dot));
    target.Append(suffix);
    // The rename fails when the target name is taken. The file is then removed and a new unique
    // name is drawn, up to 100 times.
    if (fs.RenameFile(path, target) == 0) return target;
    uint32_t error = fs.LastError();
    fs.RemoveFile(path);
    if (fs.CreateUniqueFile(dir, "NVT", &path) != 0) return String();
    // Puts back the rename's error, which the removal and the new file may have replaced.
    fs.SetLastError(error);
  }
  fs.RemoveFile(path);
  return String();
}

String ShortPath(FileSystem& fs, const String& path) {
  String short_path;
  // The original path is a usable answer, so a failed query must not leave its error behind.
  KeepLastError keep(fs);
  if (fs.ShortPath(path, &short_path) != 0 || short_path.empty()) return path;
  return short_path;
}

String FileVersionText(FileSystem& fs, const String& path) {
  String value;
  if (fs.VersionString(path, "FileVersion", &value) != 0) return String();
  // The stored value may carry its terminating zero characters, which would otherwise count
  // towards the length and spoil comparisons.
  value.RemoveTrailing('\0');
  return value;
}

// Converted to upper case, so that c and C ask about the same drive.
DriveFacts QueryDrive(FileSystem& fs, char letter) { return fs.Drive(AsciiUpper(letter)); }

}  // namespace tess
