/*
 * Checks how shortcut records become link files and what is noted for their later removal. Each
 * test fills the shared setup data, gets a job from the fixture, adds records and calls
 * CreateShortcuts. Links pass through a fake that remembers their properties by path and puts a
 * small file on the scratch drive. Errors and the uninstall list belong to the fixture and are
 * read after the call. A last test covers the path helpers alone, without a drive.
 */
#include "install/shortcuts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/unit/install/install_test_support.h"

namespace tess {
namespace {

#if TESS_HAVE_SCRATCH_DRIVE
// Keeps each saved link's properties by path; the link file is written too, so that
// folders and existence look as on Windows.
class FakeLinks : public ShellLinks {
 public:
  explicit FakeLinks(testing::ScratchDrive& drive) : drive_(drive) {}
  bool SaveLink(const String& path, const LinkProperties& link) override {
    // Any path containing "Locked" fails before a file or an entry is made, which gives tests a
    // way to provoke the error report.
    if (path.Contains("Locked")) return false;
    drive_.Write(path, "L");
    saved[path.str()] = link;
    return true;
  }
  bool WriteProfileString(const String& file, const String& section, const String& key,
                          const String& value) override {
    // Collects one line per setting without touching the ini file, so both the order and the
    // number of writes can be compared.
    profile += file.str() + " [" + section.str() + "] " + key.str() + "=" + value.str() + "\n";
    return true;
  }
  std::map<std::string, LinkProperties> saved;
  std::string profile;

 private:
  testing::ScratchDrive& drive_;
};

// Holds everything a job works on, so results stay readable after the job itself is gone. The
// folders made in the constructor matter, because a working folder that does not exist is
// replaced.
class ShortcutsTest : public ::testing::Test {
 protected:
  ShortcutsTest() : links(drive) {
    drive.MakeFolder("C:\\App");
    drive.MakeFolder("C:\\App\\bin");
    drive.MakeFolder("C:\\App\\uninst");
    setup.ProductFlags = uint64_t{1} << 2;
    setup.ShortcutMode = 0;
  }
  ShortcutJob Job() {
    ShortcutJob job(drive.fs(), links, setup, errors, uninstall);
    job.folders.desktop = "C:\\Desk";
    job.folders.programs = "C:\\Programs";
    job.folders.startup = "C:\\Programs\\Startup";
    job.folders.install_dir = "C:\\App";
    job.folders.uninstall_data_dir = "C:\\App\\uninst";
    job.start_menu_folder = "Acme";
    job.uninstaller_path = "C:\\App\\uninst\\uninstall.exe";
    job.uninstall_arguments = "/u:\"Acme\"";
    // The default name has a "%s" for the target's file name: C:\App\run.exe without a name of its
    // own becomes "Run run.exe".
    job.message = [](int n) -> String {
      if (n == kMessageDefaultShortcutName) return "Run %s";
      if (n == kMessageUninstallerShortcut) return "Uninstall Acme";
      if (n == kMessageLinkFailed) return "Could not create";
      return String::Format("m%d", n);
    };
    job.expand = [](String& t) { t.ReplaceAll("%App%", "C:\\App"); };
    return job;
  }
  // Returns null for a path that was not saved. The pointer goes into the map, so it is good only
  // until the map is cleared.
  const LinkProperties* Saved(const char* path) {
    auto it = links.saved.find(path);
    return it == links.saved.end() ? nullptr : &it->second;
  }
  // Declared before links, which keeps a reference to it.
  testing::ScratchDrive drive;
  FakeLinks links;
  SetupData setup;
  ErrorReport errors;
  UninstallList uninstall;
};

TEST_F(ShortcutsTest, RecordsBecomeLinksWithTheirPropertiesAndAreListedForRemoval) {
  ShortcutJob job = Job();
  ShortcutRecord tools;
  tools.start_menu = 1;
  tools.name = "Tools\\Run";
  tools.target = "tool.exe";  // relative: below the installation directory
  // The quoted path behind the "~" takes the place of tool.exe as the target. Its doubled quotes
  // become single ones, and what follows it, with the blanks removed, is left as the arguments:
  // "-x".
  tools.arguments = "~\"C:\\App\\bin\\real \"\"x\"\".exe\"   -x";
  // Outer blanks, quotes and the final backslash go, and the variable is expanded, giving
  // C:\App\bin.
  tools.working_folder = " \"%App%\\bin\\\" ";
  tools.icon = "%App%\\bin\\tools.ico";  // expanded, then absolute as it stands
  tools.show_state = 1;
  ShortcutRecord plain;
  plain.desktop = 1;
  plain.startup = 1;
  plain.target = "%App%\\run.exe";
  plain.from_package = true;
  plain.working_folder = "C:\\Missing";
  plain.icon = "app.ico";
  plain.show_state = 2;
  ShortcutRecord dotted;
  dotted.folder = "%App%\\links";
  dotted.name = "Acme.lnk Viewer";
  dotted.target = "C:\\Bin\\t.exe";
  // The link is still created, but a permanent one must stay out of the uninstall list compared at
  // the end.
  dotted.permanent = 1;
  ShortcutRecord failing;
  failing.desktop = 1;
  failing.name = "Locked";
  failing.target = "C:\\Bin\\t.exe";
  job.records = {tools, plain, dotted, failing};
  CreateShortcuts(job);

  const LinkProperties* t = Saved("C:\\Programs\\Acme\\Tools\\Run.LNK");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->target, "C:\\App\\bin\\real \"x\".exe");
  EXPECT_EQ(t->arguments, "-x");
  EXPECT_EQ(t->working_folder, "C:\\App\\bin");
  EXPECT_EQ(t->icon, "C:\\App\\bin\\tools.ico");
  EXPECT_EQ(t->show_flags, kLinkMinimized);

  const LinkProperties* d = Saved("C:\\Desk\\Run run.exe.LNK");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->target, "C:\\App\\run.exe");
  EXPECT_EQ(d->working_folder, "C:\\App");  // the missing folder falls back
  EXPECT_EQ(d->icon, "C:\\App\\uninst\\app.ico");
  EXPECT_EQ(d->show_flags, kLinkMaximized);
  EXPECT_NE(Saved("C:\\Programs\\Startup\\Run run.exe.LNK"), nullptr);
  // ".lnk" inside the name is not its extension.
  EXPECT_NE(Saved("C:\\App\\links\\Acme.lnk Viewer.LNK"), nullptr);

  // The failure entry names the link; the system's text follows.
  EXPECT_TRUE(errors.text().StartsWith("Could not create C:\\Desk\\Locked.LNK\r\n"))
      << errors.text().str();
  // Entries follow the order of the records, and a link with two places is listed once for each.
  // The subfolder that came from the name "Tools\Run" follows its link, marked by "~" as a folder.
  // The permanent and the failed link do not appear.
  EXPECT_EQ(uninstall.text(),
            "C:\\Programs\\Acme\\Tools\\Run.LNK\r\n"
            "~C:\\Programs\\Acme\\Tools\r\n"
            "C:\\Desk\\Run run.exe.LNK\r\n"
            "C:\\Programs\\Startup\\Run run.exe.LNK\r\n");
}

TEST_F(ShortcutsTest, UninstallerShortcutsAndFilesAfterTheLinks) {
  setup.ProductFlags |=
      (uint64_t{1} << kFlagUninstallerInStartMenu) | (uint64_t{1} << kFlagUninstallerInDataFolder) |
      (uint64_t{1} << kFlagSaveBackgroundBitmap) | (uint64_t{1} << kFlagWriteReadmeFiles) |
      (uint64_t{1} << kFlagWriteLicenseFiles);
  setup.ProductFlags2 = uint32_t{1} << kFlag2NoShortcutsOnRemovable;
  setup.BackgroundBitmap = "BMbytes";
  setup.ReadmeTexts = {"only readme"};
  // Empty texts are skipped before numbering, so the second and fourth entries become eula1.txt
  // and eula2.txt. A single text, like the readme, gets no number.
  setup.LicenseTexts = {"", "first", "", "second"};
  for (bool removable : {false, true}) {
    // Without this the start-menu link of the first pass would still be found in the second, where
    // it must not be made.
    links.saved.clear();
    ShortcutJob job = Job();
    job.removable_drive = removable;
    CreateShortcuts(job);
    // On removable media the start-menu shortcut is left out, the rest still made.
    EXPECT_EQ(Saved("C:\\Programs\\Acme\\Uninstall Acme.LNK") != nullptr, !removable);
    const LinkProperties* u = Saved("C:\\App\\uninst\\Uninstall Acme.LNK");
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->target, "C:\\App\\uninst\\uninstall.exe");
    EXPECT_EQ(u->arguments, "/u:\"Acme\"");
  }
  EXPECT_EQ(drive.Read("C:\\App\\uninst\\Installer Background.BMP"), "BMbytes");
  EXPECT_EQ(drive.Read("C:\\App\\readme.txt"), "only readme");
  EXPECT_EQ(drive.Read("C:\\App\\eula1.txt"), "first");
  EXPECT_EQ(drive.Read("C:\\App\\eula2.txt"), "second");
  EXPECT_FALSE(drive.Exists("C:\\App\\eula.txt"));
}

TEST_F(ShortcutsTest, DesktopFolderGetsItsIconOnce) {
  setup.DesktopFolderName = "Acme Tools";
  setup.DesktopFolderIcon = "ICO";
  ShortcutJob job = Job();
  ShortcutRecord a;
  a.desktop = 1;
  a.name = "A";
  a.target = "C:\\a.exe";
  ShortcutRecord b = a;
  b.name = "B";
  job.records = {a, b};
  CreateShortcuts(job);
  EXPECT_NE(Saved("C:\\Desk\\Acme Tools\\A.LNK"), nullptr);
  EXPECT_NE(Saved("C:\\Desk\\Acme Tools\\B.LNK"), nullptr);
  EXPECT_EQ(drive.Read("C:\\App\\uninst\\Desktop Icon.ico"), "ICO");
  // Two records share the folder, yet there is just one pair of settings: the folder is prepared
  // for the first link only.
  EXPECT_EQ(links.profile,
            "C:\\Desk\\Acme Tools\\Desktop.ini [.ShellClassInfo] IconFile=C:\\App\\uninst\\Desktop "
            "Icon.ico\n"
            "C:\\Desk\\Acme Tools\\Desktop.ini [.ShellClassInfo] IconIndex=0\n");
  // The folder's own files and the folder are listed ahead of the links, once, although two links
  // lie in it.
  EXPECT_EQ(uninstall.text(),
            "C:\\Desk\\Acme Tools\\Desktop.ini\r\n~C:\\Desk\\Acme Tools\r\n"
            "C:\\App\\uninst\\Desktop Icon.ico\r\n"
            "C:\\Desk\\Acme Tools\\A.LNK\r\nC:\\Desk\\Acme Tools\\B.LNK\r\n");
}
#endif

TEST(LinkFilePath, ExtensionOnlyWhenTheNameDoesNotEndInIt) {
  EXPECT_EQ(LinkFilePath("C:\\a\\App"), "C:\\a\\App.LNK");
  // The extension is recognized in any letter case and its spelling is kept.
  EXPECT_EQ(LinkFilePath("C:\\a\\App.LnK"), "C:\\a\\App.LnK");
  EXPECT_EQ(LinkFilePath("C:\\a\\App.lnk tool"), "C:\\a\\App.lnk tool.LNK");
  EXPECT_EQ(LinkWorkingFolder(" C:\\x\\ "), "C:\\x");
  // A drive's root keeps its backslash, since "D:" alone means the current folder of that drive.
  EXPECT_EQ(LinkWorkingFolder("D:\\"), "D:\\");
}

}  // namespace
}  // namespace tess
