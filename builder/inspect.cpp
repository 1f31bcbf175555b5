#include "builder/inspect.h"

#include <cstdio>

#include "builder/description_dump.h"
#include "builder/report_text.h"

namespace tess::builder {
namespace {

// Output longer than 511 characters is cut off, so texts of unknown length, such as file names,
// are appended by the callers outside this function. The arguments go straight to snprintf and
// must match the format, hence the casts to long long for %lld.
std::string Format(const char* format, auto... args) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// Every text of the report, the package's among them, as code-page 1252 text shown in
// UTF-8, so the output stays valid UTF-8 and shows what the engine would show.
std::string JsonString(const std::string& s) {
  std::string out;
  AppendJsonString(out, PackageTextUtf8(s));
  return out;
}

std::string DateText(const StoredDateTime& d) {
  // Month 0 means no date and gives an empty text; a negative hour means no time, so the result is
  // either "2024-03-05" or "2024-03-05 14:07:09".
  if (d.month == 0) return "";
  std::string s = Format("%04d-%02d-%02d", d.year, d.month, d.day);
  if (d.hour >= 0) s += Format(" %02d:%02d:%02d", d.hour, d.minute, d.second);
  return s;
}

// An empty whole gives 0 instead of a division by zero, for example for a package without content.
double Ratio(int64_t part, int64_t whole) {
  return whole > 0 ? static_cast<double>(part) / whole : 0;
}

// The sizes are 32-bit, but their sum is kept in 64 bits because many files together can exceed 2
// GB.
int64_t ContentTotal(const InstallerReport& r) {
  int64_t total = 0;
  for (int32_t size : r.header.ContentSizes) total += size;
  return total;
}

}  // namespace

std::string VerifyText(const InstallerReport& r) {
  // A failed read ends here, so the counts below are printed only for a package that was read
  // completely.
  if (r.result != 0) return "FAILED: " + r.failure + "\n";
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
  // The sections come before any header_read test, so they are listed even when no package header
  // was found.
  for (const SectionSummary& s : r.sections)
    out += Format("  %-8s  va 0x%08x  vsize 0x%08x  raw 0x%08x at 0x%08x\n", s.name.c_str(),
                  s.virtual_address, s.virtual_size, s.raw_size, s.raw_pointer);
  if (r.header_read) {
    const PackageHeader& h = r.header;
    out += "Header\n";
    out += Format("  Magic              0x%08X\n", h.Magic);
    out += "  EngineVersion      " + h.EngineVersion.str() + "\n";
    out += Format("  PackedSize         %d\n", h.PackedSize);
    out += Format("  DescriptionChecksum 0x%08X\n", h.DescriptionChecksum);
    out += Format("  EngineChecksum     0x%08X\n", h.EngineChecksum);
    out += Format("  PayloadSize        %d\n", h.PayloadSize);
    out += Format("  FileCount          %d\n", h.FileCount);
    out += Format("  ArchiveSize        %d\n", h.ArchiveSize);
    out += Format("  ArchiveChecksum    0x%08X\n", h.ArchiveChecksum);
    out += Format("  ArchiveOffset      %lld\n", static_cast<long long>(h.ArchiveOffset));
  }
  // The archive figures also depend on setup_read, although some of their numbers come from the
  // header.
  if (r.setup_read) {
    out += "Description\n";
    out += "  DisplayName        " + r.setup.DisplayName.str() + "\n";
    out += Format("  ProductFlags       0x%016llX\n",
                  static_cast<unsigned long long>(r.setup.ProductFlags));
    out += Format("  ProductFlags2      0x%08X\n", r.setup.ProductFlags2);
    // The packed size as a share of the decoded size: 250 bytes for 1000 decoded ones print as
    // 25.0%, so smaller is better.
    out += Format("  decoded size       %lld (packed %.1f%%)\n",
                  static_cast<long long>(r.description_size),
                  100 * Ratio(r.header.PackedSize, r.description_size));
    out += std::string("  archive            ") +
           (r.archive_in_file ? "in the file" : "in the section") + "\n";
    out += Format("  uninstaller        %s, %lld bytes\n",
                  r.image.made ? "stripped image" : "full copy",
                  static_cast<long long>(r.image.uninstaller_size));
    out +=
        Format("Archive            %lld chunks, %lld bytes for %lld bytes of content (%.1f%%)\n",
               static_cast<long long>(r.chunk_count), static_cast<long long>(r.header.ArchiveSize),
               static_cast<long long>(ContentTotal(r)),
               100 * Ratio(r.header.ArchiveSize, ContentTotal(r)));
  }
  if (r.setup_read) {
    out += "Setup data\n";
    const std::string setup = DescribeSetupDataText(r.setup);
    // Indents the description by two spaces line by line. Each piece is copied with its newline: a
    // first line whose newline is at 9 gives 10 characters, and the next starts at 10. This relies
    // on the text ending in a newline.
    for (size_t start = 0; start < setup.size();) {
      const size_t end = setup.find('\n', start);
      out += "  " + setup.substr(start, end - start + 1);
      start = end + 1;
    }
  }
  if (!r.files.empty()) {
    out += "Files\n";
    // Size, date and kind go through the fixed buffer with padded columns; the name comes last,
    // where its length does not disturb them.
    for (const FileSummary& f : r.files)
      out +=
          Format("  %12d  %-19s %-18s ", f.size, DateText(f.date).c_str(), FileKindName(f.kind)) +
          f.name + "\n";
  }
  // The outcome closes the listing, after whatever could be read.
  out += r.result == 0 ? "Status             OK\n" : "Status             " + r.failure + "\n";
  return out;
}

std::string InspectJson(const InstallerReport& r) {
  std::string out = "{\n";
  out += Format("  \"file_size\": %lld,\n", static_cast<long long>(r.file_size));
  out += Format("  \"ok\": %s,\n", r.result == 0 ? "true" : "false");
  out += Format("  \"result\": %d,\n", r.result);
  out += "  \"failure\": " + JsonString(r.failure) + ",\n";
  out += "  \"sections\": [";
  for (size_t i = 0; i < r.sections.size(); ++i) {
    const SectionSummary& s = r.sections[i];
    out += (i ? ",\n    " : "\n    ");
    out += "{\"name\": " + JsonString(s.name) +
           Format(
               ", \"virtual_address\": %u, \"virtual_size\": %u, \"raw_size\": %u, "
               "\"raw_pointer\": %u}",
               s.virtual_address, s.virtual_size, s.raw_size, s.raw_pointer);
  }
  out += r.sections.empty() ? "],\n" : "\n  ],\n";
  if (r.header_read) {
    const PackageHeader& h = r.header;
    out +=
        "  \"header\": {\"Magic\": " + std::to_string(h.Magic) +
        ", \"EngineVersion\": " + JsonString(h.EngineVersion.str()) +
        Format(
            ", \"PackedSize\": %d, \"DescriptionChecksum\": %u, \"EngineChecksum\": %u, "
            "\"PayloadSize\": %d, \"FileCount\": %d, \"ArchiveSize\": %d, \"ArchiveChecksum\": %u, "
            "\"ArchiveOffset\": %lld},\n",
            h.PackedSize, h.DescriptionChecksum, h.EngineChecksum, h.PayloadSize, h.FileCount,
            h.ArchiveSize, h.ArchiveChecksum, static_cast<long long>(h.ArchiveOffset));
  } else {
    out += "  \"header\": null,\n";
  }
  if (r.setup_read) {
    out +=
        "  \"description\": {\"DisplayName\": " + JsonString(r.setup.DisplayName.str()) +
        Format(
            ", \"ProductFlags\": %llu, \"ProductFlags2\": %u, \"decoded_size\": %lld, "
            "\"archive_in_file\": %s, \"uninstaller_stripped\": %s, \"uninstaller_size\": %lld},\n",
            static_cast<unsigned long long>(r.setup.ProductFlags), r.setup.ProductFlags2,
            static_cast<long long>(r.description_size), r.archive_in_file ? "true" : "false",
            r.image.made ? "true" : "false", static_cast<long long>(r.image.uninstaller_size));
    // The whole decoded description, field by field.
    std::string setup = DescribeSetupDataJson(r.setup);
    setup.pop_back();  // its final line end
    for (size_t at = setup.find('\n'); at != std::string::npos; at = setup.find('\n', at + 3)) {
      setup.insert(at + 1, "  ");
    }
    out += "  \"setup\": " + setup + ",\n";
    out += Format(
        "  \"archive\": {\"chunks\": %lld, \"size\": %d, \"content_size\": %lld, \"ratio\": "
        "%.4f},\n",
        static_cast<long long>(r.chunk_count), r.header.ArchiveSize,
        static_cast<long long>(ContentTotal(r)), Ratio(r.header.ArchiveSize, ContentTotal(r)));
  } else {
    out += "  \"description\": null,\n  \"archive\": null,\n";
  }
  out += "  \"files\": [";
  for (size_t i = 0; i < r.files.size(); ++i) {
    const FileSummary& f = r.files[i];
    out += (i ? ",\n    " : "\n    ");
    out +=
        "{\"name\": " + JsonString(f.name) + ", \"kind\": " + JsonString(FileKindName(f.kind)) +
        Format(", \"flags\": %d, \"attributes\": %d, \"size\": %d", f.flags, f.attributes, f.size) +
        ", \"date\": " + JsonString(DateText(f.date)) + ", \"text\": " + JsonString(f.text) +
        ", \"target\": " + JsonString(f.target) + "}";
  }
  out += r.files.empty() ? "]\n" : "\n  ]\n";
  return out + "}\n";
}

}  // namespace tess::builder
