/*
 * Runs product removal against the fixture's drive, registry, dialog and system objects and checks
 * what is left afterwards. Most tests fill the fixture's `record` and `key_facts`, call `Install`
 * to put files, key and record in place, then build a `Removal`, `Load` it and pass it to
 * `RemoveProduct`. Whatever a test adds to `record` or `key_facts` must therefore be there before
 * `Install`. A run that fails rewrites the record, and a fresh `Removal` loaded from it finishes
 * the job. A few tests stop at `Load` or call a single removal step directly. The tests are
 * compiled only when `TESS_HAVE_SCRATCH_DRIVE` is defined.
 */
#include <gtest/gtest.h>

#include "install/file_associations.h"
#include "install/path_edit.h"
#include "install/registry_items.h"
#include "install/uninstall_data_file_reader.h"
#include "tests/unit/install/registry_snapshot.h"
#include "tests/unit/uninstall/removal_fixture.h"

namespace tess::testing {
namespace {

#if defined(TESS_HAVE_SCRATCH_DRIVE)

using RemovalTest = InstalledProduct;

TEST_F(RemovalTest, RemovesFilesFoldersAndTheRegistration) {
  Install({"C:\\App\\a.txt", "C:\\App\\Data\\b.txt"});
  Removal removal(drive.fs(), registry, facts, ui, system);
  ASSERT_TRUE(Load(removal).ok);
  EXPECT_EQ(removal.display_name, "The App");
  EXPECT_EQ(removal.registered_uninstaller, "C:\\App\\uninstall.exe");
  EXPECT_EQ(removal.install_dir_created, 1);

  EXPECT_TRUE(RemoveProduct(removal));
  EXPECT_FALSE(drive.Exists("C:\\App\\a.txt"));
  // `Install` was given only file paths, so the folder has to go on account of the file in it, and
  // only after that file, since a folder with content cannot be removed.
  EXPECT_FALSE(drive.Exists("C:\\App\\Data"));
  EXPECT_FALSE(drive.Exists("C:\\App\\Uninstall.DAT"));
  // The uninstaller itself is left to the self-deletion batch.
  EXPECT_TRUE(drive.Exists("C:\\App\\uninstall.exe"));
  EXPECT_FALSE(KeyExists());
  // The second batch ran in the installation directory, which still exists.
  ASSERT_EQ(system.batches.size(), 1u);
  // An entry joins the batch text and the directory it ran in with a bar.
  EXPECT_EQ(system.batches[0], "echo done|C:\\App");
  EXPECT_TRUE(removal.report.empty());
  // `Load` and `RemoveProduct` must close every registry handle they open, on whatever path they
  // return.
  EXPECT_EQ(registry.OpenHandleCount(), 0);
}

TEST_F(RemovalTest, AFileInUseStaysListedWithTheKey) {
  Install({"C:\\App\\a.txt", "C:\\App\\Data\\held.dll"});
  // The open handle is what makes the deletion of held.dll fail, so it has to live until the first
  // `RemoveProduct` has returned.
  std::unique_ptr<FileHandle> held;
  OpenRequest request;
  ASSERT_EQ(drive.fs().Open("C:\\App\\Data\\held.dll", request, &held), 0u);

  Removal removal(drive.fs(), registry, facts, ui, system);
  ASSERT_TRUE(Load(removal, /*automatic=*/false).ok);
  EXPECT_FALSE(RemoveProduct(removal));
  EXPECT_FALSE(drive.Exists("C:\\App\\a.txt"));
  EXPECT_TRUE(drive.Exists("C:\\App\\Data\\held.dll"));
  // The key must survive a partial removal, because the next `Load` finds the product through it.
  // The closing batch is likewise held back until a removal is complete.
  EXPECT_TRUE(KeyExists());
  EXPECT_TRUE(system.batches.empty());
  // The report names the file, and the rewritten record lists it alone.
  EXPECT_EQ(removal.report.text(), "M58 C:\\App\\Data\\held.dll\r\n");
  // `back()` on an empty vector is undefined, so this check has to stop the test first.
  ASSERT_FALSE(ui.boxes.empty());
  EXPECT_EQ(ui.boxes.back().text, "Failed:\r\nM58 C:\\App\\Data\\held.dll\r\n");
  EXPECT_EQ(ui.boxes.back().caption, "M20");
  UninstallDatContents left = ReadUninstallDat(drive.Read("C:\\App\\Uninstall.DAT").c_str());
  // The file, and the folder that still holds it.
  ASSERT_GE(left.body_lines.size(), 2);
  // The rewritten record keeps one entry per line, and a leading `~` marks a folder. a.txt was
  // deleted and is no longer listed.
  EXPECT_EQ(left.body_lines[0], "C:\\App\\Data\\held.dll");
  EXPECT_EQ(left.body_lines[1], "~C:\\App\\Data");
  // Reading the record may yield blank lines after the entries; they are accepted, but a third
  // real entry is not.
  for (int32_t i = 2; i < left.body_lines.size(); ++i) EXPECT_TRUE(left.body_lines[i].empty());

  // Released, a second run removes the rest.
  held.reset();
  // A new `Removal` starts with an empty report and takes its list from the rewritten record, so
  // this run sees only held.dll and its folder.
  Removal again(drive.fs(), registry, facts, ui, system);
  ASSERT_TRUE(Load(again).ok);
  EXPECT_TRUE(RemoveProduct(again));
  EXPECT_FALSE(drive.Exists("C:\\App\\Data"));
  EXPECT_FALSE(KeyExists());
}

TEST_F(RemovalTest, NoToTheQuestionChangesNothing) {
  Install({"C:\\App\\a.txt"});
  // 7 is the value a Windows message box returns for No (IDNO).
  ui.answer = 7;
  Removal removal(drive.fs(), registry, facts, ui, system);
  ASSERT_TRUE(Load(removal, /*automatic=*/false).ok);
  // The result is false for a refusal as well as for a failure; `cancelled` tells the two apart.
  EXPECT_FALSE(RemoveProduct(removal));
  EXPECT_TRUE(removal.cancelled);
  // One box means that the question was asked and no failure box followed the refusal.
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "M53");
  EXPECT_EQ(ui.boxes[0].caption, "M55");
  EXPECT_TRUE(drive.Exists("C:\\App\\a.txt"));
  EXPECT_TRUE(KeyExists());
}

TEST_F(RemovalTest, InteractiveSuccessEndsWithTheSuccessBox) {
  Install({"C:\\App\\a.txt"});
  Removal removal(drive.fs(), registry, facts, ui, system);
  ASSERT_TRUE(Load(removal, /*automatic=*/false).ok);
  EXPECT_TRUE(RemoveProduct(removal));
  // The first box is the question, the second the outcome.
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[1].text, "M34");
  EXPECT_EQ(ui.boxes[1].caption, "M15");
  // 0x40 is the information icon of a Windows message box (MB_ICONINFORMATION).
  EXPECT_EQ(ui.boxes[1].type, 0x40u);
}

// Each case spoils one fact before the key is written and expects `Load` to fail with a message
// that fits that fact. `Install` is not used here, because it would write a sound key.
TEST_F(RemovalTest, LoadFailuresNameTheirCause) {
  struct Case {
    const char* name;
    std::function<void(UninstallKeyFacts&)> damage;
    const char* message;
  };
  const Case cases[] = {
      {"no key", [](UninstallKeyFacts& f) { f.product_name = "Other"; },
       "No product named 'App' is installed."},
      {"blank location", [](UninstallKeyFacts& f) { f.install_dir = " "; },
       "The uninstall information for The App is corrupt.\r\n\r\nThe uninstallation cannot be "
       "performed."},
      {"no record file", [](UninstallKeyFacts& f) { f.uninstall_subdir = "Gone"; },
       "The uninstall information for The App could not be loaded.\r\n\r\nFilepath: "
       "C:\\App\\Gone\\Uninstall.DAT\r\nCode 4: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A registry of its own for each case keeps a key written by an earlier case from being found.
    MemoryRegistry fresh;
    // `key_facts` belongs to the fixture and outlives the pass, so the damage is undone as soon as
    // the key is written. Without that, the second case would still carry the product name of the
    // first.
    const UninstallKeyFacts saved = key_facts;
    c.damage(key_facts);
    String report;
    WriteUninstallKey(fresh, key_facts, {}, &report);
    key_facts = saved;
    // The record lies in C:\App in every case. The last case fails only because its key points to
    // the subfolder Gone, which gives C:\App\Gone\Uninstall.DAT.
    drive.Write("C:\\App\\Uninstall.DAT", "a\r\n");
    Removal removal(drive.fs(), fresh, facts, ui, system);
    LoadResult result = Load(removal);
    EXPECT_FALSE(result.ok);
    // Only the start is compared, since the last message goes on after "Code 4: " with text the
    // test does not fix.
    EXPECT_TRUE(result.message.StartsWith(c.message)) << result.message.c_str();
  }
}

TEST_F(RemovalTest, WindowSettingsComeBackWithTheirDefaults) {
  key_facts.window.title = "Setup of The App";
  // 1.25 has an exact binary form, so the value read back can be compared for equality.
  key_facts.window.title_size = 1.25;
  key_facts.window.top_color = 0x123456;
  key_facts.window.bottom_color = 0x123456;
  // This colour differs from the other two, so a mix-up of the fields would show.
  key_facts.window.copyright_color = 0x0000FF;
  // No files are needed; `Load` only wants the key and the record.
  Install({});
  Removal removal(drive.fs(), registry, facts, ui, system);
  ASSERT_TRUE(Load(removal).ok);
  EXPECT_EQ(removal.window.title, "Setup of The App");
  EXPECT_EQ(removal.window.title_size, 1.25);
  EXPECT_EQ(removal.window.bottom_color, 0x123456u);  // one colour
  EXPECT_EQ(removal.window.copyright_color, 0x0000FFu);
}

TEST_F(RemovalTest, MsiRestartResultsAreSuccesses) {
  record.msi_lines.Add("\"C:\\pkg\\a.msi\",2");
  record.msi_lines.Add("\"C:\\pkg\\b.msi\",2");
  Install({});
  struct Case {
    uint32_t result;
    bool complete;
    bool reboot;
  };
  // These are Windows Installer results: 0 is success, 3010 is success with a restart required,
  // 1641 is success with a restart begun, and 1603 is a fatal error. Only the last may leave a
  // report or packages behind.
  for (const Case& c : {Case{0, true, false}, Case{3010, true, true}, Case{1641, true, true},
                        Case{1603, false, false}}) {
    SCOPED_TRACE(c.result);
    system.msi_result = c.result;
    // `report`, `reboot_required` and `msi_left` gather results, so each case needs its own
    // `Removal`.
    Removal removal(drive.fs(), registry, facts, ui, system);
    // `RemoveMsiPackages` takes its lines from `dat`, which is filled by hand because `Load` is
    // not called here.
    removal.dat.msi_lines = record.msi_lines;
    RemoveMsiPackages(removal);
    EXPECT_EQ(removal.report.empty(), c.complete);
    EXPECT_EQ(removal.reboot_required, c.reboot);
    // On failure both packages stay listed, not just the first.
    EXPECT_EQ(removal.msi_left.size(), c.complete ? 0 : 2);
  }
}

TEST_F(RemovalTest, APackageWhoseRemovalFailedStaysForTheNextRun) {
  // The record says Setup.msi while the installed file is setup.msi, so keeping the file depends
  // on a comparison that ignores case.
  record.msi_lines.Add("\"C:\\App\\Setup.msi\",2");
  Install({"C:\\App\\a.txt", "C:\\App\\setup.msi"});
  system.msi_result = 1603;
  Removal removal(drive.fs(), registry, facts, ui, system);
  ASSERT_TRUE(Load(removal).ok);
  EXPECT_FALSE(RemoveProduct(removal));
  EXPECT_FALSE(drive.Exists("C:\\App\\a.txt"));
  // The package file has to outlast the failed run, as the next attempt needs it to remove the
  // package.
  EXPECT_TRUE(drive.Exists("C:\\App\\setup.msi"));
  UninstallDatContents left = ReadUninstallDat(drive.Read("C:\\App\\Uninstall.DAT").c_str());
  ASSERT_GE(left.body_lines.size(), 1);
  // Each list keeps its own spelling: the file line that of the file, the package line that of the
  // record.
  EXPECT_EQ(left.body_lines[0], "C:\\App\\setup.msi");
  EXPECT_EQ(left.msi_lines, (Array<String>{"\"C:\\App\\Setup.msi\",2"}));

  // The next run removes the package from its file, then the file.
  system.msi_result = 0;
  Removal again(drive.fs(), registry, facts, ui, system);
  ASSERT_TRUE(Load(again).ok);
  EXPECT_TRUE(RemoveProduct(again));
  EXPECT_EQ(system.msi_removed.back(), "C:\\App\\Setup.msi");
  EXPECT_FALSE(drive.Exists("C:\\App\\setup.msi"));
  EXPECT_FALSE(KeyExists());
}

TEST_F(RemovalTest, AFailedRewriteOfTheRecordIsReported) {
  Install({"C:\\App\\a.txt"});
  Removal removal(drive.fs(), registry, facts, ui, system);
  ASSERT_TRUE(Load(removal).ok);
  // The attribute is set after `Load`, so reading succeeds and only the rewrite fails.
  drive.fs().SetAttributes("C:\\App\\Uninstall.DAT", kAttrReadOnly);
  RewriteUninstallDat(removal);
  EXPECT_EQ(removal.report.text(), "M58 C:\\App\\Uninstall.DAT\r\n");
}

// The integrations as the installation's helpers make them, then a whole removal: the
// classes root and the machine's PATH are as before, the items' key is gone and the
// firewall is asked to close exactly what was opened.
TEST_F(RemovalTest, TheIntegrationsAreUndoneByTheHelpersThatMadeThem) {
  // This extension is known before the installation, so removal must give back its earlier state
  // and not simply delete the key.
  registry.SetString(RegistryRoot::kClassesRoot, ".old", "Content Type", "text/old");
  const std::u16string path_before = u"%SystemRoot%;C:\\Win";
  // The registry takes raw bytes, so the UTF-16 text is passed as twice its length: 19 units make
  // 38 bytes, and the terminator added below makes 40.
  String path_bytes(reinterpret_cast<const char*>(path_before.data()),
                    static_cast<int32_t>(path_before.size() * 2));
  // The length is given explicitly because the two zero bytes would otherwise read as an empty
  // string.
  path_bytes.Append(String("\0\0", 2));
  registry.SetValue(RegistryRoot::kLocalMachine, kEnvironmentKey, "Path", kRegExpandSz, path_bytes);
  // Both snapshots must be taken before the first helper changes anything, as they are the state
  // the removal is measured against.
  const std::string classes_before = Snapshot(registry, RegistryRoot::kClassesRoot);
  const std::string environment_before =
      Snapshot(registry, RegistryRoot::kLocalMachine, kEnvironmentKey);

  ErrorReport errors;
  AssociationJob associations(registry, errors);
  // The backup name is derived from the display name, which a removal also has once it is loaded.
  associations.backup_name = AssociationBackupName(key_facts.display_name);
  Array<FileAssociation> list;
  // Two extensions of one type; the second one's empty verb text replaces the first's,
  // which the installation keeps as a backup.
  for (const char* extension : {"acme", ".old"}) {
    FileAssociation a;
    a.extension = extension;
    a.type_name = "Acme.Doc";
    a.description = "Acme document";
    a.verb = "open";
    // `list` is empty only on the first pass, so "acme" gets the verb text and ".old" does not.
    if (list.empty()) a.verb_text = "&Open with Acme";
    a.command = "\"C:\\App\\app.exe\" \"%1\"";
    a.icon = "C:\\App\\app.exe,0";
    list.Add(a);
  }
  record.association_lines = MakeFileAssociations(associations, list);
  // The line for Software\Kept ends in 1 where the Count line ends empty; that key is expected to
  // outlive the removal, while Software\Acme is not.
  record.registry_items =
      "\\HKLM\\Software\\Acme\\Items\r\n\\HKLM\\Software\\Acme\\Items,Count,4,7,,\r\n"
      "\\HKLM\\Software\\Kept,Stays,1,x,,1\r\n";
  RegistryItemsJob items(registry, errors);
  WriteRegistryItems(items, record.registry_items);
  key_facts.product_registry = "Acme\\Tool";
  CreateProductKey(items, key_facts.product_registry);
  EditPath(registry, key_facts.install_dir, true);
  EditPath(registry, key_facts.install_dir, true);  // installed twice
  // An error during this preparation would make the comparisons after the removal meaningless.
  ASSERT_TRUE(errors.empty()) << errors.text().c_str();
  // The port line leads to two closing calls, for protocols 6 (TCP) and 17 (UDP). The program line
  // names app.exe alone, and the removal completes it with the installation directory.
  record.firewall_lines.Add("8080;Web;3;");
  record.firewall_lines.Add("app.exe;App;0;");
  // `kFlagEditPath` is a bit position, not a mask, and the shift is done in 64 bits to suit the
  // width of the flags.
  key_facts.product_flags = uint64_t{1} << kFlagEditPath;
  Install({"C:\\App\\app.exe"});

  Removal removal(drive.fs(), registry, facts, ui, system);
  ASSERT_TRUE(Load(removal).ok);
  EXPECT_TRUE(RemoveProduct(removal));
  EXPECT_EQ(Snapshot(registry, RegistryRoot::kClassesRoot), classes_before);
  EXPECT_EQ(Snapshot(registry, RegistryRoot::kLocalMachine, kEnvironmentKey), environment_before);
  // The items' key and the product's key went, and with them the vendor's key they shared.
  EXPECT_FALSE(registry.KeyExists(RegistryRoot::kLocalMachine, "Software\\Acme"));
  EXPECT_TRUE(registry.KeyExists(RegistryRoot::kLocalMachine, "Software\\Kept"));
  // The order counts too: the connection opens before the first change and is closed after the
  // last.
  EXPECT_EQ(system.firewall.calls,
            (std::vector<std::string>{"Connect", "ClosePort 8080 6", "ClosePort 8080 17",
                                      "RemoveApplication C:\\App\\app.exe", "Disconnect"}));
}

// The keys the installation made above its registry items go once the items are gone,
// each only when it is empty: a vendor key that another product wrote to since stays
// with that product's key, a key that was there before stays, and so does a shared
// system key, however the record names it.
TEST_F(RemovalTest, TheKeysTheInstallationMadeGoWhenEmpty) {
  registry.CreateKeyPath(RegistryRoot::kCurrentUser, "Software");
  // This makes Software\Shared an existing key with a value of its own, so only the Quill key
  // below it is the installation's doing.
  registry.SetString(RegistryRoot::kLocalMachine, "Software\\Shared", "Other", "x");
  const char* run_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  registry.CreateKeyPath(RegistryRoot::kLocalMachine, run_key);
  record.registry_items =
      "\\HKCU\\Software\\Featherlight\\Quill Writer,Theme,1,dark,,\r\n"
      "\\HKLM\\Software\\Featherlight\\Quill Writer\r\n"
      "\\HKLM\\Software\\Shared\\Quill,Path,1,x,,\r\n";
  ErrorReport errors;
  RegistryItemsJob items(registry, errors);
  // The list must be attached before the items are written, and it points into `record` so that
  // `Install` saves it with the rest.
  items.created_keys = &record.created_keys;
  WriteRegistryItems(items, record.registry_items);
  // The five are Featherlight and Quill Writer under each of the two roots, and Shared\Quill.
  // Software and Shared existed already and are not counted.
  ASSERT_EQ(record.created_keys.Count(), 5);
  // The Run key is listed as created and is empty, so neither of these may be enough to delete it.
  record.created_keys.Add("\\HKLM\\" + String(run_key));
  record.created_folders.Add("C:\\Vendor");
  Install({"C:\\App\\a.txt", "C:\\App\\Data\\held.dll"});
  // Another product of the vendor, installed later.
  registry.SetString(RegistryRoot::kCurrentUser, "Software\\Featherlight\\Ink", "Pen", "blue");

  // A first run that fails keeps the created folders and keys in the rewritten record.
  std::unique_ptr<FileHandle> held;
  OpenRequest request;
  ASSERT_EQ(drive.fs().Open("C:\\App\\Data\\held.dll", request, &held), 0u);
  Removal first(drive.fs(), registry, facts, ui, system);
  ASSERT_TRUE(Load(first).ok);
  EXPECT_FALSE(RemoveProduct(first));
  const UninstallDatContents left = ReadUninstallDat(drive.Read("C:\\App\\Uninstall.DAT").c_str());
  // Nothing may drop out of these lists in a failed run, or the last run would not know which keys
  // to clear.
  EXPECT_EQ(left.created_folders, record.created_folders);
  EXPECT_EQ(left.created_keys, record.created_keys);

  held.reset();
  Removal removal(drive.fs(), registry, facts, ui, system);
  ASSERT_TRUE(Load(removal).ok);
  EXPECT_TRUE(RemoveProduct(removal));
  EXPECT_FALSE(
      registry.KeyExists(RegistryRoot::kCurrentUser, "Software\\Featherlight\\Quill Writer"));
  EXPECT_TRUE(registry.KeyExists(RegistryRoot::kCurrentUser, "Software\\Featherlight\\Ink"));
  EXPECT_FALSE(registry.KeyExists(RegistryRoot::kLocalMachine, "Software\\Featherlight"));
  EXPECT_FALSE(registry.KeyExists(RegistryRoot::kLocalMachine, "Software\\Shared\\Quill"));
  EXPECT_TRUE(registry.KeyExists(RegistryRoot::kLocalMachine, "Software\\Shared"));
  EXPECT_TRUE(registry.KeyExists(RegistryRoot::kLocalMachine, run_key));
  EXPECT_TRUE(registry.KeyExists(RegistryRoot::kCurrentUser, "Software"));
  EXPECT_EQ(registry.OpenHandleCount(), 0);
}

#endif

}  // namespace
}  // namespace tess::testing
