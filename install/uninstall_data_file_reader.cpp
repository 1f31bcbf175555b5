#include "install/uninstall_data_file_reader.h"

#include <cstring>

#include "install/uninstall_data_file.h"
#include "package/csv_record.h"

namespace tess {

namespace {

enum class Section {
  kBody,
  kStrings,
  kAssociations,
  kAutoClose,
  kFirewall,
  kInf,
  kRegistry,
  kRegistry2,
  kRegistryData,
  kMsi,
  kConditionalDelete,
  kCreatedFolders,
  kCreatedKeys,
};

struct SectionName {
  const char* header;
  Section section;
};

constexpr SectionName kSections[] = {
    {kSectionStrings, Section::kStrings},
    {kSectionAssociations, Section::kAssociations},
    {kSectionAutoClose, Section::kAutoClose},
    {kSectionFirewall, Section::kFirewall},
    {kSectionInf, Section::kInf},
    {kSectionRegistry, Section::kRegistry},
    {kSectionRegistry2, Section::kRegistry2},
    {kSectionRegistryData, Section::kRegistryData},
    {kSectionMsi, Section::kMsi},
    {kSectionConditionalDelete, Section::kConditionalDelete},
    {kSectionCreatedFolders, Section::kCreatedFolders},
    {kSectionCreatedKeys, Section::kCreatedKeys},
};

// Headers and list entries are judged by the trimmed form; message texts are joined from the raw
// form, which keeps their indentation and line breaks.
struct Line {
  String raw;      // with its line end
  String trimmed;  // without blanks at either end
};

bool IsLineBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

String TrimBlanks(const String& text) {
  int32_t begin = 0;
  int32_t end = text.length();
  while (begin < end && IsLineBlank(text[begin])) ++begin;
  while (end > begin && IsLineBlank(text[end - 1])) --end;
  return text.Mid(begin, end - begin);
}

String TrimTrailingBlanks(const String& text) {
  int32_t end = text.length();
  while (end > 0 && IsLineBlank(text[end - 1])) --end;
  return text.Left(end);
}

// Lines end at CR, LF or CR LF; a text that ends with a line end has no empty line
// after it.
Array<Line> CutLines(const String& text) {
  Array<Line> lines;
  const int32_t length = text.length();
  int32_t start = 0;
  // Each round consumes at least one character, since a line end is taken into its line.
  // "a\r\n\nb" becomes the raw lines "a\r\n", "\n" and "b".
  while (start < length) {
    int32_t end = start;
    while (end < length && text[end] != '\r' && text[end] != '\n') ++end;
    const int32_t content_end = end;
    if (end < length) {
      if (text[end] == '\r' && end + 1 < length && text[end + 1] == '\n') ++end;
      ++end;
    }
    Line line;
    line.raw = text.Mid(start, end - start);
    line.trimmed = TrimBlanks(text.Mid(start, content_end - start));
    lines.Add(std::move(line));
    start = end;
  }
  return lines;
}

// Leaves *section untouched when nothing matches. ReadUninstallDat relies on this: it passes its
// current section, which must survive each ordinary line.
bool FindSection(const String& trimmed, Section* section) {
  for (const SectionName& name : kSections) {
    if (trimmed.Equals(name.header)) {
      *section = name.section;
      return true;
    }
  }
  return false;
}

bool IsHeader(const String& trimmed) {
  Section unused;
  return FindSection(trimmed, &unused);
}

// The number of a "~" line: the integer that begins at the first digit, sign or point
// after the tilde; 0 when there is none.
int32_t MessageNumberOf(const String& trimmed) {
  for (int32_t i = 1; i < trimmed.length(); ++i) {
    const char c = trimmed[i];
    if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
      return trimmed.Mid(i).ToInt();
    }
  }
  return 0;
}

constexpr int32_t kFirstMessage = 1;
constexpr int32_t kLastMessage = 1000;

// Splits at the first two separators, so a third one would stay in the verb. For
// ".abc~!~Name~!~open", first is 4, rest is "Name~!~open", second is 4 and the verb starts at 4 +
// 3 = 7. A line with a missing separator or a blank part adds nothing.
void ReadAssociation(const String& line, UninstallDatContents& out) {
  const int32_t first = line.Find(kAssociationSeparator);
  if (first < 0) return;
  const int32_t separator_length = static_cast<int32_t>(std::strlen(kAssociationSeparator));
  const String rest = line.Mid(first + separator_length);
  const int32_t second = rest.Find(kAssociationSeparator);
  if (second < 0) return;
  FileAssociation association;
  association.extension = line.Left(first);
  association.type_name = rest.Left(second);
  association.verb = rest.Mid(second + separator_length);
  if (association.extension.IsBlank() || association.type_name.IsBlank() ||
      association.verb.IsBlank()) {
    return;
  }
  out.associations.Add(std::move(association));
}

void ReadAutoClose(const String& line, UninstallDatContents& out) {
  const Array<String> fields = ReadCsvRecord(line);
  if (fields.Count() != 4) return;
  AutoCloseEntry entry;
  entry.class_pattern = fields[0];
  entry.title_pattern = fields[1];
  entry.program_name = fields[2];
  entry.action = fields[3].ToInt();
  // The file stores no phase, so it is derived from the action.
  entry.phase = entry.action == 2 ? kAutoClosePhaseAfterQuestion : kAutoClosePhaseBeforeQuestion;
  out.auto_close.Add(std::move(entry));
}

void ReadDeletion(const String& line, UninstallDatContents& out) {
  const Array<String> fields = ReadCsvRecord(line);
  if (fields.Count() != 4) return;
  FileDeletion deletion;
  deletion.pattern = fields[0];
  // The writer stores bytes as signed numbers; the cast undoes that, turning -56 back into 200.
  deletion.condition = static_cast<uint8_t>(fields[1].ToInt());
  deletion.value = fields[2];
  deletion.flags = static_cast<uint8_t>(fields[3].ToInt());
  out.deletions.Add(std::move(deletion));
}

}  // namespace

UninstallDatContents ReadUninstallDat(const String& text) {
  UninstallDatContents out;
  const Array<Line> lines = CutLines(text);
  Section section = Section::kBody;
  int32_t i = 0;
  while (i < lines.Count()) {
    const String& trimmed = lines[i].trimmed;
    if (FindSection(trimmed, &section)) {
      ++i;
      continue;
    }
    if (section == Section::kStrings && trimmed.StartsWith('~')) {
      const int32_t number = MessageNumberOf(trimmed);
      String joined;
      ++i;
      while (i < lines.Count() && !lines[i].trimmed.StartsWith('~') &&
             !IsHeader(lines[i].trimmed)) {
        joined.Append(lines[i].raw);
        ++i;
      }
      if (number >= kFirstMessage && number <= kLastMessage) {
        joined = TrimTrailingBlanks(joined);
        if (number == kHeaderTitleMessage) {
          out.header_title = std::move(joined);
        } else {
          out.messages.Add({number, std::move(joined)});
        }
      }
      continue;  // resumes with the line that ended the message
    }
    const bool empty = trimmed.empty();
    switch (section) {
      case Section::kBody:
        out.body_lines.Add(trimmed);
        break;
      case Section::kStrings:
        break;
      case Section::kAssociations:
        if (!empty) ReadAssociation(trimmed, out);
        break;
      case Section::kAutoClose:
        if (!empty) ReadAutoClose(trimmed, out);
        break;
      case Section::kFirewall:
        if (!empty) out.firewall_lines.Add(trimmed);
        break;
      case Section::kInf:
        if (!empty) out.inf_lines.Add(trimmed);
        break;
      case Section::kRegistry:
        if (!empty) out.registry_lines.Add(trimmed);
        break;
      case Section::kMsi:
        if (!empty) out.msi_lines.Add(trimmed);
        break;
      case Section::kRegistry2:
        if (!empty) {
          out.registry_items.Append(trimmed);
          out.registry_items.Append("\r\n");
        }
        break;
      case Section::kRegistryData:
        if (!empty) out.registry_data.Add(trimmed);
        break;
      case Section::kConditionalDelete:
        if (!empty) ReadDeletion(trimmed, out);
        break;
      case Section::kCreatedFolders:
        if (!empty) out.created_folders.Add(trimmed);
        break;
      case Section::kCreatedKeys:
        if (!empty) out.created_keys.Add(trimmed);
        break;
    }
    ++i;
  }
  return out;
}

}  // namespace tess
