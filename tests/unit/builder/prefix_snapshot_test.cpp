// Reading Wine's registry files, comparing snapshots and naming the residue of an
// installation, on small hand-written prefixes.
#include "builder/sandbox/prefix_snapshot.h"

#include <gtest/gtest.h>

#include "builder/sandbox/sandbox_test.h"

namespace tess::builder {
namespace {

// In the registry file a backslash is written twice, and the C++ literal doubles it again, hence
// four here for one in the key. The Blob value ends its first line with a backslash and goes on in
// the next.
constexpr char kSystemReg[] =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to \\\\Machine\n"
    "#arch=win64\n"
    "\n"
    "[Software\\\\Acme\\\\Widget] 1797638154\n"
    "#time=1dd8f4b516a85fa\n"
    "@=\"default text\"\n"
    "\"Path\"=\"C:\\\\Program Files\\\\Acme \\\"quoted\\\"\"\n"
    "\"Count\"=dword:00000002\n"
    "\"Blob\"=hex:01,02,\\\n"
    "  03,04\n"
    "\n"
    "[Software\\\\Empty] 1797638154\n"
    "#time=1dd8f4b516a85fa\n";

// Image entries are found by lower-case ids: "k:" and the key path, or "v:" with the key path, a
// line feed and the value name. The entries themselves keep the spelling of the file.
TEST(WineRegistry, KeysValuesContinuationsAndTheKeysAboveAWrittenKey) {
  RegistryImage image;
  ParseWineRegistry(kSystemReg, "HKLM", &image);
  // The text has two key headers, yet four keys result, because the parents are added too and the
  // shared parent Software counts once.
  EXPECT_EQ(image.keys.size(), 4u);  // Software, Software\Acme, ...\Widget, Software\Empty
  EXPECT_EQ(image.keys.at("k:hklm\\software\\acme"), "HKLM\\Software\\Acme");
  ASSERT_EQ(image.values.size(), 4u);
  // The id ends right after the line feed because the default value, written as @, has an empty
  // name. The data keeps its quotes.
  EXPECT_EQ(image.values.at("v:hklm\\software\\acme\\widget\n").data, "\"default text\"");
  const RegistryValue& path = image.values.at("v:hklm\\software\\acme\\widget\npath");
  EXPECT_EQ(path.name, "Path");
  EXPECT_EQ(path.key, "HKLM\\Software\\Acme\\Widget");
  // The continuation's backslash and the indentation after it are gone, leaving one unbroken list
  // of bytes.
  EXPECT_EQ(image.values.at("v:hklm\\software\\acme\\widget\nblob").data, "hex:01,02,03,04");
}

// The value is a list of pairs, source then target, where an empty target stands for a deletion.
// Both the str(7) and the hex(7) form must give the same kind of result.
TEST(WineRegistry, PendingOperationsInBothSpellings) {
  RegistryImage image;
  ParseWineRegistry(
      "[System\\\\CurrentControlSet\\\\Control\\\\Session Manager] 1\n"
      "\"PendingFileRenameOperations\"=str(7):\"\\\\??\\\\C:\\\\a.tmp\\0\\\\??\\\\C:\\\\a.dll\\0"
      "\\\\??\\\\C:\\\\gone.txt\\0\\0\"\n",
      "HKLM", &image);
  EXPECT_EQ(PendingOperations(image),
            (std::vector<std::string>{"C:\\a.tmp -> C:\\a.dll", "C:\\gone.txt -> "}));
  RegistryImage hex;
  // "\??\C:\x" then an empty target, in UTF-16LE.
  ParseWineRegistry(
      "[System\\\\CurrentControlSet\\\\Control\\\\Session Manager] 1\n"
      "\"PendingFileRenameOperations\"=hex(7):5c,00,3f,00,3f,00,5c,00,43,00,3a,00,5c,00,78,00,\\\n"
      "  00,00,00,00,00,00\n",
      "HKLM", &hex);
  // After the eight characters of the path come three zero units: the end of the source, the empty
  // target and the end of the list.
  EXPECT_EQ(PendingOperations(hex), std::vector<std::string>{"C:\\x -> "});
}

// Sizes are fixed at 10 for a file and 0 for a folder, so two versions of one path differ by their
// time alone.
FileFact File(const char* path, int64_t time = 1, bool folder = false) {
  FileFact f;
  f.path = path;
  f.folder = folder;
  f.size = folder ? 0 : 10;
  f.time = time;
  return f;
}

void Add(PrefixSnapshot& s, const FileFact& f) {
  std::string id = "f:" + f.path;
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char above 127 can have.
  for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Adding a path again replaces its entry, which is how the tests below model an overwritten
  // file.
  s.files[id] = f;
}

TEST(Residue, WhatTheInstallationMadeAndTheRemovalLeft) {
  PrefixSnapshot before;
  Add(before, File("C:\\Windows", 1, true));
  Add(before, File("C:\\Windows\\shared.dll", 1));
  Add(before, File("C:\\Windows\\log.txt", 1));  // changes by itself: noise
  ParseWineRegistry("[Software\\\\Old] 1\n\"Setting\"=\"a\"\n", "HKLM", &before.registry);

  // Starting from a copy of the earlier state leaves just the differences to write down.
  PrefixSnapshot installed = before;
  Add(installed, File("C:\\App", 2, true));
  Add(installed, File("C:\\App\\app.exe", 2));
  Add(installed, File("C:\\App\\left.txt", 2));
  Add(installed, File("C:\\Windows\\shared.dll", 2));  // overwritten
  Add(installed, File("C:\\Windows\\log.txt", 2));
  ParseWineRegistry(
      "[Software\\\\Old] 1\n\"Setting\"=\"b\"\n\"Extra\"=\"x\"\n"
      "[Software\\\\Left\\\\Sub] 1\n\"v\"=\"1\"\n"
      "[Software\\\\Gone] 1\n\"v\"=\"1\"\n",
      "HKLM", &installed.registry);

  // This state also starts from before, not from installed: app.exe and the key Gone count as
  // removed simply because they are not added again.
  PrefixSnapshot removed = before;
  Add(removed, File("C:\\App", 3, true));
  Add(removed, File("C:\\App\\left.txt", 2));
  // Time 2 is the installed version; a restored file would have time 1 again.
  Add(removed, File("C:\\Windows\\shared.dll", 2));  // not put back
  Add(removed, File("C:\\Windows\\log.txt", 3));
  ParseWineRegistry(
      "[Software\\\\Old] 1\n\"Setting\"=\"a\"\n\"Extra\"=\"x\"\n"
      "[Software\\\\Left\\\\Sub] 1\n\"v\"=\"1\"\n",
      "HKLM", &removed.registry);

  // Noise is given as snapshot ids, with the "f:" prefix and in lower case. log.txt differs in all
  // three snapshots and still must not be reported.
  const std::set<std::string> noise = {"f:c:\\windows\\log.txt"};
  const SnapshotDiff made = DiffSnapshots(before, installed, noise);
  // app.exe and left.txt are the added files; their folder is counted separately.
  EXPECT_EQ(made.files_added.size(), 2u);
  EXPECT_EQ(made.folders_added.size(), 1u);
  ASSERT_EQ(made.files_changed.size(), 1u);
  EXPECT_EQ(made.files_changed[0].path, "C:\\Windows\\shared.dll");
  EXPECT_EQ(made.keys_added.size(), 3u);  // Left, Left\Sub and Gone
  std::vector<std::pair<std::string, std::string>> got;
  for (const ResidueItem& item : FindResidue(before, installed, removed, noise))
    got.emplace_back(item.kind, item.path);
  // Setting is back at "a" and so is missing here, while Extra remains as a value of a key that
  // existed before. Of the new keys only the topmost, Left, is listed, not Sub or its value; files
  // inside a new folder are listed beside the folder. The order matters to the comparison.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"folder", "C:\\App"},
      {"file", "C:\\App\\left.txt"},
      {"changed file", "C:\\Windows\\shared.dll"},
      {"key", "HKLM\\Software\\Left"},
      {"value", "HKLM\\Software\\Old\\Extra"},
  };
  EXPECT_EQ(got, expected);
}

// A kept path matches the end of a file's path without regard to case. The .bak file and the
// registry key with a similar name stay residue.
TEST(Residue, FilesThePackageKeepsAndTheirFoldersAreNotResidue) {
  std::vector<ResidueItem> residue = {{"folder", "C:\\App"},
                                      {"folder", "C:\\Other"},
                                      {"file", "C:\\App\\conf\\Settings.INI"},
                                      {"file", "C:\\App\\settings.ini.bak"},
                                      {"key", "HKLM\\Software\\settings.ini"}};
  std::vector<ResidueItem> kept;
  SeparateKeptFiles({"conf\\settings.ini"}, &residue, &kept);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].path, "C:\\App\\conf\\Settings.INI");
  // The folder follows its kept file into the list, even though a residue file still lies in it.
  EXPECT_EQ(kept[1].path, "C:\\App");
  ASSERT_EQ(residue.size(), 3u);
  EXPECT_EQ(residue[0].path, "C:\\Other");
  EXPECT_EQ(residue[1].path, "C:\\App\\settings.ini.bak");
}

// The inputs are data as the registry file spells them, with outer quotes and escapes. A quiet
// command is used as it is; a plain one gets /a directly after the program, also when the quoted
// path holds a blank. A dword or an empty value gives no command.
TEST(Residue, TheRemovalCommandFromTheUninstallKey) {
  const struct {
    std::string quiet, plain, command;
  } cases[] = {
      {"\"\\\"C:\\\\P\\\\u.exe\\\" /a /u:\\\"Hello\\\"\"", "", "\"C:\\P\\u.exe\" /a /u:\"Hello\""},
      {"", "\"\\\"C:\\\\P Q\\\\u.exe\\\" /u:\\\"Hi\\\"\"", "\"C:\\P Q\\u.exe\" /a /u:\"Hi\""},
      {"", "\"C:\\\\u.exe /x\"", "C:\\u.exe /a /x"},
      {"dword:00000001", "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RemovalCommand(c.quiet, c.plain), c.command) << c.plain;
}

}  // namespace
}  // namespace tess::builder
