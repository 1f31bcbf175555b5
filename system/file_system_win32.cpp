// The file layer's seam on Windows: the wide system functions throughout, with engine
// texts converted by the wide-text bridge ("|" texts from UTF-8, others from the ANSI
// code page).
#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "core/wide_text.h"
#include "system/dll_loading.h"
#include "system/file_layer.h"
#include "system/path.h"

namespace tess {
namespace {

// version.dll is not one of the system's known DLLs, so a static import would be found
// beside the installer first; it is loaded from the system folder when first needed.
struct VersionFunctions {
  // The three pointers stay null when the library or an export is not found; VersionString tests
  // them together before its first call.
  DWORD(WINAPI* size)(LPCWSTR, LPDWORD) = nullptr;
  BOOL(WINAPI* info)(LPCWSTR, DWORD, DWORD, LPVOID) = nullptr;
  BOOL(WINAPI* query)(LPCVOID, LPCWSTR, LPVOID*, PUINT) = nullptr;
};

// The static is filled on the first call, once even with several threads, and a failed load is
// remembered too. The library is not released here, so the pointers stay usable after the call.
const VersionFunctions& VersionLibrary() {
  static const VersionFunctions functions = [] {
    VersionFunctions f;
    if (HMODULE library = LoadSystemLibrary(L"version.dll")) {
      f.size = reinterpret_cast<decltype(f.size)>(
          reinterpret_cast<void*>(GetProcAddress(library, "GetFileVersionInfoSizeW")));
      f.info = reinterpret_cast<decltype(f.info)>(
          reinterpret_cast<void*>(GetProcAddress(library, "GetFileVersionInfoW")));
      f.query = reinterpret_cast<decltype(f.query)>(
          reinterpret_cast<void*>(GetProcAddress(library, "VerQueryValueW")));
    }
    return f;
  }();
  return functions;
}

// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
// High 1 and low 5 give 4294967301; FromFileTime splits that back into 1 and 5.
FileTime ToFileTime(const FILETIME& t) {
  return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

FILETIME FromFileTime(FileTime t) {
  FILETIME result;
  result.dwLowDateTime = static_cast<DWORD>(t & 0xFFFFFFFF);
  result.dwHighDateTime = static_cast<DWORD>(t >> 32);
  return result;
}

// Must wrap the system call directly, since another call in between could change the error it
// reads. Success clears the last error because many Windows functions leave an old code there, and
// LastError has to match the returned 0.
uint32_t Result(BOOL ok) { return ok ? (SetLastError(0), 0u) : GetLastError(); }

// Keeps "no disk in drive" boxes of the system away while a call probes a drive.
class QuietCriticalErrors {
 public:
  // SetErrorMode replaces the mode of the whole process and returns the previous one, which the
  // destructor puts back. Nested scopes therefore unwind in the right order.
  QuietCriticalErrors() : old_(SetErrorMode(SEM_FAILCRITICALERRORS)) {}
  ~QuietCriticalErrors() { SetErrorMode(old_); }

 private:
  UINT old_;
};

// Owns the system handle: destroying the object closes the file. Open builds one just after ruling
// out INVALID_HANDLE_VALUE, so the methods do not test the handle.
class Win32FileHandle : public FileHandle {
 public:
  explicit Win32FileHandle(HANDLE handle) : handle_(handle) {}
  ~Win32FileHandle() override { CloseHandle(handle_); }

  // Reading at the end of a file succeeds with *done at 0, so the end shows in the count and not
  // in the code. *done is written on failure as well.
  uint32_t Read(void* buffer, uint32_t count, uint32_t* done) override {
    DWORD n = 0;
    uint32_t error = Result(ReadFile(handle_, buffer, count, &n, nullptr));
    *done = n;
    return error;
  }
  uint32_t Write(const void* bytes, uint32_t count, uint32_t* done) override {
    DWORD n = 0;
    uint32_t error = Result(WriteFile(handle_, bytes, count, &n, nullptr));
    *done = n;
    return error;
  }
  // The offset is signed: in a 100-byte file, -10 from kEnd gives position 90. Moving beyond the
  // end succeeds and does not enlarge the file by itself. On failure *position is not meaningful,
  // so test the code first.
  uint32_t Seek(int64_t offset, SeekOrigin origin, int64_t* position) override {
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER now;
    now.QuadPart = 0;
    DWORD method = origin == SeekOrigin::kBegin     ? FILE_BEGIN
                   : origin == SeekOrigin::kCurrent ? FILE_CURRENT
                                                    : FILE_END;
    uint32_t error = Result(SetFilePointerEx(handle_, distance, &now, method));
    *position = now.QuadPart;
    return error;
  }
  uint32_t GetSize(int64_t* size) override {
    LARGE_INTEGER value;
    value.QuadPart = 0;
    uint32_t error = Result(GetFileSizeEx(handle_, &value));
    *size = value.QuadPart;
    return error;
  }
  // Windows wants a handle opened with write access here; on a read-only one the call fails with
  // access denied.
  uint32_t Flush() override { return Result(FlushFileBuffers(handle_)); }
  uint32_t SetTimes(const FileTime* creation, const FileTime* last_access,
                    const FileTime* last_write) override {
    FILETIME c = creation ? FromFileTime(*creation) : FILETIME{};
    FILETIME a = last_access ? FromFileTime(*last_access) : FILETIME{};
    FILETIME w = last_write ? FromFileTime(*last_write) : FILETIME{};
    // The pointers follow the arguments, not the local copies: a null argument reaches Windows as
    // null and that time is kept. The zeroed copies just fill the unused places.
    return Result(SetFileTime(handle_, creation ? &c : nullptr, last_access ? &a : nullptr,
                              last_write ? &w : nullptr));
  }
  // The serial number and the joined 64-bit index identify the file together, because an index can
  // repeat on another volume. On failure *identity is left untouched.
  uint32_t GetIdentity(FileIdentity* identity) override {
    BY_HANDLE_FILE_INFORMATION info;
    uint32_t error = Result(GetFileInformationByHandle(handle_, &info));
    if (error == 0) {
      identity->volume_serial = info.dwVolumeSerialNumber;
      identity->index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }
    return error;
  }

 private:
  HANDLE handle_;
};

// Returns a temporary, so Wide(path).c_str() is valid until the end of the full expression. Use it
// inside the call, or keep the wstring in a local when the pointer is needed longer.
std::wstring Wide(const String& path) { return ToWideText(path); }

class FileSystemWin32 : public FileSystem {
 public:
  FileSystemWin32() {
    // GetModuleHandleW adds no reference, so nothing has to be freed. If the lookup fails the
    // pointer stays null, HasDelayedMove answers false and DelayUntilReboot refuses.
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    move_file_ex_ = kernel ? reinterpret_cast<MoveFileExFn>(
                                 reinterpret_cast<void*>(GetProcAddress(kernel, "MoveFileExW")))
                           : nullptr;
  }

  uint32_t LastError() const override { return GetLastError(); }
  // The leading :: is required in this class: the plain name would find the member and make it
  // call itself.
  void SetLastError(uint32_t code) override { ::SetLastError(code); }
  void Sleep(uint32_t milliseconds) override { ::Sleep(milliseconds); }

  uint32_t Open(const String& path, const OpenRequest& request,
                std::unique_ptr<FileHandle>* handle) override {
    // Closes a file the caller still holds before the new open; otherwise reopening the same path
    // could fail with a sharing violation against its own handle. It also leaves the pointer null
    // on failure.
    handle->reset();
    DWORD access = (request.read ? GENERIC_READ : 0) | (request.write ? GENERIC_WRITE : 0);
    // With neither flag, further opens of the file fail while the handle lives. Delete sharing is
    // not granted, so others cannot delete or rename the file meanwhile.
    DWORD share = (request.share_read ? FILE_SHARE_READ : 0) |
                  (request.share_write ? FILE_SHARE_WRITE : 0);
    // Indexed by the numeric value of Creation, so the order must match the enum: kCreateNew is 2
    // and picks CREATE_NEW.
    static constexpr DWORD kDisposition[] = {OPEN_ALWAYS, OPEN_EXISTING, CREATE_NEW,
                                             CREATE_ALWAYS};
    DWORD disposition = kDisposition[static_cast<int>(request.creation)];
    HANDLE h = CreateFileW(Wide(path).c_str(), access, share, nullptr, disposition,
                           request.attributes, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    // CreateFileW can succeed and still leave ERROR_ALREADY_EXISTS, when OPEN_ALWAYS or
    // CREATE_ALWAYS meets an existing file. The reset to 0 below keeps that from looking like a
    // failure.
    handle->reset(new Win32FileHandle(h));
    ::SetLastError(0);
    return 0;
  }

  uint32_t GetAttributes(const String& path, uint32_t* attributes) override {
    // On failure the value is 0xFFFFFFFF, the same as kAttrInvalid, and it is stored before the
    // result is checked.
    DWORD value = GetFileAttributesW(Wide(path).c_str());
    *attributes = value;
    return Result(value != INVALID_FILE_ATTRIBUTES);
  }
  uint32_t SetAttributes(const String& path, uint32_t attributes) override {
    return Result(SetFileAttributesW(Wide(path).c_str(), attributes));
  }

  uint32_t GetInfo(const String& path, FileInfo* info) override {
    // The find functions give every fact at once, the short name included; a pattern
    // would find some other file, so wildcards are refused.
    std::wstring wide = Wide(path);
    if (wide.find_first_of(L"*?") != std::wstring::npos) {
      ::SetLastError(ERROR_INVALID_NAME);
      return ERROR_INVALID_NAME;
    }
    WIN32_FIND_DATAW data;
    // This reads the folder entry without opening the file, so a file locked by another process
    // can still be described. A drive root has no such entry and fails.
    HANDLE find = FindFirstFileW(wide.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return GetLastError();
    FindClose(find);
    Fill(data, info);
    ::SetLastError(0);
    return 0;
  }

  uint32_t ListFolder(const String& folder, Vector<FileInfo>* entries) override {
    entries->Clear();
    std::wstring pattern = Wide(folder);
    // Both "C:\Temp" and "C:\Temp\" become "C:\Temp\*". An empty folder text becomes "*", which
    // lists the current directory.
    if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return GetLastError();
    do {
      // In a do-while loop, continue jumps to the condition, so the next entry is still fetched
      // after a skipped one.
      if (std::wcscmp(data.cFileName, L".") == 0 || std::wcscmp(data.cFileName, L"..") == 0) {
        continue;
      }
      FileInfo info;
      Fill(data, &info);
      entries->Add(std::move(info));
    } while (FindNextFileW(find, &data));
    FindClose(find);
    ::SetLastError(0);
    return 0;
  }

  bool FolderExists(const String& path) override {
    // Making the folder current proves it is a folder one can enter; a folder that
    // denies entering still exists. A drive without its medium answers without a
    // system box.
    QuietCriticalErrors quiet;
    wchar_t saved[MAX_PATH * 2] = {};
    // Success gives the length without the NUL, while a buffer that is too small gives the size
    // needed. The range check below therefore accepts just a path that was saved whole.
    DWORD n = GetCurrentDirectoryW(MAX_PATH * 2, saved);
    bool entered = SetCurrentDirectoryW(Wide(path).c_str()) != 0;
    // Read before the old directory is restored, because that second call may overwrite the error.
    // For a folder that denies entry the method returns true while the last error stays at access
    // denied.
    DWORD error = GetLastError();
    if (entered && n > 0 && n < MAX_PATH * 2) SetCurrentDirectoryW(saved);
    ::SetLastError(entered ? 0 : error);
    return entered || error == ERROR_ACCESS_DENIED;
  }

  uint32_t CreateFolder(const String& path) override {
    return Result(CreateDirectoryW(Wide(path).c_str(), nullptr));
  }
  uint32_t RemoveFolder(const String& path) override {
    return Result(RemoveDirectoryW(Wide(path).c_str()));
  }
  // DeleteFileW refuses a read-only file with access denied, so that attribute has to be cleared
  // beforehand.
  uint32_t RemoveFile(const String& path) override {
    return Result(DeleteFileW(Wide(path).c_str()));
  }

  uint32_t RecycleFile(const String& path) override {
    // The shell wants a full path in a list ended by two NULs.
    std::wstring wide = Wide(path);
    wchar_t full[MAX_PATH * 2] = {};
    // Without a full path the shell ignores FOF_ALLOWUNDO and deletes for good instead of
    // recycling. If the full path cannot be had or does not fit, the text is used as given.
    DWORD n = GetFullPathNameW(wide.c_str(), MAX_PATH * 2, full, nullptr);
    std::wstring list = (n > 0 && n < MAX_PATH * 2) ? std::wstring(full, n) : wide;
    list.push_back(L'\0');
    list.push_back(L'\0');
    SHFILEOPSTRUCTW op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = list.c_str();
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NOERRORUI;  // 0x454
    // The shell reports through its return value, not the last error, and some of its codes are
    // not system error codes. Treat nonzero as failure and do not rely on a precise meaning.
    int result = SHFileOperationW(&op);
    ::SetLastError(static_cast<DWORD>(result));
    return static_cast<uint32_t>(result);
  }

  uint32_t RenameFile(const String& source, const String& destination) override {
    return Result(MoveFileW(Wide(source).c_str(), Wide(destination).c_str()));
  }
  // MOVEFILE_COPY_ALLOWED lets the move cross volumes as a copy followed by a deletion, which is
  // not one atomic step. Within a volume it is a rename, which is why a temporary file belongs in
  // the destination's folder.
  uint32_t ReplaceByMove(const String& source, const String& destination) override {
    return Result(MoveFileExW(Wide(source).c_str(), Wide(destination).c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED |
                                  MOVEFILE_WRITE_THROUGH));
  }
  uint32_t CopyFileTo(const String& source, const String& destination,
                    bool fail_if_exists) override {
    return Result(
        CopyFileW(Wide(source).c_str(), Wide(destination).c_str(), fail_if_exists ? TRUE : FALSE));
  }

  String TempFolder() override {
    wchar_t buffer[MAX_PATH + 2] = {};
    DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    // A value above the buffer limit is the size needed, not a length, so the buffer is not used
    // then. The caller gets an empty text on failure; a returned folder is not checked for
    // existence.
    if (n == 0 || n > MAX_PATH + 1) return String();
    return FromWideText(std::wstring_view(buffer, n));
  }

  uint32_t CreateUniqueFile(const String& folder, const char* prefix, String* path) override {
    path->Clear();
    wchar_t buffer[MAX_PATH + 1] = {};
    // Widens byte by byte without a code page, so the prefix must be ASCII. Windows uses at most
    // its first three characters.
    std::wstring wide_prefix(prefix, prefix + std::strlen(prefix));
    // The 0 makes Windows choose a free number and create the file, which reserves the name. A
    // nonzero number would merely build a name.
    if (GetTempFileNameW(Wide(folder).c_str(), wide_prefix.c_str(), 0, buffer) == 0) {
      return GetLastError();
    }
    // Some implementations name a file that they could not create (Wine does, for any
    // failure but an existing name); only a file that is there counts.
    const DWORD error = GetLastError();
    // The error was saved above because this check may replace it. If it was 0, access denied is
    // returned instead, so a missing file cannot pass for success.
    if (GetFileAttributesW(buffer) == INVALID_FILE_ATTRIBUTES) {
      return error ? error : ERROR_ACCESS_DENIED;
    }
    *path = FromWideText(buffer);
    ::SetLastError(0);
    return 0;
  }

  uint32_t ShortPath(const String& path, String* short_path) override {
    short_path->Clear();
    std::wstring wide = Wide(path);
    // The sizing call counts the NUL and the second call does not: for "C:\PROGRA~1" n is 12 and
    // got is 11. A got of n or more means the path grew in between and the buffer is not filled.
    DWORD n = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (n == 0) return GetLastError();
    std::wstring buffer(n, L'\0');
    DWORD got = GetShortPathNameW(wide.c_str(), buffer.data(), n);
    if (got == 0 || got >= n) return GetLastError() ? GetLastError() : ERROR_INVALID_FUNCTION;
    buffer.resize(got);
    *short_path = FromWideText(buffer);
    ::SetLastError(0);
    return 0;
  }

  uint32_t VersionString(const String& path, const char* name, String* value) override {
    value->Clear();
    std::wstring wide = Wide(path);
    DWORD ignored = 0;
    const VersionFunctions& version = VersionLibrary();
    if (!version.size || !version.info || !version.query) return ERROR_PROC_NOT_FOUND;
    DWORD size = version.size(wide.c_str(), &ignored);
    if (size == 0) return GetLastError() ? GetLastError() : ERROR_RESOURCE_TYPE_NOT_FOUND;
    // Serves as a plain byte buffer. The query function returns pointers into it, so it must
    // outlive the copying of the text at the end.
    std::string block(size, '\0');
    if (!version.info(wide.c_str(), 0, size, block.data())) return GetLastError();
    // The first translation of the block, or US English in the Windows Latin 1 code page.
    wchar_t translation[16];
    void* table = nullptr;
    UINT table_size = 0;
    // Four bytes hold one pair of language and code page. The pair 0x0409 and 0x04B0 prints as
    // "040904B0", which names the string table to search; the eight digits and the NUL fit the 16
    // characters.
    if (version.query(block.data(), L"\\VarFileInfo\\Translation", &table, &table_size) &&
        table && table_size >= 4) {
      const WORD* words = static_cast<const WORD*>(table);
      wsprintfW(translation, L"%04X%04X", words[0], words[1]);
    } else {
      wsprintfW(translation, L"%04X%04X", 0x0409, 0x04E4);
    }
    std::wstring query = std::wstring(L"\\StringFileInfo\\") + translation + L"\\";
    query.append(name, name + std::strlen(name));
    void* text = nullptr;
    UINT length = 0;
    if (!version.query(block.data(), query.c_str(), &text, &length) || !text) {
      ::SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return ERROR_RESOURCE_NAME_NOT_FOUND;
    }
    const wchar_t* chars = static_cast<const wchar_t*>(text);
    // The reported length normally includes the ending NUL, so counting stops at the first one:
    // "1.2" with length 4 gives 3. The length also bounds the scan if no NUL is there.
    size_t count = 0;
    while (count < length && chars[count] != L'\0') ++count;
    *value = FromWideText(std::wstring_view(chars, count));
    ::SetLastError(0);
    return 0;
  }

  DriveFacts Drive(char letter) override {
    QuietCriticalErrors quiet;
    DriveFacts facts;
    wchar_t root[] = {static_cast<wchar_t>(AsciiUpper(letter)), L':', L'\\', L'\0'};
    UINT type = GetDriveTypeW(root);
    facts.present = type != DRIVE_NO_ROOT_DIR;
    // An absent drive keeps the defaults, with no kind bits and both sizes at -1, and the volume
    // is not queried.
    if (!facts.present) return facts;
    switch (type) {
      case DRIVE_FIXED:
        facts.kinds = kDriveFixed;
        break;
      case DRIVE_REMOVABLE:
        facts.kinds = kDriveRemovableMedia;
        break;
      case DRIVE_CDROM:
        // Both bits are set, 0x6 together, so a test for removable media also matches CD-ROM
        // drives. A type that Windows cannot determine falls to the default: present, but with no
        // kind.
        facts.kinds = kDriveRemovableMedia | kDriveCdRom;
        break;
      case DRIVE_RAMDISK:
        facts.kinds = kDriveRamDisk;
        break;
      case DRIVE_REMOTE:
        facts.kinds = kDriveRemote;
        break;
      default:
        break;
    }
    DWORD flags = 0;
    // The flags are looked at just when the call succeeded. A drive without a medium fails it and
    // so counts as read-only.
    facts.read_only = !GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, &flags, nullptr,
                                             0) ||
                      (flags & FILE_READ_ONLY_VOLUME);
    ULARGE_INTEGER caller_free;
    ULARGE_INTEGER total;
    ULARGE_INTEGER free;
    if (GetDiskFreeSpaceExW(root, &caller_free, &total, &free)) {
      // Takes the free space of the whole volume, not the caller's share, which a quota can make
      // smaller. If the query fails, -1 remains.
      facts.free_bytes = static_cast<int64_t>(free.QuadPart);
    }
    DWORD sectors = 0;
    DWORD bytes = 0;
    DWORD free_clusters = 0;
    DWORD clusters = 0;
    if (GetDiskFreeSpaceW(root, &sectors, &bytes, &free_clusters, &clusters)) {
      // Widened before multiplying, so the product is computed in 64 bits: 8 sectors of 512 bytes
      // give 4096.
      facts.cluster_size = static_cast<int64_t>(sectors) * bytes;
    }
    return facts;
  }

  // Windows sets the top bit of this value on the non-NT family, so a value below 0x80000000 means
  // NT.
  bool IsNtFamily() override { return GetVersion() < 0x80000000; }

  String WindowsFolder() override {
    wchar_t buffer[MAX_PATH + 1] = {};
    UINT n = GetWindowsDirectoryW(buffer, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH) return String();
    String folder = FromWideText(std::wstring_view(buffer, n));
    // Three characters are a bare root such as "C:\", which must keep its backslash: "C:" alone
    // means the current directory of that drive.
    if (folder.length() > 3) folder.RemoveTrailing('\\');
    return folder;
  }

  bool HasDelayedMove() override { return move_file_ex_ != nullptr; }

  uint32_t DelayUntilReboot(const String& source, const String& destination,
                            bool replace_existing) override {
    if (!move_file_ex_) {
      ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
      return ERROR_CALL_NOT_IMPLEMENTED;
    }
    std::wstring to = Wide(destination);
    DWORD flags = MOVEFILE_DELAY_UNTIL_REBOOT | (replace_existing ? MOVEFILE_REPLACE_EXISTING : 0);
    // A null destination asks for deletion at the next start; an empty string would not mean the
    // same. The delayed move cannot cross volumes, and it needs administrator rights because the
    // request goes into the machine's registry.
    return Result(move_file_ex_(Wide(source).c_str(), destination.empty() ? nullptr : to.c_str(),
                                flags));
  }

 private:
  using MoveFileExFn = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);

  // Shared by GetInfo and ListFolder, so both report the same facts. The size is joined from two
  // halves: high 1 and low 0 give 4294967296 bytes.
  static void Fill(const WIN32_FIND_DATAW& data, FileInfo* info) {
    info->attributes = data.dwFileAttributes;
    info->size = static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) |
                                      data.nFileSizeLow);
    info->name = FromWideText(data.cFileName);
    info->short_name = FromWideText(data.cAlternateFileName);
    info->creation = ToFileTime(data.ftCreationTime);
    info->last_access = ToFileTime(data.ftLastAccessTime);
    info->last_write = ToFileTime(data.ftLastWriteTime);
  }

  MoveFileExFn move_file_ex_ = nullptr;
};

}  // namespace

// Built on the first call and shared from then on. Callers borrow the reference and must not
// delete it.
FileSystem& SystemFileSystem() {
  static FileSystemWin32 fs;
  return fs;
}

}  // namespace tess
