// A text picture of a registry tree for before/after comparisons: every key path and
// every value with its type and bytes in hexadecimal, in enumeration order.
#pragma once

#include <string>

#include "core/string.h"
#include "system/registry.h"

namespace tess::testing {

inline void SnapshotKey(RegistryKey& key, const std::string& path, std::string& out) {
  out += path + "\n";
  for (const String& name : key.ValueNames()) {
    uint32_t type = 0;
    String bytes;
    key.ReadRaw(name, &type, &bytes);
    out += "  " + name.str() + " (" + std::to_string(type) + ")";
    for (int32_t i = 0; i < bytes.length(); ++i) {
      static const char* digits = "0123456789abcdef";
      out += ' ';
      out += digits[bytes.ByteAt(i) >> 4];
      out += digits[bytes.ByteAt(i) & 15];
    }
    out += "\n";
  }
  for (const String& sub : key.SubkeyNames()) {
    if (key.OpenSubkey(sub, kRegOpenExisting, kRightsRead | (key.rights() & kViewBits)) ==
        kRegOpenFailed) {
      continue;
    }
    SnapshotKey(key, path + "\\" + sub.str(), out);
    key.Close();
  }
}

// The whole tree below root\path (path may be empty), in the given view.
inline std::string Snapshot(RegistryBackend& registry, RegistryRoot root, const String& path = "",
                            uint32_t view_bits = 0) {
  RegistryKey key(registry);
  std::string out;
  if (key.Open(root, path, kRegOpenExisting, kRightsRead | view_bits) == kRegOpenFailed) {
    return "(missing)";
  }
  SnapshotKey(key, path.str(), out);
  return out;
}

}  // namespace tess::testing
