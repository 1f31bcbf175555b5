// Path variables over machine doubles: every variable on a 64-bit (WoW64) and a 32-bit
// Windows, the fallback chains, the expansion rules, placeholders and percent-encoding.
#include "system/path_variables.h"

#include <gtest/gtest.h>

#include <memory>

#include "system/memory_registry.h"
#include "system/memory_system_facts.h"
#include "system/path.h"

namespace tess {
namespace {

constexpr const char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// This is the path without Wow6432Node, so values written below it match what Machine(false)
// seeds. A Machine(true) puts its own values under Software\Wow6432Node instead.
constexpr const char kCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";

// A machine as the 32-bit installer sees it on a fresh Wine prefix.
struct Machine {
  explicit Machine(bool win64) : reg(win64), facts(reg) {
    const char* pf = win64 ? "C:\\Program Files (x86)" : "C:\\Program Files";
    facts.is_64bit_windows = win64;
    facts.windows_directory = "C:\\windows";
    // A 32-bit process is told System32 on both; WoW64 redirects it.
    facts.system_directory = "C:\\windows\\system32";
    facts.temp_path = "C:\\users\\tester\\AppData\\Local\\Temp\\";
    facts.module_file_name = "C:\\dl\\setup.exe";
    facts.shell_folders = {
        {kCsidlCommonAppData, "C:\\ProgramData"},
        {kCsidlAppData, "C:\\users\\tester\\AppData\\Roaming"},
        {kCsidlLocalAppData, "C:\\users\\tester\\AppData\\Local"},
        {kCsidlProgramFilesCommon, String(pf) + "\\Common Files"},
        {kCsidlCommonDesktopDirectory, "C:\\users\\Public\\Desktop"},
        {kCsidlDesktopDirectory, "C:\\users\\tester\\Desktop"},
        {kCsidlCommonDocuments, "C:\\users\\Public\\Documents"},
        {kCsidlPersonal, "C:\\users\\tester\\Documents"},
        {kCsidlCommonFavorites, "C:\\users\\tester\\Favorites"},
        {kCsidlFavorites, "C:\\users\\tester\\Favorites"},
        {kCsidlFonts, "C:\\windows\\Fonts"},
        {kCsidlProgramFiles, pf},
        {kCsidlCommonPrograms, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
        {kCsidlPrograms,
         "C:\\users\\tester\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
        {kCsidlCommonStartMenu, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu"},
        {kCsidlStartMenu, "C:\\users\\tester\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu"},
        {kCsidlCommonStartup, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp"},
        {kCsidlStartup,
         "C:\\users\\tester\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\"
         "StartUp"},
    };
    facts.SetEnvironment("SystemRoot", "C:\\windows");
    facts.SetEnvironment("PATH", "C:\\windows\\system32;C:\\windows");
    // The 32-bit process reads the machine's Software values of its own view.
    const String current_version = String(win64 ? "Software\\Wow6432Node" : "Software") +
                                   "\\Microsoft\\Windows\\CurrentVersion";
    reg.SetString(RegistryRoot::kLocalMachine, current_version + "\\Setup", "BootDir", "c:\\");
    reg.SetValue(RegistryRoot::kLocalMachine, current_version, "DevicePath", kRegExpandSz,
                 String("%SystemRoot%\\inf\0", 17));
    reg.SetString(RegistryRoot::kLocalMachine, current_version, "MediaPath",
                  "C:\\windows\\Media\\");
    context.install_dir = "D:\\Apps\\Foo";
    context.old_version = "1.0";
    context.product_name = "Foo";
    context.shared_dir = String(pf) + "\\Common Files\\Acme";
    context.uninstall_dir = "D:\\Apps\\Foo\\uninstall";
    context.version = "2.5";
  }
  String Expanded(const char* text) {
    String s = text;
    ExpandPathVariables(s, facts, context);
    return s;
  }
  MemoryRegistry reg;
  MemorySystemFacts facts;
  PathContext context;
};

// Expected values for one variable. A null on_win32 means that both systems agree, so a row needs
// a second value only where the program folders or the bitness show through.
struct VariableRow {
  const char* name;
  const char* on_win64;
  const char* on_win32;  // nullptr: same as on_win64
};

// Every one of the 37 variables, in expansion order.
const VariableRow kAllVariables[] = {
    {"%AppDataAllDir%", "C:\\ProgramData", nullptr},
    {"%AppDataDir%", "C:\\users\\tester\\AppData\\Roaming", nullptr},
    {"%Bits%", "64", "32"},
    {"%BootDrive%", "C:", nullptr},
    {"%CommonDir%", "C:\\Program Files (x86)\\Common Files", "C:\\Program Files\\Common Files"},
    {"%DesktopAllDir%", "C:\\users\\Public\\Desktop", nullptr},
    {"%DesktopDir%", "C:\\users\\tester\\Desktop", nullptr},
    {"%DeviceDir%", "C:\\windows\\inf", nullptr},
    {"%DocumentAllDir%", "C:\\users\\Public\\Documents", nullptr},
    {"%DocumentDir%", "C:\\users\\tester\\Documents", nullptr},
    {"%FavoritesAllDir%", "C:\\users\\tester\\Favorites", nullptr},
    {"%FavoritesDir%", "C:\\users\\tester\\Favorites", nullptr},
    {"%FontDir%", "C:\\windows\\Fonts", nullptr},
    {"%Inetpub%", "c:\\Inetpub", nullptr},
    {"%InstallDir%", "D:\\Apps\\Foo", nullptr},
    {"%InstallDrive%", "D:", nullptr},
    {"%InstallerDir%", "C:\\dl", nullptr},
    {"%InstallerDrive%", "C", nullptr},
    {"%InstallerFilename%", "setup.exe", nullptr},
    {"%InstallerFilepath%", "C:\\dl\\setup.exe", nullptr},
    {"%MediaDir%", "C:\\windows\\Media", nullptr},
    {"%OldVersion%", "1.0", nullptr},
    {"%ProductName%", "Foo", nullptr},
    {"%ProgramsDir%", "C:\\Program Files (x86)", "C:\\Program Files"},
    {"%SharedDir%", "C:\\Program Files (x86)\\Common Files\\Acme",
     "C:\\Program Files\\Common Files\\Acme"},
    {"%SMProgramsAllDir%", "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs", nullptr},
    {"%SMProgramsDir%",
     "C:\\users\\tester\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs", nullptr},
    {"%StartMenuAllDir%", "C:\\ProgramData\\Microsoft\\Windows\\Start Menu", nullptr},
    {"%StartMenuDir%", "C:\\users\\tester\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu",
     nullptr},
    {"%StartupAllDir%", "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp",
     nullptr},
    {"%StartupDir%",
     "C:\\users\\tester\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp",
     nullptr},
    {"%SystemDir%", "C:\\windows\\system32", nullptr},
    {"%Temp%", "C:\\users\\tester\\AppData\\Local\\Temp", nullptr},
    {"%UninstallDir%", "D:\\Apps\\Foo\\uninstall", nullptr},
    {"%Version%", "2.5", nullptr},
    {"%WinDir%", "C:\\windows", nullptr},
    {"%UserProgramsDir%", "C:\\users\\tester\\AppData\\Local\\Programs", nullptr},
};

// Checks each variable in two ways, by expanding its name in a text and by asking PathVariables
// for the value at its index. Both must give the same string.
TEST(PathVariablesTest, EveryVariableOnBothPrefixes) {
  // Ties the table to the production list: adding a variable there stops this test from compiling
  // until a row is added here.
  static_assert(sizeof(kAllVariables) / sizeof(kAllVariables[0]) == kPathVariableCount);
  for (bool win64 : {true, false}) {
    Machine m(win64);
    // One object serves all the indices of a machine, so reading one value must not disturb those
    // read after it.
    PathVariables vars(m.facts, m.context);
    for (int i = 0; i < kPathVariableCount; ++i) {
      const VariableRow& row = kAllVariables[i];
      SCOPED_TRACE((String(row.name) + (win64 ? " win64" : " win32")).str());
      // The index is what links a row to Value(i), so the order must match as well as the names. A
      // mismatch ends the test, since the comparisons after it would be between different
      // variables.
      ASSERT_STREQ(kPathVariableNames[i], row.name);
      const char* want = (!win64 && row.on_win32) ? row.on_win32 : row.on_win64;
      EXPECT_EQ(m.Expanded(row.name).str(), want);
      EXPECT_EQ(vars.Value(i).str(), want);
    }
  }
}

// The bitness of the product matters only on 64-bit Windows. There a 32-bit product gets "Program
// Files (x86)" and a 64-bit one "Program Files", although Machine(true) seeds just the x86 folder;
// on 32-bit Windows both get the same folder.
TEST(PathVariablesTest, DefaultInstallationDirectoryIsProgramFilesPlusProductName) {
  struct Case {
    bool win64;
    bool product_64bit;
    const char* dir;
  };
  const Case cases[] = {
      {true, false, "C:\\Program Files (x86)\\Foo"},
      {true, true, "C:\\Program Files\\Foo"},
      {false, false, "C:\\Program Files\\Foo"},
      {false, true, "C:\\Program Files\\Foo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(String::Format("win64=%d product64=%d", c.win64, c.product_64bit).str());
    Machine m(c.win64);
    PathVariables vars(m.facts, m.context);
    EXPECT_EQ(JoinPath(ProgramFilesFor(vars, c.product_64bit), m.context.product_name), c.dir);
  }
}

// --- Fallbacks: a machine without shell folders, seeded per case

struct FallbackCase {
  const char* label;
  // Runs on a machine that has already been stripped, and puts back just the source under test. A
  // text may hold several variables joined by '|', which expansion leaves in place, so one string
  // can check a whole chain.
  std::function<void(Machine&)> seed;
  const char* text;
  const char* expected;
};

// Writes a machine-wide shell folder, the source for the all-users variables when the system call
// has no answer.
void MachineSF(Machine& m, const char* name, const char* value) {
  m.reg.SetString(RegistryRoot::kLocalMachine, kShellFolders, name, value);
}
// Same key below the current user, the source for per-user folders such as AppData and Start Menu.
void UserSF(Machine& m, const char* name, const char* value) {
  m.reg.SetString(RegistryRoot::kCurrentUser, kShellFolders, name, value);
}
// Writes to the unredirected CurrentVersion key, which is why the tests that use it run on
// Machine(false).
void MachineCV(Machine& m, const char* name, const char* value) {
  m.reg.SetString(RegistryRoot::kLocalMachine, kCurrentVersion, name, value);
}

// Walks down the sources of a variable: shell folder, then registry, then a folder derived from
// another variable or a fixed literal. For example, with only ProgramFilesDir set to D:\PF,
// %CommonDir% becomes D:\PF\Common Files; with nothing set it becomes c:\Program Files\Common
// Files.
TEST(PathVariablesTest, FallbackChains) {
  // Adds no source, so the case shows the last link of a chain.
  auto none = [](Machine&) {};
  const FallbackCase cases[] = {
      {"all-users app data from the registry, backslash trimmed",
       [](Machine& m) { MachineSF(m, "Common AppData", "C:\\All\\AppData\\"); }, "%AppDataAllDir%",
       "C:\\All\\AppData"},
      {"app data falls back to the common files", none, "%AppDataDir%",
       "c:\\Program Files\\Common Files"},
      {"user app data from the registry", [](Machine& m) { UserSF(m, "AppData", "E:\\AD"); },
       "%AppDataDir%", "E:\\AD"},
      {"common files from CurrentVersion",
       [](Machine& m) { MachineCV(m, "CommonFilesDir", "D:\\CF\\"); }, "%CommonDir%", "D:\\CF"},
      {"common files below the registry's program files",
       [](Machine& m) { MachineCV(m, "ProgramFilesDir", "D:\\PF"); }, "%CommonDir%",
       "D:\\PF\\Common Files"},
      {"a drive root keeps its backslash",
       [](Machine& m) { MachineCV(m, "ProgramFilesDir", "D:\\"); }, "%ProgramsDir%", "D:\\"},
      {"program files literal", none, "%ProgramsDir%", "c:\\Program Files"},
      {"desktop below the Windows folder", none, "%DesktopDir%|%DesktopAllDir%",
       "C:\\windows\\Desktop|C:\\windows\\Desktop"},
      {"documents literal", none, "%DocumentDir%|%DocumentAllDir%",
       "c:\\My Documents|c:\\My Documents"},
      {"favorites and fonts below the Windows folder", none, "%FavoritesAllDir%|%FontDir%",
       "C:\\windows\\Favorites|C:\\windows\\Fonts"},
      {"fonts from the user's shell folders", [](Machine& m) { UserSF(m, "Fonts", "F:\\Fonts"); },
       "%FontDir%", "F:\\Fonts"},
      {"start menu chain", none, "%StartMenuAllDir%|%SMProgramsAllDir%|%StartupAllDir%",
       "C:\\windows\\Start Menu|C:\\windows\\Start Menu\\Programs|"
       "C:\\windows\\Start Menu\\Programs\\StartUp"},
      {"all-users menus from Common Startup alone",
       [](Machine& m) { MachineSF(m, "Common Startup", "C:\\All\\Start Menu\\Programs\\Startup"); },
       "%StartMenuAllDir%|%SMProgramsAllDir%|%StartupAllDir%",
       "C:\\All\\Start Menu|C:\\All\\Start Menu\\Programs|C:\\All\\Start Menu\\Programs\\Startup"},
      {"user programs below the user's start menu",
       [](Machine& m) { UserSF(m, "Start Menu", "C:\\U\\SM"); }, "%SMProgramsDir%|%StartupDir%",
       "C:\\U\\SM\\Programs|C:\\U\\SM\\Programs\\StartUp"},
      {"media below the Windows folder", [](Machine& m) { MachineCV(m, "MediaPath", ""); },
       "%MediaDir%", "C:\\windows\\Media"},
      {"device path cut at ';' with %SystemRoot% replaced",
       [](Machine& m) { MachineCV(m, "DevicePath", "%systemroot%\\inf;C:\\drivers"); },
       "%DeviceDir%", "C:\\windows\\inf"},
      {"device path keeps the name when the environment cannot expand it",
       [](Machine& m) {
         // The environment has to be emptied as well, because the Machine constructor sets
         // SystemRoot. The unresolved name then stays in the result instead of turning into an
         // empty string.
         MachineCV(m, "DevicePath", "%SystemRoot%\\inf");
         m.facts.environment.clear();
       },
       "%DeviceDir%", "%SystemRoot%\\inf"},
      {"empty device path", [](Machine& m) { MachineCV(m, "DevicePath", ""); }, "%DeviceDir%",
       "C:\\windows\\INF"},
      {"device path with nothing before its ';'",
       [](Machine& m) { MachineCV(m, "DevicePath", ";C:\\drivers"); }, "%DeviceDir%",
       "C:\\windows\\INF"},
      {"web root from the registry, environment expanded",
       [](Machine& m) {
         // With SystemDrive set to E: the value reads E:\inetpub\wwwroot\. The web root's own
         // folder is then dropped along with the closing backslash, which leaves E:\inetpub.
         m.reg.SetString(RegistryRoot::kLocalMachine, "SOFTWARE\\Microsoft\\INetStp", "PathWWWRoot",
                         "%SystemDrive%\\inetpub\\wwwroot\\");
         m.facts.SetEnvironment("SystemDrive", "E:");
       },
       "%Inetpub%", "E:\\inetpub"},
      {"system folder of the NT family", none, "%SystemDir%", "C:\\windows\\System32"},
      {"system folder of 9x", [](Machine& m) { m.facts.is_nt_family = false; }, "%SystemDir%",
       "C:\\windows\\System"},
      {"temp literal", [](Machine& m) { m.facts.temp_path = ""; }, "%Temp%", "c:\\temp"},
      {"boot drive upper-cased",
       [](Machine& m) {
         m.reg.SetString(RegistryRoot::kLocalMachine, String(kCurrentVersion) + "\\Setup",
                         "BootDir", "e:\\");
       },
       "%BootDrive%", "E:"},
      {"malformed boot dir",
       [](Machine& m) {
         // A digit is not a drive letter, so the value is ignored and the default C: is used, the
         // same as for a missing one.
         m.reg.SetString(RegistryRoot::kLocalMachine, String(kCurrentVersion) + "\\Setup",
                         "BootDir", "1:\\");
       },
       "%BootDrive%", "C:"},
      {"missing boot dir", none, "%BootDrive%", "C:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Machine m(false);
    m.facts.shell_folders.clear();
    // With no answer from the system, %SystemDir% has to be put together from the Windows folder
    // and the system family. The expected "System32" with a capital S also differs from the
    // "system32" seeded by Machine, so a leftover value would show up.
    m.facts.system_directory = "";
    // The constructor has already written BootDir, DevicePath and MediaPath. Blanking them makes
    // them count as missing, since an empty value leads to the fallback.
    m.reg.SetString(RegistryRoot::kLocalMachine, String(kCurrentVersion) + "\\Setup", "BootDir",
                    "");
    MachineCV(m, "DevicePath", "");
    MachineCV(m, "MediaPath", "");
    // Has to come after the blanking above, which would otherwise overwrite what the case has just
    // seeded.
    c.seed(m);
    EXPECT_EQ(m.Expanded(c.text).str(), c.expected);
  }
}

// The two drive variables differ in form: %InstallerDrive% is the bare letter and %InstallDrive%
// has a colon, both upper-cased. A path without a drive letter, such as a network share or a
// relative name, gives an empty string for either.
TEST(PathVariablesTest, InstallerAndInstallationDrives) {
  struct Case {
    const char* installer;
    const char* install_dir;
    const char* expected;  // %InstallerDir%|%InstallerDrive%|%InstallerFilename%|%InstallDrive%
  };
  // The '|' signs in the expected text come from the pattern, and empty fields between them are
  // meaningful. The one at the start of "|e:\app" belongs to the install folder itself and is
  // passed over when the drive is looked up, giving E:.
  const Case cases[] = {
      {"C:\\setup.exe", "d:\\app", "C:\\|C|setup.exe|D:"},
      {"c:\\dl\\setup.exe", "|e:\\app", "c:\\dl|C|setup.exe|E:"},
      {"\\\\srv\\share\\setup.exe", "\\\\server\\share\\app", "\\\\srv\\share||setup.exe|"},
      {"C:setup.exe", "app", "C:|C|setup.exe|"},
      {"setup.exe", "", "||setup.exe|"},
      {"", "", "|||"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.installer);
    Machine m(true);
    m.facts.module_file_name = c.installer;
    m.context.install_dir = c.install_dir;
    EXPECT_EQ(
        m.Expanded("%InstallerDir%|%InstallerDrive%|%InstallerFilename%|%InstallDrive%").str(),
        c.expected);
  }
}

// --- Expansion rules

TEST(PathVariablesTest, ExpansionRules) {
  struct Case {
    const char* label;
    const char* product;
    const char* version;
    const char* text;
    const char* expected;
  };
  // Variables are replaced one after another in table order, and the environment follows.
  // %ProductName% comes before %Version%, so a product called "Foo %Version%" ends as "Foo 2.5".
  // The turn of %AppDataDir% is already over by then, so that name stays in the text. In the same
  // way a version of "%ProductName%" is left as it is.
  const Case cases[] = {
      {"folder and product", "Foo", "2.5", "%ProgramsDir%\\%ProductName%",
       "C:\\Program Files\\Foo"},
      {"letter case ignored", "Foo", "2.5", "%installdir%\\x|%INSTALLDIR%\\x",
       "D:\\Apps\\Foo\\x|D:\\Apps\\Foo\\x"},
      {"table before environment", "Foo", "2.5", "%TEMP%|%windir%",
       "C:\\users\\tester\\AppData\\Local\\Temp|C:\\windows"},
      {"unknown name stays", "Foo", "2.5", "%NoSuchVariable%", "%NoSuchVariable%"},
      {"environment after the table", "Foo", "2.5", "%PATH%", "C:\\windows\\system32;C:\\windows"},
      {"later variable sees an earlier value", "Foo %Version%", "2.5", "%ProductName%", "Foo 2.5"},
      {"earlier variable does not", "Foo %AppDataDir%", "2.5", "%ProductName%", "Foo %AppDataDir%"},
      {"version keeps a product name literally", "Foo", "%ProductName%", "%Version%",
       "%ProductName%"},
      {"a value is not searched again for its own variable", "%productname%", "1", "%ProductName%",
       "%productname%"},
      {"adjacent variables", "Foo", "2.5", "%Version%%Version%", "2.52.5"},
      {"no percent sign", "Foo", "2.5", "C:\\plain\\path", "C:\\plain\\path"},
      {"lone percent signs", "Foo", "2.5", "100% %", "100% %"},
      {"percent before a variable", "Foo", "2.5", "5%%Version%", "5%2.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Machine m(false);
    m.context.product_name = c.product;
    m.context.version = c.version;
    String text = c.text;
    // The result is true even where the text has no variable or an unknown one: it does not say
    // whether something was replaced.
    EXPECT_TRUE(ExpandPathVariables(text, m.facts, m.context));
    EXPECT_EQ(text.str(), c.expected);
  }
}

// When the environment step fails, the function returns false but keeps the work done before it.
// %ProductName% is already Foo, and %PATH% stays as written, so a caller that ignores the result
// still has a usable text.
TEST(PathVariablesTest, FailedEnvironmentStepKeepsTheTableResult) {
  Machine m(false);
  m.facts.environment_fails = true;
  String text = "%ProductName% %PATH%";
  EXPECT_FALSE(ExpandPathVariables(text, m.facts, m.context));
  EXPECT_EQ(text, "Foo %PATH%");
}

// SetPathContext keeps the pointer, not a copy: the new product name is seen without a second
// call. The context must therefore outlive its registration, and the test clears it before the
// local object goes away.
TEST(PathVariablesTest, ProcessWideContextIsReadAtEachExpansion) {
  PathContext context;
  context.product_name = "First";
  SetPathContext(&context);
  String text = "%ProductName%";
  ExpandPathVariables(text);
  EXPECT_EQ(text, "First");
  context.product_name = "Second";
  text = "<product>";
  ExpandTextPlaceholders(text);
  EXPECT_EQ(text, "Second");
  // Without a context the variable is still recognised and becomes empty; it is not left in the
  // text as an unknown name would be.
  SetPathContext(nullptr);
  text = "%ProductName%";
  ExpandPathVariables(text);
  EXPECT_EQ(text, "");
}

// --- Placeholders

String Wide(const char* bom, const char* ascii) {
  // The length is given explicitly so that exactly the two bytes of the mark are taken.
  String s(bom, 2);
  for (const char* p = ascii; *p; ++p) {
    s.Append(*p);
    // Each ASCII character becomes a unit with its low byte first and a zero after it. This order
    // is used whatever the mark says, which is what the big-endian case relies on.
    s.Append('\0');
  }
  return s;
}

// The same three placeholders are searched in 8-bit text and, after a two-byte mark, in UTF-16
// text, where the replacement is widened too. Letter case is ignored, and a name that is not
// exactly a placeholder, such as <prod>, stays.
TEST(TextPlaceholdersTest, EightBitAndUtf16Texts) {
  Machine m(false);
  m.context.product_description = "";
  struct Case {
    const char* label;
    String text;
    const char* description;
    String expected;
  };
  const Case cases[] = {
      {"all three", "<Product> is <DESCRIPTION> on <os>", "The Foo tool",
       "Foo is The Foo tool on C:\\windows"},
      {"no description gives the product", "<description>", "", "Foo"},
      {"nothing to replace", "plain <prod>", "", "plain <prod>"},
      {"utf-16 le", Wide("\xFF\xFE", "<product> on <OS>!"), "",
       Wide("\xFF\xFE", "Foo on C:\\windows!")},
      {"utf-16 big-endian mark, searched as little-endian", Wide("\xFE\xFF", "<product>"), "",
       Wide("\xFE\xFF", "Foo")},
      // A byte-wise match across unit boundaries must not count.
      {"utf-16 only on unit boundaries",
       String("\xFF\xFE"
              "a<\0p\0r\0o\0d\0u\0c\0t\0>\0",
              20),
       "",
       String("\xFF\xFE"
              "a<\0p\0r\0o\0d\0u\0c\0t\0>\0",
              20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Set for every case because the machine is shared by the whole loop. An empty description
    // makes <description> fall back to the product name.
    m.context.product_description = c.description;
    String text = c.text;
    ExpandTextPlaceholders(text, m.facts, m.context);
    // Compared as std::string, so the zero bytes inside UTF-16 texts count and do not end the
    // comparison early.
    EXPECT_EQ(text.str(), c.expected.str());
  }
}

// --- Percent-encoding and the version in web addresses

TEST(PercentEncodeTest, ReservedAndNonPrintableBytesAreEncoded) {
  struct Case {
    String text;
    bool keep_slash;
    const char* expected;
  };
  // keep_slash changes the treatment of '/' alone: "1.0 beta/2" gives %2F without it and a plain
  // slash with it. The last text needs its length of 13 because it starts with a zero byte. It
  // also pins the limits of the encoded range: 0x00, the blank, 0x80 and 0xFF are encoded, while
  // 0x7F passes through unchanged.
  const Case cases[] = {
      {"2.5", false, "2.5"},
      {"1.0 beta/2", false, "1.0%20beta%2F2"},
      {"1.0 beta/2", true, "1.0%20beta/2"},
      {"/%?&\"#<>()[];:@=+\\|~^'*!", false,
       "%2F%25%3F%26%22%23%3C%3E%28%29%5B%5D%3B%3A%40%3D%2B%5C%7C%7E%5E%27%2A%21"},
      {String("\0 \x7F\x80\xFF-_.$,`{}", 13), false, "%00%20\x7F%80%FF-_.$,`{}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(PercentEncode(c.text, c.keep_slash).str(), c.expected);
  }
}

// The version is percent-encoded before it goes into the address, slash included, so "1.0 beta/2"
// cannot split a query or a path. Both spellings of the variable are replaced in one call.
TEST(PercentEncodeTest, VersionSubstitutionInAnyCase) {
  String address = "http://example.invalid/done?v=%VERSION%&again=%version%";
  SubstituteVersion(address, "1.0 beta/2");
  EXPECT_EQ(address, "http://example.invalid/done?v=1.0%20beta%2F2&again=1.0%20beta%2F2");
}

TEST(PathPiecesTest, RemoveLastComponent) {
  struct Case {
    const char* path;
    const char* expected;
  };
  // A closing backslash ends an empty last component, so "C:\a\" loses just that backslash. Texts
  // with no folder in front, "noseparator" and "share\", come back unchanged rather than empty.
  const Case cases[] = {
      {"C:\\All\\Start Menu\\Programs\\Startup", "C:\\All\\Start Menu\\Programs"},
      {"c:\\Inetpub\\wwwroot", "c:\\Inetpub"},
      {"C:\\a\\", "C:\\a"},
      {"share\\", "share\\"},
      {"noseparator", "noseparator"},
  };
  for (const auto& c : cases) EXPECT_EQ(RemoveLastComponent(c.path), c.expected) << c.path;
}

}  // namespace
}  // namespace tess
