// The build pipeline end to end in memory: an engine and files go in, the installer
// comes out and is read back with the engine's own readers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "builder/assemble/build_installer.h"
#include "builder/commands/inspect.h"
#include "builder/encode/archive_writer.h"
#include "builder/output/build_error.h"
#include "builder/output/json.h"
#include "builder/reader/installer_reader.h"
#include "package/byte_source.h"
#include "package/engine_image.h"
#include "package/package_locator.h"
#include "package/package_result.h"
#include "tests/unit/package/pe_fixture.h"

namespace tess::builder {
namespace {

// Builds small installers in memory and reads them back, checking that contents, flags and texts
// survive and that unsuitable engines or changed files are refused. The tests start from a
// synthetic PE, made by dropping the last section of a package fixture, put records into it with
// BuildInstallerBytes and hand the bytes to ReadInstaller, whose report is checked directly or
// through the inspect texts. The archive writer also runs alone, to compare contents held in
// memory with contents read from disk.
std::string Engine(uint32_t checksum = 0) {
  fixture::PeSpec spec = fixture::EngineWithPackage("");
  spec.sections.pop_back();
  spec.checksum = checksum;
  return fixture::MakePe(spec).bytes;
}

// Three records chosen for their edges: a 16-byte text of the default kind, 20000 bytes with a
// version text, and an entry without content. The pattern is computed, so repeated calls give
// equal bytes; it advances by 7919 % 251 = 138 and repeats after 251 bytes, having passed through
// the values 0 to 250. Tests rely on the order and the count of these records.
std::vector<ArchiveEntry> Entries() {
  std::vector<ArchiveEntry> entries(3);
  entries[0].record.name = "readme.txt";
  entries[0].content = "Read me first.\r\n";
  entries[1].record.name = "bin\\data.bin";
  entries[1].record.kind = FileKind::kVersionedAppFile;
  entries[1].record.text = "2.1";
  for (int i = 0; i < 20000; ++i) entries[1].content += static_cast<char>((i * 7919) % 251);
  entries[2].record.name = "empty.dat";
  return entries;
}

// The rows vary storage level, archive placement, stripping, checksum flag and chunk size
// together. 4 << 20 is 4194304, far above the 20016 content bytes, while 1000 and 64 force records
// to be split across chunks.
TEST(BuildInstaller, RoundTripsThroughTheEngineReaders) {
  struct Case {
    ChunkStorage storage;
    bool in_file, strip, verify;
    int64_t chunk_size;
  } cases[] = {
      {ChunkStorage::kStore, false, false, false, 4 << 20},
      {ChunkStorage::kFast, false, true, true, 4 << 20},
      {ChunkStorage::kBest, true, false, true, 4 << 20},
      {ChunkStorage::kFast, true, true, false, 1000},  // records span many chunks
      {ChunkStorage::kStore, false, true, true, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << int(c.storage) << c.in_file << c.strip << c.verify << c.chunk_size);
    ContainerOptions options;
    options.storage = c.storage;
    options.archive_in_file = c.in_file;
    options.strip_uninstaller = c.strip;
    options.verify_checksums = c.verify;
    options.chunk_size = c.chunk_size;
    std::vector<ArchiveEntry> entries = Entries();
    BuildSummary summary;
    std::string installer = BuildInstallerBytes(Engine(), MinimalSetupData("Demo"), entries,
                                                options, nullptr, &summary);
    InstallerReport r = ReadInstaller(installer);
    // Fatal, because the checks below index into r.files and r.sections, which a failed read need
    // not have filled.
    ASSERT_EQ(r.result, 0) << r.failure;
    EXPECT_EQ(r.setup.DisplayName, "Demo");
    EXPECT_EQ(r.archive_in_file, c.in_file);
    // Flags 5 and 32 of the description follow the options: 5 is set for a level other than store,
    // 32 when checksums are to be verified. The fourth row, kFast without verification, thus
    // expects 5 set and 32 clear.
    EXPECT_EQ(r.setup.Flag(5), c.storage != ChunkStorage::kStore);
    EXPECT_EQ(r.setup.Flag(32), c.verify);
    EXPECT_EQ(r.image.made, c.strip);
    ASSERT_EQ(r.files.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(r.files[i].name, entries[i].record.name.str());
      EXPECT_EQ(r.files[i].size, static_cast<int32_t>(entries[i].content.size()));
    }
    EXPECT_EQ(r.files[1].kind, FileKind::kVersionedAppFile);
    EXPECT_EQ(r.files[1].text, "2.1");
    EXPECT_EQ(summary.installer_size, static_cast<int64_t>(installer.size()));
    // With 20016 content bytes, a chunk size of 1000 gives about 20 chunks and 64 gives over 300,
    // so a count of 10 or less would mean the option was ignored.
    if (c.chunk_size < 2000) {
      EXPECT_GT(r.chunk_count, 10);
    }
    // The section is the last one in memory and in the file.
    EXPECT_EQ(r.sections.back().name, ".setup");
    // The engine's last section fits in one 0x1000 page of memory, so the added section must start
    // exactly one page after it. A fixture with a larger last section would need another distance
    // here.
    EXPECT_EQ(r.sections.back().virtual_address,
              r.sections[r.sections.size() - 2].virtual_address + 0x1000);
  }
}

// Contents read from their files in pieces while the archive is written give the
// archive that the same contents in memory give, at every level and across chunks; a
// file that changes in size meanwhile fails the build instead of writing a bad record.
TEST(WriteArchive, ContentsReadFromFilesGiveTheSameArchive) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("tess-streamed-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(dir);
  std::vector<ArchiveEntry> in_memory = Entries();
  std::string large;  // more than one read piece, not a multiple of 4
  for (int i = 0; i < (1 << 20) + 3; ++i) large += static_cast<char>((i * 31) % 253);
  in_memory.push_back({});
  in_memory.back().record.name = "large.bin";
  in_memory.back().content = large;
  std::vector<ArchiveEntry> from_files;
  for (size_t i = 0; i < in_memory.size(); ++i) {
    // Same record, but content stays empty; source and source_size tell the writer where the bytes
    // are and how many to expect. The files are named by index, because record names such as
    // bin\data.bin hold a backslash.
    ArchiveEntry e;
    e.record = in_memory[i].record;
    e.source = dir / std::to_string(i);
    e.source_size = static_cast<int64_t>(in_memory[i].content.size());
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before WriteArchive opens it. The entry without content still gets an empty file.
    std::ofstream(e.source, std::ios::binary) << in_memory[i].content;
    from_files.push_back(std::move(e));
  }
  // At 64 << 10 = 65536 the 1048579 bytes of large.bin fill 16 chunks' worth and leave 3 bytes
  // over, so a read piece, a chunk and the content do not end together.
  const std::pair<ChunkStorage, int64_t> cases[] = {{ChunkStorage::kStore, 1000},
                                                    {ChunkStorage::kFast, 1000},
                                                    {ChunkStorage::kBest, 64 << 10},
                                                    {ChunkStorage::kMax, 64 << 10}};
  for (const auto& [storage, chunk_size] : cases) {
    SCOPED_TRACE(testing::Message() << int(storage) << " " << chunk_size);
    ArchiveOptions options;
    options.storage = storage;
    options.chunk_size = chunk_size;
    options.threads = 3;
    options.solid.groups = 2;
    // Both calls share one options object, so a difference in the output can only come from where
    // the contents were read.
    const ArchiveOutput expected = WriteArchive(in_memory, options, nullptr);
    const ArchiveOutput streamed = WriteArchive(from_files, options, nullptr);
    EXPECT_EQ(streamed.data, expected.data);
    EXPECT_EQ(streamed.content_sizes, expected.content_sizes);
    EXPECT_EQ(streamed.chunk_count, expected.chunk_count);
  }
  // One byte less and one byte more than the recorded source_size of 1048579, so both a short read
  // and leftover data must be noticed.
  for (const std::string& changed : {large.substr(1), large + "x"}) {
    std::ofstream(from_files.back().source, std::ios::binary) << changed;
    try {
      // Reaching the next line means no exception was thrown. An exception other than BuildError
      // is not caught here and fails the test too.
      WriteArchive(from_files, {}, nullptr);
      ADD_FAILURE() << "a file that changed in size was packed";
    } catch (const BuildError& e) {
      EXPECT_NE(std::string(e.what()).find("changed in size"), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove_all(dir);
}

// Stripping must undo the build completely, including the header fields changed to add the
// section. The checksum field is tried as zero and as non-zero, each with both archive placements,
// since these are the places where the restored image could differ.
TEST(BuildInstaller, StrippedUninstallerIsTheEngineByteForByte) {
  for (uint32_t checksum : {0u, 1u}) {
    for (bool in_file : {false, true}) {
      std::string engine = Engine(checksum);
      ContainerOptions options;
      options.strip_uninstaller = true;
      options.archive_in_file = in_file;
      std::string installer =
          BuildInstallerBytes(engine, MinimalSetupData("Demo"), Entries(), options, nullptr);
      MemoryByteSource file(installer.data(), installer.size());
      PackageSection section;
      ASSERT_EQ(LocatePackage(file, &section), kPackageOk);
      InstallerReport r = ReadInstaller(installer);
      EngineImageRequest request;
      request.strip_package = true;
      // ArchiveOffset counts from the start of the package, so the section's file position is
      // added to get a position in the whole file. Without archive_in_file the request keeps its
      // default.
      if (in_file)
        request.archive_in_file_position = section.pointer_to_raw_data + r.header.ArchiveOffset;
      EngineImage image;
      ASSERT_EQ(BuildEngineImage(file, section, request, &image), kPackageOk);
      // A result of kPackageOk does not prove that an image exists: the call can succeed with made
      // false and give its reason in fallback_reason.
      ASSERT_TRUE(image.made) << image.fallback_reason;
      // Compared inside EXPECT_TRUE, so a mismatch prints the case and not two binary images.
      EXPECT_TRUE(image.bytes.view() == engine)
          << "checksum " << checksum << " in_file " << in_file;
    }
  }
}

// Each engine breaks one precondition of the build, and the message must name that one; the checks
// look for a fragment, so the wording around it may change.
TEST(BuildInstaller, RefusesEnginesItCannotExtend) {
  std::string pe32plus = Engine();
  // The PE signature is at 0x80; 4 signature bytes and 20 file header bytes later comes the
  // optional header's magic. Stored low byte first, 0x0B 0x02 is 0x020B, the mark of PE32+.
  pe32plus[0x80 + 24] = 0x0B;
  pe32plus[0x80 + 25] = 0x02;
  std::string installer = BuildInstallerBytes(Engine(), MinimalSetupData("Demo"), {}, {}, nullptr);
  fixture::PeSpec crowded = fixture::EngineWithPackage("");
  crowded.sections.pop_back();
  // The section table starts at 0x80 + 4 + 20 + 224 = 0x178. Four entries of 40 bytes end at
  // 0x218, which is now also the end of the headers, leaving no space for a fifth.
  crowded.size_of_headers = 0x178 + 4 * 40;  // the table fills the headers
  fixture::PeSpec few;
  few.sections = {{".text", "x"}, {".data", "y"}};
  struct Case {
    const char* what;
    std::string engine;
    const char* message;
  } cases[] = {
      {"not an executable", "hello", "no MZ header"},
      {"64-bit", pe32plus, "PE32"},
      {"already an installer", installer, "already holds a package"},
      {"no room for the entry", fixture::MakePe(crowded).bytes, "no free slot"},
      {"too few sections", fixture::MakePe(few).bytes, "4 to 99"},
  };
  for (const Case& c : cases) {
    try {
      BuildInstallerBytes(c.engine, MinimalSetupData("Demo"), {}, {}, nullptr);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const BuildError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
}

TEST(Inspect, ReportsTheInstallerAsTextAndJson) {
  std::string installer =
      BuildInstallerBytes(Engine(), MinimalSetupData("Demo"), Entries(), {}, nullptr);
  InstallerReport r = ReadInstaller(installer);
  std::string json = InspectJson(r);
  // These fragments include spacing, and the last one a line break with its indentation, so a
  // change of the JSON layout fails here even when the data is right.
  for (const char* key : {"\"ok\": true", "\"sections\": [", "\"name\": \".setup\"",
                          "\"header\": {", "\"EngineVersion\": \"27.0.3\"", "\"FileCount\": 3",
                          "\"files\": [", "\"name\": \"bin\\\\data.bin\"",
                          "\"kind\": \"VersionedAppFile\"", "\"archive\": {\n    \"chunks\": 1,"})
    EXPECT_NE(json.find(key), std::string::npos) << key << "\n" << json;
  int depth = 0;
  // Adds 1 for an opening and subtracts 1 for a closing bracket. Brackets inside strings are
  // counted as well, so the test depends on the names in Entries holding none.
  for (char ch : json) depth += (ch == '{' || ch == '[') - (ch == '}' || ch == ']');
  EXPECT_EQ(depth, 0);
  std::string text = InspectText(r);
  EXPECT_NE(text.find("bin\\data.bin"), std::string::npos);
  EXPECT_NE(text.find("Status             OK"), std::string::npos);

  // A broken installer names its code in all three reports.
  std::string broken = installer;
  // A byte inside the archive data: its checksum no longer matches.
  broken[r.section.pointer_to_raw_data + r.header.ArchiveOffset + 10] ^= 0x55;
  InstallerReport b = ReadInstaller(broken);
  EXPECT_EQ(b.result, 55);
  EXPECT_NE(VerifyText(b).find("corrupt-installer code 55"), std::string::npos);
  EXPECT_NE(InspectJson(b).find("\"result\": 55"), std::string::npos);
  // An engine without a package gets a result of its own, distinct from the codes for a damaged
  // installer.
  EXPECT_EQ(ReadInstaller(Engine()).result, kNoInstallationData);
}

// Package texts are code-page 1252 wherever the report shows them: the product name
// reads the same in the header summary and in the full description.
TEST(Inspect, PackageTextsAreCodePage1252InEveryPartOfTheJson) {
  // In code page 1252, E9 is é and 80 is the euro sign, while 81 has no character assigned and is
  // expected to come out as U+0081.
  SetupData setup = MinimalSetupData("Caf\xE9 \x80 \x81 \"q\"");
  std::vector<ArchiveEntry> entries = Entries();
  entries[0].record.name = "\x93notes\x94.txt";
  const std::string json =
      InspectJson(ReadInstaller(BuildInstallerBytes(Engine(), setup, entries, {}, nullptr)));
  const std::string name = "\"DisplayName\": \"Caf\xC3\xA9 \xE2\x82\xAC \xC2\x81 \\\"q\\\"\"";
  // The second search starts one past the first hit, so it succeeds only when the same spelling
  // appears twice.
  const size_t first = json.find(name);
  ASSERT_NE(first, std::string::npos) << json;
  EXPECT_NE(json.find(name, first + 1), std::string::npos) << "shown alike twice\n" << json;
  EXPECT_NE(json.find("\"name\": \"\xE2\x80\x9Cnotes\xE2\x80\x9D.txt\""), std::string::npos)
      << json;
  EXPECT_EQ(json.find("\\u00"), std::string::npos) << json;
}

// A text marked as UTF-8 that is not: the report stays one valid JSON document, the
// bad bytes shown as U+FFFD, in the summary and in the full description alike.
TEST(Inspect, JsonStaysValidWhenAPackageTextIsBrokenUtf8) {
  // The leading bytes EF BB BF mark the text as UTF-8. The literal is split after them because B
  // and a are hex digits and would otherwise be read as part of the \xBF escape.
  const SetupData setup = MinimalSetupData(
      "\xEF\xBB\xBF"
      "Bad \xFF\xC3 end");
  const std::string json =
      InspectJson(ReadInstaller(BuildInstallerBytes(Engine(), setup, Entries(), {}, nullptr)));
  Json parsed;
  ASSERT_NO_THROW(parsed = Json::parse(json)) << json.substr(0, 400);
  // FF can never occur in UTF-8, and C3 needs a continuation byte but is followed by a space, so
  // each becomes one U+FFFD (EF BF BD). The mark itself is not part of the shown name.
  EXPECT_EQ(parsed["description"]["DisplayName"], "Bad \xEF\xBF\xBD\xEF\xBF\xBD end");
  EXPECT_EQ(parsed["setup"]["DisplayName"], parsed["description"]["DisplayName"]);
}

}  // namespace
}  // namespace tess::builder
