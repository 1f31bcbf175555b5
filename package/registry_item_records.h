// The records of the package's registry item text, as the installation and the removal
// read them (and the builder checks them): one comma-separated record per line; a
// record of one field names a key, a record of six fields a value (install/registry_items.h).
#pragma once

#include "core/containers.h"
#include "core/string.h"

namespace tess {

// Fields of a value record: key path, value name, type, data, not written, kept.
inline constexpr int32_t kRegistryValueFields = 6;

// One record of an item text: its line as written and its fields.
struct RegistryItemRecord {
  String text;
  Array<String> fields;

  // A key record (one field) or a value record (six); the installation reports any other
  // record as illegal and passes it over.
  bool Legal() const { return fields.Count() == 1 || fields.Count() == kRegistryValueFields; }
};

// The records of an item text. Records end at a line end outside double quotes; empty
// lines are no records.
Array<RegistryItemRecord> ReadRegistryItemRecords(const String& text);

}  // namespace tess
