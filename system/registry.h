// Registry access: one key object over an abstract registry backend.
//
// `RegistryKey` opens or creates keys by root and path (or by one path text with a root
// prefix such as "\HKLM\"), reads and writes values with defaults, deletes values and
// key trees, and keeps a stack of earlier keys so that a caller can open a subkey and
// return to its parent with Close. The operating system sits behind `RegistryBackend`:
// `RegistryWin32` (system/registry_win32.cpp) is the product, `MemoryRegistry`
// (system/memory_registry.h) is the in-memory double that host tests use.
//
// Failures set the backend's last error (ERROR_INVALID_HANDLE when no key is open) and
// return the operation's failure value.
#pragma once

#include <cstdint>
#include <functional>
#include <variant>

#include "core/containers.h"
#include "core/string.h"

namespace tess {

enum class RegistryRoot : uint8_t {
  kLocalMachine,
  kCurrentUser,
  kClassesRoot,
  kUsers,
  kCurrentConfig,
  kDynData,
};
constexpr int kRegistryRootCount = 6;

struct RegistryRootName {
  RegistryRoot root;
  const char* long_name;   // "HKEY_LOCAL_MACHINE"
  const char* short_name;  // "HKLM"
  const char* prefix;      // "\\HKLM\\"
};
// The six roots in their fixed order.
extern const RegistryRootName kRegistryRoots[kRegistryRootCount];
const RegistryRootName& RootName(RegistryRoot root);

// The prefix that stands for every user profile (see ForEachUserProfile).
constexpr const char kAllUsersPrefix[] = "\\HKAU\\";
bool IsAllUsersPath(const String& path);

// Value types (the Win32 numbers).
enum RegistryValueType : uint32_t {
  kRegNone = 0,
  kRegSz = 1,
  kRegExpandSz = 2,
  kRegBinary = 3,
  kRegDword = 4,
  kRegMultiSz = 7,
};

// Access rights used by callers, and the 32/64-bit view bits they may add.
constexpr uint32_t kKeyQueryValue = 0x0001;
constexpr uint32_t kKeySetValue = 0x0002;
constexpr uint32_t kKeyCreateSubKey = 0x0004;
constexpr uint32_t kKeyEnumerateSubKeys = 0x0008;
constexpr uint32_t kKeyRead = 0x20019;
constexpr uint32_t kRightsReadWrite = 0x2000F;  // query, set, create, enumerate, read control
constexpr uint32_t kRightsRead = 0x20009;       // query and enumerate
constexpr uint32_t kRightsFull = 0x3000F;       // kRightsReadWrite plus DELETE
constexpr uint32_t kKeyDelete = 0x10000;
constexpr uint32_t kViewKey64 = 0x100;  // KEY_WOW64_64KEY
constexpr uint32_t kViewKey32 = 0x200;  // KEY_WOW64_32KEY
constexpr uint32_t kViewBits = kViewKey64 | kViewKey32;

// Open flags.
enum RegistryOpenFlags : uint32_t {
  kRegOpenNoPush = 0x01,            // replace the current key instead of stacking it
  kRegOpenErrorBox = 0x10,          // show "Registry Error" with the system's text on failure
  kRegOpenExisting = 0x40,          // open only; without it a missing key is created
  kRegOpenDefaultSecurity = 0x800,  // accepted for callers: a created key always gets the
                                    // default security inherited from its parent
  // For the product's own machine-wide key: a newly created key also lets the local
  // Users group read it, set values and create subkeys (no delete, no rights changes).
  kRegOpenUsersMayWrite = 0x2000,
};

// Security of a key that CreateKey makes.
enum class KeySecurity : uint8_t { kInherited, kUsersMayWrite };
// What kUsersMayWrite grants: KEY_READ | KEY_WRITE, inherited by subkeys.
constexpr uint32_t kUsersProductKeyRights = 0x2001F;

// Value write flags.
enum RegistryWriteFlags : uint32_t {
  kRegWriteDeleteIfEmpty = 0x08,     // empty text or zero number deletes the value instead
  kRegWriteBinary = 0x80,            // REG_BINARY
  kRegWriteExpand = 0x100,           // REG_EXPAND_SZ
  kRegWriteQuoteItems = 0x400,       // multi-strings: each item in double quotes
  kRegWriteWideName = 0x1000,        // the name goes to the wide function as UTF-16
  kRegWriteDeleteEmptyKey = 0x4000,  // profile value deletion: also the then-empty key
};

// Value read flags.
enum RegistryReadFlags : uint32_t {
  kRegReadRequired = 0x02,       // missing value or key stops the run with the fatal message
  kRegReadUnquoteItems = 0x200,  // multi-strings: remove the double quotes of each item
  kRegReadWideName = 0x1000,     // UTF-16 name, wide function (the data comes back as UTF-16)
  kRegReadKeepNuls = 0x2000,     // keep trailing NUL characters of strings
};

// Delete flags.
enum RegistryDeleteFlags : uint32_t {
  kRegDeleteErrorBox = 0x10,
  kRegDeleteOnlyIfEmpty = 0x20,
};

// Results of Open, OpenPath and OpenSubkey.
enum RegistryOpenResult : int { kRegOpenFailed = 0, kRegOpenedExisting = 1, kRegOpenedCreated = 2 };
// Results of DeleteValue and DeleteKey.
enum RegistryDeleteResult : int {
  kRegDeleted = 1,
  kRegDeleteNotFound = 2,
  kRegDeleteError = 3,
  kRegDeleteNotEmpty = 4,
};

// Win32 error numbers the registry layer sets or tests.
constexpr uint32_t kErrorSuccess = 0;
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorInvalidData = 13;
constexpr uint32_t kErrorBadPathname = 161;
constexpr uint32_t kErrorMoreData = 234;
constexpr uint32_t kErrorNoMoreItems = 259;
constexpr uint32_t kErrorKeyDeleted = 1018;

// Largest value the readers accept (a reported size above it fails the read).
constexpr uint32_t kMaxRegistryValueSize = 0x100000;

// An opaque key handle of a backend; 0 is no key.
using RegistryHandle = uintptr_t;

// The operating-system side. Every operation returns a Win32 error code (0 = success)
// and behaves like the Win32 function it is named after; `access` carries the rights
// and the view bits.
class RegistryBackend {
 public:
  virtual ~RegistryBackend() = default;

  // The predefined handle of a root; it never needs closing.
  virtual RegistryHandle RootHandle(RegistryRoot root) = 0;
  virtual uint32_t OpenKey(RegistryHandle parent, const String& subkey, uint32_t access,
                           RegistryHandle* out) = 0;
  // Opens or creates; *created tells which. `security` applies to a key it creates.
  virtual uint32_t CreateKey(RegistryHandle parent, const String& subkey, uint32_t access,
                             KeySecurity security, RegistryHandle* out, bool* created) = 0;
  virtual void CloseKey(RegistryHandle key) = 0;
  // RegQueryValueEx: with *size too small (or data null) returns kErrorMoreData and sets
  // *size to the size needed. `wide_name` selects the wide function.
  virtual uint32_t QueryValue(RegistryHandle key, const String& name, bool wide_name,
                              uint32_t* type, uint8_t* data, uint32_t* size) = 0;
  virtual uint32_t SetValue(RegistryHandle key, const String& name, bool wide_name, uint32_t type,
                            const uint8_t* data, uint32_t size) = 0;
  virtual uint32_t DeleteValue(RegistryHandle key, const String& name, bool wide_name) = 0;
  // Deletes one subkey that has no subkeys of its own, in the view of `view_bits`.
  virtual uint32_t DeleteSubkey(RegistryHandle key, const String& subkey, uint32_t view_bits) = 0;
  // kErrorNoMoreItems past the last one.
  virtual uint32_t EnumSubkey(RegistryHandle key, uint32_t index, String* name) = 0;
  virtual uint32_t EnumValue(RegistryHandle key, uint32_t index, String* name) = 0;
  virtual uint32_t QueryInfo(RegistryHandle key, uint32_t* subkeys, uint32_t* values) = 0;

  virtual void SetLastError(uint32_t error) = 0;
  virtual uint32_t LastError() const = 0;
  // Shows the "Registry Error" box for an error code (open and delete flag 0x10).
  virtual void ShowError(uint32_t error, const String& key_path) = 0;
};

// The system's registry: RegistryWin32 on Windows, an empty MemoryRegistry on the host.
RegistryBackend& SystemRegistry();
// The registry that RegistryKey uses unless told otherwise: the one installed with
// SetDefaultRegistry (tests install a MemoryRegistry), else SystemRegistry().
RegistryBackend& DefaultRegistry();
void SetDefaultRegistry(RegistryBackend* backend);

// The product name that the "required value" fatal message names.
void SetRegistryProductName(const String& product_name);

using RegistryVariant = std::variant<int32_t, String>;

class RegistryKey {
 public:
  explicit RegistryKey(RegistryBackend& backend = DefaultRegistry());
  ~RegistryKey();
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // 0 failure, 1 opened an existing key, 2 created a new one. An empty subkey names the
  // root itself.
  int Open(RegistryRoot root, const String& subkey, uint32_t open_flags, uint32_t rights);
  // A path text beginning with one of the six root prefixes (letter case ignored); the
  // prefix without its final backslash names the root itself. Any other text fails with
  // ERROR_BAD_PATHNAME.
  int OpenPath(const String& path, uint32_t open_flags, uint32_t rights);
  int OpenSubkey(const String& subkey, uint32_t open_flags, uint32_t rights);
  void Close();
  void CloseAll();

  bool IsOpen() const { return handle_ != 0; }
  // "HKEY_LOCAL_MACHINE\Software\X\" for messages.
  const String& path() const { return path_; }
  uint32_t rights() const { return rights_; }
  RegistryHandle handle() const { return handle_; }
  RegistryBackend& backend() { return backend_; }
  uint32_t last_error() const { return backend_.LastError(); }

  String ReadString(const String& name, const String& fallback = String(), uint32_t flags = 0);
  int32_t ReadNumber(const String& name, int32_t fallback = 0, uint32_t flags = 0);
  bool ReadBool(const String& name, bool fallback = false);
  double ReadReal(const String& name, double fallback = 0);
  // Items of a REG_MULTI_SZ (or of any text value split at its NULs).
  bool ReadMultiString(const String& name, Array<String>* items, uint32_t flags = 0);

  bool WriteString(const String& name, const String& text, uint32_t flags = 0);
  bool WriteNumber(const String& name, uint32_t value, uint32_t flags = 0);
  bool WriteBool(const String& name, bool value);
  bool WriteReal(const String& name, double value);
  bool WriteVariant(const String& name, const RegistryVariant& value, uint32_t flags = 0);
  bool WriteMultiString(const String& name, const Array<String>& items, uint32_t flags = 0);
  // Raw write of typed bytes (kept as given: no terminator is added).
  bool WriteRaw(const String& name, uint32_t type, const String& bytes, uint32_t flags = 0);
  // Raw read: the type and bytes as stored; false when missing or larger than 1 MiB.
  bool ReadRaw(const String& name, uint32_t* type, String* bytes, uint32_t flags = 0);

  bool ValueExists(const String& name);
  bool HasSubkeys();
  bool IsEmpty();
  Array<String> SubkeyNames();
  Array<String> ValueNames();

  int DeleteValue(const String& name);
  // Deletes a subkey of the open key; without kRegDeleteOnlyIfEmpty its whole tree, depth
  // first.
  int DeleteKey(const String& subkey, uint32_t flags = 0);

 private:
  struct Saved {
    RegistryHandle handle;
    String path;
    uint32_t rights;
    bool owned;
  };
  int OpenBelow(RegistryHandle parent, const String& parent_path, const String& subkey,
                uint32_t open_flags, uint32_t rights);
  void Adopt(RegistryHandle handle, String path, uint32_t rights, bool owned, uint32_t flags);
  void ReleaseCurrent();
  // Query into *bytes with the growth rule; returns the error code.
  uint32_t Query(const String& name, bool wide, uint32_t* type, String* bytes);
  [[noreturn]] void RequiredValueMissing(const String& name);
  bool ReadText(const String& name, uint32_t flags, String* text);
  // Sets the last error; true when it is a failure.
  bool Failed(uint32_t error);
  // Sets the last error and returns false.
  bool Fail(uint32_t error);

  RegistryBackend& backend_;
  RegistryHandle handle_ = 0;
  String path_;
  uint32_t rights_ = 0;
  bool owned_ = false;  // false for a predefined root handle
  Vector<Saved> stack_;
};

// Parses an optional leading backslash, a long or short root name and a backslash (or
// the end of the text). On success *root is set and *rest is what follows.
bool ParseRootName(const String& text, RegistryRoot* root, String* rest);

// Opens the parent of `path` (rights 0x3000F plus the view bits) and deletes its last
// component with DeleteKey. The path may begin with a root name, which then replaces
// `root`. A missing parent gives 2.
int DeleteKeyAt(RegistryBackend& backend, RegistryRoot root, const String& path, uint32_t flags,
                uint32_t view_bits);

// Applies `operation` below HKEY_USERS\<SID> for every profile SID listed under
// HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\ProfileList. Profiles whose hive
// does not open are skipped. True when every profile that opened succeeded.
using ProfileOperation = std::function<bool(RegistryKey& profile_root)>;
bool ForEachUserProfile(RegistryBackend& backend, uint32_t view_bits,
                        const ProfileOperation& operation);

// The operations that "\HKAU\" paths are used with; `path` is the text after the prefix.
bool CreateKeyInProfiles(RegistryBackend& backend, const String& path, uint32_t view_bits);
bool WriteStringInProfiles(RegistryBackend& backend, const String& path, const String& name,
                           const String& text, uint32_t write_flags, uint32_t view_bits);
bool WriteNumberInProfiles(RegistryBackend& backend, const String& path, const String& name,
                           uint32_t value, uint32_t write_flags, uint32_t view_bits);
bool WriteRawInProfiles(RegistryBackend& backend, const String& path, const String& name,
                        uint32_t type, const String& bytes, uint32_t view_bits);
// With kRegWriteDeleteEmptyKey the key is removed too when nothing is left in it.
bool DeleteValueInProfiles(RegistryBackend& backend, const String& path, const String& name,
                           uint32_t flags, uint32_t view_bits);
bool DeleteKeyInProfiles(RegistryBackend& backend, const String& path, uint32_t delete_flags,
                         uint32_t view_bits);

}  // namespace tess
