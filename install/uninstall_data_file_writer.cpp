#include "install/conditional_deletions.h"
#include "install/uninstall_data_file.h"
#include "package/csv_record.h"
#include "system/path.h"

namespace tess {

namespace {

// The first CR LF ends a preceding line that may lack its line end, the second makes the blank
// line. The header must have a line to itself, or the reader does not recognise it.
void AppendSectionHeader(String& out, const char* header) {
  out.Append("\r\n\r\n");
  out.Append(header);
  out.Append("\r\n");
}

// Each line once with one CR LF, whether or not it came with its own line end.
void AppendLineSection(String& out, const char* header, const Array<String>& lines) {
  if (lines.empty()) return;
  AppendSectionHeader(out, header);
  for (const String& line : lines) {
    String bare = line;
    while (bare.EndsWith('\n') || bare.EndsWith('\r')) bare.Truncate(bare.length() - 1);
    out.Append(bare);
    out.Append("\r\n");
  }
}

// Values above 127 come out negative: 200 is written as "-56". The reader's cast to uint8_t
// restores them.
String SignedByte(uint8_t value) { return String::Format("%d", static_cast<int8_t>(value)); }

// The lines of a deletion pattern that name something, trimmed. A line end
// inside a field would cut the record in two when the file is read back line by line,
// so every line of the pattern becomes a record of its own.
Array<String> PatternLines(const String& pattern) {
  // The three kinds of line end become LF so that one split finds them: "*.tmp\r\n\r\n *.log"
  // gives "*.tmp" and "*.log".
  String text = pattern;
  text.ReplaceAll("\r\n", "\n");
  text.ReplaceAll("\r", "\n");
  Array<String> lines;
  for (String line : text.Split('\n')) {
    line.Trim();
    if (!line.empty()) lines.Add(line);
  }
  return lines;
}

void AppendDeletions(String& out, const Array<FileDeletion>& deletions) {
  bool any = false;
  for (const FileDeletion& deletion : deletions) {
    if ((deletion.flags & kDeletionAtUninstall) == 0) continue;
    // The header waits for the first flagged deletion, so a list without one leaves no section.
    if (!any) AppendSectionHeader(out, kSectionConditionalDelete);
    any = true;
    for (const String& line : PatternLines(deletion.pattern)) {
      out.Append(ComposeCsvLine(
          {line, SignedByte(deletion.condition), deletion.value, SignedByte(deletion.flags)}));
    }
  }
}

}  // namespace

String FormatAssociationLine(const String& extension, const String& type_name, const String& verb) {
  return extension + kAssociationSeparator + type_name + kAssociationSeparator + verb;
}

String ComposeUninstallDat(const UninstallRecord& record, const MessageText& message) {
  String out = record.uninstall_list.text();

  AppendSectionHeader(out, kSectionStrings);
  for (const int32_t number : kUninstallMessageNumbers) {
    out.AppendFormat("~%d\r\n", number);
    if (message) out.Append(message(number));
    out.Append("\r\n");
  }
  out.AppendFormat("~%d\r\n", kHeaderTitleMessage);
  out.Append(record.header_title);
  out.Append("\r\n");
  if (!record.created_folders.empty() || !record.created_keys.empty()) {
    out.Append(kSkippedByEarlierReaders);
    out.Append("\r\n");
    AppendLineSection(out, kSectionCreatedFolders, record.created_folders);
    AppendLineSection(out, kSectionCreatedKeys, record.created_keys);
  }

  if (!record.auto_close.empty()) {
    AppendSectionHeader(out, kSectionAutoClose);
    for (const AutoCloseEntry& entry : record.auto_close) {
      out.Append(ComposeCsvLine({entry.class_pattern, entry.title_pattern, entry.program_name,
                                 String::Format("%d", entry.action)}));
    }
  }
  AppendLineSection(out, kSectionAssociations, record.association_lines);
  AppendLineSection(out, kSectionFirewall, record.firewall_lines);
  AppendLineSection(out, kSectionInf, record.inf_lines);
  AppendLineSection(out, kSectionMsi, record.msi_lines);
  AppendLineSection(out, kSectionRegistry, record.registry_lines);
  if (!record.registry_items.empty()) {
    AppendSectionHeader(out, kSectionRegistry2);
    out.Append(record.registry_items);
  }
  AppendLineSection(out, kSectionRegistryData, record.registry_data);
  AppendDeletions(out, record.deletions);
  return out;
}

bool WriteUninstallDat(FileSystem& fs, const String& uninstall_folder,
                       const UninstallRecord& record, const MessageText& message) {
  const String text = ComposeUninstallDat(record, message);
  const String path = JoinPath(uninstall_folder, kUninstallDatName);
  return WriteWholeFile(fs, path, text.c_str(), text.length()) == FileError::kSuccess;
}

}  // namespace tess
