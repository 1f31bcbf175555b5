// Results of the package readers.
//
// The readers never stop the run themselves: they return 0 on success, a positive
// corrupt-installer code naming the failed check, or one of the negative outcomes below
// that end the run with a message of their own. The engine-side wrappers in
// own_package.h turn a result into the matching stop; tests, fuzzers and the builder's
// verifier call the readers directly. The numbers are part of the product (users quote
// them): never renumber, only append.
#pragma once

namespace tess {

constexpr int kPackageOk = 0;
// The file has no section named ".setup": the bare engine was started.
constexpr int kNoInstallationData = -1;
// The header's EngineVersion is not this engine's version.
constexpr int kEngineVersionMismatch = -2;

// Corrupt-installer codes raised by the container and archive readers.
enum CorruptCode : int {
  kCorruptRawDataPointer = 9,    // the package section's PointerToRawData is 0
  kCorruptSectionPosition = 10,  // the package section lies beyond the end of the file
  kCorruptMagic = 20,            // Magic is not kPackageMagic
  kCorruptPackedSize = 22,       // PackedSize outside 1..52,428,799
  kCorruptFileCount = 27,        // FileCount negative
  kCorruptContentSize = 28,      // a ContentSizes entry outside 0..0x40000000
  kCorruptArchiveSize = 29,      // ArchiveSize negative
  kCorruptEnginePrefix = 35,     // the bytes before the package section cannot be read
  kCorruptEngineChecksum = 40,
  kCorruptEngineTail = 42,        // the bytes behind the package section cannot be read
  kCorruptPeOffset = 43,          // PE signature position unreadable or outside 64..4096
  kCorruptSectionCount = 44,      // section count or table unreadable, or outside 4..99
  kCorruptPayloadSize = 45,       // PayloadSize negative
  kCorruptArchiveLength = 46,     // the archive data's length differs from ArchiveSize
  kCorruptDescriptionBlock = 47,  // the description block does not decode
  // A length, count or offset of the package points outside the bytes that hold it:
  // outside the package section (as it exists both in the file and in memory), the
  // archive data's region, or a file record's body.
  kCorruptOutOfBounds = 49,
  kCorruptArchiveChecksum = 55,
  kCorruptChunkDecode = 60,
  kCorruptChunkLength = 61,  // an archive chunk's length below 1
  kCorruptChunkChecksum = 62,
  kCorruptChunkPastEnd = 63,  // a chunk (or its 8-byte head) runs past the archive
  kCorruptEmptyFileName = 70,
  kCorruptNegativeContentSize = 71,
  kCorruptContentTooLarge = 72,
  kCorruptArchiveLeftOver = 80,  // archive data left after the last file record
  kCorruptQueueLeftOver = 83,    // decoded chunk data left after the last file record
  kCorruptContentChecksum = 100,
  kCorruptFileKind = 110,
};

}  // namespace tess
