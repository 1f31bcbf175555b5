/*
 * Renders an InstallerReport that has already been filled in: VerifyText as a one-line verdict,
 * InspectText as a listing in blocks, InspectJson as one object. No file is opened here. The flags
 * header_read and setup_read decide which blocks have content, so an installer that fails partway
 * still shows what was read, together with its failure text. Strings from the package are
 * converted to UTF-8 first, and those bound for plain text pass through TerminalText as well.
 */
#include "builder/commands/inspect.h"

#include <cstdio>
#include <cstdlib>

#include "builder/output/json.h"
#include "builder/output/report_text.h"
#include "builder/reader/description_dump.h"

namespace tess::builder {
namespace {

// Output beyond 511 characters is cut off without notice, so long texts such as file names are
// appended beside it, not passed in. The arguments reach a C variadic function: a std::string
// needs c_str(), and a 64-bit value the cast to long long that %lld expects.
std::string Format(const char* format, auto... args) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// Every text of the report, the package's among them, as code-page 1252 text shown in
// UTF-8, so the output stays valid UTF-8 and shows what the engine would show.
std::string Text(const std::string& s) { return PackageTextUtf8(s); }

// TerminalText line by line, the line breaks kept.
std::string TerminalLines(const std::string& text) {
  // Each piece between line breaks is converted alone, so TerminalText is never given a break.
  // "a\nb" gives "a", the break and "b"; a text without a final break gets none added.
  std::string out;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out += TerminalText(std::string_view(text).substr(start, end - start));
    if (end < text.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

// A package without content has a whole of 0 and gets the ratio 0 instead of a division by zero.
double Ratio(int64_t part, int64_t whole) {
  return whole > 0 ? static_cast<double>(part) / whole : 0;
}

// The installer's level, and the uninstaller's: per-user removals run as the user,
// machine-wide ones ask for administrator rights; a package that asks the user gets
// the one that follows the choice.
std::string LevelText(const std::optional<ExecutionLevel>& level) {
  return level ? ExecutionLevelName(*level) : "none";
}
// kMachine leaves the switch for the return below, which also serves a value outside the
// enumerators. With no default label, compilers can warn when a new enumerator is not handled. For
// kAsk the choice is still open, so both levels are named.
std::string UninstallerLevelText(const SetupData& setup) {
  switch (ScopeOfPackage(setup.ProductFlags2)) {
    case InstallScope::kUser:
      return ExecutionLevelName(RemovalLevel(true));
    case InstallScope::kAsk:
      return std::string(ExecutionLevelName(RemovalLevel(true))) + " or " +
             ExecutionLevelName(RemovalLevel(false)) + ", as chosen";
    case InstallScope::kMachine:
      break;
  }
  return ExecutionLevelName(RemovalLevel(false));
}
// These words are also the values of "scope" in the JSON, so changing one changes both reports.
const char* ScopeText(const SetupData& setup) {
  switch (ScopeOfPackage(setup.ProductFlags2)) {
    case InstallScope::kUser:
      return "user";
    case InstallScope::kAsk:
      return "ask";
    case InstallScope::kMachine:
      break;
  }
  return "machine";
}

// Summed in 64 bits, since 32-bit sizes can together pass the 32-bit range: three files of 1 GiB
// make 3221225472 bytes.
int64_t ContentTotal(const InstallerReport& r) {
  int64_t total = 0;
  for (int32_t size : r.header.ContentSizes) total += size;
  return total;
}

}  // namespace

// Month 0 means no date and gives "", a negative hour means no time and gives the date alone. A
// full value such as "2024-03-05 14:07:09" takes 19 characters, the width of the listings' date
// column. Fields are shown as stored, without the range checks that extraction makes before it
// sets a file's time.
std::string DateText(const StoredDateTime& d) {
  if (d.month == 0) return "";
  std::string s = Format("%04d-%02d-%02d", d.year, d.month, d.day);
  if (d.hour >= 0) s += Format(" %02d:%02d:%02d", d.hour, d.minute, d.second);
  return s;
}

// Counts and sizes are given only with result 0, since a read that failed may have filled the
// report only in part.
std::string VerifyText(const InstallerReport& r) {
  if (r.result != 0) return "FAILED: " + TerminalText(Text(r.failure)) + "\n";
  std::string out =
      Format("OK: %d files, %lld bytes of content, every region and checksum consistent",
             static_cast<int>(r.files.size()), static_cast<long long>(ContentTotal(r)));
  // The signature itself is checked by the signing tools; this says that one is there
  // and that the package reads around it.
  if (r.section.HasCertificate()) {
    out += Format(", signed (certificate table of %lld bytes)",
                  static_cast<long long>(r.section.certificate_size));
  }
  return out + "\n";
}

std::string InspectText(const InstallerReport& r) {
  std::string out = Format("File size          %lld\n", static_cast<long long>(r.file_size));
  out += "Sections\n";
  for (const SectionSummary& s : r.sections)
    out += Format("  %-8s  va 0x%08x  vsize 0x%08x  raw 0x%08x at 0x%08x\n",
                  TerminalText(Text(s.name)).c_str(), s.virtual_address, s.virtual_size, s.raw_size,
                  s.raw_pointer);
  // Without this check, header fields that were never read would be printed like real values.
  if (r.header_read) {
    const PackageHeader& h = r.header;
    out += "Header\n";
    out += Format("  Magic              0x%08X\n", h.Magic);
    out += "  EngineVersion      " + TerminalText(Text(h.EngineVersion.str())) + "\n";
    out += Format("  PackedSize         %d\n", h.PackedSize);
    out += Format("  DescriptionChecksum 0x%08X\n", h.DescriptionChecksum);
    out += Format("  EngineChecksum     0x%08X\n", h.EngineChecksum);
    out += Format("  PayloadSize        %d\n", h.PayloadSize);
    out += Format("  FileCount          %d\n", h.FileCount);
    out += Format("  ArchiveSize        %d\n", h.ArchiveSize);
    out += Format("  ArchiveChecksum    0x%08X\n", h.ArchiveChecksum);
    out += Format("  ArchiveOffset      %lld\n", static_cast<long long>(h.ArchiveOffset));
  }
  if (r.setup_read) {
    out += "Description\n";
    out += "  DisplayName        " + TerminalText(Text(r.setup.DisplayName.str())) + "\n";
    out += Format("  ProductFlags       0x%016llX\n",
                  static_cast<unsigned long long>(r.setup.ProductFlags));
    out += Format("  ProductFlags2      0x%08X\n", r.setup.ProductFlags2);
    // The packed size as a share of the decoded one: 250 packed bytes for 1000 decoded ones print
    // "packed 25.0%".
    out += Format("  decoded size       %lld (packed %.1f%%)\n",
                  static_cast<long long>(r.description_size),
                  100 * Ratio(r.header.PackedSize, r.description_size));
    out += std::string("  archive            ") +
           (r.archive_in_file ? "in the file" : "in the section") + "\n";
    out += Format("  uninstaller        %s, %lld bytes\n",
                  r.image.made ? "stripped image" : "full copy",
                  static_cast<long long>(r.image.uninstaller_size));
    out += std::string("  scope              ") + ScopeText(r.setup) + "\n";
    out += "  execution level    " + LevelText(r.execution_level) + "; uninstaller " +
           UninstallerLevelText(r.setup) + "\n";
    out +=
        Format("Archive            %lld chunks, %lld bytes for %lld bytes of content (%.1f%%)\n",
               static_cast<long long>(r.chunk_count), static_cast<long long>(r.header.ArchiveSize),
               static_cast<long long>(ContentTotal(r)),
               100 * Ratio(r.header.ArchiveSize, ContentTotal(r)));
  }
  if (r.setup_read) {
    out += "Setup data\n";
    // Its values are JSON values already; C1 controls of UTF-8 texts are escaped too.
    const std::string setup = TerminalLines(DescribeSetupDataText(r.setup));
    for (size_t start = 0; start < setup.size();) {
      const size_t end = setup.find('\n', start);
      out += "  " + setup.substr(start, end - start + 1);
      start = end + 1;
    }
  }
  if (!r.files.empty()) {
    out += "Files\n";
    for (const FileSummary& f : r.files) {
      // Only the fixed columns go through Format; name and target are appended after it, so its
      // buffer cannot cut a long path.
      out +=
          Format("  %12d  %-19s %-18s ", f.size, DateText(f.date).c_str(), FileKindName(f.kind)) +
          TerminalText(FileNameUtf8(f.name));
      // A target replaces the kind's folder (or, without a backslash, the name): the
      // listing must not show a file bound for the system folder as a plain name.
      if (!f.target.empty()) out += "  -> " + TerminalText(FileNameUtf8(f.target));
      out += "\n";
    }
  }
  // The status comes last, so a failure stands below everything that could still be read.
  out += r.result == 0 ? "Status             OK\n"
                       : "Status             " + TerminalText(Text(r.failure)) + "\n";
  return out;
}

// Texts are converted to UTF-8 but not passed through TerminalText, since the values are data for
// a program. Checksums and flags stay plain numbers, where the text listing prints hexadecimal.
std::string InspectJson(const InstallerReport& r) {
  Json out = Json::object();
  out["file_size"] = r.file_size;
  out["ok"] = r.result == 0;
  out["result"] = r.result;
  out["failure"] = Text(r.failure);
  Json sections = Json::array();
  for (const SectionSummary& s : r.sections) {
    sections.push_back(Json{{"name", Text(s.name)},
                            {"virtual_address", s.virtual_address},
                            {"virtual_size", s.virtual_size},
                            {"raw_size", s.raw_size},
                            {"raw_pointer", s.raw_pointer}});
  }
  out["sections"] = sections;
  if (r.header_read) {
    const PackageHeader& h = r.header;
    out["header"] = Json{{"Magic", h.Magic},
                         {"EngineVersion", Text(h.EngineVersion.str())},
                         {"PackedSize", h.PackedSize},
                         {"DescriptionChecksum", h.DescriptionChecksum},
                         {"EngineChecksum", h.EngineChecksum},
                         {"PayloadSize", h.PayloadSize},
                         {"FileCount", h.FileCount},
                         {"ArchiveSize", h.ArchiveSize},
                         {"ArchiveChecksum", h.ArchiveChecksum},
                         {"ArchiveOffset", h.ArchiveOffset}};
  } else {
    // An explicit null keeps the key present and tells a header that was not read from one full of
    // zeros.
    out["header"] = nullptr;
  }
  if (r.setup_read) {
    out["description"] =
        Json{{"DisplayName", Text(r.setup.DisplayName.str())},
             {"ProductFlags", r.setup.ProductFlags},
             {"ProductFlags2", r.setup.ProductFlags2},
             {"decoded_size", r.description_size},
             {"archive_in_file", r.archive_in_file},
             {"uninstaller_stripped", r.image.made},
             {"uninstaller_size", r.image.uninstaller_size},
             {"scope", ScopeText(r.setup)},
             {"execution_level",
              r.execution_level ? Json(ExecutionLevelName(*r.execution_level)) : Json(nullptr)},
             {"uninstaller_execution_level", UninstallerLevelText(r.setup)}};
    // The whole decoded description, field by field.
    out["setup"] = DescribeSetupData(r.setup);
    // Four decimals are all a reader of the report compares.
    char ratio_text[32];
    // Rounds by way of text: one third becomes "0.3333" and then the double nearest to that, which
    // can be written with four decimals again. snprintf and strtod follow the same locale, so the
    // decimal point is understood on the way back. The value is a fraction, not the percentage of
    // the text listing.
    std::snprintf(ratio_text, sizeof ratio_text, "%.4f",
                  Ratio(r.header.ArchiveSize, ContentTotal(r)));
    const double ratio = std::strtod(ratio_text, nullptr);
    out["archive"] = Json{{"chunks", r.chunk_count},
                          {"size", r.header.ArchiveSize},
                          {"content_size", ContentTotal(r)},
                          {"ratio", ratio}};
  } else {
    out["description"] = nullptr;
    out["archive"] = nullptr;
  }
  // With no records this stays an empty array, not null. A record without a date has "" as its
  // "date", and "attributes" is passed on raw, -1 included.
  Json files = Json::array();
  for (const FileSummary& f : r.files) {
    files.push_back(Json{{"name", FileNameUtf8(f.name)},
                         {"kind", FileKindName(f.kind)},
                         {"flags", f.flags},
                         {"attributes", f.attributes},
                         {"size", f.size},
                         {"date", DateText(f.date)},
                         {"text", Text(f.text)},
                         {"target", FileNameUtf8(f.target)}});
  }
  out["files"] = files;
  return JsonDocument(out);
}

}  // namespace tess::builder
