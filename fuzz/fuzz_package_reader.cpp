// Reads arbitrary bytes as an installer: the PE walk to the package section, the
// header, the description block (unscrambled and decoded) and every archive record.
#include <cstdint>

#include "core/string.h"
#include "package/archive_reader.h"
#include "package/byte_source.h"
#include "package/package_header.h"
#include "package/package_locator.h"
#include "package/package_result.h"
#include "package/packed_block.h"
#include "package/scramble.h"
#include "package/streaming_archive_reader.h"

namespace {
// 1 << 20 is 1,048,576 bytes. The limit goes to the description decode and to each chunk decode,
// so a few input bytes announcing a huge block cannot use up the run.
constexpr int64_t kFuzzMaxOutput = 1 << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  tess::MemoryByteSource file(data, static_cast<int64_t>(size));
  tess::PackageSection section;
  if (tess::LocatePackage(file, &section) != tess::kPackageOk) return 0;
  tess::String package;
  if (!tess::ReadBytesAt(file, section.pointer_to_raw_data, section.package_length, &package)) {
    return 0;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(package.data());
  tess::PackageHeader header;
  if (tess::ReadPackageHeader(bytes, package.length(), &header) != tess::kPackageOk) return 0;

  // Unscrambling works in place, so it gets its own copy of the block. The decode result is
  // dropped on purpose: a description that does not decode must not keep the archive from being
  // read.
  tess::String description = header.packed_block;
  tess::ScrambleBlock(description.data(), description.length(), header.DescriptionChecksum);
  tess::DecodePackedBlock(description, kFuzzMaxOutput);

  // An offset equal to the package length passes and gives the reader an empty archive; a larger
  // one would make the length passed below negative.
  if (header.ArchiveOffset > package.length()) return 0;
  // The same bytes are read as plain and then as packed chunks. Each pass has its own reader, so
  // an error in the first does not stop the second.
  for (bool packed : {false, true}) {
    tess::ArchiveReadOptions options;
    options.packed_chunks = packed;
    options.verify_chunk_checksums = true;
    options.decode = [](tess::String& block) {
      return tess::DecodePackedBlock(block, kFuzzMaxOutput);
    };
    tess::StreamingArchiveReader reader(bytes + header.ArchiveOffset,
                                        package.length() - header.ArchiveOffset,
                                        header.ContentSizes, options);
    tess::FileRecord record;
    int result = tess::kPackageOk;
    while (result == tess::kPackageOk && reader.records_read() < reader.record_count()) {
      result = reader.Next(&record);
      // With no sink the content is still read through, which brings the reader to the next
      // record.
      if (result == tess::kPackageOk) result = reader.ReadContent(nullptr);
    }
    if (result == tess::kPackageOk) reader.Finish();
  }
  return 0;
}
