#include "builder/project/windows_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "builder/assemble/build_installer.h"
#include "builder/output/build_error.h"
#include "builder/platform/name_case.h"

namespace tess::builder {
namespace {

namespace fs = std::filesystem;

std::string Repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// The forms the project tests do not reach: long-path and device prefixes, the length
// of one name, the superscript COM ports, device names with blanks.
TEST(WindowsNames, EdgesOfNamesAndPaths) {
  struct Case {
    bool destination;  // DestinationPathProblem, else RelativeNameProblem
    std::string text;
    const char* says;  // "" when accepted
  };
  const Case cases[] = {
      {true, "\\\\?\\C:\\Data\\x.txt", ""},
      {true, "\\\\?\\C:\\Data\\x?.txt", "character '?'"},
      {true, "\\\\.\\PhysicalDrive0\\", "device path"},
      {true, "%InstallDir%\\..\\..\\x\\", ""},
      {true, "C:relative\\x\\", ""},
      {true, "1:\\x\\", "colon other than the drive's"},
      {false, "COM\xB9.log", "device name 'COM\xB9'"},
      {false, "COM0.log", ""},
      {false, "lpt9", "device name 'lpt9'"},
      {false, "NUL .txt", "device name 'NUL'"},
      {false, "CONOUT$", "device name 'CONOUT$'"},
      {false, "CONSOLE", ""},
      {false, "sub\\.\\x", "'.' as a folder name"},
      {false, "sub\\\\x", "empty folder name"},
      {false, std::string(255, 'a'), ""},
      {false, "dir\\" + std::string(256, 'a'), "longer than 255"},
      {false, ".profile", ""},
      {false, "caf\xE9.txt", ""},
      // Marked names count UTF-16 units, as the file system does: 255 Cyrillic letters
      // (510 bytes) fit; a character beyond the basic plane takes two units.
      {false, "|dir\\" + Repeat("\xD0\x94", 255), ""},
      {false, "|" + Repeat("\xD0\x94", 256), "longer than 255"},
      {false, "|" + Repeat("\xF0\x9F\x98\x80", 127) + "a", ""},
      {false, "|" + Repeat("\xF0\x9F\x98\x80", 127) + "ab", "longer than 255"},
      {false, "|COM\xC2\xB9.log", "device name 'COM\xC2\xB9'"},
      {false, "|COM\xC2\xB2\xC2\xB3", ""},
      {false, "COM\xC2\xB9.log", ""},
      {false, "|\xD0\x94\\a|b", "character '|'"},
  };
  for (const Case& c : cases) {
    const std::string problem =
        c.destination ? DestinationPathProblem(c.text) : RelativeNameProblem(c.text);
    if (*c.says == '\0') {
      EXPECT_EQ(problem, "") << c.text;
    } else {
      EXPECT_NE(problem.find(c.says), std::string::npos) << c.text << ": " << problem;
    }
  }
}

TEST(WindowsNames, FolderOfFilesWithAWindowsIllegalNameIsRefused) {
  const fs::path dir =
      fs::temp_directory_path() /
      ("tess-names-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(dir);
  fs::create_directories(dir / "bin");
  std::ofstream(dir / "bin" / "ok.txt") << "x";
  EXPECT_EQ(FilesFromFolder(dir).size(), 1u);
  std::ofstream(dir / "bin" / "a:b.txt") << "x";
  try {
    FilesFromFolder(dir);
    ADD_FAILURE() << "a name with a colon accepted";
  } catch (const BuildError& e) {
    EXPECT_NE(std::string(e.what()).find("a:b.txt: its name must not hold a colon"),
              std::string::npos)
        << e.what();
  }
  fs::remove_all(dir);
}

// Names found in a folder keep their characters in the records: code page 1252 where it
// fits, else marked UTF-8; an invalid UTF-8 name is refused rather than garbled.
TEST(WindowsNames, FolderOfFilesKeepsNamesOutsideCodePage1252) {
  const fs::path dir =
      fs::temp_directory_path() /
      ("tess-names-utf8-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(dir);
  fs::create_directories(dir / "\xD0\x94\xD0\xB0");
  std::ofstream(dir / "caf\xC3\xA9.txt") << "x";
  std::ofstream(dir / "\xD0\x94\xD0\xB0" / "a b.txt") << "x";
  const std::vector<BuildFile> files = FilesFromFolder(dir);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].record.name, String("caf\xE9.txt"));
  EXPECT_EQ(files[1].record.name, String("|\xD0\x94\xD0\xB0\\a b.txt"));
  std::ofstream(dir / "bad\xFF.txt") << "x";
  EXPECT_THROW(FilesFromFolder(dir), BuildError);
  fs::remove_all(dir);
}

// Names compare as a Windows file system compares them: one UTF-16 unit at a time
// through its upper-case mapping, beyond ASCII too.
TEST(WindowsNames, NamesCompareWithoutCaseForTheWholeOfUnicode) {
  const struct {
    const char* a;
    const char* b;
    bool one_name;
  } cases[] = {
      {"README.TXT", "readme.txt", true},
      {"\xC3\x84rger.txt", "\xC3\xA4rger.txt", true},    // Ä, ä
      {"\xCE\xA3.txt", "\xCF\x83.txt", true},            // Σ, σ
      {"\xCE\xA3.txt", "\xCF\x82.txt", true},            // Σ, ς
      {"\xD0\x94\xD0\xB0", "\xD0\xB4\xD0\x90", true},    // Да, дА
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", true},  // été, ÉTÉ
      {"stra\xC3\x9F"
       "e",
       "STRASSE", false},                               // ß has no one-unit capital
      {"e\xCC\x81", "\xC3\xA9", false},                 // not normalised
      {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80", false},  // beyond the BMP: as is
      {"a.txt", "b.txt", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WindowsNameKey(c.a) == WindowsNameKey(c.b), c.one_name) << c.a << " / " << c.b;
  }
  // Bytes that are not UTF-8 pass through instead of folding into another name.
  EXPECT_EQ(WindowsNameKey("a\xFF"
                           "b"),
            "A\xFF"
            "B");
}

TEST(WindowsNames, FolderOfFilesWithNamesWindowsTakesForOneIsRefused) {
  const fs::path dir =
      fs::temp_directory_path() /
      ("tess-names-case-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  for (const auto& [a, b] : {std::pair<const char*, const char*>{"README.TXT", "readme.txt"},
                             {"\xC3\x84rger.txt", "\xC3\xA4rger.txt"},
                             {"\xCE\xA3.txt", "\xCF\x83.txt"}}) {
    fs::remove_all(dir);
    fs::create_directories(dir / "docs");
    std::ofstream(dir / "docs" / a) << "1";
    std::ofstream(dir / "docs" / b) << "2";
    try {
      FilesFromFolder(dir);
      ADD_FAILURE() << a << " and " << b << " accepted";
    } catch (const BuildError& e) {
      EXPECT_NE(std::string(e.what()).find("differ only in letter case"), std::string::npos)
          << e.what();
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tess::builder
