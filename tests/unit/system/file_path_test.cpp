/*
 * Checks how Windows path texts are cut, joined, resolved and validated, mainly through tables of
 * literal inputs with the exact expected texts. Each loop streams its input into the failure
 * message, so a broken row can be found without a debugger. A leading "|" marks a text as UTF-8,
 * and the tables fix where that marker is kept, moved or dropped. SplitDirectoryPart and
 * ResolvePath change their argument, so their tests work on a copy and check it together with the
 * return value.
 */
#include <gtest/gtest.h>

#include "system/path.h"

namespace tess {
namespace {

// Row for functions that turn one text into one text; tests with more inputs or outputs declare
// their own Case.
struct TwoTexts {
  const char* input;
  const char* expected;
};

// The separator goes with the name except at a drive root: "C:\a.txt" gives "C:\", because a bare
// "C:" means the current folder of that drive. A trailing backslash ends the folder part before an
// empty name, so "C:\dir\" gives "C:\dir" and not "C:\". A marked name without a folder gives
// empty text, not a lone marker.
TEST(FilePath, ParentFolderKeepsRootsAndMarker) {
  const TwoTexts cases[] = {
      {"C:\\dir\\a.txt", "C:\\dir"},
      {"C:\\a.txt", "C:\\"},
      {"C:a.txt", "C:"},
      {"a.txt", ""},
      {"\\\\server\\share\\a", "\\\\server\\share"},
      {"C:\\dir\\", "C:\\dir"},
      // A ";" list counts as one path: the last backslash before the first ";".
      {"C:\\a\\b;D:\\c\\d", "C:\\a"},
      {"|C:\\d\xc3\xbcr\\a.txt", "|C:\\d\xc3\xbcr"},
      {"|a.txt", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParentFolder(c.input).str(), c.expected) << c.input;
  }
}

// A drive colon ends the folder part here, so "C:a.txt" gives "a.txt". The marker is carried over
// to the name, since the bytes after it are still UTF-8.
TEST(FilePath, FileNamePart) {
  const TwoTexts cases[] = {
      {"C:\\dir\\a.txt", "a.txt"},
      {"C:a.txt", "a.txt"},
      {"a.txt", "a.txt"},
      {"C:\\dir\\", ""},
      {"|C:\\x\\\xc3\xbc.txt", "|\xc3\xbc.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileNamePart(c.input).str(), c.expected) << c.input;
  }
}

// Either separator ends the folder part; a drive colon and the "|" marker do not.
TEST(FilePath, LastPathComponent) {
  const TwoTexts cases[] = {
      {"C:\\dir\\setup.exe", "setup.exe"}, {"C:/dir/setup.exe", "setup.exe"},
      {"C:\\a/b\\c.exe", "c.exe"},         {"C:\\a\\b/c.exe", "c.exe"},
      {"C:setup.exe", "C:setup.exe"},      {"|C:\\x\\y.exe", "y.exe"},
      {"setup.exe", "setup.exe"},          {"C:\\dir\\", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LastPathComponent(c.input).str(), c.expected) << c.input;
  }
}

// The returned folder follows the root rule of ParentFolder: "C:\*.txt" splits into "C:\" and
// "*.txt".
TEST(FilePath, SplitDirectoryPartOfPatternLine) {
  struct Case {
    const char* line;
    const char* folder;
    const char* rest;
  } cases[] = {
      {"C:\\dir\\*.txt", "C:\\dir", "*.txt"},
      {"C:\\*.txt", "C:\\", "*.txt"},
      // A drive prefix keeps its colon: "C" alone would be a relative folder.
      {"C:*.txt", "C:", "*.txt"},
      {"*.txt", "", "*.txt"},
  };
  for (const auto& c : cases) {
    // SplitDirectoryPart cuts the folder off this String and leaves the rest in it.
    String line = c.line;
    EXPECT_EQ(SplitDirectoryPart(line).str(), c.folder) << c.line;
    EXPECT_EQ(line.str(), c.rest) << c.line;
  }
}

// A single backslash ends up between the parts, whether neither, one or both sides bring one. None
// is added after a bare "C:", which would turn a drive-relative name into one at the root, nor
// when either part is empty. If one part is marked, the other is converted and the result has one
// marker in front: "C:\" with byte E9 plus "|a" becomes "|C:\" with bytes C3 A9, then "\a".
TEST(FilePath, Join) {
  struct Case {
    const char* folder;
    const char* name;
    const char* expected;
  } cases[] = {
      {"C:\\dir\\", "a.txt", "C:\\dir\\a.txt"},
      {"C:\\dir", "a.txt", "C:\\dir\\a.txt"},
      {"C:", "a.txt", "C:a.txt"},
      {"", "a.txt", "a.txt"},
      {"C:\\dir", "", "C:\\dir"},
      {"C:\\dir\\", "\\sub\\a", "C:\\dir\\sub\\a"},
      {"C:\\dir", "\\sub", "C:\\dir\\sub"},
      // A marked folder converts the unmarked name (code page 1252 here) to UTF-8.
      {"|C:\\x", "\xe9.txt", "|C:\\x\\\xc3\xa9.txt"},
      {"C:\\\xe9", "|a", "|C:\\\xc3\xa9\\a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JoinPath(c.folder, c.name).str(), c.expected) << c.folder << " + " << c.name;
  }
}

// Surplus ".." steps stop at the root, so four of them from "C:\p" still give "C:\x". "D:x" takes
// its drive from the path and its folder from the base, giving "D:\p\x". Blanks around either text
// are dropped.
TEST(FilePath, ResolveAgainstBase) {
  struct Case {
    const char* path;
    const char* base;
    bool resolved;
    const char* expected;
  } cases[] = {
      {"..\\..\\x", "C:\\p\\q\\r", true, "C:\\p\\x"},
      {"\\x", "D:\\y", true, "D:\\x"},
      {"x\\y.txt", "C:\\p", true, "C:\\p\\x\\y.txt"},
      {"x", "C:\\", true, "C:\\x"},
      {"..\\..\\..\\..\\x", "C:\\p", true, "C:\\x"},
      {"..\\x", "C:\\p\\q\\", true, "C:\\p\\x"},
      {"..\\x", "\\\\srv\\share\\a", true, "\\\\srv\\share\\x"},
      {"D:x", "C:\\p", true, "D:\\p\\x"},
      {"  x  ", " C:\\p ", true, "C:\\p\\x"},
      {"|\xc3\xbc", "C:\\p", true, "|C:\\p\\\xc3\xbc"},
      // Not resolved: the path stays as it was.
      {"C:\\abs", "D:\\y", false, "C:\\abs"},
      {"\\\\srv\\x", "D:\\y", false, "\\\\srv\\x"},
      {"x", "relative", false, "x"},
      {"", "C:\\p", false, ""},
      {"x", "", false, "x"},
  };
  for (const auto& c : cases) {
    // ResolvePath writes its result into this String, so the second check also proves that a
    // refused path is left alone.
    String path = c.path;
    EXPECT_EQ(ResolvePath(path, c.base), c.resolved) << c.path << " @ " << c.base;
    EXPECT_EQ(path.str(), c.expected) << c.path << " @ " << c.base;
  }
}

// A colon is valid just after a drive letter and a double backslash just at the start of a share
// path. The star option admits "*" but still refuses "?". Trimming three blanks leaves an empty
// text, which is refused like any empty name.
TEST(FilePath, ValidateFileName) {
  struct Case {
    const char* text;
    uint32_t options;
    bool valid;
  } cases[] = {
      {"C:\\Program Files\\App", 0, true},
      {"\\\\server\\share\\App", 0, true},
      {"\"C:\\Program Files\\App\"", 0, true},
      {"|C:\\\xc3\xbc", 0, true},
      {"C:\\a\\\\b", 0, false},
      {"C:\\a*b", 0, false},
      {"1:\\x", 0, false},
      {"C:\\a:b", 0, false},
      {"C:\\a;b", 0, false},
      {"C:\\a|b", 0, false},
      {"C:/a", 0, false},
      {"C:\\a?b", 0, false},
      {"C:\\a*b", kValidateAllowStar, true},
      {"C:\\a?b", kValidateAllowStar, false},
      {"C:\\a?b", kValidateAllowWildcards, true},
      {"", 0, false},
      {"   ", kValidateTrim, false},
      // Nothing but quotes or the marker is no name.
      {"\"\"", 0, false},
      {"|", 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValidateFileName(c.text, c.options), c.valid) << c.text << " / " << c.options;
  }
}

// "C:x" lacks the root and "\x" lacks the drive, so neither is absolute. Leading blanks and the
// marker are skipped before the test.
TEST(FilePath, AbsoluteAndSameFolder) {
  EXPECT_TRUE(IsAbsolutePath("C:\\x"));
  EXPECT_TRUE(IsAbsolutePath("  |c:\\x"));
  EXPECT_TRUE(IsAbsolutePath("\\\\srv\\s"));
  EXPECT_FALSE(IsAbsolutePath("C:x"));
  EXPECT_FALSE(IsAbsolutePath("\\x"));
  EXPECT_FALSE(IsAbsolutePath(""));

  // Trailing backslashes are ignored, even two of them, but a shared beginning is not enough to
  // match.
  EXPECT_TRUE(SamePathIgnoringCase("C:\\Program Files\\\\", "c:\\PROGRAM FILES"));
  EXPECT_FALSE(SamePathIgnoringCase("C:\\Program Files", "C:\\Program Files (x86)"));

  // The letter comes back in upper case, and 0 stands for a path without a drive.
  EXPECT_EQ(DriveLetterOf("|c:\\x"), 'C');
  EXPECT_EQ(DriveLetterOf("\\\\srv"), 0);
}

}  // namespace
}  // namespace tess
