/*
 * Checks which paths an uninstall list accepts and the text it builds from them. A list remembers
 * the folders it has taken, so the result of each call depends on the calls before it, and the
 * order of the steps matters.
 */
#include "install/uninstall_list.h"

#include <gtest/gtest.h>

#include "install_test_support.h"

namespace tess {
namespace {

using Kind = UninstallPathKind;

TEST(UninstallListTest, FoldersOnceIgnoringCaseFilesRepeatRootsNever) {
  UninstallList list;
  struct Step {
    const char* path;
    Kind kind;
    bool added;
  };
  const Step steps[] = {
      {"C:\\Program Files\\App", Kind::kFolder, true},
      {"c:\\program files\\APP", Kind::kFolder, false},  // same folder, other case
      {"C:\\Program Files\\App\\a.exe", Kind::kFile, true},
      {"C:\\Program Files\\App\\a.exe", Kind::kFile, true},  // files may repeat
      {"D:\\", Kind::kFolder, false},                        // a drive root
      {"D:\\", Kind::kFile, false},
      {"abc", Kind::kFile, false},  // three characters
      {"abcd", Kind::kFile, true},  // four are enough
      {"C:\\Program Files\\App\\Sub", Kind::kFolder, true},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(list.RecordUninstallPath(step.path, step.kind), step.added) << step.path;
  }
  // Folders carry a leading tilde, and every line ends in CR LF. Refused steps leave no line, and
  // a folder keeps the spelling it was first recorded with.
  EXPECT_EQ(list.text(),
            "~C:\\Program Files\\App\r\n"
            "C:\\Program Files\\App\\a.exe\r\n"
            "C:\\Program Files\\App\\a.exe\r\n"
            "abcd\r\n"
            "~C:\\Program Files\\App\\Sub\r\n");
}

TEST(UninstallListTest, ClearForgetsRecordedFolders) {
  UninstallList list;
  EXPECT_TRUE(list.RecordUninstallPath("C:\\App", Kind::kFolder));
  list.Clear();
  EXPECT_TRUE(list.empty());
  // Differs from the first path only in case, so it would be refused if Clear emptied the text but
  // kept the remembered folders.
  EXPECT_TRUE(list.RecordUninstallPath("C:\\APP", Kind::kFolder));
  EXPECT_EQ(list.text(), "~C:\\APP\r\n");
}

TEST(UninstallListTest, UnknownKindIsAnInternalError) {
  UninstallList list;
  // The value 2 is neither kind used above; the fatal error's text is captured so the test can go
  // on.
  const std::string text =
      testing::FatalTextOf([&] { list.RecordUninstallPath("C:\\App\\x", static_cast<Kind>(2)); });
  EXPECT_NE(text.find("Internal Fatal Error"), std::string::npos) << text;
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace tess
