/*
 * Tests how an installation registers COM servers, type libraries, fonts, applets, drivers, MSI
 * packages and shared files, and what it records for later removal. A ComponentJob joins a
 * registry, the system services and an error report, and gathers the log, the removal lists and
 * the restart flag. The registering functions write into that job, so the tests run them and then
 * compare its fields. The registry lives in memory and the services are faked, so the real system
 * is not changed.
 */
#include "install/components.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "system/memory_registry.h"

namespace tess {
namespace {

// Plays the system calls and picks its outcome from words in the path, so a test chooses a failure
// by naming a file. Fonts and MSI commands are gathered in strings with a semicolon after each
// entry.
class FakeComponents : public ComponentServices {
 public:
  ComRegistration RegisterComServer(const String& path, int32_t* result) override {
    if (path.Contains("crash")) return ComRegistration::kCrashed;
    if (path.Contains("missing")) return ComRegistration::kLoadFailed;
    if (path.Contains("plain")) return ComRegistration::kNoExport;
    *result = path.Contains("refuses") ? static_cast<int32_t>(0x80070005) : 0;
    return ComRegistration::kCalled;
  }
  int32_t RunRegsvr32(const String& path, bool) override { return path.Contains("bad") ? 3 : 0; }
  CallOutcome RegisterTypeLibrary(const String& path) override {
    return path.Contains("crash") ? CallOutcome::kCrashed : CallOutcome::kSucceeded;
  }
  bool BindImage(const String&, bool) override { return true; }
  bool AddFont(const String& file) override {
    fonts += file.str() + ";";
    return true;
  }
  void BroadcastFontChange() override {}
  uint32_t InstallMsiPackage(const String& path, int32_t, void*, const String& command) override {
    commands += command.str() + ";";
    // The file name is the result code, so C:\pkg\3010 returns 3010. A name that does not start
    // with a number would throw here.
    return static_cast<uint32_t>(std::stoul(FileNamePart(path).str()));
  }
  DeviceSetup DeviceSetupState() override { return device_setup; }
  CallOutcome CopyOemInf(const String& path, String* destination) override {
    if (path.Contains("crash")) return CallOutcome::kCrashed;
    *destination = path.Contains("unknown") ? String() : "C:\\windows\\inf\\oem1.inf";
    return CallOutcome::kSucceeded;
  }
  static String FileNamePart(const String& path) { return path.Mid(path.FindLastByte('\\') + 1); }
  std::string fonts;
  std::string commands;
  DeviceSetup device_setup = DeviceSetup::kReady;
};

class ComponentsTest : public ::testing::Test {
 protected:
  // The job works on the three members passed in. It is declared after them, so it is built last
  // and destroyed first.
  ComponentsTest() : job(reg, services, errors) {}
  MemoryRegistry reg;
  FakeComponents services;
  ErrorReport errors;
  ComponentJob job;
};

TEST_F(ComponentsTest, ComServerOutcomesAreLoggedWithTheServersResult) {
  RegisterComServers(
      job, {"C:\\a\\missing.dll", "C:\\a\\plain.dll", "C:\\a\\good.dll", "C:\\a\\refuses.dll"});
  EXPECT_EQ(job.log,
            "Registering COM File \"C:\\a\\missing.dll\"...LoadLibrary() Failed\r\n"
            "Registering COM File \"C:\\a\\plain.dll\"...GetProcAddress(\"DllRegisterServer\") "
            "Failed\r\n"
            "Registering COM File \"C:\\a\\good.dll\"...OK\r\n"
            "Registering COM File \"C:\\a\\refuses.dll\"...FAILED, code 0x80070005\r\n");
  job.log.Clear();
  job.product_64bit = true;
  // A 64-bit product goes through RunRegsvr32, which returns 3 for this name. The direct call
  // would have logged OK, so the code in the log proves which way was taken.
  RegisterComServers(job, {"C:\\a\\bad64.dll"});
  EXPECT_EQ(job.log, "Registering COM File \"C:\\a\\bad64.dll\"...FAILED, code 3\r\n");
}

TEST_F(ComponentsTest, AFaultInARegistrationEndsThatItemOnly) {
  RegisterComServers(job, {"C:\\a\\crash.dll", "C:\\a\\good.dll"});
  RegisterTypeLibraries(job, {"C:\\a\\crash.tlb", "C:\\a\\good.tlb"});
  // The faulty item stands first in each list, so the second line of a pair shows that the loop
  // went on.
  InstallDrivers(job, {"C:\\d\\crash.inf", "C:\\d\\a.inf"});
  EXPECT_EQ(job.log,
            "Registering COM File \"C:\\a\\crash.dll\"...CRASHED!\r\n"
            "Registering COM File \"C:\\a\\good.dll\"...OK\r\n"
            "Registering Type Library \"C:\\a\\crash.tlb\"...CRASHED!\r\n"
            "Registering Type Library \"C:\\a\\good.tlb\"...OK\r\n"
            "\r\nInstalling driver \"C:\\d\\crash.inf\"...CRASHED!\r\n"
            "Installing driver \"C:\\d\\a.inf\"...OK\r\nFinal driver location: "
            "C:\\windows\\inf\\oem1.inf\r\n");
  // The user sees the server and the library; a driver's fault is only logged.
  EXPECT_EQ(errors.text(),
            "Crashed while registering COM file C:\\a\\crash.dll\r\n"
            "Crashed while registering TLB file C:\\a\\crash.tlb\r\n");
  // The crashed driver leaves no removal entry, so just the good one is listed.
  EXPECT_EQ(job.inf_lines.Count(), 1);
}

TEST_F(ComponentsTest, InstallerResultsThatAskForARestartCountAsInstalled) {
  struct Case {
    const char* result;
    bool listed;
    bool reboot;
    // Results 3010 and 1641 are the installer's success codes that involve a restart, so they are
    // listed for removal and set the flag. The other nonzero codes are reported and not listed.
    bool reported;
  } cases[] = {{"0", true, false, false},
               {"3010", true, true, false},
               {"1641", true, true, false},
               {"1603", false, false, true},
               {"120", false, false, true}};
  for (const Case& c : cases) {
    // A fresh job keeps the restart flag and the list from carrying over. The error report is
    // shared by all rows and therefore has to be cleared.
    ComponentJob one(reg, services, errors);
    errors.Clear();
    InstallMsiPackage(one, String("C:\\pkg\\") + c.result, 5, true);
    EXPECT_EQ(one.msi_lines.Count(), c.listed ? 1 : 0) << c.result;
    EXPECT_EQ(one.reboot_required, c.reboot) << c.result;
    EXPECT_EQ(!errors.empty(), c.reported) << c.result;
    if (c.listed) {
      // The removal line holds the quoted path and the number that was passed in, separated by a
      // comma.
      EXPECT_EQ(one.msi_lines[0], String("\"C:\\pkg\\") + c.result + "\",5");
    }
  }
  // The first package was run with REBOOT=R, which keeps the package from restarting the machine
  // itself. The semicolon is the fake's separator.
  EXPECT_EQ(services.commands.substr(0, 9), "REBOOT=R;");
  // The package succeeds with result 0, but the last argument is false, so nothing is recorded for
  // its removal.
  InstallMsiPackage(job, "C:\\pkg\\0", 5, false);
  EXPECT_TRUE(job.msi_lines.empty());
}

TEST_F(ComponentsTest, SharedFilesAreCountedOncePerProduct) {
  reg.SetDword(RegistryRoot::kLocalMachine, kSharedDllsKey, "C:\\s\\old.dll", 2);
  reg.SetDword(RegistryRoot::kLocalMachine, kSharedDllsKey, "C:\\s\\com.dll", 1);
  String text = "\"C:\\s\\old.dll\"";  // counted by the previous installation
  // The text holds what this product has already counted and grows with each new file. old.dll is
  // in it and stays at 2, com.dll goes from 1 to 2, and new.dll, named twice, is counted once. The
  // trailing ^ is kept in the text but is not part of the registry name.
  CountSharedFiles(job, {"C:\\s\\old.dll", "C:\\s\\com.dll^", "C:\\s\\new.dll", "C:\\s\\new.dll"},
                   text);
  EXPECT_EQ(text, "\"C:\\s\\old.dll\";\"C:\\s\\com.dll^\";\"C:\\s\\new.dll\"");
  auto count = [&](const char* name) {
    String bytes;
    reg.GetValue(RegistryRoot::kLocalMachine, kSharedDllsKey, name, nullptr, &bytes);
    return bytes.ReadU32(0);
  };
  EXPECT_EQ(count("C:\\s\\old.dll"), 2u);
  EXPECT_EQ(count("C:\\s\\com.dll"), 2u);  // counted without its marker
  EXPECT_EQ(count("C:\\s\\new.dll"), 1u);
}

TEST(ComponentViews, TheSystemsListsAreThoseOfTheInstallationsView) {
  // A 32-bit engine on 64-bit Windows: a 32-bit installation's entries land in the
  // redirected view, a 64-bit installation's in the native one.
  for (const bool product_64bit : {false, true}) {
    SCOPED_TRACE(product_64bit);
    MemoryRegistry wow64(true);
    FakeComponents services;
    ErrorReport errors;
    ComponentJob job(wow64, services, errors);
    job.product_64bit = product_64bit;
    RegisterApplet(job, "C:\\App\\acme.cpl", "Acme");
    RegisterFont(job, "Acme Sans", "acmesans.ttf", false);
    String shared;
    CountSharedFiles(job, {"C:\\Windows\\System32\\acme.dll^"}, shared);
    const String prefix = product_64bit ? "Software\\" : "Software\\Wow6432Node\\";
    auto has = [&](const char* key, const char* name) {
      String bytes;
      return wow64.GetValue(RegistryRoot::kLocalMachine, prefix + (String(key).Mid(9)), name,
                            nullptr, &bytes);
    };
    EXPECT_TRUE(has(kAppletsKey, "Acme"));
    EXPECT_TRUE(has(kFontsKeyNt, "Acme Sans"));
    EXPECT_TRUE(has(kSharedDllsKey, "C:\\Windows\\System32\\acme.dll"));
  }
}

TEST_F(ComponentsTest, AppletsFontsAndDriversAreRecordedForRemoval) {
  RegisterApplet(job, "C:\\Windows\\system32\\acme.cpl", "");
  // With no title given, the file name acme.cpl serves as the value's name.
  EXPECT_EQ(job.registry_lines[0], String("\\HKLM\\") + kAppletsKey + "\\acme.cpl");
  // A path outside the code page is written as UTF-16 through the wide function.
  RegisterApplet(job, "|C:\\\xC3\xA9.cpl", "Acme");
  String bytes;
  // The name is compared as UTF-16 too. The length is passed because the zero bytes would
  // otherwise end the string after its first letter.
  ASSERT_TRUE(reg.GetValue(RegistryRoot::kLocalMachine, kAppletsKey, String("A\0c\0m\0e\0", 8),
                           nullptr, &bytes));
  // Eight characters and a closing zero, two bytes each, make 18 bytes. The marker is dropped, and
  // the UTF-8 pair C3 A9 has become E9 00.
  EXPECT_EQ(bytes, String("C\0:\0\\\0\xE9\0.\0c\0p\0l\0\0\0", 18));
  // A reinstallation starts from the fonts the earlier one listed, and lists each once.
  reg.SetString(RegistryRoot::kLocalMachine,
                "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Acme", "ProductFonts",
                "\"Acme Old\" \"old.ttf\" ");
  // Another product's fonts must not leak in, so an unknown product gives an empty list.
  EXPECT_EQ(EarlierUninstallList(reg, "Other", "ProductFonts"), "");
  job.product_fonts = EarlierUninstallList(reg, "Acme", "ProductFonts");
  RegisterFont(job, "Acme Sans (TrueType)", "acmesans.ttf", false);
  RegisterFont(job, "Acme Kept", "kept.ttf", true);
  RegisterFont(job, "Acme Old", "old.ttf", false);
  // The kept font is missing because its last argument is true, and Acme Old appears once although
  // it was registered again. All three are still added to the system.
  EXPECT_EQ(job.product_fonts,
            "\"Acme Old\" \"old.ttf\" \"Acme Sans (TrueType)\" \"acmesans.ttf\" ");
  EXPECT_EQ(services.fonts, "acmesans.ttf;kept.ttf;old.ttf;");
  EXPECT_TRUE(reg.GetValue(RegistryRoot::kLocalMachine, kFontsKeyNt, "Acme Kept", nullptr, &bytes));
  InstallDrivers(job, {"C:\\d\\a.inf", "C:\\d\\unknown.inf"});
  // The second driver was installed, but its final path is unknown, so there is nothing to record
  // for its removal.
  ASSERT_EQ(job.inf_lines.Count(), 1);
  EXPECT_EQ(job.inf_lines[0], "C:\\windows\\inf\\oem1.inf");
}

TEST_F(ComponentsTest, DriversWithoutDeviceSetupAreSkippedWithOneLine) {
  struct Case {
    DeviceSetup state;
    const char* log;
  } cases[] = {
      {DeviceSetup::kNoLibrary, "Cannot install INF files...unable to open Setupapi.dll\r\n"},
      {DeviceSetup::kNoCopyFunction,
       "Cannot install INF files...unable to link to SetupCopyOEMInf()\r\n"},
      {DeviceSetup::kReady,
       "\r\nInstalling driver \"C:\\d\\a.inf\"...OK\r\nFinal driver location: "
       "C:\\windows\\inf\\oem1.inf\r\nInstalling driver \"C:\\d\\unknown.inf\"...OK, but "
       "resulting filepath is unknown\r\n"},
  };
  for (const Case& c : cases) {
    ComponentJob one(reg, services, errors);
    services.device_setup = c.state;
    // Two drivers are passed so that the failing states show one line for the whole call, not one
    // per driver. In the ready state both are installed, and just the one with a known path is
    // listed.
    InstallDrivers(one, {"C:\\d\\a.inf", "C:\\d\\unknown.inf"});
    EXPECT_EQ(one.log, c.log);
    EXPECT_EQ(one.inf_lines.Count(), c.state == DeviceSetup::kReady ? 1 : 0);
  }
}

}  // namespace
}  // namespace tess
