// Extraction: the files of a built installer come out byte for byte with their dates
// below one folder per kind, and a corrupt or hostile installer leaves nothing behind.
#include "builder/commands/extract.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "builder/assemble/build_installer.h"
#include "builder/commands/inspect.h"
#include "tests/unit/package/pe_fixture.h"

namespace tess::builder {
namespace {
namespace fs = std::filesystem;

// Gives the engine image that Build turns into an installer. The fixture's spec is made with an
// empty package text, and its last section is dropped before the bytes are produced, so the image
// has one section fewer than the spec describes.
std::string Engine() {
  fixture::PeSpec spec = fixture::EngineWithPackage("");
  spec.sections.pop_back();
  return fixture::MakePe(spec).bytes;
}

// A folder of the test's own, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device random;
    // The random number keeps test processes that run at the same time apart. create_directories
    // accepts a folder that already exists, so a repeated number would not be noticed here.
    path_ = fs::temp_directory_path() / ("tess-extract-" + std::to_string(random()));
    fs::create_directories(path_);
  }
  // Extraction can leave read-only files, as readme.txt does in the first test, and Windows
  // refuses to delete those. Write permission is therefore added to everything below the folder
  // before remove_all runs. Failures of these calls go into the error code instead of being
  // thrown.
  ~ScratchFolder() {
    std::error_code ignored;
    for (const auto& e : fs::recursive_directory_iterator(path_, ignored))
      fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  // The names in the folder, so a test sees that nothing was left behind.
  std::vector<std::string> Names() const {
    // Looks at the top level only and in no defined order, so the tests compare it with at most
    // one name.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename());
    return names;
  }

 private:
  fs::path path_;
};

// Binary mode keeps the CR LF pairs as they are. A file that cannot be opened reads as an empty
// string, so for empty.dat it is the later last_write_time call, which throws for a missing file,
// that shows the file exists.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The name is taken as the record stores it, with backslashes and in its stored encoding. The
// fixed date, 2024-01-15 12:30:45, is the one the first test expects on the extracted file.
ArchiveEntry Entry(const char* name, FileKind kind, std::string content) {
  ArchiveEntry e;
  e.record.name = name;
  e.record.kind = kind;
  e.record.date = {2024, 1, 15, 12, 30, 45};
  e.content = std::move(content);
  return e;
}

// With streamed, one content lies above the reader's whole-record limit, so it is
// delivered chunk by chunk.
std::vector<ArchiveEntry> Entries(bool streamed = false) {
  std::string big;
  std::mt19937 random(7);
  // The fixed seed gives the same bytes on every run. Values from 0 to 6 leave something to
  // compress without making it trivial. The size is 5 << 20 = 5,242,880 bytes when streamed, else
  // 64 << 10 = 65,536.
  for (int i = 0; i < (streamed ? 5 << 20 : 64 << 10); ++i) big += static_cast<char>(random() % 7);
  // The order matters: the first test matches its paths to these entries by index, and the lines
  // below the list change entries 0 and 5. Some literals are split after a \x escape because the
  // following letter, such as the e after \x9F, would be read as a further hex digit.
  std::vector<ArchiveEntry> entries = {
      Entry("readme.txt", FileKind::kAppFile, "Read me first.\r\n"),
      Entry("bin\\tool.dll", FileKind::kAppFile, std::string(3000, 'x')),
      Entry("data\\big.bin", FileKind::kAppFile, big),
      Entry("common.dll", FileKind::kSharedFile, "shared"),
      Entry("face.ttf", FileKind::kFontFile, "font"),
      Entry("empty.dat", FileKind::kSystemFile, ""),
      // A name beyond code page 1252, in the file layer's UTF-8 form.
      Entry("|Gr\xC3\xBC\xC3\x9F"
            "e\\\xE6\x97\xA5.txt",
            FileKind::kAppFile, "utf-8"),
      // The same letters in code page 1252.
      Entry("Gr\xFC\xDF"
            "e.txt",
            FileKind::kAppFile, "1252"),
  };
  entries[0].record.attributes = 1;  // read-only
  entries[5].record.date = {};       // no date: the file keeps the time it was written
  return entries;
}

std::string Build(const std::vector<ArchiveEntry>& entries, ChunkStorage storage, bool in_file) {
  ContainerOptions options;
  options.storage = storage;
  options.archive_in_file = in_file;
  // Chunks of 1 MiB, so the streamed content of 5 MiB cannot fit into one of them.
  options.chunk_size = 1 << 20;
  return BuildInstallerBytes(Engine(), MinimalSetupData("Demo"), entries, options, nullptr,
                             nullptr);
}

TEST(Extract, EveryLevelGivesTheFilesWithTheirDatesBelowTheirKinds) {
  // Expected places, index by index as in Entries. Backslashes become slashes, the leading "|"
  // disappears, and the code page 1252 bytes FC DF come out as the UTF-8 bytes C3 BC C3 9F.
  const char* paths[] = {"app/readme.txt",
                         "app/bin/tool.dll",
                         "app/data/big.bin",
                         "shared/common.dll",
                         "font/face.ttf",
                         "system/empty.dat",
                         "app/Gr\xC3\xBC\xC3\x9F"
                         "e/\xE6\x97\xA5.txt",
                         "app/Gr\xC3\xBC\xC3\x9F"
                         "e.txt"};
  // The minute of slack keeps a file system with coarse time stamps from dating a file written
  // just now before this moment.
  const auto written_at = fs::file_time_type::clock::now() - std::chrono::minutes(1);
  // The four rows take a different storage setting each and together cover every combination of
  // in_file and streamed once.
  struct Case {
    ChunkStorage storage;
    bool in_file, streamed;
  } cases[] = {{ChunkStorage::kStore, false, true},
               {ChunkStorage::kFast, true, true},
               {ChunkStorage::kBest, false, false},
               {ChunkStorage::kMax, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.storage) << c.in_file);
    const std::vector<ArchiveEntry> entries = Entries(c.streamed);
    ScratchFolder scratch;
    const fs::path dir = scratch.path() / "out";
    const ExtractReport report = ExtractInstaller(Build(entries, c.storage, c.in_file), dir, false);
    ASSERT_TRUE(report.ok()) << report.problem << report.installer.failure;
    // Stops the test on a wrong count, because the loop below indexes report.files by the number
    // of entries.
    ASSERT_EQ(report.files.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(report.files[i].path, paths[i]);
      EXPECT_EQ(ReadBytes(dir / paths[i]), entries[i].content) << paths[i];
    }
    // The stored date is taken as UTC: from_sys gets 12:30:45 with no zone offset, so the result
    // does not depend on the time zone of the machine.
    EXPECT_EQ(fs::last_write_time(dir / "app/bin/tool.dll"),
              fs::file_time_type::clock::from_sys(
                  std::chrono::sys_days{std::chrono::year{2024} / 1 / 15} + std::chrono::hours{12} +
                  std::chrono::minutes{30} + std::chrono::seconds{45}));
    EXPECT_GT(fs::last_write_time(dir / "system/empty.dat"), written_at);
    EXPECT_EQ(fs::status(dir / "app/readme.txt").permissions() & fs::perms::owner_write,
              fs::perms::none);
    EXPECT_NE(fs::status(dir / "app/bin/tool.dll").permissions() & fs::perms::owner_write,
              fs::perms::none);
    // Only the target folder may stand in the scratch folder, so temporary files beside it would
    // show up here.
    EXPECT_EQ(scratch.Names(), std::vector<std::string>{"out"});
  }
}

TEST(Extract, ACorruptInstallerNamesTheEnginesCodeAndLeavesNothing) {
  const std::string good = Build(Entries(), ChunkStorage::kFast, true);
  // A byte of the archive's end, inside the last chunk.
  std::string bad = good;
  // XOR with a nonzero value changes the byte whatever it was, so bad surely differs from good.
  bad[bad.size() - 100] ^= 0x55;
  // The expected code comes from ReadInstaller on the same bytes, so the test holds no number of
  // its own. It must be nonzero, or the input would not count as corrupt at all.
  const InstallerReport engine_view = ReadInstaller(bad);
  ASSERT_NE(engine_view.result, 0);
  for (const bool list_only : {false, true}) {
    ScratchFolder scratch;
    const ExtractReport report = ExtractInstaller(bad, scratch.path() / "out", list_only);
    EXPECT_FALSE(report.ok());
    EXPECT_EQ(report.installer.result, engine_view.result);
    // Not even the "out" folder may exist, neither after listing nor after a failed extraction.
    EXPECT_TRUE(scratch.Names().empty());
  }
}

TEST(Extract, NamesThatWouldLeaveTheFolderAreRefused) {
  for (const char* name : {"..\\outside.txt", "bin\\..\\..\\outside.txt", "C:\\Windows\\x.dll",
                           "\\rooted.txt", "a:b.txt"}) {
    SCOPED_TRACE(name);
    // The first record has a harmless name and stands before the refused one. An empty scratch
    // folder at the end therefore shows that first.txt is not left behind either.
    std::vector<ArchiveEntry> entries = {Entry("first.txt", FileKind::kAppFile, "1"),
                                         Entry(name, FileKind::kAppFile, "2")};
    ScratchFolder scratch;
    const ExtractReport report = ExtractInstaller(Build(entries, ChunkStorage::kStore, false),
                                                  scratch.path() / "out", false);
    EXPECT_FALSE(report.ok());
    // The installer itself is intact, so its result stays 0 and the refusal appears in
    // report.problem. ok() has to take both into account.
    EXPECT_EQ(report.installer.result, 0);
    EXPECT_NE(report.problem.find("cannot be extracted"), std::string::npos) << report.problem;
    EXPECT_TRUE(scratch.Names().empty());
  }
}

TEST(Extract, TheFolderMustBeNewOrEmpty) {
  const std::string installer = Build(Entries(), ChunkStorage::kStore, false);
  ScratchFolder scratch;
  fs::create_directories(scratch.path() / "full");
  std::ofstream(scratch.path() / "full" / "mine.txt") << "keep";
  EXPECT_FALSE(ExtractInstaller(installer, scratch.path() / "full", false).ok());
  EXPECT_EQ(ReadBytes(scratch.path() / "full" / "mine.txt"), "keep");

  fs::create_directories(scratch.path() / "empty");
  EXPECT_TRUE(ExtractInstaller(installer, scratch.path() / "empty", false).ok());
  EXPECT_TRUE(fs::exists(scratch.path() / "empty" / "app" / "readme.txt"));

  // A trailing slash names the same folder, new or empty; missing folders above it are
  // made; a folder holding only an empty folder is not empty and stays as it was.
  fs::create_directories(scratch.path() / "empty2");
  fs::create_directories(scratch.path() / "holder" / "sub");
  const struct {
    std::string dir;
    bool ok;
    std::string written;
  } cases[] = {
      {(scratch.path() / "new").string() + "/", true, "new"},
      {(scratch.path() / "empty2").string() + "//", true, "empty2"},
      {(scratch.path() / "a" / "b").string(), true, "a/b"},
      {(scratch.path() / "holder").string() + "/", false, ""},
  };
  for (const auto& c : cases) {
    const ExtractReport report = ExtractInstaller(installer, c.dir, false);
    EXPECT_EQ(report.ok(), c.ok) << c.dir << ": " << report.problem;
    if (c.ok) {
      EXPECT_TRUE(fs::exists(scratch.path() / c.written / "app" / "readme.txt")) << c.dir;
      EXPECT_NE(ExtractText(report, c.dir, false)
                    .find("written into " + (scratch.path() / c.written).string() + "\n"),
                std::string::npos);
    } else {
      EXPECT_EQ(report.problem,
                (scratch.path() / "holder").string() + " exists and is not an empty folder");
    }
  }
  EXPECT_TRUE(fs::is_empty(scratch.path() / "holder" / "sub"));
  for (const fs::directory_entry& e : fs::directory_iterator(scratch.path()))
    EXPECT_EQ(e.path().filename().string().find(".partial-"), std::string::npos) << e.path();
}

// 20,000 records of one name: each takes the next counter at once (placing them tried
// every earlier counter first, and took 44 s for an extract --list).
TEST(Extract, ManyRecordsOfOneNameArePlacedInLinearTime) {
  ExtractPaths paths;
  std::string problem;
  const auto start = std::chrono::steady_clock::now();
  std::string last;
  for (int i = 0; i < 20000; ++i) last = paths.Place("app/same.txt", &problem);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(last, "app/same~20000.txt");
  EXPECT_EQ(paths.Place("app/same~3.txt", &problem), "app/same~3~2.txt");
  EXPECT_LT(took, std::chrono::seconds(5));
}

// Letters beyond ASCII compare without case as well: every record comes out.
TEST(Extract, NamesDifferingOnlyInNonAsciiCaseAreAllWritten) {
  const std::vector<ArchiveEntry> entries = {
      Entry("|\xC3\x84rger.txt", FileKind::kAppFile, "1"),
      Entry("|\xC3\xA4rger.txt", FileKind::kAppFile, "2"),
      Entry("|\xCE\xA3.txt", FileKind::kAppFile, "3"),
      Entry("|\xCF\x83.txt", FileKind::kAppFile, "4"),
  };
  const char* expected[] = {"app/\xC3\x84rger.txt", "app/\xC3\xA4rger~2.txt", "app/\xCE\xA3.txt",
                            "app/\xCF\x83~2.txt"};
  ScratchFolder scratch;
  const ExtractReport report =
      ExtractInstaller(Build(entries, ChunkStorage::kStore, false), scratch.path() / "out", false);
  ASSERT_TRUE(report.ok()) << report.problem;
  ASSERT_EQ(report.files.size(), 4u);
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(report.files[i].path, expected[i]);
    EXPECT_EQ(ReadBytes(scratch.path() / "out" / expected[i]), entries[i].content);
  }
}

// Package texts reach a terminal in the text reports: control characters come out
// escaped, and a file's target is shown beside its name.
TEST(Extract, TextReportsEscapeControlCharactersAndShowTargets) {
  std::vector<ArchiveEntry> entries = {
      Entry("ok.txt", FileKind::kAppFile, "a"),
      Entry("|\xCE\xA3.txt", FileKind::kAppFile, "b"),
      Entry("|\xCE\xA3-\x1B[2J.txt", FileKind::kAppFile, "c"),
  };
  entries[0].record.target = "C:\\Windows\\System32\\";
  SetupData setup = MinimalSetupData("Demo");
  setup.DisplayName = "Demo\x1B]0;owned\x07\x1B[2J\x81";
  setup.DefaultInstallDir = "%ProgramsDir%\\PDirX";
  const std::string installer = BuildInstallerBytes(Engine(), setup, entries, {}, nullptr, nullptr);
  const InstallerReport read = ReadInstaller(installer);
  ASSERT_EQ(read.result, 0) << read.failure;
  ScratchFolder scratch;
  // extract lists the files before the one whose name it cannot write, then refuses it.
  const ExtractReport listed = ExtractInstaller(installer, scratch.path() / "out", true);
  EXPECT_NE(listed.problem.find("control characters"), std::string::npos) << listed.problem;
  const std::string inspect = InspectText(read);
  const std::string list = ExtractText(listed, scratch.path() / "out", true);
  for (const std::string* text : {&inspect, &list}) {
    EXPECT_EQ(text->find('\x1B'), std::string::npos) << *text;
    EXPECT_EQ(text->find('\x07'), std::string::npos) << *text;
    EXPECT_NE(text->find("ok.txt  -> C:\\Windows\\System32\\\n"), std::string::npos) << *text;
    // A marked name comes out as UTF-8, not as its code-page-1252 bytes.
    EXPECT_NE(text->find("\xCE\xA3.txt\n"), std::string::npos) << *text;
    EXPECT_NE(text->find("\xCE\xA3-\\u001B[2J.txt"), std::string::npos) << *text;
  }
  EXPECT_NE(inspect.find("DisplayName        Demo\\u001B]0;owned\\u0007\\u001B[2J\\u0081\n"),
            std::string::npos)
      << inspect;
  // The engine expands the variable on the target machine: it is not joined to a folder.
  EXPECT_NE(inspect.find("DefaultInstallDir: \"%ProgramsDir%\\\\PDirX\""), std::string::npos)
      << inspect;
  const std::string json = InspectJson(read);
  EXPECT_NE(json.find("\"name\": \"\xCE\xA3-\\u001b[2J.txt\""), std::string::npos) << json;
}

// Records of one name: different kinds give different folders; within one folder the
// later records get a counter in record order, whatever their case or target.
TEST(Extract, RecordsOfTheSameNameAllComeOutInADeterministicPlace) {
  std::vector<ArchiveEntry> entries = {
      Entry("Same.txt", FileKind::kAppFile, "app"),
      Entry("same.TXT", FileKind::kSharedFile, "shared"),
      Entry("same.TXT", FileKind::kAppFile, "app, second target"),
      Entry("Same.txt", FileKind::kAppFile, "app, third target"),
      Entry("same~2.txt", FileKind::kAppFile, "a name like a renamed one"),
      Entry("docs\\README", FileKind::kAppFile, "1"),
      Entry("DOCS\\readme", FileKind::kAppFile, "2"),
      Entry("docs", FileKind::kAppFile, "a file where a folder is"),
  };
  entries[2].record.target = "%InstallDir%\\en\\";
  entries[3].record.target = "%InstallDir%\\de\\";
  const struct {
    const char* path;
    const char* renamed_from;
  } expected[] = {{"app/Same.txt", ""},
                  {"shared/same.TXT", ""},
                  {"app/same~2.TXT", "app/same.TXT"},
                  {"app/Same~3.txt", "app/Same.txt"},
                  {"app/same~2~2.txt", "app/same~2.txt"},
                  {"app/docs/README", ""},
                  {"app/DOCS/readme~2", "app/DOCS/readme"},
                  {"app/docs~2", "app/docs"}};
  ScratchFolder scratch;
  const ExtractReport report =
      ExtractInstaller(Build(entries, ChunkStorage::kStore, false), scratch.path() / "out", false);
  ASSERT_TRUE(report.ok()) << report.problem;
  ASSERT_EQ(report.files.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(report.files[i].path, expected[i].path);
    EXPECT_EQ(report.files[i].clashes_with, expected[i].renamed_from);
    EXPECT_EQ(ReadBytes(scratch.path() / "out" / expected[i].path), entries[i].content);
  }
  EXPECT_NE(ExtractText(report, scratch.path() / "out", false)
                .find("app/same~2.TXT  -> %InstallDir%\\en\\  (renamed: app/same.TXT is taken)"),
            std::string::npos);
  EXPECT_NE(
      ExtractJson(report, scratch.path() / "out", false).find("\"renamed_from\": \"app/same.TXT\""),
      std::string::npos);

  // A folder that an earlier record needs as a file cannot be made: refused, both named.
  const std::vector<ArchiveEntry> file_then_folder = {
      Entry("lib", FileKind::kAppFile, "file"), Entry("LIB\\x.dll", FileKind::kAppFile, "dll")};
  const ExtractReport refused = ExtractInstaller(
      Build(file_then_folder, ChunkStorage::kStore, false), scratch.path() / "refused", false);
  EXPECT_FALSE(refused.ok());
  EXPECT_NE(refused.problem.find("(app/lib, app/LIB/x.dll)"), std::string::npos) << refused.problem;
  EXPECT_FALSE(fs::exists(scratch.path() / "refused"));
}

}  // namespace
}  // namespace tess::builder
