#include "tests/tools/description_mutations.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "builder/encode/encoder.h"
#include "builder/image/pe_editor.h"
#include "core/checksum.h"
#include "package/byte_reader.h"
#include "package/byte_source.h"
#include "package/engine_image.h"
#include "package/package_header.h"
#include "package/packed_block.h"
#include "package/pe_format.h"
#include "package/scramble.h"
#include "package/setup_data.h"

namespace tess {
namespace {

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "tess-mutate: %s\n", message.c_str());
  std::exit(2);
}

const char* Required(const std::string& field, const char* value) {
  if (!value) Die(field + " needs a value");
  return value;
}

// Base 0 lets the prefix choose the notation: "16" and "0x10" both give 16, and "020" does too, as
// octal.
int64_t Number(const char* text) { return std::stoll(text, nullptr, 0); }

// Reads a description back without a system and without filling in anything the
// engine would: folders stay as stored, so writing it again changes only the defaults
// of empty fields into the values they stand for.
class StoredValueHooks : public SetupDataHooks {
 public:
  void CreateInstallerWindow(const SetupData&) override {}
  bool IsServer2003OrLaterNotXp() override { return true; }
  bool DisableFsRedirection() override { return true; }
  String WindowsDirectory() override { return "<os>"; }
  String ProgramFilesFolder() override { return ""; }
  String CommonAppDataFolder() override { return ""; }
  String CommonFilesFolder() override { return ""; }
  String UserProgramsFolder() override { return ""; }
  void ExpandPathVariables(String&, const SetupData&) override {}
  void ExpandTextPlaceholders(String&, const SetupData&) override {}
  String ResolvePath(const String& path, const String&) override { return path; }
};

// Works on a copy, so the report's header keeps its block. The same ScrambleBlock call that
// WithDescription uses to scramble undoes it here, which needs the same key, DescriptionChecksum.
// Decoding then replaces the block by its output.
String DecodedDescription(const PackageHeader& h) {
  String block = h.packed_block;
  ScrambleBlock(block.data(), block.length(), h.DescriptionChecksum);
  if (!DecodePackedBlock(block, kPackedBlockMaxOutput)) Die("the description does not decode");
  return block;
}

// The reader is handed only the bytes, not the stored checksum, so its checksum test is switched
// off. A non-zero code from it ends the program.
SetupData StoredSetupData(const String& description) {
  StoredValueHooks hooks;
  SetupReadOptions options;
  options.verify_checksum = false;
  SetupData d;
  if (int code = ReadSetupData(description.bytes(), description.length(), options, hooks, d))
    Die("the description does not read back (code " + std::to_string(code) + ")");
  return d;
}

// The range is tested on the 64-bit number, before narrowing, so a huge value cannot wrap into an
// acceptable count. Both 0 and 100000 are allowed.
int32_t Count(const char* text) {
  int64_t n = Number(text);
  if (n < 0 || n > 100000) Die("a count of 0 to 100000 is needed");
  return static_cast<int32_t>(n);
}

// The installer again with another decoded description: the package section is built
// anew on the uninstaller image (the engine as it was), holding the same header fields
// and archive data, the description packed and scrambled under its own checksum.
std::string WithDescription(const std::string& f, const builder::InstallerReport& r,
                            const String& description) {
  const PackageSection& s = r.section;
  PackageHeader h = r.header;
  // The archive is copied below from an offset inside the package section's raw data, which holds
  // only when it is stored there.
  if (r.archive_in_file)
    Die("the description can only be replaced with the archive in the section");
  MemoryByteSource source(f.data(), static_cast<int64_t>(f.size()));
  EngineImageRequest request;
  request.strip_package = true;
  EngineImage image;
  if (BuildEngineImage(source, s, request, &image) != 0 || !image.made)
    Die(std::string("no engine image: ") + image.fallback_reason);
  std::string engine(image.bytes.view());
  builder::EngineLayout layout = builder::InspectEngine(engine);
  // Read before the image is changed; it tells FinishImageChecksum at the end whether the engine
  // carried a non-zero PE checksum.
  const bool had_checksum =
      LoadU32(reinterpret_cast<const uint8_t*>(engine.data()) + layout.pe_offset + pe::kCheckSum);

  std::vector<uint8_t> packed = EncodePackedBlock(
      std::span<const uint8_t>(description.bytes(), static_cast<size_t>(description.length())),
      CompressionLevel::kFast);
  // The checksum is taken over the plain description and is also the scramble key, so it must be
  // known before the packed bytes are scrambled.
  h.DescriptionChecksum = PackageChecksum(description.bytes(), description.length());
  ScrambleBlock(packed.data(), static_cast<int64_t>(packed.size()), h.DescriptionChecksum);
  h.PackedSize = static_cast<int32_t>(packed.size());
  // ArchiveOffset counts from the section's start: raw data at 0x600 and an offset of 0x200 put
  // the archive at 0x800 in the file. The old header is used because the old file is being read.
  const int64_t archive_start = int64_t{s.pointer_to_raw_data} + r.header.ArchiveOffset;
  if (h.ArchiveSize < 0 || archive_start + h.ArchiveSize > static_cast<int64_t>(f.size()))
    Die("the archive data lies outside the file");
  const std::string archive(f, static_cast<size_t>(archive_start),
                            static_cast<size_t>(h.ArchiveSize));
  const int64_t header_length = PackageHeaderLength(h.EngineVersion, h.FileCount);
  // With a header of 300 bytes, 500 packed bytes and an archive of 2000, the payload is 2800
  // bytes.
  h.PayloadSize = static_cast<int32_t>(header_length + h.PackedSize + h.ArchiveSize);

  // A zero-filled section of the final size goes in first. EngineChecksum covers the image up to
  // that section and is itself a header field, so the section must be placed before the header can
  // be written.
  std::string section(static_cast<size_t>(h.PayloadSize), '\0');
  builder::AddedSection added =
      builder::AddPackageSection(engine, layout, section, static_cast<uint32_t>(h.PayloadSize));
  const int64_t start = layout.pe_offset + pe::kEngineChecksumStart;
  h.EngineChecksum = PackageChecksum(engine.data() + start, added.pointer_to_raw_data - start);
  section = std::string(WritePackageHeader(h).view());
  section.append(reinterpret_cast<const char*>(packed.data()), packed.size());
  section += archive;
  // Overwrites the zeros in place, so the section must come out exactly PayloadSize bytes long.
  std::copy(section.begin(), section.end(), engine.begin() + added.pointer_to_raw_data);
  // Must come last, since a PE checksum covers the whole file, the package section included.
  builder::FinishImageChecksum(engine, layout, had_checksum);
  return engine;
}

// Applies a description field; false when the field is not one of them.
bool EditDescription(const std::string& field, const char* given, String& description) {
  auto value = [&] { return Required(field, given); };
  if (field == "description-cut") {
    int64_t cut = Number(value());
    if (cut < 1 || cut >= description.length()) Die("cannot cut that much");
    description.SetLength(static_cast<int32_t>(description.length() - cut));
    return true;
  }
  if (field == "end-marker") {
    if (description.length() < 4) Die("the description has no end marker");
    uint8_t* marker = reinterpret_cast<uint8_t*>(description.data()) + description.length() - 4;
    StoreU32(marker, LoadU32(marker) ^ 0x01000000);
    return true;
  }
  SetupData d;
  if (field == "pacing-time") {
    d = StoredSetupData(description);
    d.PacingTime = static_cast<uint16_t>(Number(value()));
  } else if (field == "languages") {
    if (Number(value()) != 0) Die("only 0 languages can be asked for");
    d = StoredSetupData(description);
    d.Languages.names.Clear();
    d.Languages.messages.Clear();
  } else if (field == "license-texts") {
    d = StoredSetupData(description);
    d.LicenseTexts.Clear();
    for (int32_t i = 0, n = Count(value()); i < n; ++i)
      d.LicenseTexts.Add(String(("Licence " + std::to_string(i + 1) + "\r\n").c_str()));
  } else if (field == "deletions") {
    d = StoredSetupData(description);
    d.FileDeletions.Clear();
    for (int32_t i = 0, n = Count(value()); i < n; ++i) {
      FileDeletion& r = d.FileDeletions.Emplace();
      r.pattern = String(("%InstallDir%\\stale" + std::to_string(i) + ".tmp").c_str());
    }
  } else if (field == "firewall") {
    d = StoredSetupData(description);
    d.FirewallText = String(value());
  } else if (field == "deletion-date") {
    // One more record that applies at installation and compares each file of the
    // installation folder with VALUE read as a date.
    d = StoredSetupData(description);
    FileDeletion& r = d.FileDeletions.Emplace();
    r.pattern = "%InstallDir%\\*.*";
    r.condition = 2;  // earlier than the date
    r.value = String(value());
    r.flags = 0x04;  // at installation
  } else if (field == "close-programs") {
    d = StoredSetupData(description);
    d.AutoCloseEntries.Clear();
    for (int32_t i = 0, n = Count(value()); i < n; ++i) {
      AutoCloseEntry& e = d.AutoCloseEntries.Emplace();
      e.class_pattern = String(("NoSuchWindowClass" + std::to_string(i)).c_str());
      e.program_name = "Nothing";
      e.phase = 1;
    }
  } else {
    return false;
  }
  description = WriteSetupData(d);
  return true;
}

}  // namespace

bool IsDescriptionMutation(const std::string& field) {
  for (const char* name :
       {"description-cut", "end-marker", "pacing-time", "languages", "license-texts", "deletions",
        "firewall", "deletion-date", "close-programs"}) {
    if (field == name) return true;
  }
  return false;
}

void MutateDescription(std::string& f, const builder::InstallerReport& report,
                       const std::string& field, const char* value) {
  if (!report.header_read) Die("the input has no readable package header: " + report.failure);
  String description = DecodedDescription(report.header);
  if (!EditDescription(field, value, description)) Die("unknown field " + field);
  // f is replaced only after every step has succeeded.
  f = WithDescription(f, report, description);
}

}  // namespace tess
