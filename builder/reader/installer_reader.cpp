/*
 * Checks an installer held in memory, from its section table to its last archive record, and
 * gathers the findings in an InstallerReport. Read goes through stages that build on each other:
 * locate the package, read its header, decode and parse the description, check the engine image,
 * then walk the archive. The first nonzero code goes to Fail and ends the run, leaving in the
 * report what was gathered before it. An optional visitor is offered the records and their
 * contents on the way.
 */
#include "builder/reader/installer_reader.h"

#include <cstring>

#include "builder/image/manifest_level.h"
#include "builder/reader/description_texts.h"
#include "builder/reader/offline_setup_hooks.h"
#include "package/archive_data.h"
#include "package/byte_reader.h"
#include "package/own_package.h"
#include "package/package_result.h"
#include "package/packed_block.h"
#include "package/pe_format.h"
#include "package/scramble.h"
#include "package/streaming_archive_reader.h"

namespace tess::builder {
namespace {

struct CodeText {
  int code;
  const char* text;
};
// ResultText takes the first row that matches, so a code listed twice would show only its first
// text.
constexpr CodeText kTexts[] = {
    {kNoInstallationData, "no section named .setup: this is a bare engine"},
    {kEngineVersionMismatch, "the package was built for another engine version"},
    {9, "the package section's PointerToRawData is 0"},
    {10, "the package section lies beyond the end of the file"},
    {19, "PacingTime above 9,999"},
    {20, "Magic is not 0xA4F23DE5"},
    {22, "PackedSize below 1 or not below 52,428,800"},
    {24, "LicenseTexts count outside 0..20"},
    {25, "checksum of the decoded description differs from DescriptionChecksum"},
    {26, "ReadmeTexts count outside 0..20"},
    {27, "FileCount negative"},
    {28, "a ContentSizes entry negative or above 0x40000000"},
    {29, "ArchiveSize negative"},
    {30, "language count 0 or above 200"},
    {31, "message count outside 1..10,000"},
    {32, "the description's EndMarker is wrong"},
    {35, "the bytes before the package section cannot be read"},
    {36, "FileAssociation count outside 0..1,000"},
    {37, "UninstallData count outside 0..1,000"},
    {38, "more than 1,001 FileDeletion records"},
    {39, "BitmapSize outside 0..100"},
    {40, "EngineChecksum differs"},
    {41, "more than 1,000 AutoCloseEntry records"},
    {42, "the bytes behind the package section cannot be read"},
    {43, "position of the PE signature unreadable or outside 64..4096"},
    {44, "section count or section table unreadable, or the count outside 4..99"},
    {45, "PayloadSize negative"},
    {46, "the archive data's length differs from ArchiveSize"},
    {47, "the description block does not decode"},
    {48, "ShortcutRecord count outside 0..1,000"},
    {49, "a length, count or offset points outside the bytes that hold it"},
    {55, "the archive data's checksum differs from ArchiveChecksum"},
    {60, "an archive chunk does not decode"},
    {61, "an archive chunk's length below 1"},
    {62, "an archive chunk's checksum differs"},
    {63, "an archive chunk runs past the end of the archive data"},
    {65, "a file deletion's date value is not a date"},
    {70, "a file record has an empty name"},
    {71, "a file record's content size is negative"},
    {72, "a file record's content size is above 0x40000000"},
    {80, "archive data left after the last file record"},
    {83, "decoded chunk data left after the last file record"},
    {90, "a firewall line does not have four fields separated by \";\""},
    {100, "a file record's content checksum differs"},
    {110, "a file record has an invalid kind"},
};

// Returns false so that a stage can record its code and leave Read in one statement. A positive
// code gets a prefix, for example "corrupt-installer code 47: the description block does not
// decode"; other results show their text alone.
bool Fail(InstallerReport& r, int code) {
  r.result = code;
  r.failure = code > 0 ? "corrupt-installer code " + std::to_string(code) + ": " + ResultText(code)
                       : std::string(ResultText(code));
  if (code == kEngineVersionMismatch)
    r.failure +=
        " (" + r.header.EngineVersion.str() + ", this engine reads " + kEngineVersionText + ")";
  return false;
}

void ListSections(const std::string& file, InstallerReport& r) {
  const PackageSection& s = r.section;
  // The section table follows the optional header. With the PE format's 24 bytes of signature and
  // file header, a pe_offset of 128 and an optional header of 224 bytes, it starts at 376. The sum
  // is made in 64 bits so that large header values can't wrap.
  int64_t table = int64_t{s.pe_offset} + pe::kOptionalHeader + s.size_of_optional_header;
  for (int i = 0; i < s.number_of_sections; ++i) {
    int64_t e = table + i * pe::kSectionEntrySize;
    // The reads below are unchecked, so an entry that the end of the file cuts off must end the
    // list here.
    if (e + pe::kSectionEntrySize > static_cast<int64_t>(file.size())) break;
    const auto* p = reinterpret_cast<const uint8_t*>(file.data()) + e;
    SectionSummary sum;
    // A PE section name of eight characters has no terminating zero, hence the limit of 8.
    sum.name.assign(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), 8));
    sum.virtual_size = LoadU32(p + pe::kSectionVirtualSize);
    sum.virtual_address = LoadU32(p + pe::kSectionVirtualAddress);
    sum.raw_size = LoadU32(p + pe::kSectionSizeOfRawData);
    sum.raw_pointer = LoadU32(p + pe::kSectionPointerToRawData);
    r.sections.push_back(sum);
  }
}

bool Read(const std::string& file, InstallerReport& r, RecordVisitor* visitor) {
  MemoryByteSource source(file.data(), static_cast<int64_t>(file.size()));
  r.file_size = source.Size();
  if (int code = LocatePackage(source, &r.section)) {
    // A bare engine still has a section table worth showing. After other failures the table itself
    // may be what could not be read.
    if (code == kNoInstallationData) ListSections(file, r);
    return Fail(r, code);
  }
  ListSections(file, r);
  // Only the bytes before the package section are searched, so package data that resembles a
  // manifest can't be picked up.
  r.execution_level =
      ManifestLevelOf(std::string_view(file).substr(0, r.section.pointer_to_raw_data));
  const auto* package =
      reinterpret_cast<const uint8_t*>(file.data()) + r.section.pointer_to_raw_data;
  if (int code = ReadPackageHeader(package, r.section.package_length, &r.header))
    return Fail(r, code);
  r.header_read = true;

  String description = r.header.packed_block;
  // The scrambling lies over the packed bytes, so it has to be undone before the block is
  // unpacked; both steps work in place on description.
  ScrambleBlock(description.data(), description.length(), r.header.DescriptionChecksum);
  if (!DecodePackedBlock(description, kPackedBlockMaxOutput))
    return Fail(r, kCorruptDescriptionBlock);
  r.description_size = description.length();
  OfflineSetupHooks hooks;
  SetupReadOptions options;
  options.description_checksum = r.header.DescriptionChecksum;
  int code = ReadSetupData(description.bytes(), description.length(), options, hooks, r.setup);
  if (code) return Fail(r, code);
  // Set only after a successful parse, so it tells a report's reader whether setup can be used.
  r.setup_read = true;
  r.archive_in_file = r.setup.ArchiveInFile != 0;

  // The package's own flags decide how the image is checked, which is why this stage has to wait
  // for the parsed description.
  EngineImageRequest request;
  request.check_engine_checksum = r.setup.Flag(32);
  request.strip_package = r.setup.Flag2(5);
  request.engine_checksum = r.header.EngineChecksum;
  if (r.archive_in_file)
    request.archive_in_file_position =
        int64_t{r.section.pointer_to_raw_data} + r.header.ArchiveOffset;
  if (int c = BuildEngineImage(source, r.section, request, &r.image)) return Fail(r, c);
  // The report keeps the other results of the image check but not the rebuilt bytes, which would
  // hold much of the file a second time.
  r.image.bytes = String();

  ArchiveLocation where;
  if (int c = LocateArchiveData(r.section, r.header, r.archive_in_file, &where)) return Fail(r, c);
  // The position counts from the start of the file when in_file is set, otherwise from the start
  // of the package section.
  const uint8_t* archive = where.in_file
                               ? reinterpret_cast<const uint8_t*>(file.data()) + where.position
                               : package + where.position;
  if (int c = CheckArchiveChecksum(archive, where.length, r.header)) return Fail(r, c);
  // The deletions run before any file is written.
  if (int c = DeletionDatesCode(r.setup)) return Fail(r, c);

  // The engine's own reader, long records streamed and their contents checked and
  // dropped, so both name the same code for the same archive.
  StreamingArchiveReader reader(archive, where.length, r.header.ContentSizes,
                                ArchiveOptionsFor(r.setup.ProductFlags));
  for (int32_t i = 0; i < r.header.FileCount; ++i) {
    FileRecord record;
    int c = reader.Next(&record);
    // The visitor sees only records whose header was read without error, and may return null to
    // pass over the contents.
    ContentSink* sink = c == kPackageOk && visitor ? visitor->Open(record) : nullptr;
    if (c == kPackageOk && sink && !reader.content_pending()) {
      // A record read whole has had its checksum checked already.
      sink->Write(record.content(), record.content_size);
    }
    // Also called with a null sink, so that unwanted contents are still read and their errors
    // reported.
    if (c == kPackageOk) c = reader.ReadContent(sink);
    // Updated before the code is examined, so a failed report still says how many chunks were
    // read.
    r.chunk_count = reader.chunks_read();
    if (c) return Fail(r, c);
    // Not reached when the contents fail: a visitor that got Open without Close must treat what it
    // received as incomplete.
    if (visitor) visitor->Close(record);
    r.files.push_back({record.name.str(), record.kind, record.flags, record.attributes, record.date,
                       record.text.str(), record.target.str(), record.content_size});
  }
  r.chunk_count = reader.chunks_read();
  // Only after the last record can leftover archive or chunk data be told from data still to come.
  if (int c = reader.Finish()) return Fail(r, c);
  // The firewall exceptions are made after the files are in place.
  if (int c = FirewallLinesCode(r.setup)) return Fail(r, c);
  return true;
}

}  // namespace

const char* ResultText(int result) {
  for (const CodeText& t : kTexts)
    if (t.code == result) return t.text;
  return "unknown check";
}

// Read's bool can be dropped because Fail has already put the code and its text into the report.
InstallerReport ReadInstaller(const std::string& file, RecordVisitor* visitor) {
  InstallerReport r;
  Read(file, r, visitor);
  return r;
}

}  // namespace tess::builder
