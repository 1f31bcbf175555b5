// The package container: checksum and scrambling vectors, the PE walk to the package
// section, the header checks and where the archive data lies.
#include <gtest/gtest.h>

#include <string>

#include "core/checksum.h"
#include "package/archive_data.h"
#include "package/byte_reader.h"
#include "package/package_header.h"
#include "package/package_locator.h"
#include "package/package_result.h"
#include "package/scramble.h"
#include "package/version_compare.h"
#include "tests/unit/package/pe_fixture.h"

namespace tess {
namespace {

using fixture::Put16;
using fixture::Put32;

// Builds small PE files, package headers and section records in memory and compares what the
// package code returns with literal results. The locating tests patch bytes of a fixture file,
// pass it to LocatePackage through a MemoryByteSource and inspect the PackageSection. The header
// tests serialize a HeaderFixture, whose Bytes() has to run before PayloadSize means anything, and
// parse it back through ReadHeader. The archive tests skip both steps and give LocateArchiveData a
// hand-filled section and header. Tests share no state, but within a table of cases a failed
// ASSERT ends the whole test, so later cases then go unrun.
uint32_t Checksum(const std::string& s) { return PackageChecksum(s.data(), s.size()); }

// The result is the seed plus the little-endian words, the signed tail bytes and the length. For
// "abc" there is no full word: 0x61 + 0x62 + 0x63 + 3 = 0x129, and 0x79E2BC9D + 0x129 =
// 0x79E2BDC6.
TEST(PackageChecksum, Vectors) {
  struct Case {
    std::string bytes;
    uint32_t expected;
  } cases[] = {
      {"", 0x79E2BC9D},
      {"abc", 0x79E2BDC6},
      // Tail bytes are signed: 0xFF counts as -1, then the length 1 is added.
      {"\xFF", 0x79E2BC9D},
      {"\x80", 0x79E2BC9D - 128 + 1},
      // One little-endian word and the length.
      {std::string("\x01\x00\x00\x00", 4), 0x79E2BC9D + 1 + 4},
      {std::string("\x00\x00\x00\x80\x7F", 5), 0x79E2BC9D + 0x80000000u + 0x7F + 5},
      // The sum wraps modulo 2^32.
      {std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8), 0x79E2BC9Du - 2 + 8},
  };
  // The size is streamed instead of the bytes because several inputs hold NUL or unprintable
  // characters.
  for (const Case& c : cases) EXPECT_EQ(Checksum(c.bytes), c.expected) << c.bytes.size();
  // A null pointer or a negative length gives the bare seed: the length is not added, so the
  // result equals that of empty input.
  EXPECT_EQ(PackageChecksum(nullptr, 5), kPackageChecksumSeed);
  EXPECT_EQ(PackageChecksum("abc", -1), kPackageChecksumSeed);
}

// The key 0x11223344 is applied in little-endian order, so the first byte meets 0x44. After each
// full word the tail starts again at the low key byte, which is why byte 5 of the five-byte case
// is 0x44 and not some further key byte.
TEST(ScrambleBlock, XorsWordsThenTailBytesWithTheLowKeyBytes) {
  struct Case {
    size_t length;
    std::string expected;
  } cases[] = {
      {0, ""},
      {1, "\x44"},
      {3, "\x44\x33\x22"},
      {4, "\x44\x33\x22\x11"},
      {5, "\x44\x33\x22\x11\x44"},
      {7, "\x44\x33\x22\x11\x44\x33\x22"},
      {8, "\x44\x33\x22\x11\x44\x33\x22\x11"},
  };
  for (const Case& c : cases) {
    // XOR with zero leaves the key itself, so the expected strings are the key stream for each
    // length.
    std::string bytes(c.length, '\0');
    ScrambleBlock(bytes.data(), bytes.size(), 0x11223344);
    EXPECT_EQ(bytes, c.expected) << c.length;
  }
  // The text is 32 bytes, a whole number of words, so this round trip covers the word loop; the
  // tail bytes are covered by the table above.
  std::string text = "The scrambled description block.";
  std::string copy = text;
  ScrambleBlock(copy.data(), copy.size(), 0xA5C3F00D);
  // Without this check a ScrambleBlock that did nothing would pass the round trip below.
  EXPECT_NE(copy, text);
  // The same call scrambles and restores, since applying XOR twice with one key cancels out.
  ScrambleBlock(copy.data(), copy.size(), 0xA5C3F00D);
  EXPECT_EQ(copy, text);
}

TEST(ByteReader, RefusesReadsPastTheEndWithoutMoving) {
  // The length passed to the reader is 9, so the literal's own NUL lies outside it. A reader that
  // searched for a terminator beyond its length would wrongly accept "cdefgh" as text.
  const char data[] = "ab\0cdefgh";  // 9 bytes and the literal's own NUL
  ByteReader r(data, 9);
  String text;
  ASSERT_TRUE(r.ReadText(&text));
  EXPECT_EQ(text, "ab");
  // The cursor moves past the terminator as well: two letters and one NUL.
  EXPECT_EQ(r.position(), 3);
  // No NUL in "cdefgh": the text is refused and the cursor stays.
  EXPECT_FALSE(r.ReadText(&text));
  EXPECT_EQ(r.position(), 3);
  String bytes;
  // Six bytes are left, so 7 is the smallest count that is too large. INT64_MAX would overflow a
  // check written as position + n > size, and the negative counts must not move the cursor
  // backwards.
  for (int64_t n : {int64_t{7}, int64_t{-1}, INT64_MAX, INT64_MIN})
    EXPECT_FALSE(r.Take(n, &bytes)) << n;
  EXPECT_EQ(r.position(), 3);
  uint32_t word;
  // The cursor goes from 3 to 6, leaving three bytes, one too few for a 32-bit word.
  ASSERT_TRUE(r.Skip(3));
  EXPECT_TRUE(r.ReadU32(&word) == false);
  // Taking exactly the rest succeeds, and getting "fgh" shows that the failed word read consumed
  // nothing.
  EXPECT_TRUE(r.Take(3, &bytes));
  EXPECT_EQ(bytes, "fgh");
  EXPECT_TRUE(r.AtEnd());
}

// Numeric parts compare by value and not as text, so 1.10 is above 1.9. A version with further
// parts is above its own prefix, even when the extra part is 0. The longest numbers here exceed 64
// bits too, so converting parts to a built-in integer would not keep these results.
TEST(VersionCompare, OrdersVersionTexts) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"27.0.3", "27.0.3", 0},
      {"27,0,3", "27.0.3", 0},
      {" 27.0.3 ", "27.0.3", 0},
      {"1.2", "1.2.0", -1},
      {"1.2", "1.2a", -1},
      {"x1.5", "1.5x", 0},
      {"1.10", "1.9", 1},
      {"2", "10", -1},
      {".5", "0.5", 0},
      {"27.0.4", "27.0.3", 1},
      {"", "", 0},
      {"", "1", -1},
      {"99999999999", "1", 1},
      {"1b", "1a", 1},
      // Build numbers beyond 32 bits order exactly; leading zeros do not count.
      {"1.0.20240101123", "1.0.20240101124", -1},
      {"20240101123", "2147483647", 1},
      {"2.99999999999999999999", "2.100000000000000000000", -1},
      {"099999999999", "99999999999", 0},
      {"1.0000000000000000000002", "1.1", 1},
  };
  for (const Case& c : cases) {
    int r = VersionCompare(c.a, c.b);
    // Only the sign of the result is checked, so VersionCompare may return any magnitude: 5
    // becomes 1 - 0 = 1 and -3 becomes 0 - 1 = -1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
}

// --- Locating the package section.

std::string SectionName(const char* name, size_t n) { return std::string(name, n); }

// The name has to match in full and in case: a longer name, a shorter one and an upper-case one
// all count as no package. The name with the embedded NUL is built with an explicit length,
// because a plain literal conversion would stop at the NUL and drop the X.
TEST(LocatePackage, WalksToTheExactSectionName) {
  struct Case {
    std::string name;
    int result;
  } cases[] = {
      {".setup", kPackageOk},
      {SectionName(".setup\0X", 8), kPackageOk},  // the name ends at its NUL
      {".setupX", kNoInstallationData},
      {".SETUP", kNoInstallationData},
      {".setu", kNoInstallationData},
  };
  for (const Case& c : cases) {
    fixture::PeSpec spec = fixture::EngineWithPackage("package bytes");
    spec.sections.back().name = c.name;
    fixture::PeFile pe = fixture::MakePe(spec);
    MemoryByteSource file(pe.bytes.data(), pe.bytes.size());
    PackageSection s;
    ASSERT_EQ(LocatePackage(file, &s), c.result) << c.name;
    // The section fields are only checked after success; nothing is expected of them when no
    // package is found.
    if (c.result != kPackageOk) continue;
    EXPECT_EQ(s.index, 4);
    EXPECT_EQ(s.pointer_to_raw_data, pe.raw_pointer[4]);
    EXPECT_EQ(s.virtual_address, pe.virtual_address[4]);
    // This is the file position of the section's own table entry, not of its data: four entries of
    // 40 bytes precede it.
    EXPECT_EQ(s.entry_position, pe.table + 4 * 40);
    EXPECT_EQ(s.package_length, 13);  // the virtual size, not the padded raw size
  }
}

// Both ends of each range are tried: a PE offset from 64 to 4096 and a section count from 4 to 99
// are accepted, and the next value on either side is refused with its own code.
TEST(LocatePackage, ChecksThePeOffsetAndTheSectionCount) {
  struct Case {
    uint16_t pe_offset;
    size_t sections;
    int result;
  } cases[] = {
      {64, 5, kPackageOk},
      {4096, 5, kPackageOk},
      {63, 5, kCorruptPeOffset},
      {4097, 5, kCorruptPeOffset},
      {0x80, 4, kPackageOk},
      {0x80, 99, kPackageOk},
      {0x80, 3, kCorruptSectionCount},
      {0x80, 100, kCorruptSectionCount},
  };
  for (const Case& c : cases) {
    fixture::PeSpec spec;
    spec.pe_offset = c.pe_offset;
    // The headers need the extra room: 99 table entries of 40 bytes take 3960 bytes, and a PE
    // header at 4096 only begins where 0x1000 bytes of headers would end.
    spec.size_of_headers = 0x2000;
    // Adds one section fewer than wanted, since .setup follows as the last. For 99 that gives .s0
    // to .s97 and .setup at index 98. As .setup is present in each case, a refusal comes from the
    // count and not from a missing package.
    for (size_t i = 0; i + 1 < c.sections; ++i)
      spec.sections.push_back({".s" + std::to_string(i), "x"});
    spec.sections.push_back({".setup", "package"});
    fixture::PeFile pe = fixture::MakePe(spec);
    MemoryByteSource file(pe.bytes.data(), pe.bytes.size());
    PackageSection s;
    EXPECT_EQ(LocatePackage(file, &s), c.result) << c.pe_offset << " " << c.sections;
  }
}

// Each cut falls inside a field or entry. 0x3D bytes hold one of the four bytes of e_lfanew at
// 0x3C, 0x80 + 7 holds one of the two count bytes at PE offset 6, and the last cut leaves 30 of
// the 40 bytes of the fifth entry.
TEST(LocatePackage, RejectsHeadersTheFileDoesNotHold) {
  fixture::PeFile pe = fixture::MakePe(fixture::EngineWithPackage("package"));
  const int64_t entry = pe.table + 4 * 40;
  struct Case {
    const char* what;
    std::string bytes;
    int result;
  } cases[] = {
      {"file shorter than the e_lfanew field", pe.bytes.substr(0, 0x3D), kCorruptPeOffset},
      {"file ends before the section count", pe.bytes.substr(0, 0x80 + 7), kCorruptSectionCount},
      {"file ends inside the section table", pe.bytes.substr(0, entry + 30), kCorruptSectionCount},
  };
  for (const Case& c : cases) {
    MemoryByteSource file(c.bytes.data(), c.bytes.size());
    PackageSection s;
    EXPECT_EQ(LocatePackage(file, &s), c.result) << c.what;
  }

  std::string zero_pointer = pe.bytes;
  // A zero pointer and a pointer beyond the file are told apart by different codes, so a change to
  // one check must not swallow the other.
  Put32(zero_pointer, entry + pe::kSectionPointerToRawData, 0);
  std::string beyond_file = pe.bytes;
  // One past the file size is the smallest pointer that lies beyond the file.
  Put32(beyond_file, entry + pe::kSectionPointerToRawData, pe.bytes.size() + 1);
  PackageSection s;
  MemoryByteSource a(zero_pointer.data(), zero_pointer.size());
  EXPECT_EQ(LocatePackage(a, &s), kCorruptRawDataPointer);
  MemoryByteSource b(beyond_file.data(), beyond_file.size());
  EXPECT_EQ(LocatePackage(b, &s), kCorruptSectionPosition);
}

// The length is the smallest of the virtual size, the raw size and what the file still holds from
// the section start. With 0x200 bytes cut off, 0x400 - 0x200 = 0x200 remain, which is below the
// virtual size of 0x300.
TEST(LocatePackage, PackageBytesAreWhatBothTheFileAndTheImageHold) {
  fixture::PeFile pe = fixture::MakePe(fixture::EngineWithPackage(std::string(0x300, 'P')));
  const int64_t entry = pe.table + 4 * 40;
  struct Case {
    uint32_t virtual_size, raw_size;
    int64_t cut;  // bytes removed from the end of the file
    int64_t expected;
  } cases[] = {
      {0x300, 0x400, 0, 0x300},      // virtual size smaller than the raw size
      {0x5000, 0x400, 0, 0x400},     // raw size smaller: the rest is zero fill in memory
      {0, 0x400, 0, 0x400},          // virtual size 0 means the raw size
      {0x300, 0x400, 0x200, 0x200},  // the file ends inside the section
  };
  for (const Case& c : cases) {
    // Each case patches a fresh copy, so sizes and cuts do not carry over to the next one.
    std::string bytes = pe.bytes;
    Put32(bytes, entry + pe::kSectionVirtualSize, c.virtual_size);
    Put32(bytes, entry + pe::kSectionSizeOfRawData, c.raw_size);
    bytes.resize(bytes.size() - c.cut);
    MemoryByteSource file(bytes.data(), bytes.size());
    PackageSection s;
    ASSERT_EQ(LocatePackage(file, &s), kPackageOk);
    EXPECT_EQ(s.package_length, c.expected) << c.virtual_size << " " << c.raw_size;
  }
}

// --- The header.

struct HeaderFixture {
  PackageHeader header;
  std::string packed = "PACKED-BLOCK";
  std::string archive = "archive bytes";
  HeaderFixture() {
    header.PackedSize = static_cast<int32_t>(packed.size());
    header.FileCount = 2;
    // 0x40000000 is exactly 1 GiB, the largest content size the reader accepts, so the good header
    // also covers that limit.
    header.ContentSizes = {5, 0x40000000};
    header.ArchiveSize = static_cast<int32_t>(archive.size());
  }
  // Serializes twice because PayloadSize counts the header that contains it. The first pass only
  // measures; the field has a fixed width, so filling it in does not change the length. With the
  // default data that is 47 + 12 + 13 = 72. The value stays in the header member, and other tests
  // rely on that.
  std::string Bytes() {
    String head = WritePackageHeader(header);
    std::string out(head.view());
    header.PayloadSize = static_cast<int32_t>(out.size() + packed.size() + archive.size());
    head = WritePackageHeader(header);
    return std::string(head.view()) + packed + archive;
  }
};

int ReadHeader(const std::string& bytes, PackageHeader* header) {
  return ReadPackageHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), header);
}

TEST(PackageHeader, RoundTripsAndFindsTheArchiveOffset) {
  HeaderFixture f;
  // The three checksums differ in every byte, so fields read in the wrong order or with swapped
  // bytes would show up.
  f.header.DescriptionChecksum = 0x01020304;
  f.header.EngineChecksum = 0x0A0B0C0D;
  f.header.ArchiveChecksum = 0xDEADBEEF;
  std::string bytes = f.Bytes();
  PackageHeader h;
  ASSERT_EQ(ReadHeader(bytes, &h), kPackageOk);
  EXPECT_EQ(h.EngineVersion, "27.0.3");
  EXPECT_EQ(h.DescriptionChecksum, 0x01020304u);
  EXPECT_EQ(h.EngineChecksum, 0x0A0B0C0Du);
  EXPECT_EQ(h.ArchiveChecksum, 0xDEADBEEFu);
  EXPECT_EQ(h.ContentSizes, (Vector<int32_t>{5, 0x40000000}));
  EXPECT_EQ(h.packed_block, String(f.packed));
  // Magic, "27.0.3\0", seven words, two sizes, then the packed block.
  EXPECT_EQ(h.ArchiveOffset, 4 + 7 + 28 + 8 + 12);
  // Ties the length helper to the reader: 47 bytes for this version and two files, plus 12 packed
  // bytes, is the 59 expected above.
  EXPECT_EQ(h.ArchiveOffset, PackageHeaderLength(h.EngineVersion, 2) + h.PackedSize);
  EXPECT_EQ(bytes.substr(h.ArchiveOffset), f.archive);

  HeaderFixture empty;
  empty.header.FileCount = 0;
  empty.header.ContentSizes = {};
  // Reads into the same header object again, so the offset left by the first read has to be
  // replaced.
  ASSERT_EQ(ReadHeader(empty.Bytes(), &h), kPackageOk);
  EXPECT_EQ(h.ArchiveOffset, 4 + 7 + 28 + 12);  // the block follows the ninth field
}

// Each case spoils a good header and expects the code of the first check that fails. The packed
// size limit is exclusive: 52428800 is refused as a value, while 52428799 passes that check and
// then fails for lack of bytes. For the huge file count, "PACK" read as a little-endian word is
// 0x4B434150, above 0x40000000.
TEST(PackageHeader, EachFieldIsCheckedInReadingOrder) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, as the lambdas capture nothing; each changes the header
    // fields and leaves the packed and archive bytes alone.
    void (*mutate)(PackageHeader&);
    int result;
  } cases[] = {
      {"magic", [](PackageHeader& h) { h.Magic = 0xA4F23DE4; }, kCorruptMagic},
      {"version newer", [](PackageHeader& h) { h.EngineVersion = "27.0.4"; },
       kEngineVersionMismatch},
      {"version longer", [](PackageHeader& h) { h.EngineVersion = "27.0.3.1"; },
       kEngineVersionMismatch},
      {"version spelled with commas", [](PackageHeader& h) { h.EngineVersion = "27,0,3"; },
       kPackageOk},
      {"packed size 0", [](PackageHeader& h) { h.PackedSize = 0; }, kCorruptPackedSize},
      {"packed size at the limit", [](PackageHeader& h) { h.PackedSize = 52428800; },
       kCorruptPackedSize},
      {"packed size negative", [](PackageHeader& h) { h.PackedSize = -5; }, kCorruptPackedSize},
      {"packed size past the section", [](PackageHeader& h) { h.PackedSize = 52428799; },
       kCorruptOutOfBounds},
      {"payload negative", [](PackageHeader& h) { h.PayloadSize = -1; }, kCorruptPayloadSize},
      {"file count negative", [](PackageHeader& h) { h.FileCount = -1; }, kCorruptFileCount},
      // Entries are checked as they are read: the bytes after the two real entries
      // ("PACK") read as a size above 1 GiB before any read leaves the package.
      {"file count beyond the entries", [](PackageHeader& h) { h.FileCount = 0x20000000; },
       kCorruptContentSize},
      {"archive size negative", [](PackageHeader& h) { h.ArchiveSize = INT32_MIN; },
       kCorruptArchiveSize},
      {"content size above 1 GiB", [](PackageHeader& h) { h.ContentSizes[1] = 0x40000001; },
       kCorruptContentSize},
      {"content size negative", [](PackageHeader& h) { h.ContentSizes[0] = -1; },
       kCorruptContentSize},
      // The first failing check wins: a bad magic hides every later field.
      {"magic before packed size",
       [](PackageHeader& h) {
         // Two faults at once show the order of the checks: only the code of the earlier field may
         // come back.
         h.Magic = 0;
         h.PackedSize = 0;
       },
       kCorruptMagic},
      {"packed size before file count",
       [](PackageHeader& h) {
         h.PackedSize = 0;
         h.FileCount = -1;
       },
       kCorruptPackedSize},
  };
  for (const Case& c : cases) {
    HeaderFixture f;
    f.Bytes();  // sets PayloadSize for the good header
    c.mutate(f.header);
    // Calling Bytes() again here would recompute PayloadSize and undo the case that sets it to -1,
    // so the header is serialized directly.
    String head = WritePackageHeader(f.header);
    std::string bytes = std::string(head.view()) + f.packed + f.archive;
    PackageHeader h;
    EXPECT_EQ(ReadHeader(bytes, &h), c.result) << c.what;
  }
}

TEST(PackageHeader, EveryTruncationIsAnOutOfBoundsRead) {
  HeaderFixture f;
  std::string bytes = f.Bytes();
  // The reader needs 47 + 12 = 59 bytes, so the cuts from 0 to 58 fail.
  int64_t needed = PackageHeaderLength("27.0.3", 2) + f.header.PackedSize;
  PackageHeader h;
  for (int64_t cut = 0; cut < needed; ++cut)
    EXPECT_EQ(ReadHeader(bytes.substr(0, cut), &h), kCorruptOutOfBounds) << cut;
  // Succeeds although the archive bytes are gone and PayloadSize still says 72: reading the header
  // does not check that the archive is present. Where the archive lies is settled by
  // LocateArchiveData.
  EXPECT_EQ(ReadHeader(bytes.substr(0, needed), &h), kPackageOk);
}

// --- The archive data's region.

TEST(ArchiveData, LiesInsideItsRegionWithTheDeclaredLength) {
  PackageSection s;
  s.pointer_to_raw_data = 0x1000;
  s.package_length = 500;
  // The file goes on for 100 bytes behind the section, so the end of the section and the end of
  // the file give different lengths.
  s.file_size = 0x1000 + 600;
  PackageHeader h;
  h.ArchiveOffset = 100;
  struct Case {
    const char* what;
    bool in_file;
    int32_t payload, archive_size;
    int result;
    int64_t position, length;
  } cases[] = {
      {"in the section", false, 400, 300, kPackageOk, 100, 300},
      {"to the end of the section", false, 500, 400, kPackageOk, 100, 400},
      {"empty", false, 100, 0, kPackageOk, 100, 0},
      {"payload past the section", false, 501, 401, kCorruptOutOfBounds, 0, 0},
      // The length check comes first: an archive one byte longer than ArchiveSize is
      // that, even when its end lies past the section.
      {"payload one past the section", false, 501, 400, kCorruptArchiveLength, 0, 0},
      {"payload before the archive offset", false, 50, 0, kCorruptArchiveLength, 0, 0},
      {"length differs", false, 400, 299, kCorruptArchiveLength, 0, 0},
      {"in the file", true, 0, 500, kPackageOk, 0x1000 + 100, 500},
      {"appended bytes count into the length", true, 0, 499, kCorruptArchiveLength, 0, 0},
  };
  for (const Case& c : cases) {
    h.PayloadSize = c.payload;
    h.ArchiveSize = c.archive_size;
    ArchiveLocation where;
    ASSERT_EQ(LocateArchiveData(s, h, c.in_file, &where), c.result) << c.what;
    if (c.result != kPackageOk) continue;
    EXPECT_EQ(where.position, c.position) << c.what;
    EXPECT_EQ(where.length, c.length) << c.what;
  }
  std::string archive = "chunks";
  h.ArchiveChecksum = Checksum(archive);
  auto* p = reinterpret_cast<const uint8_t*>(archive.data());
  EXPECT_EQ(CheckArchiveChecksum(p, archive.size(), h), kPackageOk);
  // Dropping the last byte lowers the sum by 0x73 for the "s" and by 1 for the length, so the
  // stored checksum no longer matches.
  EXPECT_EQ(CheckArchiveChecksum(p, archive.size() - 1, h), kCorruptArchiveChecksum);
}

// A file signed after building ends in a certificate table, aligned to 8 bytes by up to
// 7 bytes of padding; the archive kept in the file ends before both.
TEST(ArchiveData, ASignatureAfterTheArchiveIsNotArchiveData) {
  const int64_t archive_start = 0x1000 + 100;
  struct Case {
    const char* what;
    // Padding is the gap between the archive and the certificate table. A gap of 6 bytes is
    // tolerated; with 8 the archive measures 508 instead of the declared 500.
    int64_t padding, certificate_size;
    int32_t archive_size;
    bool certificate_at_end;
    int result;
  } cases[] = {
      {"no signature", 0, 0, 500, true, kPackageOk},
      {"signature without padding", 0, 1512, 500, true, kPackageOk},
      {"signature after 6 bytes of padding", 6, 1512, 500, true, kPackageOk},
      {"8 bytes before the signature are data, not padding", 8, 1512, 500, true,
       kCorruptArchiveLength},
      {"a table that is not at the end does not count", 0, 1512, 500, false, kCorruptArchiveLength},
  };
  for (const Case& c : cases) {
    PackageSection s;
    s.pointer_to_raw_data = 0x1000;
    s.package_length = 100;
    // Despite its name this includes the padding, so it is the position where the certificate
    // table starts.
    const int64_t archive_end = archive_start + c.archive_size + c.padding;
    // The 16 extra bytes keep the table from ending at the file end. It is then not taken off, and
    // the length becomes 500 + 1512 + 16 = 2028.
    s.file_size = archive_end + c.certificate_size + (c.certificate_at_end ? 0 : 16);
    // Without a signature the certificate fields keep their defaults, which have to mean that
    // there is none.
    if (c.certificate_size) {
      s.certificate_offset = archive_end;
      s.certificate_size = c.certificate_size;
    }
    PackageHeader h;
    h.ArchiveOffset = 100;
    h.ArchiveSize = c.archive_size;
    ArchiveLocation where;
    ASSERT_EQ(LocateArchiveData(s, h, /*archive_in_file=*/true, &where), c.result) << c.what;
    if (c.result == kPackageOk) {
      // The reported length leaves out the padding as well as the table.
      EXPECT_EQ(where.length, c.archive_size) << c.what;
    }
  }
}

// The locator reads the security directory; a table that does not lie inside the file
// is no signature.
TEST(PackageLocator, ReadsTheCertificateTableOfTheSecurityDirectory) {
  struct Case {
    const char* what;
    uint32_t offset, size;
    bool found;
  } cases[] = {
      {"none", 0, 0, false},
      {"inside the file", 0x800, 0x100, true},
      {"past the end", 0x800, 0x10000000, false},
  };
  for (const Case& c : cases) {
    fixture::PeSpec spec = fixture::EngineWithPackage("package bytes");
    fixture::PeFile pe = fixture::MakePe(spec);
    fixture::Put32(pe.bytes, spec.pe_offset + pe::kCertificateEntry, c.offset);
    // The directory entry is two words, the table's offset and then its size; in this directory
    // the offset is a file position, not a virtual address.
    fixture::Put32(pe.bytes, spec.pe_offset + pe::kCertificateEntry + 4, c.size);
    MemoryByteSource source(pe.bytes.data(), pe.bytes.size());
    PackageSection s;
    ASSERT_EQ(LocatePackage(source, &s), kPackageOk) << c.what;
    // The position of the directory entry is reported even when the entry is empty or unusable.
    EXPECT_EQ(s.certificate_entry_position, spec.pe_offset + pe::kCertificateEntry) << c.what;
    EXPECT_EQ(s.HasCertificate(), c.found) << c.what;
    if (c.found) {
      EXPECT_EQ(s.certificate_offset, c.offset) << c.what;
    }
  }
}

// The literals repeat the values on purpose, so renumbering a constant fails here. The numbers
// have gaps, and a code is only protected once it has a line of its own. EXPECT lets one run
// report each number that moved.
TEST(CorruptCodes, NumbersArePinned) {
  // Users quote these numbers; changing one breaks support answers and tests.
  EXPECT_EQ(kCorruptRawDataPointer, 9);
  EXPECT_EQ(kCorruptSectionPosition, 10);
  EXPECT_EQ(kCorruptMagic, 20);
  EXPECT_EQ(kCorruptPackedSize, 22);
  EXPECT_EQ(kCorruptFileCount, 27);
  EXPECT_EQ(kCorruptContentSize, 28);
  EXPECT_EQ(kCorruptArchiveSize, 29);
  EXPECT_EQ(kCorruptEnginePrefix, 35);
  EXPECT_EQ(kCorruptEngineChecksum, 40);
  EXPECT_EQ(kCorruptEngineTail, 42);
  EXPECT_EQ(kCorruptPeOffset, 43);
  EXPECT_EQ(kCorruptSectionCount, 44);
  EXPECT_EQ(kCorruptPayloadSize, 45);
  EXPECT_EQ(kCorruptArchiveLength, 46);
  EXPECT_EQ(kCorruptDescriptionBlock, 47);
  EXPECT_EQ(kCorruptOutOfBounds, 49);
  EXPECT_EQ(kCorruptArchiveChecksum, 55);
  EXPECT_EQ(kCorruptChunkDecode, 60);
  EXPECT_EQ(kCorruptChunkLength, 61);
  EXPECT_EQ(kCorruptChunkChecksum, 62);
  EXPECT_EQ(kCorruptChunkPastEnd, 63);
  EXPECT_EQ(kCorruptEmptyFileName, 70);
  EXPECT_EQ(kCorruptNegativeContentSize, 71);
  EXPECT_EQ(kCorruptContentTooLarge, 72);
  EXPECT_EQ(kCorruptArchiveLeftOver, 80);
  EXPECT_EQ(kCorruptQueueLeftOver, 83);
  EXPECT_EQ(kCorruptContentChecksum, 100);
  EXPECT_EQ(kCorruptFileKind, 110);
}

}  // namespace
}  // namespace tess
