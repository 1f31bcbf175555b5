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
#include "system/registry.h"

namespace tess {

inline constexpr uint32_t kRegQword = 11;

// One record of an item text: its line as written and its fields.
struct RegistryItemRecord {
  String text;
  Array<String> fields;
};

// The records of an item text. Records end at a line end outside double quotes; empty
// lines are no records.
Array<RegistryItemRecord> ReadRegistryItemRecords(const String& text);

// The bytes written for a value item's data: expanded text for REG_SZ, hexadecimal
// pairs for REG_BINARY (the text itself when it is no clean hex text), little-endian
// numbers for REG_DWORD and REG_QWORD, the text as it stands for every other type.
// Texts of the string types keep a terminating NUL, as every text the registry layer
// writes; `expand` expands path variables in REG_SZ data.
String RegistryItemBytes(uint32_t type, const String& data,
                         const std::function<void(String&)>& expand);

struct RegistryItemsJob {
  RegistryItemsJob(RegistryBackend& backend, ErrorReport& error_report)
      : registry(backend), errors(error_report) {}
  RegistryBackend& registry;
  ErrorReport& errors;
  uint32_t view_bits = 0;  // kViewKey64 for a 64-bit product
  std::function<void(String&)> expand;
};

// Creates "Software\<name>" in every user profile and in HKLM (the machine key lets
// local users write to it, as the product's own settings key). Nothing for an empty
// name.
void CreateProductKey(RegistryItemsJob& job, const String& product_registry);

// Creates the keys and values of the item text, reporting failures in the job's error
// report.
void WriteRegistryItems(RegistryItemsJob& job, const String& item_text);

// Whether a key (path without root prefix) may be deleted with its tree; paths of
// "\HKAU\" records are asked with the current user's root.
using RegistryKeyGuard = bool (*)(RegistryRoot root, const String& path);

// Deletes what the item text created: key records with their tree, value records
// unless marked to be kept. A key record is only deleted when it lies at least two
// levels below its root and the guard allows it; without a guard, when it is no shared
// system key (see IsSharedSystemKey).
void RemoveRegistryItems(RegistryBackend& registry, uint32_t view_bits, const String& item_text,
                         RegistryKeyGuard removable = nullptr);

// Keys that belong to the system or to every program, never deleted with a tree on a
// package's word: a root, "Software", "Software\Classes", "Software\Microsoft" and
// everything below it, "Software\Wow6432Node", "SYSTEM" and below, "CLSID",
// "Interface", "TypeLib", "AppID" of the classes root. `path` is without root prefix.
bool IsSharedSystemKey(RegistryRoot root, const String& path);

}  // namespace tess
