#include "package/csv_record.h"

#include <cstring>

namespace tess {

namespace {

bool NeedsQuotes(const String& field) {
  for (int32_t i = 0; i < field.length(); ++i) {
    if (std::strchr(",\"\t\r\n;|", field[i]) != nullptr && field[i] != '\0') return true;
  }
  return field.StartsWith(' ') || field.StartsWith('\'') || field.EndsWith(' ');
}

bool IsFieldBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

String TrimFieldBlanks(const String& raw) {
  int32_t begin = 0;
  int32_t end = raw.length();
  while (begin < end && IsFieldBlank(raw[begin])) ++begin;
  while (end > begin && IsFieldBlank(raw[end - 1])) --end;
  return raw.Mid(begin, end - begin);
}

String UnquoteField(const String& raw) {
  String field = TrimFieldBlanks(raw);
  if (field.length() >= 2 && field.StartsWith('"') && field.EndsWith('"')) {
    field = field.Mid(1, field.length() - 2);
  }
  field.ReplaceAll("\"\"", "\"");
  return field;
}

}  // namespace

String QuoteCsvField(const String& field) {
  String written = field;
  written.ReplaceAll("\"", "\"\"");
  if (NeedsQuotes(field)) written.Wrap('"');
  return written;
}

String ComposeCsvLine(const Array<String>& fields) {
  String line;
  if (fields.Count() == 1 && fields[0].empty()) {
    line.Append("\"\"");
  } else {
    for (int32_t i = 0; i < fields.Count(); ++i) {
      if (i > 0) line.Append(',');
      line.Append(QuoteCsvField(fields[i]));
    }
  }
  line.Append("\r\n");
  return line;
}

Array<String> ReadCsvRecord(const String& line, char separator) {
  Array<String> fields;
  const int32_t length = line.length();
  int32_t pos = 0;
  while (true) {
    while (pos < length && line[pos] == ' ') ++pos;
    const int32_t start = pos;
    if (pos < length && line[pos] == '"') {
      ++pos;
      while (pos < length) {
        if (line[pos] == '"') {
          if (pos + 1 < length && line[pos + 1] == '"') {
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        ++pos;
      }
    }
    while (pos < length && line[pos] != separator) ++pos;
    fields.Add(UnquoteField(line.Mid(start, pos - start)));
    if (pos >= length) break;
    ++pos;  // the separator; a separator at the very end yields one more, empty, field
  }
  return fields;
}

}  // namespace tess
