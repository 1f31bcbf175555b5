// The uninstaller image: the own file without its package section, patched into a
// valid program, and the cases where it falls back to a full copy.
#include "package/engine_image.h"

#include <gtest/gtest.h>

#include <string>

#include "core/checksum.h"
#include "package/byte_reader.h"
#include "package/package_locator.h"
#include "package/package_result.h"
#include "tests/unit/package/pe_fixture.h"

namespace tess {
namespace {

using fixture::Get16;
using fixture::Get32;
using fixture::Put32;

struct Installer {
  fixture::PeFile engine;     // the engine as linked
  fixture::PeFile installer;  // the engine with a package section appended
  PackageSection section;
};

// Builds the same engine twice, once without and once with the package section, so
// the stripped installer can be compared with the engine byte for byte.
Installer MakeInstaller(const std::string& package, const std::string& appended = "",
                        uint32_t checksum = 0) {
  Installer i;
  fixture::PeSpec engine = fixture::EngineWithPackage(package);
  engine.sections.pop_back();
  engine.checksum = checksum;
  engine.appended = appended;
  i.engine = fixture::MakePe(engine);
  fixture::PeSpec with = fixture::EngineWithPackage(package);
  with.checksum = checksum;
  with.appended = appended;
  i.installer = fixture::MakePe(with);
  MemoryByteSource file(i.installer.bytes.data(), i.installer.bytes.size());
  EXPECT_EQ(LocatePackage(file, &i.section), kPackageOk);
  return i;
}

int Build(const std::string& bytes, const PackageSection& s, const EngineImageRequest& r,
          EngineImage* image) {
  MemoryByteSource file(bytes.data(), bytes.size());
  return BuildEngineImage(file, s, r, image);
}

EngineImageRequest Strip() {
  EngineImageRequest r;
  r.strip_package = true;
  return r;
}

TEST(EngineImage, StrippedInstallerEqualsTheEngine) {
  for (uint32_t checksum : {0u, 1u}) {
    Installer i = MakeInstaller(std::string(0x900, 'P'), "", checksum);
    EngineImage image;
    ASSERT_EQ(Build(i.installer.bytes, i.section, Strip(), &image), kPackageOk);
    ASSERT_TRUE(image.made) << image.fallback_reason;
    EXPECT_EQ(image.uninstaller_size, static_cast<int64_t>(i.engine.bytes.size()));
    // Count, SizeOfImage (by the aligned virtual size 0x1000, not the raw 0xA00),
    // SizeOfInitializedData, the emptied table slot and, when the engine had one, the
    // recomputed image checksum all return to the engine's values.
    EXPECT_TRUE(image.bytes.view() == i.engine.bytes) << "checksum " << checksum;
  }
}

TEST(EngineImage, KeepsAppendedBytesButNotArchiveDataInTheFile) {
  const std::string signature = std::string(0x30, 'S');
  Installer i = MakeInstaller(std::string(0x200, 'P'), signature);
  EngineImage image;
  ASSERT_EQ(Build(i.installer.bytes, i.section, Strip(), &image), kPackageOk);
  ASSERT_TRUE(image.made);
  EXPECT_TRUE(image.bytes.view() == i.engine.bytes);
  EXPECT_EQ(image.bytes.view().substr(image.bytes.length() - signature.size()), signature);

  // Archive data kept in the file starts right behind the section and runs to the
  // end: it is part of the package, the uninstaller does not carry it.
  EngineImageRequest r = Strip();
  r.archive_in_file_position = i.section.pointer_to_raw_data + i.section.size_of_raw_data;
  ASSERT_EQ(Build(i.installer.bytes, i.section, r, &image), kPackageOk);
  ASSERT_TRUE(image.made);
  EXPECT_EQ(image.bytes.length(), static_cast<int32_t>(i.engine.bytes.size() - signature.size()));
}

TEST(EngineImage, MovesRawPointersBehindThePackageAndClearsAStaleCertificate) {
  // The package section sits in the middle of the table and of the file, but last in
  // memory: entries behind it move up and their raw data moves down.
  fixture::PeSpec spec = fixture::EngineWithPackage(std::string(0x400, 'P'));
  std::swap(spec.sections[3], spec.sections[4]);  // .setup is entry 3, .idata entry 4
  spec.appended = std::string(0x20, 'C');
  fixture::PeFile pe = fixture::MakePe(spec);
  std::string& f = pe.bytes;
  const int64_t n = spec.pe_offset;
  // Make .setup the last section in memory.
  const int64_t setup_entry = pe.table + 3 * 40, idata_entry = pe.table + 4 * 40;
  Put32(f, setup_entry + 12, pe.virtual_address[4]);
  Put32(f, idata_entry + 12, pe.virtual_address[3]);
  Put32(f, n + pe::kCertificateEntry, static_cast<uint32_t>(f.size() - 0x20));
  Put32(f, n + pe::kCertificateEntry + 4, 0x20);
  MemoryByteSource file(f.data(), f.size());
  PackageSection s;
  ASSERT_EQ(LocatePackage(file, &s), kPackageOk);
  EngineImage image;
  ASSERT_EQ(BuildEngineImage(file, s, Strip(), &image), kPackageOk);
  ASSERT_TRUE(image.made) << image.fallback_reason;
  std::string out(image.bytes.view());
  EXPECT_EQ(Get16(out, n + 6), 4);
  EXPECT_EQ(std::string(out.data() + setup_entry, 6), ".idata");
  EXPECT_EQ(Get32(out, setup_entry + 20), pe.raw_pointer[4] - 0x400);
  EXPECT_EQ(out.substr(Get32(out, setup_entry + 20), 0x40), std::string(0x40, 'I'));
  EXPECT_EQ(std::string(out.data() + idata_entry, 40), std::string(40, '\0'));
  EXPECT_EQ(Get32(out, n + pe::kCertificateEntry), 0u);
  EXPECT_EQ(Get32(out, n + pe::kCertificateEntry + 4), 0u);
  EXPECT_EQ(out.size(), f.size() - 0x400);
}

TEST(EngineImage, FallsBackToAFullCopyWhenThePatchWouldNotGiveAValidImage) {
  struct Case {
    const char* what;
    void (*mutate)(fixture::PeFile&);
  } cases[] = {
      {"not the last section in memory",
       [](fixture::PeFile& pe) {
         Put32(pe.bytes, pe.table + 2 * 40 + 12, pe.virtual_address[4] + 0x1000);
       }},
      {"SizeOfImage smaller than the package",
       [](fixture::PeFile& pe) { Put32(pe.bytes, 0x80 + pe::kSizeOfImage, 0x800); }},
      {"not a PE32 header",
       [](fixture::PeFile& pe) {
         pe.bytes[0x80 + 24] = 0x0B;
         pe.bytes[0x80 + 25] = 0x02;
       }},
      {"no PE signature", [](fixture::PeFile& pe) { pe.bytes[0x80] = 'X'; }},
      {"a section overlaps the package",
       [](fixture::PeFile& pe) { Put32(pe.bytes, pe.table + 3 * 40 + 20, pe.raw_pointer[4]); }},
  };
  for (const Case& c : cases) {
    fixture::PeFile pe = fixture::MakePe(fixture::EngineWithPackage(std::string(0x200, 'P')));
    c.mutate(pe);
    MemoryByteSource file(pe.bytes.data(), pe.bytes.size());
    PackageSection s;
    ASSERT_EQ(LocatePackage(file, &s), kPackageOk) << c.what;
    EngineImage image;
    ASSERT_EQ(BuildEngineImage(file, s, Strip(), &image), kPackageOk) << c.what;
    EXPECT_FALSE(image.made) << c.what;
    EXPECT_STRNE(image.fallback_reason, "") << c.what;
    EXPECT_EQ(image.uninstaller_size, static_cast<int64_t>(pe.bytes.size())) << c.what;
  }
}

TEST(EngineImage, ChecksTheEngineChecksumWhetherOrNotTheImageIsKept) {
  Installer i = MakeInstaller(std::string(0x200, 'P'));
  const std::string& f = i.installer.bytes;
  const int64_t start = 0x80 + 92;
  uint32_t good = PackageChecksum(f.data() + start, i.section.pointer_to_raw_data - start);
  for (bool strip : {false, true}) {
    EngineImageRequest r;
    r.strip_package = strip;
    r.check_engine_checksum = true;
    r.engine_checksum = good;
    EngineImage image;
    EXPECT_EQ(Build(f, i.section, r, &image), kPackageOk);
    EXPECT_EQ(image.made, strip);
    r.engine_checksum = good + 1;
    EXPECT_EQ(Build(f, i.section, r, &image), kCorruptEngineChecksum) << strip;
    // Without the flag the stored value is not looked at.
    r.check_engine_checksum = false;
    EXPECT_EQ(Build(f, i.section, r, &image), kPackageOk);
  }
  // Without the strip flag there is no image and the uninstaller is the whole file.
  EngineImage image;
  ASSERT_EQ(Build(f, i.section, EngineImageRequest(), &image), kPackageOk);
  EXPECT_FALSE(image.made);
  EXPECT_EQ(image.uninstaller_size, static_cast<int64_t>(f.size()));
}

// Signing after building fills in the security directory; the engine is not damaged by
// it, but any other change inside the checked range still is.
TEST(EngineImage, ASignatureAddedAfterBuildingKeepsTheEngineChecksum) {
  Installer i = MakeInstaller(std::string(0x200, 'P'));
  const int64_t start = 0x80 + 92;
  const uint32_t good =
      PackageChecksum(i.installer.bytes.data() + start, i.section.pointer_to_raw_data - start);
  std::string signed_file = i.installer.bytes + std::string(0x100, 'S');
  Put32(signed_file, 0x80 + pe::kCertificateEntry, static_cast<uint32_t>(i.installer.bytes.size()));
  Put32(signed_file, 0x80 + pe::kCertificateEntry + 4, 0x100);
  MemoryByteSource file(signed_file.data(), signed_file.size());
  PackageSection s;
  ASSERT_EQ(LocatePackage(file, &s), kPackageOk);
  EngineImageRequest r;
  r.check_engine_checksum = true;
  r.engine_checksum = good;
  EngineImage image;
  EXPECT_EQ(Build(signed_file, s, r, &image), kPackageOk);
  signed_file[0x80 + pe::kCertificateEntry + 8] ^= 1;  // the next directory entry
  EXPECT_EQ(Build(signed_file, s, r, &image), kCorruptEngineChecksum);
}

TEST(EngineImage, UnreadablePrefixOrTailIsCorrupt) {
  Installer i = MakeInstaller(std::string(0x200, 'P'), std::string(0x10, 'S'));
  // A source that fails every read from a position on.
  struct FailingSource : MemoryByteSource {
    FailingSource(const std::string& s, int64_t from)
        : MemoryByteSource(s.data(), s.size()), from_(from) {}
    bool ReadAt(int64_t pos, void* out, int64_t n) override {
      return pos + n <= from_ && MemoryByteSource::ReadAt(pos, out, n);
    }
    int64_t from_;
  };
  EngineImage image;
  FailingSource no_prefix(i.installer.bytes, 0x100);
  EXPECT_EQ(BuildEngineImage(no_prefix, i.section, Strip(), &image), kCorruptEnginePrefix);
  FailingSource no_tail(i.installer.bytes, i.installer.bytes.size() - 1);
  EXPECT_EQ(BuildEngineImage(no_tail, i.section, Strip(), &image), kCorruptEngineTail);
}

}  // namespace
}  // namespace tess
