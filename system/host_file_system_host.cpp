/*
 * Carries out the file layer's operations with POSIX calls and adds by hand the Windows rules that
 * POSIX lacks. Path texts go through NativePath first, where an empty result means "path not
 * found"; errno values go through ErrnoCode, and Fail or Done stores the code that LastError
 * returns. Open handles, attribute bits and creation times are kept in maps keyed by device and
 * inode, so they follow a file through a rename but must be erased when it goes, because the
 * system may reuse its inode. Delayed moves gather in pending_ until RunPendingOperations.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "system/host_file_system.h"
#include "system/path.h"

namespace tess {
namespace {

// A FileTime counts steps of 100 ns, so a second has ten million of them.
constexpr uint64_t kTicksPerSecond = 10000000;
constexpr uint64_t kEpochDifference = 11644473600ULL;  // seconds from 1601 to 1970

// Times before 1970 become 0. The start of 1970 gives 11644473600 * 10000000 = 116444736000000000,
// and 250 ns more adds 2, the rest below 100 ns being dropped.
FileTime ToFileTime(const struct timespec& t) {
  if (t.tv_sec < 0) return 0;
  return (static_cast<uint64_t>(t.tv_sec) + kEpochDifference) * kTicksPerSecond +
         static_cast<uint64_t>(t.tv_nsec) / 100;
}

// The reverse of ToFileTime. Seconds before 1970 are clamped to 0, since the unsigned subtraction
// would otherwise wrap to a huge value.
struct timespec FromFileTime(FileTime t) {
  struct timespec result {};
  uint64_t seconds = t / kTicksPerSecond;
  result.tv_sec = seconds >= kEpochDifference ? static_cast<time_t>(seconds - kEpochDifference) : 0;
  result.tv_nsec = static_cast<long>((t % kTicksPerSecond) * 100);
  return result;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Identifies the file and not its name, so two hard links to one file share their open handles and
// attributes.
HostFileSystem::FileKey KeyOf(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// The NT form of a path in "PendingFileRenameOperations": "\\??\\" and the path, in
// UTF-16 LE, as the system writes it.
void AppendPendingItem(String& data, const char* prefix, const String& path) {
  // The prefix goes in front before the conversion, so that it becomes UTF-16 along with the path.
  String text = String(prefix) + WithoutMarker(ToMarkedUtf8(path));
  String wide;
  if (!String::ToWide(text.c_str(), text.length(), kCodePageUtf8, wide)) wide.Clear();
  data.Append(wide.c_str(), wide.length());
  // The UTF-16 terminator of this item. The length is given because the bytes are zeros, which a C
  // string could not carry.
  data.Append("\0\0", 2);
}

// An open descriptor together with the access and sharing it was opened with. The file system
// keeps a pointer to entry_ in its open_ map, so a handle must stay at its address and must be
// destroyed before its owner.
class HostFileHandle : public FileHandle {
 public:
  HostFileHandle(HostFileSystem* owner, int fd, HostFileSystem::FileKey key,
                 HostFileSystem::OpenEntry entry)
      : owner_(owner), fd_(fd), key_(key), entry_(entry) {}
  ~HostFileHandle() override {
    // Takes entry_ out of the owner's map while it still exists; a pointer left behind would be
    // read by the next Open of this file.
    owner_->Release(key_, &entry_);
    close(fd_);
  }
  const HostFileSystem::OpenEntry* entry() const { return &entry_; }

  // At the end of the file this succeeds with *done at 0.
  uint32_t Read(void* buffer, uint32_t count, uint32_t* done) override {
    *done = 0;
    // The descriptor may allow more than was asked for, as Open uses O_RDWR for write requests, so
    // the requested access is enforced here.
    if (!entry_.read) return syserr::kAccessDenied;
    ssize_t n = read(fd_, buffer, count);
    if (n < 0) return syserr::kReadFault;
    *done = static_cast<uint32_t>(n);
    return 0;
  }
  // A short write is reported as success with the smaller count, so callers have to compare *done
  // with what they passed.
  uint32_t Write(const void* bytes, uint32_t count, uint32_t* done) override {
    *done = 0;
    if (!entry_.write) return syserr::kAccessDenied;
    ssize_t n = write(fd_, bytes, count);
    if (n < 0) return errno == ENOSPC ? syserr::kDiskFull : syserr::kWriteFault;
    *done = static_cast<uint32_t>(n);
    return 0;
  }
  uint32_t Seek(int64_t offset, SeekOrigin origin, int64_t* position) override {
    int whence = origin == SeekOrigin::kBegin     ? SEEK_SET
                 : origin == SeekOrigin::kCurrent ? SEEK_CUR
                                                  : SEEK_END;
    // A failed seek leaves *position untouched.
    off_t at = lseek(fd_, static_cast<off_t>(offset), whence);
    if (at < 0) return syserr::kInvalidParameter;
    *position = at;
    return 0;
  }
  uint32_t GetSize(int64_t* size) override {
    struct stat st {};
    if (fstat(fd_, &st) != 0) return syserr::kInvalidHandle;
    *size = st.st_size;
    return 0;
  }
  // fsync gives EINVAL for files that cannot be synchronized, such as some special files; that
  // counts as flushed.
  uint32_t Flush() override { return fsync(fd_) == 0 || errno == EINVAL ? 0 : syserr::kWriteFault; }
  uint32_t SetTimes(const FileTime* creation, const FileTime* last_access,
                    const FileTime* last_write) override;
  uint32_t GetIdentity(FileIdentity* identity) override {
    // The device number is cut to its low 32 bits to fit the serial field, while the inode is
    // passed on whole.
    identity->volume_serial = static_cast<uint32_t>(key_.first);
    identity->index = key_.second;
    return 0;
  }

 private:
  HostFileSystem* owner_;
  int fd_;
  HostFileSystem::FileKey key_;
  HostFileSystem::OpenEntry entry_;
};

}  // namespace

// --- MemoryPendingOperations

bool MemoryPendingOperations::Read(String* out) {
  // With `writable` off the value can be neither read nor written, so one switch plays a store
  // that refuses access.
  if (!present || !writable) return false;
  *out = data;
  return true;
}

bool MemoryPendingOperations::Write(const String& bytes) {
  if (!writable) return false;
  data = bytes;
  // Writing makes the value exist, even when the bytes are empty.
  present = true;
  return true;
}

// --- HostFileSystem

HostFileSystem::HostFileSystem(std::string drive_root) : drive_root_(std::move(drive_root)) {
  while (drive_root_.size() > 1 && drive_root_.back() == '/') drive_root_.pop_back();
  // With a drive root the default folders are drive paths below it. Without one, drive paths have
  // no native form, so the temporary folder is taken from TMPDIR or /tmp and the Windows folder
  // names a POSIX path instead.
  if (!drive_root_.empty()) {
    windows_folder_ = "C:\\Windows";
    temp_folder_ = "C:\\Temp\\";
  } else {
    const char* tmp = std::getenv("TMPDIR");
    // The closing backslash becomes "/" in NativePath, so "/tmp\\" still reaches /tmp/.
    temp_folder_ = String(tmp && *tmp ? tmp : "/tmp") + "\\";
    windows_folder_ = "/nonexistent-windows";
  }
}

HostFileSystem::~HostFileSystem() = default;

// With drive root "/r", "c:\\a\\b" becomes "/r/C/a/b" and "\\\\srv\\share" becomes
// "/r/UNC/srv/share". The drive letter is put in upper case, but the rest keeps its case, so names
// stay case-sensitive where the host's file system is.
std::string HostFileSystem::NativePath(const String& path) const {
  String text = WithoutMarker(path);
  std::string rest;
  std::string prefix;
  if (text.length() >= 2 && IsLetter(text[0]) && text[1] == ':') {
    if (drive_root_.empty()) return std::string();
    prefix = drive_root_ + "/" + AsciiUpper(text[0]);
    rest = text.Mid(2).str();
    // "C:a" is read as "C:\\a", as there is no current folder per drive; without the added
    // separator the name would run into the drive letter's folder.
    if (!rest.empty() && rest[0] != '\\') rest.insert(rest.begin(), '\\');
  } else if (text.StartsWith("\\\\") && !drive_root_.empty()) {
    prefix = drive_root_ + "/UNC";
    // Mid(1) drops one of the two leading backslashes; the other becomes the "/" after UNC.
    rest = text.Mid(1).str();
  } else {
    rest = text.str();
  }
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  return prefix + rest;
}

// Translates an errno value into the Windows code. `native` is the path the failed call was about
// and is needed only to split ENOENT into its two cases.
uint32_t HostFileSystem::ErrnoCode(int error, const std::string& native) const {
  switch (error) {
    case ENOENT: {
      // Windows tells a missing file in an existing folder from a missing folder.
      std::string parent = native.substr(0, native.find_last_of('/'));
      struct stat st {};
      // An empty parent means the file is directly below "/", which exists. For "/r/C/x/f" the
      // answer is "file not found" if /r/C/x is a folder and "path not found" if it is not.
      if (parent.empty() || (stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        return syserr::kFileNotFound;
      }
      return syserr::kPathNotFound;
    }
    case ENOTDIR:
      return syserr::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return syserr::kAccessDenied;
    case EEXIST:
      return syserr::kFileExists;
    case ENOTEMPTY:
      return syserr::kDirNotEmpty;
    case EMFILE:
    case ENFILE:
      return syserr::kTooManyOpenFiles;
    case ENOSPC:
      return syserr::kDiskFull;
    case ENAMETOOLONG:
    case EINVAL:
      return syserr::kInvalidName;
    case EXDEV:
      return 17;  // ERROR_NOT_SAME_DEVICE
    default:
      return syserr::kInvalidFunction;
  }
}

// Returns at once, so retry loops run at full speed while a test can still check how long they
// asked to wait.
void HostFileSystem::Sleep(uint32_t milliseconds) {
  slept_ms_ += milliseconds;
  ++sleeps_;
}

// A path that cannot be read by stat counts as not open.
bool HostFileSystem::IsOpenByAnyone(const std::string& native) const {
  struct stat st {};
  if (stat(native.c_str(), &st) != 0) return false;
  auto it = open_.find(KeyOf(st));
  return it != open_.end() && !it->second.empty();
}

// Looks at the owner's write bit itself and does not ask whether this process may write, because
// root may write in spite of the mode. Folders are not read-only in this sense.
bool HostFileSystem::IsReadOnly(const std::string& native) const {
  struct stat st {};
  return stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
}

// Entries are matched by address, not by value, since several handles of one file can have the
// same access and sharing.
void HostFileSystem::Release(const FileKey& key, const OpenEntry* entry) {
  auto it = open_.find(key);
  if (it == open_.end()) return;
  auto& list = it->second;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == entry) {
      list.erase(list.begin() + static_cast<long>(i));
      break;
    }
  }
  // Dropping the empty list keeps a later file with the same inode from meeting an old record.
  if (list.empty()) open_.erase(it);
}

// Checks what Windows would refuse before touching the file: folders, the creation mode, the
// read-only attribute, then the share modes of handles already open. Just after that does the
// POSIX open run, so a refused call neither creates nor truncates anything.
uint32_t HostFileSystem::Open(const String& path, const OpenRequest& request,
                              std::unique_ptr<FileHandle>* handle) {
  handle->reset();
  std::string native = NativePath(path);
  if (native.empty()) return Fail(syserr::kPathNotFound);
  struct stat st {};
  bool exists = stat(native.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return Fail(syserr::kAccessDenied);
  if (exists && request.creation == Creation::kCreateNew) return Fail(syserr::kFileExists);
  if (!exists && request.creation == Creation::kOpenExisting) {
    return Fail(ErrnoCode(ENOENT, native));
  }
  OpenEntry entry{request.read, request.write, request.share_read, request.share_write};
  if (exists) {
    // Truncation changes the file even when no write access is asked for, so it is refused for a
    // read-only file as well.
    if ((request.write || request.creation == Creation::kCreateOrTruncate) &&
        !(st.st_mode & S_IWUSR)) {
      return Fail(syserr::kAccessDenied);
    }
    auto it = open_.find(KeyOf(st));
    if (it != open_.end()) {
      for (const OpenEntry* other : it->second) {
        // Sharing has to hold both ways: what this call wants must be shared by every earlier
        // handle, and what those hold must be shared by this call. A reader that shares only
        // reading blocks a later writer, and a writer blocks a later reader that does not share
        // writing.
        bool conflict = (entry.read && !other->share_read) ||
                        (entry.write && !other->share_write) ||
                        (other->read && !entry.share_read) || (other->write && !entry.share_write);
        if (conflict) return Fail(syserr::kSharingViolation);
      }
    }
  }
  int flags = O_CLOEXEC;
  flags |= request.write ? O_RDWR : O_RDONLY;
  // O_EXCL makes the open fail if the file has appeared since the stat above, which keeps `exists`
  // true to fact for the bookkeeping below.
  if (!exists) flags |= O_CREAT | O_EXCL;
  if (exists && request.creation == Creation::kCreateOrTruncate) flags |= O_TRUNC;
  // Opening without write access must still allow truncation by "create or truncate".
  if ((flags & O_TRUNC) && !request.write) flags = (flags & ~O_RDONLY) | O_RDWR;
  int fd = ::open(native.c_str(), flags, 0666);
  if (fd < 0) return Fail(ErrnoCode(errno, native));
  if (fstat(fd, &st) != 0) {
    close(fd);
    return Fail(syserr::kInvalidFunction);
  }
  FileKey key = KeyOf(st);
  if (!exists) {
    // A new file: the attributes passed to the call, and no leftovers of an earlier
    // file that had the same inode.
    attributes_.erase(key);
    // A creation time left over from a deleted file would otherwise show up on this one.
    creation_.erase(key);
    uint32_t extra = request.attributes & (kAttrHidden | kAttrSystem | kAttrTemporary);
    attributes_[key] = extra | kAttrArchive;
    creation_[key] = ToFileTime(st.st_mtim);
    // Comes after the open, as permissions are checked when a descriptor is made: the creator can
    // go on writing through this handle while later opens for writing are refused.
    if (request.attributes & kAttrReadOnly) fchmod(fd, st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
  }
  auto* h = new HostFileHandle(this, fd, key, entry);
  // Registers the handle's own copy of the entry; the local one is gone when this function
  // returns.
  open_[key].push_back(h->entry());
  handle->reset(h);
  return Done();
}

// A null pointer leaves that time as it is, through UTIME_OMIT for the two POSIX times. The
// creation time has no POSIX call to set it, so it goes into the owner's map, and only once the
// other times have been set.
uint32_t HostFileHandle::SetTimes(const FileTime* creation, const FileTime* last_access,
                                  const FileTime* last_write) {
  struct timespec times[2];
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  if (last_access) times[0] = FromFileTime(*last_access);
  if (last_write) times[1] = FromFileTime(*last_write);
  if (futimens(fd_, times) != 0) return syserr::kAccessDenied;
  if (creation) owner_->RecordCreationTime(key_, *creation);
  return 0;
}

uint32_t HostFileSystem::GetAttributes(const String& path, uint32_t* attributes) {
  std::string native = NativePath(path);
  struct stat st {};
  if (native.empty()) return Fail(syserr::kPathNotFound);
  if (stat(native.c_str(), &st) != 0) return Fail(ErrnoCode(errno, native));
  uint32_t result = 0;
  // A symbolic link plays a Windows link or junction: a reparse point.
  struct stat link {};
  // stat follows the link and describes its target, so lstat is needed to see the link itself. The
  // other bits below still come from the target.
  if (lstat(native.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) result |= kAttrReparsePoint;
  if (S_ISDIR(st.st_mode)) {
    result |= kAttrDirectory;
  } else {
    auto it = attributes_.find(KeyOf(st));
    // A file without a record, such as one made outside this object, is given the archive bit.
    result |= it != attributes_.end() ? it->second : kAttrArchive;
    if (!(st.st_mode & S_IWUSR)) result |= kAttrReadOnly;
  }
  *attributes = result == 0 ? kAttrNormal : result;
  return Done();
}

// The read-only bit goes into the file's mode and the others into attributes_. For a folder the
// call succeeds and changes nothing.
uint32_t HostFileSystem::SetAttributes(const String& path, uint32_t attributes) {
  std::string native = NativePath(path);
  struct stat st {};
  if (native.empty()) return Fail(syserr::kPathNotFound);
  if (stat(native.c_str(), &st) != 0) return Fail(ErrnoCode(errno, native));
  if (!S_ISDIR(st.st_mode)) {
    mode_t mode = st.st_mode & 07777;
    // Setting read-only takes away all three write bits, but clearing it gives back the owner's
    // alone: 0666 becomes 0444 and then 0644.
    mode =
        (attributes & kAttrReadOnly) ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    if (chmod(native.c_str(), mode) != 0) return Fail(ErrnoCode(errno, native));
    // These three are left out because GetAttributes works them out anew. After setting
    // kAttrNormal the stored value is 0, which GetAttributes turns back into kAttrNormal.
    attributes_[KeyOf(st)] = attributes & ~(kAttrReadOnly | kAttrDirectory | kAttrNormal);
  }
  return Done();
}

// The name comes from the path text as given, so it keeps the caller's spelling.
uint32_t HostFileSystem::GetInfo(const String& path, FileInfo* info) {
  std::string native = NativePath(path);
  struct stat st {};
  if (native.empty()) return Fail(syserr::kPathNotFound);
  if (stat(native.c_str(), &st) != 0) return Fail(ErrnoCode(errno, native));
  uint32_t attributes = 0;
  GetAttributes(path, &attributes);
  info->attributes = attributes;
  info->size = S_ISDIR(st.st_mode) ? 0 : st.st_size;
  info->name = FileNamePart(path);
  info->short_name.Clear();
  info->last_access = ToFileTime(st.st_atim);
  info->last_write = ToFileTime(st.st_mtim);
  auto it = creation_.find(KeyOf(st));
  // Without a recorded creation time the inode's change time stands in; it moves on with each
  // change of mode, owner or content.
  info->creation = it != creation_.end() ? it->second : ToFileTime(st.st_ctim);
  return Done();
}

uint32_t HostFileSystem::ListFolder(const String& folder, Vector<FileInfo>* entries) {
  entries->Clear();
  std::string native = NativePath(folder);
  if (native.empty()) return Fail(syserr::kPathNotFound);
  DIR* dir = opendir(native.c_str());
  if (!dir) return Fail(errno == ENOTDIR ? syserr::kDirectory : ErrnoCode(errno, native));
  while (struct dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    FileInfo info;
    // An entry whose details cannot be read, such as a link to a missing target, is left out
    // without failing the listing. GetInfo changes last_error_, which Done resets at the end.
    if (GetInfo(JoinPath(folder, String(e->d_name)), &info) == 0) entries->Add(std::move(info));
  }
  closedir(dir);
  return Done();
}

bool HostFileSystem::FolderExists(const String& path) {
  std::string native = NativePath(path);
  struct stat st {};
  bool exists = !native.empty() && stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  // Sets the last error on both outcomes, so a caller that only wants the answer may have to reset
  // it, as TempFolder does.
  Fail(exists ? 0 : syserr::kFileNotFound);
  return exists;
}

uint32_t HostFileSystem::CreateFolder(const String& path) {
  std::string native = NativePath(path);
  if (native.empty()) return Fail(syserr::kPathNotFound);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  if (mkdir(native.c_str(), 0777) != 0) {
    // An existing folder has its own code here, since ErrnoCode would turn EEXIST into
    // kFileExists, the code for files.
    return Fail(errno == EEXIST ? syserr::kAlreadyExists : ErrnoCode(errno, native));
  }
  return Done();
}

uint32_t HostFileSystem::RemoveFolder(const String& path) {
  std::string native = NativePath(path);
  if (native.empty()) return Fail(syserr::kPathNotFound);
  // Removing a link to a folder removes the link, as for a junction.
  struct stat link {};
  // rmdir refuses a symbolic link, so the link is unlinked and its target folder stays with all
  // its content.
  if (lstat(native.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (unlink(native.c_str()) != 0) return Fail(ErrnoCode(errno, native));
    return Done();
  }
  if (rmdir(native.c_str()) != 0) return Fail(ErrnoCode(errno, native));
  return Done();
}

// unlink would remove a file that is open or read-only, as it depends on the folder's permissions,
// so both refusals have to be made here first. The stat result is kept for the key, which cannot
// be looked up once the name is gone.
uint32_t HostFileSystem::RemoveFile(const String& path) {
  std::string native = NativePath(path);
  if (native.empty()) return Fail(syserr::kPathNotFound);
  struct stat st {};
  if (stat(native.c_str(), &st) != 0) return Fail(ErrnoCode(errno, native));
  if (S_ISDIR(st.st_mode)) return Fail(syserr::kAccessDenied);
  if (IsOpenByAnyone(native)) return Fail(syserr::kSharingViolation);
  if (IsReadOnly(native)) return Fail(syserr::kAccessDenied);
  if (unlink(native.c_str()) != 0) return Fail(ErrnoCode(errno, native));
  attributes_.erase(KeyOf(st));
  creation_.erase(KeyOf(st));
  return Done();
}

uint32_t HostFileSystem::RecycleFile(const String& path) {
  // There is no Recycle Bin here; the file is removed.
  std::string native = NativePath(path);
  // Lifts the read-only state first, because RemoveFile would refuse the file.
  if (!native.empty() && IsReadOnly(native)) chmod(native.c_str(), 0666);
  return RemoveFile(path);
}

// rename() would silently replace an existing destination, so that case is refused beforehand.
// Attributes and creation time need no update, being keyed by inode.
uint32_t HostFileSystem::RenameFile(const String& source, const String& destination) {
  std::string from = NativePath(source);
  std::string to = NativePath(destination);
  if (from.empty() || to.empty()) return Fail(syserr::kPathNotFound);
  struct stat st {};
  if (stat(from.c_str(), &st) != 0) return Fail(ErrnoCode(errno, from));
  if (IsOpenByAnyone(from)) return Fail(syserr::kSharingViolation);
  struct stat dst {};
  if (stat(to.c_str(), &dst) == 0) {
    // Renaming a file onto itself under another case is allowed on Windows; here the
    // texts must be equal for that.
    if (KeyOf(dst) != KeyOf(st)) return Fail(syserr::kAlreadyExists);
  }
  // The source was found above, so ENOENT now points to the destination's folder; that is why `to`
  // is passed on.
  if (rename(from.c_str(), to.c_str()) != 0) return Fail(ErrnoCode(errno, to));
  return Done();
}

// Unlike RenameFile this may replace an existing file, provided that it is neither open, read-only
// nor a folder.
uint32_t HostFileSystem::ReplaceByMove(const String& source, const String& destination) {
  std::string from = NativePath(source);
  std::string to = NativePath(destination);
  if (from.empty() || to.empty()) return Fail(syserr::kPathNotFound);
  struct stat st {};
  if (stat(from.c_str(), &st) != 0) return Fail(ErrnoCode(errno, from));
  if (IsOpenByAnyone(from) || IsOpenByAnyone(to)) return Fail(syserr::kSharingViolation);
  struct stat dst {};
  bool replacing = stat(to.c_str(), &dst) == 0;
  if (replacing && S_ISDIR(dst.st_mode)) return Fail(syserr::kAccessDenied);
  if (replacing && IsReadOnly(to)) return Fail(syserr::kAccessDenied);
  if (rename(from.c_str(), to.c_str()) != 0) return Fail(ErrnoCode(errno, to));
  if (replacing) {
    // `dst` was read before the rename and still holds the replaced file's key, which its name no
    // longer leads to.
    attributes_.erase(KeyOf(dst));
    creation_.erase(KeyOf(dst));
  }
  return Done();
}

// Reads the whole source into memory and writes it out through Open, so the destination is subject
// to the share-mode and read-only checks there. The source's times are not carried over.
uint32_t HostFileSystem::CopyFileTo(const String& source, const String& destination,
                                    bool fail_if_exists) {
  String bytes;
  FileError read = ReadWholeFile(*this, source, &bytes);
  if (read != FileError::kSuccess) return Fail(last_error_ ? last_error_ : syserr::kReadFault);
  OpenRequest request;
  request.read = false;
  request.write = true;
  request.creation = fail_if_exists ? Creation::kCreateNew : Creation::kCreateOrTruncate;
  std::unique_ptr<FileHandle> handle;
  if (uint32_t error = Open(destination, request, &handle)) return Fail(error);
  uint32_t done = 0;
  uint32_t error = handle->Write(bytes.data(), static_cast<uint32_t>(bytes.length()), &done);
  // Write reports a short count as success, and a truncated copy must not pass as complete.
  if (error == 0 && done != static_cast<uint32_t>(bytes.length())) error = syserr::kWriteFault;
  return Fail(error);
}

// Creates the folder on demand. The trailing backslashes are taken off just for the check and the
// creation; the caller gets the text as configured.
String HostFileSystem::TempFolder() {
  String folder = temp_folder_;
  while (folder.RemoveTrailing('\\')) {
  }
  if (!FolderExists(folder)) CreateFolderTree(*this, folder);
  // FolderExists has left an error code behind if the folder was missing.
  Done();
  return temp_folder_;
}

// The name is made of up to three prefix characters, the counter in hexadecimal and ".tmp". If the
// process id is 0x1234, the first file for "abc" is abc1235.tmp. The empty file is left in place
// to keep the name taken.
uint32_t HostFileSystem::CreateUniqueFile(const String& folder, const char* prefix, String* path) {
  path->Clear();
  if (!FolderExists(folder)) {
    return Fail(NativePath(folder).empty() ? syserr::kPathNotFound : syserr::kDirectory);
  }
  String three = String(prefix).Left(3);
  if (unique_counter_ == 0) unique_counter_ = static_cast<uint32_t>(getpid()) & 0xFFFF;
  // 0x10000 steps bring the counter round to its start, so each value from 1 to 0xFFFF is tried
  // once; 0 is skipped because it marks a counter not yet seeded.
  for (uint32_t attempt = 0; attempt < 0x10000; ++attempt) {
    unique_counter_ = (unique_counter_ + 1) & 0xFFFF;
    if (unique_counter_ == 0) continue;
    String name = three + String::Format("%X.tmp", unique_counter_);
    String candidate = JoinPath(folder, name);
    std::string native = NativePath(candidate);
    // O_EXCL tests and takes the name in one step, so two processes cannot both get it.
    int fd = ::open(native.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      struct stat st {};
      if (fstat(fd, &st) == 0) {
        attributes_.erase(KeyOf(st));
        creation_.erase(KeyOf(st));
      }
      close(fd);
      *path = candidate;
      return Done();
    }
    // Only a taken name is worth another try; any other error would come back for every number.
    if (errno != EEXIST) return Fail(ErrnoCode(errno, native));
  }
  return Fail(syserr::kFileExists);
}

uint32_t HostFileSystem::ShortPath(const String&, String* short_path) {
  short_path->Clear();
  return Fail(syserr::kNotSupported);
}

uint32_t HostFileSystem::VersionString(const String&, const char*, String* value) {
  value->Clear();
  return Fail(syserr::kNotSupported);
}

// Without a drive root, or when the letter's folder is missing, the facts keep their default
// values.
DriveFacts HostFileSystem::Drive(char letter) {
  DriveFacts facts;
  if (drive_root_.empty() || !IsLetter(letter)) return facts;
  std::string native = drive_root_ + "/" + AsciiUpper(letter);
  struct stat st {};
  if (stat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return facts;
  facts.present = true;
  facts.kinds = kDriveFixed;
  struct statvfs vfs {};
  if (statvfs(native.c_str(), &vfs) == 0) {
    facts.read_only = (vfs.f_flag & ST_RDONLY) != 0;
    // f_bfree counts in units of f_frsize: 1000 free blocks of 4096 bytes give 4096000.
    facts.free_bytes = static_cast<int64_t>(vfs.f_bfree) * static_cast<int64_t>(vfs.f_frsize);
    facts.cluster_size = static_cast<int64_t>(vfs.f_bsize);
  } else {
    facts.read_only = true;
  }
  return facts;
}

uint32_t HostFileSystem::DelayUntilReboot(const String& source, const String& destination,
                                          bool replace_existing) {
  if (!delayed_move_) return Fail(syserr::kCallNotImplemented);
  // The items so far without the list terminator, then the new pair and a terminator.
  String data;
  if (pending_.present) {
    Vector<PendingItem> items = ParsePendingItems(pending_.data);
    // Cutting at the end of the last item removes the old list terminator; an empty item there
    // would shift the pairs that follow.
    if (!items.empty()) data = pending_.data.Left(items.Last().end);
  }
  AppendPendingItem(data, "\\??\\", source);
  if (destination.empty()) {
    // An empty destination is a lone terminator and asks for deletion.
    data.Append("\0\0", 2);
  } else {
    // The leading "!" says that an existing destination may be replaced; RunPendingOperations
    // chooses between its two kinds of move by it.
    AppendPendingItem(data, replace_existing ? "!\\??\\" : "\\??\\", destination);
  }
  data.Append("\0\0", 2);
  if (!pending_.Write(data)) return Fail(syserr::kAccessDenied);
  return Done();
}

// Works through the pairs in the order they were recorded, so a later one can build on an earlier
// one. The results are not looked at: an operation refused because a file is still open is dropped
// with the rest when the value is cleared.
void HostFileSystem::RunPendingOperations() {
  if (!pending_.present) return;
  Vector<PendingItem> items = ParsePendingItems(pending_.data);
  for (int32_t i = 0; i < items.Count(); i += 2) {
    String from = String("|") + StripPendingPrefix(items[i].text);
    String destination = i + 1 < items.Count() ? items[i + 1].text : String();
    if (destination.empty()) {
      RemoveFile(from);
      continue;
    }
    String to = String("|") + StripPendingPrefix(destination);
    // Tested on the text as stored, before the prefix is stripped.
    if (destination.StartsWith('!')) {
      ReplaceByMove(from, to);
    } else {
      RenameFile(from, to);
    }
  }
  pending_.data.Clear();
  pending_.present = false;
}

}  // namespace tess

namespace tess {

// One instance for the whole process, so share modes, attributes and pending moves are seen by
// every caller. It has no drive root: POSIX paths work, drive paths end in "path not found".
FileSystem& SystemFileSystem() {
  static HostFileSystem fs;
  return fs;
}

PendingOperationsStore& SystemPendingOperations() {
  // The cast holds because SystemFileSystem above returns a HostFileSystem; the store is the one
  // that DelayUntilReboot writes to.
  return static_cast<HostFileSystem&>(SystemFileSystem()).pending();
}

}  // namespace tess
