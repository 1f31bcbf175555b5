// The product's registry entries: its own key and the package's registry item text.
//
// The item text holds one comma-separated record per line. A record of one field names
// a key to create (deleted with its tree at removal); a record of six fields names a
// value: key path, value name (empty: the default value), decimal type, data, "1" = not
// written at installation, "1" = kept at removal. Key paths begin with a root prefix
// such as "\HKLM\", or with "\HKAU\" for every user profile. The same text goes
// unchanged into the uninstall data file, and RemoveRegistryItems reads it again.
#pragma once

#include <cstdint>
#include <functional>

#include "core/containers.h"
#include "core/string.h"
#include "install/error_report.h"
#include "package/registry_item_records.h"
#include "system/registry.h"

namespace tess {

inline constexpr uint32_t kRegQword = 11;

// The bytes written for a value item's data: expanded text for REG_SZ, hexadecimal
// pairs for REG_BINARY (the text itself when it is no clean hex text), little-endian
// numbers for REG_DWORD and REG_QWORD, the text as it stands for every other type.
// Texts of the string types keep a terminating NUL, as every text the registry layer
// writes; `expand` expands path variables in REG_SZ data.
String RegistryItemBytes(uint32_t type, const String& data,
                         const std::function<void(String&)>& expand);

// What an installation wrote into one value: the removal's proof that the value is the
// product's. A line of "Uninstall.DAT" holds the key path as the record gave it (root
// prefix, "\HKAU\" for every profile), the value's name, its type and its bytes as
// hexadecimal pairs, comma-separated.
struct WrittenValue {
  String key_path;
  String name;
  uint32_t type = 0;
  String data;
};
String FormatWrittenValue(const WrittenValue& value);
// False for a line that is not of that form.
bool ParseWrittenValue(const String& line, WrittenValue* value);
// The entry for a key path and value name (letter case ignored); null when none.
const WrittenValue* FindWrittenValue(const Array<WrittenValue>& values, const String& key_path,
                                     const String& name);

struct RegistryItemsJob {
  RegistryItemsJob(RegistryBackend& backend, ErrorReport& error_report)
      : registry(backend), errors(error_report) {}
  RegistryBackend& registry;
  ErrorReport& errors;
  uint32_t view_bits = 0;  // kViewKey64 for a 64-bit product
  std::function<void(String&)> expand;
  // Written into every class key (below Software\Classes or HKCR) that a key record
  // creates, so that the removal can tell it from a key that was there before.
  String creation_mark;
  // Every value the items wrote, with what was written.
  Array<WrittenValue> written;
  bool per_user = false;  // installed for the current user only
  // When given, receives the keys that the job created (see install/created_items.h).
  Array<String>* created_keys = nullptr;
};

// Creates "Software\<name>" in every user profile and in HKLM (the machine key lets
// local users write to it, as the product's own settings key); for a per-user product
// only in HKCU. Nothing for an empty name.
void CreateProductKey(RegistryItemsJob& job, const String& product_registry);

// Creates the keys and values of the item text, reporting failures in the job's error
// report.
void WriteRegistryItems(RegistryItemsJob& job, const String& item_text);

// Whether a key (path without root prefix) may be deleted with its tree; paths of
// "\HKAU\" records are asked with the current user's root.
using RegistryKeyGuard = std::function<bool(RegistryRoot root, const String& path)>;
// Asked with the value's key open (in each profile for "\HKAU\") before a value record
// deletes the value; `key_path` is the record's. False keeps the value.
using RegistryValueGuard =
    std::function<bool(RegistryKey& key, const String& key_path, const String& name)>;

// Deletes what the item text created: key records with their tree, value records
// unless marked to be kept. A key record is only deleted when it lies at least two
// levels below its root and the guard allows it; without a guard, when it is no shared
// system key (see IsSharedSystemKey). A value goes only where `value_removable` (when
// given) allows it.
void RemoveRegistryItems(RegistryBackend& registry, uint32_t view_bits, const String& item_text,
                         const RegistryKeyGuard& removable = nullptr,
                         const RegistryValueGuard& value_removable = nullptr);

// Keys that belong to the system or to every program, never deleted with a tree on a
// package's word: a root, "Software", "Software\Classes", "Software\Microsoft" and
// everything below it, "Software\Wow6432Node", "SYSTEM" and below, "CLSID",
// "Interface", "TypeLib", "AppID" of the classes root. `path` is without root prefix.
bool IsSharedSystemKey(RegistryRoot root, const String& path);

}  // namespace tess
