// tess-mutate: breaks one field of a good installer so that exactly one check of the
// engine fails, fixing the checksums around the field where the change would
// otherwise trip an earlier check.
//
//   tess-mutate IN OUT FIELD [VALUE]
//
// Fields (the check that then fails, when VALUE is left at its default):
//   e_lfanew VALUE            the PE signature position (43 for 63 or 4097)
//   sections VALUE            NumberOfSections (44 for 3 or 100)
//   raw-pointer VALUE         the package section's PointerToRawData (9 for 0)
//   magic VALUE               Magic (20)
//   engine-version TEXT       EngineVersion, same length as "27.0.3" (version message)
//   packed-size VALUE         PackedSize (22 for 0 or 52428800)
//   payload-size VALUE        PayloadSize (45 for -1)
//   file-count VALUE          FileCount (27 for -1)
//   archive-size VALUE        ArchiveSize (29 for -1, 46 for another length)
//   content-size INDEX VALUE  a ContentSizes entry (28 for 0x40000001)
//   description               one byte of the stored description block (47)
//   description-checksum      DescriptionChecksum, the block re-scrambled under it (25)
//   archive                   one byte of the archive data, its checksum left (55)
//   chunk-length VALUE        the first chunk's length, archive checksum fixed (61 for 0,
//                             63 for one past the end of the archive)
// Archive edits that keep its length, every checksum around the edit fixed. The record
// edits need plain chunks (an installer built at level store); the first record must
// lie in the first chunk and the last record in the last chunk:
//   chunk-byte                one stored byte of the first chunk, its checksum left (62
//                             when chunk checksums are verified)
//   chunk-output-size [DELTA] the first packed chunk announces DELTA bytes more (default 1;
//                             60, also for -1)
//   record-kind VALUE         the first record's kind (110 for 2)
//   record-empty-name         the first record's name moved into its text field (70)
//   record-length VALUE       the first record's length prefix (63 for 0x7fffffff or -1:
//                             the archive ends before such a record is complete)
//   content-checksum          the first record's content checksum (100)
//   trailing-bytes            the last record one name byte shorter, a stray byte after it
//                             in the last chunk (83)
//   extra-chunk               the last record nine name bytes shorter, those bytes a
//                             one-byte chunk after the last record (80)
//   truncate BYTES            cuts BYTES from the end of the file
//   strip                     writes the uninstaller image instead (no mutation)
//
// Fields of the decoded description, written back packed and scrambled under the
// description's new checksum, so only the description's own checks can fail (archive
// data in the package section only):
//   description-cut BYTES     the description ends BYTES early (32)
//   end-marker                the end marker changed (32)
//   pacing-time VALUE         PacingTime (19 for 10000)
//   languages 0               no language at all (30)
//   license-texts COUNT       that many licence texts (24 for 21)
//   deletions COUNT           that many FileDeletion records (38 for 1002)
//   close-programs COUNT      that many AutoCloseEntry records (41 for 1001)
//   firewall TEXT             the firewall text ("8080;Web\r\n", three fields: 90)
//   deletion-date VALUE       one more FileDeletion record at installation, "earlier
//                             than VALUE", for every file of the installation folder
//                             (65 for "13/45/2020" once a file is there)
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "builder/reader/installer_reader.h"
#include "core/checksum.h"
#include "package/byte_reader.h"
#include "package/byte_source.h"
#include "package/engine_image.h"
#include "package/pe_format.h"
#include "package/scramble.h"
#include "tests/tools/archive_mutations.h"
#include "tests/tools/description_mutations.h"

namespace {

using namespace tess;

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "tess-mutate: %s\n", message.c_str());
  std::exit(2);
}

uint8_t* At(std::string& f, int64_t pos) {
  if (pos < 0 || pos + 4 > static_cast<int64_t>(f.size())) Die("position outside the file");
  return reinterpret_cast<uint8_t*>(f.data()) + pos;
}

int64_t Number(const char* text) { return std::stoll(text, nullptr, 0); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) Die("usage: tess-mutate IN OUT FIELD [VALUE...]");
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) Die(std::string(argv[1]) + ": cannot be read");
  std::string f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string field = argv[3];
  auto value = [&](int i) -> const char* {
    if (argc <= 3 + i) Die(field + " needs a value");
    return argv[3 + i];
  };

  builder::InstallerReport r = builder::ReadInstaller(f);
  if (!r.header_read && field != "e_lfanew" && field != "sections" && field != "truncate")
    Die("the input is not a readable installer: " + r.failure);
  const PackageSection& s = r.section;
  const PackageHeader& h = r.header;
  const int64_t pkg = s.pointer_to_raw_data;
  const int64_t after_version = pkg + 4 + h.EngineVersion.length() + 1;
  // Offsets of the fields behind the version text.
  const int64_t packed_size = after_version, payload = after_version + 12,
                file_count = after_version + 16, archive_size = after_version + 20,
                archive_checksum = after_version + 24, content_sizes = after_version + 28;
  const int64_t archive_start = r.archive_in_file || r.header_read ? pkg + h.ArchiveOffset : 0;

  if (field == "e_lfanew") {
    StoreU16(At(f, pe::kPeOffsetField), static_cast<uint16_t>(Number(value(1))));
  } else if (field == "sections") {
    uint32_t n = LoadU32(At(f, pe::kPeOffsetField));
    StoreU16(At(f, n + pe::kNumberOfSections), static_cast<uint16_t>(Number(value(1))));
  } else if (field == "raw-pointer") {
    StoreU32(At(f, s.entry_position + pe::kSectionPointerToRawData),
             static_cast<uint32_t>(Number(value(1))));
  } else if (field == "magic") {
    StoreU32(At(f, pkg), static_cast<uint32_t>(Number(value(1))));
  } else if (field == "engine-version") {
    std::string v = value(1);
    if (static_cast<int32_t>(v.size()) != h.EngineVersion.length())
      Die("the version must keep its length");
    f.replace(pkg + 4, v.size(), v);
  } else if (field == "packed-size") {
    StoreU32(At(f, packed_size), static_cast<uint32_t>(Number(value(1))));
  } else if (field == "payload-size") {
    StoreU32(At(f, payload), static_cast<uint32_t>(Number(value(1))));
  } else if (field == "file-count") {
    StoreU32(At(f, file_count), static_cast<uint32_t>(Number(value(1))));
  } else if (field == "archive-size") {
    StoreU32(At(f, archive_size), static_cast<uint32_t>(Number(value(1))));
  } else if (field == "content-size") {
    int64_t index = Number(value(1));
    if (index < 0 || index >= h.FileCount) Die("no such ContentSizes entry");
    StoreU32(At(f, content_sizes + 4 * index), static_cast<uint32_t>(Number(value(2))));
  } else if (field == "description") {
    // A byte early in the stored block: the block head no longer decodes.
    *At(f, pkg + h.ArchiveOffset - h.PackedSize + 1) ^= 0xFF;
  } else if (field == "description-checksum") {
    // A different DescriptionChecksum, with the block re-scrambled under it as its key:
    // the block still decodes, but the decoded description no longer matches.
    uint32_t key = h.DescriptionChecksum ^ 0x00010000;
    uint8_t* block = At(f, pkg + h.ArchiveOffset - h.PackedSize);
    ScrambleBlock(block, h.PackedSize, h.DescriptionChecksum);
    ScrambleBlock(block, h.PackedSize, key);
    StoreU32(At(f, after_version + 4), key);
  } else if (field == "archive") {
    if (h.ArchiveSize < 1) Die("the archive is empty");
    *At(f, archive_start + h.ArchiveSize / 2) ^= 0x5A;
  } else if (field == "chunk-length") {
    if (h.ArchiveSize < 8) Die("the archive has no chunk");
    StoreU32(At(f, archive_start), static_cast<uint32_t>(Number(value(1))));
    StoreU32(At(f, archive_checksum), PackageChecksum(At(f, archive_start), h.ArchiveSize));
  } else if (IsArchiveMutation(field)) {
    MutateArchive(f, r, archive_start, archive_checksum, field, argc > 4 ? argv[4] : nullptr);
  } else if (field == "truncate") {
    int64_t cut = Number(value(1));
    if (cut < 0 || cut > static_cast<int64_t>(f.size())) Die("cannot cut that much");
    f.resize(f.size() - cut);
  } else if (field == "strip") {
    MemoryByteSource source(f.data(), static_cast<int64_t>(f.size()));
    EngineImageRequest request;
    request.strip_package = true;
    if (r.archive_in_file) request.archive_in_file_position = archive_start;
    EngineImage image;
    if (BuildEngineImage(source, s, request, &image) != 0 || !image.made)
      Die(std::string("no image: ") + image.fallback_reason);
    f.assign(image.bytes.view());
  } else if (IsDescriptionMutation(field)) {
    MutateDescription(f, r, field, argc > 4 ? argv[4] : nullptr);
  } else {
    Die("unknown field " + field);
  }

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(f.data(), static_cast<std::streamsize>(f.size()));
  if (!out) Die(std::string(argv[2]) + ": cannot be written");
  return 0;
}
