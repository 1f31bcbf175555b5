#include "install/registry_items.h"

#include "core/system_error.h"
#include "install/created_items.h"
#include "package/csv_record.h"

namespace tess {
namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

String WithoutSpaces(const String& text) {
  String out;
  for (int32_t i = 0; i < text.length(); ++i) {
    if (text[i] != ' ') out.Append(text[i]);
  }
  return out;
}

// Spaces between the pairs are allowed: "0A 1f" becomes the bytes 10 and 31. An odd number of
// digits or one other character makes the whole text count as plain, and it is then returned with
// its spaces already removed. Empty data gives no bytes.
String BinaryBytes(const String& data) {
  const String text = WithoutSpaces(data);
  bool clean = text.length() % 2 == 0;
  for (int32_t i = 0; clean && i < text.length(); ++i) clean = IsHexDigit(text[i]);
  if (!clean) return text;
  String bytes;
  for (int32_t i = 0; i < text.length(); i += 2) {
    bytes.Append(static_cast<char>(HexValue(text[i]) * 16 + HexValue(text[i + 1])));
  }
  return bytes;
}

// The decimal digits at the start of the text (after blanks) as an unsigned 64-bit
// number, wrapping as a C conversion would.
uint64_t LeadingDigits(const String& text) {
  // A sign is no digit, so "-5" gives 0, and "12x" gives 12.
  int32_t i = 0;
  while (i < text.length() && (text[i] == ' ' || text[i] == '\t')) ++i;
  uint64_t value = 0;
  for (; i < text.length() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  return value;
}

// The value 258 with a count of 4 gives the bytes 2, 1, 0, 0.
String LittleEndian(uint64_t value, int count) {
  String bytes;
  for (int i = 0; i < count; ++i) bytes.Append(static_cast<char>((value >> (8 * i)) & 0xFF));
  return bytes;
}

// Splits "\HKLM\Software\X" into its root and the path below it.
bool SplitRootPath(const String& path, RegistryRoot* root, String* rest) {
  return ParseRootName(path, root, rest);
}

// Empty parts are dropped so that leading, trailing or doubled backslashes cannot change the depth
// that IsSharedSystemKey counts.
Array<String> Components(const String& path) {
  Array<String> parts;
  for (const String& part : path.Split('\\')) {
    if (!part.empty()) parts.Add(part);
  }
  return parts;
}

bool Is(const String& part, const char* name) { return part.EqualsNoCase(name); }

String HexText(const String& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  String text;
  for (int32_t i = 0; i < bytes.length(); ++i) {
    const uint8_t b = bytes.ByteAt(i);
    text.Append(kDigits[b >> 4]).Append(kDigits[b & 15]);
  }
  return text;
}

// A class key: below Software\Classes of a hive, or of the classes root.
bool IsClassKeyPath(const String& path) {
  RegistryRoot root = RegistryRoot::kLocalMachine;
  String rest;
  if (!ParseRootName(path, &root, &rest)) return false;
  if (root == RegistryRoot::kClassesRoot) return true;
  Array<String> parts = Components(rest);
  if (root == RegistryRoot::kUsers && !parts.empty()) parts.RemoveAt(0);
  return parts.Count() >= 3 && Is(parts[0], "Software") && Is(parts[1], "Classes");
}

// Records what the open key's value now holds, as the system stored it.
void RecordWritten(RegistryItemsJob& job, RegistryKey& key, const String& path,
                   const String& name) {
  WrittenValue value;
  value.key_path = path;
  value.name = name;
  if (key.ReadRaw(name, &value.type, &value.data)) job.written.Add(std::move(value));
}

// The keys of `path` that are missing before the job creates it (none when the job does
// not note them).
Array<String> MissingBefore(RegistryItemsJob& job, const String& path) {
  return job.created_keys ? MissingKeys(job.registry, path, job.view_bits) : Array<String>();
}

void NoteCreated(RegistryItemsJob& job, const Array<String>& missing) {
  NoteCreatedKeys(job.registry, missing, job.view_bits, job.created_keys);
}

}  // namespace

String FormatWrittenValue(const WrittenValue& value) {
  return ComposeCsvLine(
      {value.key_path, value.name, String::Format("%u", value.type), HexText(value.data)});
}

bool ParseWrittenValue(const String& line, WrittenValue* value) {
  const Array<String> fields = ReadCsvRecord(line);
  if (fields.Count() != 4 || fields[0].empty() || fields[3].length() % 2 != 0) return false;
  for (int32_t i = 0; i < fields[2].length(); ++i) {
    if (fields[2][i] < '0' || fields[2][i] > '9') return false;
  }
  for (int32_t i = 0; i < fields[3].length(); ++i) {
    if (!IsHexDigit(fields[3][i])) return false;
  }
  value->key_path = fields[0];
  value->name = fields[1];
  value->type = static_cast<uint32_t>(fields[2].ToInt64());
  value->data.Clear();
  for (int32_t i = 0; i < fields[3].length(); i += 2) {
    value->data.Append(static_cast<char>(HexValue(fields[3][i]) * 16 + HexValue(fields[3][i + 1])));
  }
  return true;
}

const WrittenValue* FindWrittenValue(const Array<WrittenValue>& values, const String& key_path,
                                     const String& name) {
  for (const WrittenValue& value : values) {
    if (value.key_path.EqualsNoCase(key_path.c_str()) && value.name.EqualsNoCase(name.c_str())) {
      return &value;
    }
  }
  return nullptr;
}


String RegistryItemBytes(uint32_t type, const String& data,
                         const std::function<void(String&)>& expand) {
  switch (type) {
    case kRegSz: {
      String text = data;
      if (expand) expand(text);
      text.Append('\0');
      return text;
    }
    case kRegExpandSz: {
      // Variables stay in the data of this type, since whoever reads the value expands them.
      String text = data;
      text.Append('\0');
      return text;
    }
    case kRegBinary:
      return BinaryBytes(data);
    case kRegDword:
      return LittleEndian(static_cast<uint32_t>(data.ToInt()), 4);
    case kRegQword:
      return LittleEndian(LeadingDigits(data), 8);
    default:
      return data;
  }
}

void CreateProductKey(RegistryItemsJob& job, const String& product_registry) {
  if (product_registry.empty()) return;
  const String path = "Software\\" + product_registry;
  const RegistryRoot root = job.per_user ? RegistryRoot::kCurrentUser : RegistryRoot::kLocalMachine;
  const Array<String> missing_in_profiles =
      job.per_user ? Array<String>() : MissingBefore(job, kAllUsersPrefix + path);
  const Array<String> missing = MissingBefore(job, RootName(root).prefix + path);
  if (!job.per_user) CreateKeyInProfiles(job.registry, path, job.view_bits);
  NoteCreated(job, missing_in_profiles);
  RegistryKey key(job.registry);
  if (key.Open(root, path, job.per_user ? 0u : uint32_t{kRegOpenUsersMayWrite},
               kRightsReadWrite | job.view_bits) == kRegOpenFailed) {
    const uint32_t error = key.last_error();
    if (error != kErrorSuccess) {
      job.errors.Append(String::Format(
          "Error creating registry keys at \\Software\\%s\r\nCode %d: %s\r\n\r\n",
          product_registry.c_str(), static_cast<int>(error), SystemErrorText(error).c_str()));
    }
  }
  NoteCreated(job, missing);
}

void WriteRegistryItems(RegistryItemsJob& job, const String& item_text) {
  const uint32_t rights = kRightsReadWrite | job.view_bits;
  for (const RegistryItemRecord& record : ReadRegistryItemRecords(item_text)) {
    const Array<String>& fields = record.fields;
    if (fields.Count() == 1) {
      String path = fields[0];
      path.Trim();
      if (path.empty()) continue;
      const Array<String> missing = MissingBefore(job, path);
      if (IsAllUsersPath(path)) {
        CreateKeyInProfiles(job.registry, path.Mid(6), job.view_bits);
      } else {
        RegistryKey key(job.registry);
        if (key.OpenPath(path, 0, rights) == kRegOpenedCreated && !job.creation_mark.empty() &&
            IsClassKeyPath(path)) {
          key.WriteString(job.creation_mark, "1");
        }
      }
      NoteCreated(job, missing);
      continue;
    }
    if (!record.Legal()) {
      job.errors.Append("Illegal registry entry: " + record.text + "\r\n");
      continue;
    }
    if (fields[4].Equals("1")) continue;
    const String& path = fields[0];
    const String& name = fields[1];
    const uint32_t type = static_cast<uint32_t>(fields[2].ToInt());
    const String bytes = RegistryItemBytes(type, fields[3], job.expand);
    const Array<String> missing = MissingBefore(job, path);
    if (IsAllUsersPath(path)) {
      if (WriteRawInProfiles(job.registry, path.Mid(6), name, type, bytes, job.view_bits)) {
        // Every profile got the same bytes.
        job.written.Add({path, name, type, bytes});
      }
      NoteCreated(job, missing);
      continue;
    }
    RegistryKey key(job.registry);
    if (key.OpenPath(path, 0, rights) == kRegOpenFailed) {
      job.errors.Append("Failed to create registry key: " + path + "\r\n");
      continue;
    }
    NoteCreated(job, missing);
    if (!key.WriteRaw(name, type, bytes)) {
      job.errors.Append("Failed to create registry value \"" + name +
                        "\": " + SystemErrorText(key.last_error()) + "\r\n");
      continue;
    }
    RecordWritten(job, key, path, name);
  }
}

bool IsSharedSystemKey(RegistryRoot root, const String& path) {
  Array<String> parts = Components(path);
  // In the classes root a top-level key is shared, and one component more makes it a program's
  // own.
  if (root == RegistryRoot::kClassesRoot) return parts.Count() < 2;
  if (parts.Count() < 2) return true;
  if (Is(parts[0], "SYSTEM")) return true;
  if (!Is(parts[0], "Software")) return false;
  int32_t at = 1;
  if (Is(parts[at], "Wow6432Node")) {
    if (parts.Count() == 2) return true;
    // From here on the 32-bit branch is judged by the same rules as "Software" itself, with the
    // index moved one component down.
    ++at;
  }
  // "Software\X" has 2 parts and at is 1, so below is 1, and the key is not shared unless X is one
  // of the names tested next.
  const int32_t below = parts.Count() - at;        // components after "Software[\Wow6432Node]"
  if (Is(parts[at], "Classes")) return below < 3;  // Classes itself and its top-level keys
  if (Is(parts[at], "Policies")) return below < 3;
  // "Software\Microsoft\Windows\CurrentVersion\Run" has 5 parts, so below is 4 and the key is
  // shared; a key under Run makes it 5 and may be deleted. The early return for 2 or less also
  // keeps the indexes at + 1 and at + 2 within the array.
  if (Is(parts[at], "Microsoft")) {
    if (below <= 2) return true;  // Microsoft and the products below it
    // "Windows\CurrentVersion" and "Windows NT\CurrentVersion" with their lists (Run,
    // Uninstall, App Paths, ...).
    return (Is(parts[at + 1], "Windows") || Is(parts[at + 1], "Windows NT")) &&
           Is(parts[at + 2], "CurrentVersion") && below <= 4;
  }
  return below < 1;
}

void RemoveRegistryItems(RegistryBackend& registry, uint32_t view_bits, const String& item_text,
                         const RegistryKeyGuard& removable,
                         const RegistryValueGuard& value_removable) {
  const uint32_t view = view_bits & kViewBits;
  auto allowed = [removable](RegistryRoot root, const String& path) {
    return removable ? removable(root, path) : !IsSharedSystemKey(root, path);
  };
  for (const RegistryItemRecord& record : ReadRegistryItemRecords(item_text)) {
    const Array<String>& fields = record.fields;
    if (fields.Count() == 1) {
      String path = fields[0];
      path.Trim();
      if (IsAllUsersPath(path)) {
        const String rest = path.Mid(6);
        if (allowed(RegistryRoot::kCurrentUser, rest)) {
          DeleteKeyInProfiles(registry, rest, 0, view);
        }
        continue;
      }
      RegistryRoot root = RegistryRoot::kLocalMachine;
      String rest;
      if (!SplitRootPath(path, &root, &rest) || !allowed(root, rest)) continue;
      DeleteKeyAt(registry, root, rest, 0, view);
      continue;
    }
    if (fields.Count() != 6 || fields[5].Equals("1")) continue;
    const String& path = fields[0];
    if (IsAllUsersPath(path)) {
      if (!value_removable) {
        DeleteValueInProfiles(registry, path.Mid(6), fields[1], 0, view);
        continue;
      }
      const String rest = path.Mid(6);
      ForEachUserProfile(registry, view, [&](RegistryKey& profile) {
        if (profile.OpenSubkey(rest, kRegOpenExisting, kRightsReadWrite | view) == kRegOpenFailed) {
          return true;
        }
        if (profile.ValueExists(fields[1]) && value_removable(profile, path, fields[1])) {
          profile.DeleteValue(fields[1]);
        }
        profile.Close();
        return true;
      });
      continue;
    }
    RegistryKey key(registry);
    if (key.OpenPath(path, kRegOpenExisting, kRightsReadWrite | view) == kRegOpenFailed) continue;
    if (value_removable &&
        (!key.ValueExists(fields[1]) || !value_removable(key, path, fields[1]))) {
      continue;
    }
    key.DeleteValue(fields[1]);
  }
}

}  // namespace tess
