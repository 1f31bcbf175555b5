// A product installed on a scratch drive and in a MemoryRegistry, with a recording user
// interface and system, for the removal tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "install/uninstall_data_file.h"
#include "install/uninstall_key.h"
#include "system/memory_registry.h"
#include "system/memory_system_facts.h"
#include "tests/support/recording_firewall.h"
#include "tests/unit/install/install_test_support.h"
#include "uninstall/removal.h"

namespace tess::testing {

#if defined(TESS_HAVE_SCRATCH_DRIVE)

// Stands in for the removal's dialogs: message boxes are kept in the order shown and answered at
// once, the last percentage is remembered and the other calls do nothing. No test therefore waits
// for a user or a pacing delay.
class RecordingUi : public RemovalUi {
 public:
  struct Shown {
    String text;
    String caption;
    unsigned type;
  };
  std::vector<Shown> boxes;
  int answer = 6;  // Yes
  int Box(const String& text, const String& caption, unsigned type) override {
    boxes.push_back({text, caption, type});
    // The low four bits of the type select the buttons. Zero means a lone OK button, which can
    // only return 1; a box with a choice returns the answer set by the test, such as 7 for No.
    return (type & 0xF) == 0 ? 1 : answer;
  }
  void ShowProgress() override {}
  void CloseProgress() override {}
  void SetStatus(const String&) override {}
  void SetProgress(int percent) override { last_progress = percent; }
  void ShowFile(const String&) override {}
  void PacingDelay(uint32_t) override {}
  int last_progress = 0;
};

// Stands in for the effects a removal has outside files and registry, so that nothing on the test
// machine changes. Batches, packages and unregistrations are logged as text in call order; the
// remaining calls are ignored or answered from the fields, which a test sets before it runs the
// removal.
class RecordingSystem : public RemovalSystem {
 public:
  Vector<ProgramWindow> windows;
  std::vector<String> batches;  // "text|directory"
  std::vector<String> msi_removed;
  std::vector<String> unregistered;  // "com path", "com64 path", "tlb path"
  // Returned for each package, so one run cannot mix results; tests change it between runs.
  uint32_t msi_result = 0;
  bool restarted = false;
  RecordingFirewall firewall;

  Vector<ProgramWindow> TopLevelWindows() override { return windows; }
  // A window counts as gone as soon as it is asked about, even while it is still listed in the
  // windows field.
  bool WindowExists(uintptr_t) override { return false; }
  void CloseProgramWindow(uintptr_t, bool) override {}
  void NotifyAssociationsChanged() override {}
  void NotifyFolderChanged(const String&) override {}
  void RemoveFontFile(const String&) override {}
  void BroadcastFontChange() override {}
  void UnregisterComServer(const String& path, bool is_64bit) override {
    unregistered.push_back((is_64bit ? "com64 " : "com ") + path);
  }
  void UnregisterTypeLibrary(const String& path) override { unregistered.push_back("tlb " + path); }
  uint32_t RemoveMsiPackage(const String& path, int32_t) override {
    msi_removed.push_back(path);
    return msi_result;
  }
  FirewallService& Firewall() override { return firewall; }
  // Answers that INF support is not available, and writes through the pointer unchecked, so
  // callers must pass a real one.
  bool UninstallInf(const String&, bool* available) override {
    *available = false;
    return false;
  }
  void RunBatch(const String& text, const String& dir, bool) override {
    batches.push_back(text + "|" + dir);
  }
  void RestartSystem() override { restarted = true; }
};

// "C:\App" installed with files, a folder, an uninstall key and "Uninstall.DAT".
class InstalledProduct : public ::testing::Test {
 protected:
  InstalledProduct() : facts(registry) {
    facts.shell_folders[kCsidlPrograms] = "C:\\Users\\u\\Start Menu\\Programs";
    facts.shell_folders[kCsidlCommonPrograms] = "C:\\ProgramData\\Start Menu\\Programs";
    facts.shell_folders[kCsidlProgramFiles] = "C:\\Program Files";
    facts.shell_folders[kCsidlDesktopDirectory] = "C:\\Users\\u\\Desktop";
    facts.shell_folders[40] = "C:\\Users\\u";
    facts.windows_directory = "C:\\Windows";
    facts.system_directory = "C:\\Windows\\system32";
    facts.temp_path = "T:\\Temp\\";
    key_facts.product_name = "App";
    key_facts.display_name = "The App";
    key_facts.display_version = "1.2";
    key_facts.uninstaller_path = "C:\\App\\uninstall.exe";
    key_facts.install_dir = "C:\\App";
    key_facts.install_date = "20260101";
    key_facts.install_dir_created = true;
    key_facts.uninstall_batch2 = "echo done";
    record.header_title = "Header";
    // Each message becomes "M" and its number, so a test can tell which message was used without
    // knowing its wording: "M53" is message 53. Message 10 is replaced below because it needs a
    // placeholder for the failure report.
    for (int n : kUninstallMessageNumbers) messages[n] = String::Format("M%d", n);
    messages[10] = "Failed:\r\n%s";
  }

  // Writes the product: files listed in the record, the key and "Uninstall.DAT".
  void Install(const std::vector<const char*>& files) {
    // The Data folder is created and recorded even when no files are given. Repeated calls in one
    // test go on adding to the same record, since nothing here clears it.
    drive.MakeFolder("C:\\App\\Data");
    record.uninstall_list.RecordUninstallPath("C:\\App\\Data", UninstallPathKind::kFolder);
    for (const char* file : files) {
      drive.Write(file, "content");
      record.uninstall_list.RecordUninstallPath(file, UninstallPathKind::kFile);
    }
    // The uninstaller exists on the drive but is not entered in the list of files, so a removal
    // does not find it there.
    drive.Write("C:\\App\\uninstall.exe", "engine");
    String report;
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with an
    // incomplete installation.
    ASSERT_TRUE(WriteUninstallKey(registry, key_facts, {}, &report)) << report.c_str();
    ASSERT_TRUE(WriteUninstallDat(drive.fs(), "C:\\App", record,
                                  [this](int32_t n) { return messages[n]; }));
  }

  // Loads the product as an automatic run unless told otherwise. Tests that look at the message
  // boxes pass false.
  LoadResult Load(Removal& removal, bool automatic = true) {
    return LoadRemoval(removal, "App", String(), automatic);
  }

  // Looks for the key of the product name set in the constructor. A test that installs under
  // another name has to check its own path.
  bool KeyExists() {
    return registry.KeyExists(RegistryRoot::kLocalMachine,
                              "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\App");
  }

  ScratchDrive drive;
  // Must stay declared before the facts, which are constructed from it: members are initialised in
  // the order of their declaration.
  MemoryRegistry registry;
  MemorySystemFacts facts;
  RecordingUi ui;
  RecordingSystem system;
  UninstallKeyFacts key_facts;
  UninstallRecord record;
  std::map<int32_t, String> messages;
};

#endif

}  // namespace tess::testing
