/*
 * Reads, writes and deletes registry keys and values through a RegistryBackend. RegistryKey holds
 * one current key plus a stack of keys opened before it: opening normally pushes, Close pops, and
 * the destructor closes what is left. Reads go through Query and ReadRaw and are then converted by
 * type; values are stored through WriteRaw. The cause of a failure is recorded as the backend's
 * last error. The functions at the end repeat one operation in the loaded user profiles by way of
 * ForEachUserProfile. The product name and the default backend are global state.
 */
#include "system/registry.h"

#include <cstdio>
#include <cstdlib>
#include <cstdlib>

#include "core/fatal.h"

namespace tess {

// RootName indexes this table with the enum's value, so the rows have to stand in the order of
// RegistryRoot. OpenPath matches the last column, ParseRootName the two names before it.
const RegistryRootName kRegistryRoots[kRegistryRootCount] = {
    {RegistryRoot::kLocalMachine, "HKEY_LOCAL_MACHINE", "HKLM", "\\HKLM\\"},
    {RegistryRoot::kCurrentUser, "HKEY_CURRENT_USER", "HKCU", "\\HKCU\\"},
    {RegistryRoot::kClassesRoot, "HKEY_CLASSES_ROOT", "HKCR", "\\HKCR\\"},
    {RegistryRoot::kUsers, "HKEY_USERS", "HKU", "\\HKU\\"},
    {RegistryRoot::kCurrentConfig, "HKEY_CURRENT_CONFIG", "HKCC", "\\HKCC\\"},
    {RegistryRoot::kDynData, "HKEY_DYN_DATA", "HKDD", "\\HKDD\\"},
};

const RegistryRootName& RootName(RegistryRoot root) {
  return kRegistryRoots[static_cast<int>(root)];
}

bool IsAllUsersPath(const String& path) { return path.StartsWithNoCase(kAllUsersPrefix); }

namespace {

String g_product_name;

// "HKEY_LOCAL_MACHINE\" + subkey + "\" without doubling a backslash the subkey ends in.
String KeyPathText(const String& parent_path, const String& subkey) {
  String path = parent_path;
  if (!subkey.empty()) {
    path.Append(subkey);
    if (!path.EndsWith('\\')) path.Append('\\');
  }
  return path;
}

bool IsStringType(uint32_t type) { return type == kRegSz || type == kRegExpandSz; }

// Wide data is cut two bytes at a time so that the zero high byte of a last Latin letter survives:
// 41 00 00 00 becomes 41 00, whereas cutting single bytes would leave 41.
void StripTrailingNuls(String* text, bool wide) {
  if (wide) {
    while (text->length() >= 2 && text->ByteAt(text->length() - 1) == 0 &&
           text->ByteAt(text->length() - 2) == 0) {
      text->Truncate(text->length() - 2);
    }
  } else {
    while (text->length() > 0 && text->ByteAt(text->length() - 1) == 0) {
      text->Truncate(text->length() - 1);
    }
  }
}

}  // namespace

void SetRegistryProductName(const String& product_name) { g_product_name = product_name; }

namespace {
RegistryBackend* g_default_registry = nullptr;
}  // namespace

RegistryBackend& DefaultRegistry() {
  return g_default_registry ? *g_default_registry : SystemRegistry();
}

// The pointer is kept but not owned, so the backend must stay alive until another is set. Null
// brings SystemRegistry back.
void SetDefaultRegistry(RegistryBackend* backend) { g_default_registry = backend; }

// --- RegistryKey: opening and closing

RegistryKey::RegistryKey(RegistryBackend& backend) : backend_(backend) {}

RegistryKey::~RegistryKey() { CloseAll(); }

// Predefined root handles are marked as not owned and stay open. Clearing the fields leaves the
// object without a key, so a second call closes nothing.
void RegistryKey::ReleaseCurrent() {
  if (handle_ != 0 && owned_) backend_.CloseKey(handle_);
  handle_ = 0;
  owned_ = false;
  path_.Clear();
  rights_ = 0;
}

// Makes a handle the current key. By default the old key goes on the stack and returns at Close;
// with kRegOpenNoPush it is released instead and the stack is left alone. OpenBelow calls this
// after the open has succeeded, so a failed open leaves the current key in place.
void RegistryKey::Adopt(RegistryHandle handle, String path, uint32_t rights, bool owned,
                        uint32_t flags) {
  if (flags & kRegOpenNoPush) {
    ReleaseCurrent();
  } else if (handle_ != 0) {
    stack_.Add(Saved{handle_, path_, rights_, owned_});
    handle_ = 0;
  }
  handle_ = handle;
  path_ = std::move(path);
  rights_ = rights;
  owned_ = owned;
}

// With kRegOpenExisting a missing key is an error; otherwise it is created, and the return value
// tells a created key from one that was there.
int RegistryKey::OpenBelow(RegistryHandle parent, const String& parent_path, const String& subkey,
                           uint32_t open_flags, uint32_t rights) {
  String path = KeyPathText(parent_path, subkey);
  RegistryHandle handle = 0;
  bool created = false;
  uint32_t error;
  if (open_flags & kRegOpenExisting) {
    error = backend_.OpenKey(parent, subkey, rights, &handle);
  } else {
    const KeySecurity security = (open_flags & kRegOpenUsersMayWrite) ? KeySecurity::kUsersMayWrite
                                                                      : KeySecurity::kInherited;
    error = backend_.CreateKey(parent, subkey, rights, security, &handle, &created);
  }
  if (error != kErrorSuccess) {
    if (open_flags & kRegOpenErrorBox) backend_.ShowError(error, path);
    backend_.SetLastError(error);
    return kRegOpenFailed;
  }
  Adopt(handle, std::move(path), rights, true, open_flags);
  backend_.SetLastError(kErrorSuccess);
  return created ? kRegOpenedCreated : kRegOpenedExisting;
}

int RegistryKey::Open(RegistryRoot root, const String& subkey, uint32_t open_flags,
                      uint32_t rights) {
  const String root_path = String(RootName(root).long_name) + "\\";
  if (subkey.empty()) {
    // The root itself: its predefined handle, never closed.
    Adopt(backend_.RootHandle(root), root_path, rights, false, open_flags);
    backend_.SetLastError(kErrorSuccess);
    return kRegOpenedExisting;
  }
  return OpenBelow(backend_.RootHandle(root), root_path, subkey, open_flags, rights);
}

// The table is searched without regard to case: \HKLM\Software\App opens Software\App below
// HKEY_LOCAL_MACHINE. Text without the leading backslash fails with kErrorBadPathname, and so do
// the long root names, which ParseRootName does accept.
int RegistryKey::OpenPath(const String& path, uint32_t open_flags, uint32_t rights) {
  for (const RegistryRootName& root : kRegistryRoots) {
    String prefix(root.prefix);
    if (path.StartsWithNoCase(prefix.c_str())) {
      return Open(root.root, path.Mid(prefix.length()), open_flags, rights);
    }
    // The prefix without its final backslash names the root.
    if (path.length() == prefix.length() - 1 && prefix.StartsWithNoCase(path.c_str())) {
      return Open(root.root, String(), open_flags, rights);
    }
  }
  if (open_flags & kRegOpenErrorBox) backend_.ShowError(kErrorBadPathname, path);
  backend_.SetLastError(kErrorBadPathname);
  return kRegOpenFailed;
}

int RegistryKey::OpenSubkey(const String& subkey, uint32_t open_flags, uint32_t rights) {
  if (!IsOpen()) {
    backend_.SetLastError(kErrorInvalidHandle);
    return kRegOpenFailed;
  }
  // A subkey stays in the view of its parent unless the caller names one.
  if ((rights & kViewBits) == 0) rights |= rights_ & kViewBits;
  return OpenBelow(handle_, path_, subkey, open_flags, rights);
}

// After opening A and then B below it, the first Close ends B and makes A current again with its
// path and rights; the second leaves nothing open.
void RegistryKey::Close() {
  ReleaseCurrent();
  if (!stack_.empty()) {
    Saved saved = stack_.Last();
    stack_.RemoveAt(stack_.Count() - 1);
    handle_ = saved.handle;
    path_ = std::move(saved.path);
    rights_ = saved.rights;
    owned_ = saved.owned;
  }
}

void RegistryKey::CloseAll() {
  while (IsOpen() || !stack_.empty()) Close();
}

// Records the error, success included, and tells whether it was one. Fail below records too but
// returns false, so a method can record and return in one statement.
bool RegistryKey::Failed(uint32_t error) {
  backend_.SetLastError(error);
  return error != kErrorSuccess;
}

bool RegistryKey::Fail(uint32_t error) {
  backend_.SetLastError(error);
  return false;
}

// --- Reading

uint32_t RegistryKey::Query(const String& name, bool wide, uint32_t* type, String* bytes) {
  if (!IsOpen()) return kErrorInvalidHandle;
  // Values of up to 32 bytes need one call. For one of 100 bytes the first call reports
  // kErrorMoreData with size 100, and a second reads into a buffer of that length. The size limit
  // is checked before that buffer is made. Errors are returned without being recorded; ReadRaw
  // does that.
  uint8_t small[32];
  uint32_t size = sizeof(small);
  uint32_t error = backend_.QueryValue(handle_, name, wide, type, small, &size);
  if (error == kErrorMoreData) {
    if (size > kMaxRegistryValueSize) return kErrorInvalidData;
    String big;
    big.SetLength(static_cast<int32_t>(size));
    uint32_t size2 = size;
    error = backend_.QueryValue(handle_, name, wide, type, reinterpret_cast<uint8_t*>(big.data()),
                                &size2);
    if (error != kErrorSuccess) return error;
    if (size2 > size) return kErrorMoreData;  // grew between the two calls
    big.SetLength(static_cast<int32_t>(size2));
    *bytes = std::move(big);
    return kErrorSuccess;
  }
  if (error != kErrorSuccess) return error;
  if (size > kMaxRegistryValueSize) return kErrorInvalidData;
  bytes->Assign(reinterpret_cast<const char*>(small), static_cast<int32_t>(size));
  return kErrorSuccess;
}

bool RegistryKey::ReadRaw(const String& name, uint32_t* type, String* bytes, uint32_t flags) {
  uint32_t t = 0;
  const uint32_t error = Query(name, (flags & kRegReadWideName) != 0, &t, bytes);
  if (error != kErrorSuccess) {
    // Just an absent value or the lack of an open key counts as missing. Other errors, such as a
    // value that is too large, go back to the caller even with kRegReadRequired.
    if ((flags & kRegReadRequired) &&
        (error == kErrorFileNotFound || error == kErrorInvalidHandle)) {
      RequiredValueMissing(name);
    }
    backend_.SetLastError(error);
    return false;
  }
  if (type) *type = t;
  return true;
}

void RegistryKey::RequiredValueMissing(const String& name) {
  FatalPrintf(
      "The following registry key is required by %s, but is invalid or does not "
      "exist:\n\n%s%s\n\nIf you have tried moving this program to a different computer by "
      "copying files, this will not work.  This program must be reinstalled.",
      g_product_name.c_str(), path_.c_str(), name.c_str());
}

// Reads any supported value as text; false for a failed read or an unsupported type.
bool RegistryKey::ReadText(const String& name, uint32_t flags, String* text) {
  // Numbers become unsigned decimal text, so a stored FFFFFFFF reads as 4294967295, where
  // ReadNumber gives -1. Strings lose their trailing NULs unless kRegReadKeepNuls is given; binary
  // and multi-string bytes are passed on unchanged.
  uint32_t type = 0;
  String bytes;
  if (!ReadRaw(name, &type, &bytes, flags)) return false;
  if (type == kRegDword) {
    if (bytes.length() != 4) return Fail(kErrorInvalidData);
    *text = String::Format("%u", bytes.ReadU32(0));
    return true;
  }
  if (IsStringType(type)) {
    if (!(flags & kRegReadKeepNuls)) StripTrailingNuls(&bytes, (flags & kRegReadWideName) != 0);
  } else if (type != kRegBinary && type != kRegMultiSz) {
    return Fail(kErrorInvalidData);
  }
  *text = std::move(bytes);
  return true;
}

String RegistryKey::ReadString(const String& name, const String& fallback, uint32_t flags) {
  String text;
  return ReadText(name, flags, &text) ? text : fallback;
}

// The fallback covers failed reads, unsupported types and a DWORD whose data is not 4 bytes long.
// Text and binary data go through ToInt, whose result is returned as it is.
int32_t RegistryKey::ReadNumber(const String& name, int32_t fallback, uint32_t flags) {
  uint32_t type = 0;
  String bytes;
  if (!ReadRaw(name, &type, &bytes, flags)) return fallback;
  if (type == kRegDword) {
    if (bytes.length() != 4) {
      Fail(kErrorInvalidData);
      return fallback;
    }
    return static_cast<int32_t>(bytes.ReadU32(0));
  }
  if (IsStringType(type) || type == kRegBinary || type == kRegMultiSz) return bytes.ToInt();
  Failed(kErrorInvalidData);
  return fallback;
}

bool RegistryKey::ReadBool(const String& name, bool fallback) {
  return ReadNumber(name, fallback ? 1 : 0) != 0;
}

double RegistryKey::ReadReal(const String& name, double fallback) {
  String text;
  if (!ReadText(name, 0, &text)) return fallback;
  String trimmed = text;
  trimmed.Trim();
  const char* begin = trimmed.c_str();
  char* end = nullptr;
  // strtod stops at the first character it cannot use, so "1.5 mm" gives 1.5. When it uses none,
  // end equals begin and the fallback is returned, which tells bad text from a real 0.
  const double value = std::strtod(begin, &end);
  return end == begin ? fallback : value;
}

bool RegistryKey::ReadMultiString(const String& name, Array<String>* items, uint32_t flags) {
  uint32_t type = 0;
  String bytes;
  items->Clear();
  // The wide flag is removed because the loop below looks for single NUL bytes; in UTF-16 the high
  // byte of a Latin letter would already end an item.
  if (!ReadRaw(name, &type, &bytes, flags & ~kRegReadWideName)) return false;
  if (type != kRegMultiSz && !IsStringType(type)) return Fail(kErrorInvalidData);
  // Items end at each NUL; an empty item (two NULs in a row) ends the list, and data
  // without its final NULs is accepted.
  int32_t start = 0;
  while (start < bytes.length()) {
    int32_t end = bytes.FindByte('\0', start);
    if (end < 0) end = bytes.length();
    if (end == start) break;
    String item = bytes.Mid(start, end - start);
    if (flags & kRegReadUnquoteItems) item.Unwrap('"');
    items->Add(std::move(item));
    start = end + 1;
  }
  return true;
}

// --- Writing

bool RegistryKey::WriteRaw(const String& name, uint32_t type, const String& bytes, uint32_t flags) {
  if (!IsOpen()) return Fail(kErrorInvalidHandle);
  const uint32_t error = backend_.SetValue(handle_, name, (flags & kRegWriteWideName) != 0, type,
                                           bytes.bytes(), static_cast<uint32_t>(bytes.length()));
  return !Failed(error);
}

bool RegistryKey::WriteString(const String& name, const String& text, uint32_t flags) {
  if (!IsOpen()) return Fail(kErrorInvalidHandle);
  // Deleting a value that was not there also counts as success, since just kRegDeleteError means
  // failure.
  if ((flags & kRegWriteDeleteIfEmpty) && text.empty()) return DeleteValue(name) != kRegDeleteError;
  if (flags & kRegWriteBinary) return WriteRaw(name, kRegBinary, text, flags);
  // Strings are stored with their terminator (two zero bytes for the wide function, whose
  // data is UTF-16) so that readers which trust the stored length get a terminated text.
  String data = text;
  data.Append('\0');
  if (flags & kRegWriteWideName) data.Append('\0');
  return WriteRaw(name, (flags & kRegWriteExpand) ? kRegExpandSz : kRegSz, data, flags);
}

bool RegistryKey::WriteNumber(const String& name, uint32_t value, uint32_t flags) {
  if (!IsOpen()) return Fail(kErrorInvalidHandle);
  if ((flags & kRegWriteDeleteIfEmpty) && value == 0) return DeleteValue(name) != kRegDeleteError;
  if (flags & kRegWriteExpand) {
    // kRegWriteExpand is still set in the flags, so WriteString stores the decimal text as
    // kRegExpandSz, unless kRegWriteBinary is set as well.
    return WriteString(name, String::Format("%u", value), flags & ~kRegWriteDeleteIfEmpty);
  }
  String data;
  data.WriteU32(0, value);
  return WriteRaw(name, (flags & kRegWriteBinary) ? kRegBinary : kRegDword, data, flags);
}

bool RegistryKey::WriteBool(const String& name, bool value) {
  return WriteNumber(name, value ? 1 : 0, 0);
}

bool RegistryKey::WriteReal(const String& name, double value) {
  // The shortest of 15 or 17 significant digits that reads back as the same value.
  // (std::to_chars would do it exactly, but links a large table into the engine.)
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  // 0.1 survives with 15 digits and is stored as 0.1. The sum 0.1 + 0.2 prints as 0.3, which reads
  // back as another value, so it is written with 17 digits as 0.30000000000000004.
  if (std::strtod(buffer, nullptr) != value) std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return WriteString(name, String(buffer), 0);
}

bool RegistryKey::WriteVariant(const String& name, const RegistryVariant& value, uint32_t flags) {
  if (const int32_t* number = std::get_if<int32_t>(&value)) {
    return WriteNumber(name, static_cast<uint32_t>(*number), flags);
  }
  return WriteString(name, std::get<String>(value), flags);
}

// Items a and b become a, NUL, b, NUL, NUL. An empty item without quotes would end the list when
// ReadMultiString reads it; with kRegWriteQuoteItems it is stored as two quotes and keeps its
// place. The data is narrow, so the wide name flag is removed.
bool RegistryKey::WriteMultiString(const String& name, const Array<String>& items, uint32_t flags) {
  String data;
  for (const String& item : items) {
    if (flags & kRegWriteQuoteItems) data.Append('"');
    data.Append(item);
    if (flags & kRegWriteQuoteItems) data.Append('"');
    data.Append('\0');
  }
  data.Append('\0');
  return WriteRaw(name, kRegMultiSz, data, flags & ~kRegWriteWideName);
}

// --- Queries

bool RegistryKey::ValueExists(const String& name) {
  if (!IsOpen()) return Fail(kErrorInvalidHandle);
  uint32_t type = 0;
  uint32_t size = 0;
  // No buffer is passed, so the data is not fetched; kErrorMoreData also proves that the value
  // exists.
  const uint32_t error = backend_.QueryValue(handle_, name, false, &type, nullptr, &size);
  backend_.SetLastError(error);
  return error == kErrorSuccess || error == kErrorMoreData;
}

bool RegistryKey::HasSubkeys() {
  if (!IsOpen()) return Fail(kErrorInvalidHandle);
  uint32_t subkeys = 0;
  if (Failed(backend_.QueryInfo(handle_, &subkeys, nullptr))) return false;
  return subkeys > 0;
}

// False stands for a failed query as well as for a key that holds something; the last error tells
// them apart.
bool RegistryKey::IsEmpty() {
  if (!IsOpen()) return Fail(kErrorInvalidHandle);
  uint32_t subkeys = 0;
  uint32_t values = 0;
  if (Failed(backend_.QueryInfo(handle_, &subkeys, &values))) return false;
  return subkeys == 0 && values == 0;
}

Array<String> RegistryKey::SubkeyNames() {
  Array<String> names;
  if (!IsOpen()) {
    Fail(kErrorInvalidHandle);
    return names;
  }
  String name;
  // Any error ends the list, not just running out of items, so a failed enumeration returns the
  // names read so far. Names are collected first, which lets a caller change the key while going
  // through them.
  for (uint32_t i = 0; backend_.EnumSubkey(handle_, i, &name) == kErrorSuccess; ++i) {
    names.Add(name);
  }
  return names;
}

Array<String> RegistryKey::ValueNames() {
  Array<String> names;
  if (!IsOpen()) {
    Fail(kErrorInvalidHandle);
    return names;
  }
  String name;
  for (uint32_t i = 0; backend_.EnumValue(handle_, i, &name) == kErrorSuccess; ++i) {
    names.Add(name);
  }
  return names;
}

// --- Deleting

int RegistryKey::DeleteValue(const String& name) {
  if (!IsOpen()) {
    Fail(kErrorInvalidHandle);
    return kRegDeleteError;
  }
  const uint32_t error = backend_.DeleteValue(handle_, name, false);
  backend_.SetLastError(error);
  if (error == kErrorSuccess) return kRegDeleted;
  return error == kErrorFileNotFound ? kRegDeleteNotFound : kRegDeleteError;
}

namespace {

// Deletes every subkey below `key`, depth first; the error of the first failure.
uint32_t DeleteSubtree(RegistryBackend& backend, RegistryHandle key, uint32_t view_bits) {
  // Index 0 is asked for each time because deleting a child moves the next one to the front. The
  // child's own subkeys go first, as the system does not delete a key that has subkeys. The
  // child's handle is closed before the result is examined, so an error does not leak it.
  for (;;) {
    String child;
    const uint32_t enum_error = backend.EnumSubkey(key, 0, &child);
    if (enum_error == kErrorNoMoreItems) return kErrorSuccess;
    if (enum_error != kErrorSuccess) return enum_error;
    RegistryHandle child_handle = 0;
    uint32_t error = backend.OpenKey(key, child, kKeyRead | kKeyDelete | view_bits, &child_handle);
    if (error != kErrorSuccess) return error;
    error = DeleteSubtree(backend, child_handle, view_bits);
    backend.CloseKey(child_handle);
    if (error != kErrorSuccess) return error;
    error = backend.DeleteSubkey(key, child, view_bits);
    if (error != kErrorSuccess) return error;
  }
}

}  // namespace

int RegistryKey::DeleteKey(const String& subkey, uint32_t flags) {
  if (!IsOpen()) {
    Fail(kErrorInvalidHandle);
    return kRegDeleteError;
  }
  const uint32_t view = rights_ & kViewBits;
  const String path = KeyPathText(path_, subkey);
  auto fail = [&](uint32_t error) {
    backend_.SetLastError(error);
    if (flags & kRegDeleteErrorBox) backend_.ShowError(error, path);
    return kRegDeleteError;
  };
  if (subkey.empty()) return fail(kErrorAccessDenied);  // never the open key itself

  RegistryHandle target = 0;
  uint32_t error = backend_.OpenKey(handle_, subkey, kKeyRead | kKeyDelete | view, &target);
  // A missing key has its own result and shows no error box, so callers can treat it as already
  // gone.
  if (error == kErrorFileNotFound) {
    backend_.SetLastError(error);
    return kRegDeleteNotFound;
  }
  if (error != kErrorSuccess) return fail(error);
  // Without this flag the subtree is removed first. With it, a key that holds something is no
  // error: the last error is set to success and kRegDeleteNotEmpty is returned.
  if (flags & kRegDeleteOnlyIfEmpty) {
    uint32_t subkeys = 0;
    uint32_t values = 0;
    error = backend_.QueryInfo(target, &subkeys, &values);
    if (error == kErrorSuccess && (subkeys != 0 || values != 0)) {
      backend_.CloseKey(target);
      backend_.SetLastError(kErrorSuccess);
      return kRegDeleteNotEmpty;
    }
  } else {
    error = DeleteSubtree(backend_, target, view);
  }
  backend_.CloseKey(target);
  if (error != kErrorSuccess) return fail(error);
  error = backend_.DeleteSubkey(handle_, subkey, view);
  if (error != kErrorSuccess) return fail(error);
  backend_.SetLastError(kErrorSuccess);
  return kRegDeleted;
}

// Takes long and short root names, with or without a leading backslash: \HKLM\Software gives
// kLocalMachine and Software. A name must be followed by a backslash or the end, so HKLMX is
// refused. The outputs are written just on a match, which lets DeleteKeyAt keep its defaults.
bool ParseRootName(const String& text, RegistryRoot* root, String* rest) {
  const int32_t skip = text.StartsWith('\\') ? 1 : 0;
  const String body = text.Mid(skip);
  for (const RegistryRootName& entry : kRegistryRoots) {
    for (const char* name : {entry.long_name, entry.short_name}) {
      const int32_t n = static_cast<int32_t>(std::char_traits<char>::length(name));
      if (!body.StartsWithNoCase(name)) continue;
      if (body.length() == n || body[n] == '\\') {
        *root = entry.root;
        *rest = body.Mid(n + 1);
        return true;
      }
    }
  }
  return false;
}

int DeleteKeyAt(RegistryBackend& backend, RegistryRoot root, const String& path, uint32_t flags,
                uint32_t view_bits) {
  String rest = path;
  RegistryRoot named_root = root;
  if (ParseRootName(path, &named_root, &rest)) root = named_root;
  while (rest.EndsWith('\\')) rest.Truncate(rest.length() - 1);
  const int32_t cut = rest.FindLastByte('\\');
  const String parent = cut < 0 ? String() : rest.Left(cut);
  const String leaf = cut < 0 ? rest : rest.Mid(cut + 1);
  RegistryKey key(backend);
  if (key.Open(root, parent, kRegOpenExisting, kRightsFull | (view_bits & kViewBits)) ==
      kRegOpenFailed) {
    return backend.LastError() == kErrorFileNotFound ? kRegDeleteNotFound : kRegDeleteError;
  }
  return key.DeleteKey(leaf, flags);
}

// --- Every user profile

namespace {
constexpr const char kProfileListKey[] =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
}  // namespace

// Takes the names below the profile list and opens each under HKEY_USERS. Profiles that cannot be
// opened are skipped and do not count as failures. One failed operation makes the result false,
// but the others still run. Each operation gets a fresh RegistryKey, so keys it leaves open are
// closed afterwards.
bool ForEachUserProfile(RegistryBackend& backend, uint32_t view_bits,
                        const ProfileOperation& operation) {
  RegistryKey list(backend);
  if (list.Open(RegistryRoot::kLocalMachine, kProfileListKey, kRegOpenExisting, kKeyRead) ==
      kRegOpenFailed) {
    return false;
  }
  bool all_ok = true;
  for (const String& sid : list.SubkeyNames()) {
    RegistryKey profile(backend);
    if (profile.Open(RegistryRoot::kUsers, sid, kRegOpenExisting,
                     kRightsRead | (view_bits & kViewBits)) == kRegOpenFailed) {
      continue;  // hive not loaded
    }
    if (!operation(profile)) all_ok = false;
  }
  return all_ok;
}

bool CreateKeyInProfiles(RegistryBackend& backend, const String& path, uint32_t view_bits) {
  return ForEachUserProfile(backend, view_bits, [&](RegistryKey& profile) {
    return profile.OpenSubkey(path, 0, kRightsReadWrite) != kRegOpenFailed;
  });
}

namespace {
// Shared by the string, number and raw writers: opens or creates the path in each loaded profile,
// which makes it the current key, and passes that to write. Where the path cannot be opened the
// profile counts as failed and write is not called.
template <typename Write>
bool WriteInProfiles(RegistryBackend& backend, const String& path, uint32_t view_bits,
                     Write write) {
  return ForEachUserProfile(backend, view_bits, [&](RegistryKey& profile) {
    if (profile.OpenSubkey(path, 0, kRightsReadWrite) == kRegOpenFailed) return false;
    return write(profile);
  });
}
}  // namespace

bool WriteStringInProfiles(RegistryBackend& backend, const String& path, const String& name,
                           const String& text, uint32_t write_flags, uint32_t view_bits) {
  return WriteInProfiles(backend, path, view_bits, [&](RegistryKey& key) {
    return key.WriteString(name, text, write_flags);
  });
}

bool WriteNumberInProfiles(RegistryBackend& backend, const String& path, const String& name,
                           uint32_t value, uint32_t write_flags, uint32_t view_bits) {
  return WriteInProfiles(backend, path, view_bits, [&](RegistryKey& key) {
    return key.WriteNumber(name, value, write_flags);
  });
}

bool WriteRawInProfiles(RegistryBackend& backend, const String& path, const String& name,
                        uint32_t type, const String& bytes, uint32_t view_bits) {
  return WriteInProfiles(backend, path, view_bits,
                         [&](RegistryKey& key) { return key.WriteRaw(name, type, bytes, 0); });
}

bool DeleteValueInProfiles(RegistryBackend& backend, const String& path, const String& name,
                           uint32_t flags, uint32_t view_bits) {
  return ForEachUserProfile(backend, view_bits, [&](RegistryKey& profile) {
    if (profile.OpenSubkey(path, kRegOpenExisting, kRightsFull) == kRegOpenFailed) {
      // A missing key means the value is already gone, which counts as success.
      return profile.last_error() == kErrorFileNotFound;
    }
    const int result = profile.DeleteValue(name);
    // Emptiness is read while the key is still open. Close then returns to the profile's root,
    // which DeleteKey needs as the start of the path.
    const bool empty = profile.IsEmpty();
    profile.Close();
    if (result == kRegDeleteError) return false;
    if ((flags & kRegWriteDeleteEmptyKey) && empty) {
      return profile.DeleteKey(path, kRegDeleteOnlyIfEmpty) != kRegDeleteError;
    }
    return true;
  });
}

bool DeleteKeyInProfiles(RegistryBackend& backend, const String& path, uint32_t delete_flags,
                         uint32_t view_bits) {
  return ForEachUserProfile(backend, view_bits, [&](RegistryKey& profile) {
    // A key that is absent, or is kept because it is not empty, does not count as a failure.
    return profile.DeleteKey(path, delete_flags) != kRegDeleteError;
  });
}

}  // namespace tess
