#include "package/registry_item_records.h"

#include "package/csv_record.h"

namespace tess {

Array<RegistryItemRecord> ReadRegistryItemRecords(const String& text) {
  Array<RegistryItemRecord> records;
  String line;
  bool quoted = false;
  auto finish = [&] {
    if (!String(line).Trim().empty()) records.Add({line, ReadCsvRecord(line)});
    line.Clear();
  };
  for (int32_t i = 0; i < text.length(); ++i) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == '\r' || c == '\n')) {
      finish();
      continue;
    }
    line.Append(c);
  }
  finish();
  return records;
}

}  // namespace tess
