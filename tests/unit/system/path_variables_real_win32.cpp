// Path variables on the running system (a 64-bit WoW64 or a 32-bit Wine prefix): the
// real shell folders, directories and environment.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "system/path.h"
#include "system/path_variables.h"

namespace tess {
namespace {

// WoW64 here means a 32-bit process on 64-bit Windows. The flag starts as FALSE and the call's own
// result is tested first, so a failed query counts as "not WoW64" and the 32-bit expectations
// apply.
bool IsWow64() {
  BOOL wow = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow) && wow;
}

// On success GetEnvironmentVariableA returns the length without the terminating zero, and for a
// short buffer the size it needs with it. The test n < sizeof(buffer) therefore tells the two
// apart: 1023 characters still fit, while a longer value comes back empty, just like an unset one.
std::string Env(const char* name) {
  char buffer[1024];
  DWORD n = GetEnvironmentVariableA(name, buffer, sizeof(buffer));
  return n && n < sizeof(buffer) ? std::string(buffer, n) : std::string();
}

std::string Lower(std::string s) {
  for (char& c : s) c = AsciiLower(c);
  return s;
}

TEST(PathVariablesWin32, RealFoldersOnThisPrefix) {
  const bool win64 = IsWow64();
  const std::string profile = Env("USERPROFILE");
  // Several expected paths are built on the profile folder; without it those rows would compare
  // against paths that start with a backslash.
  ASSERT_FALSE(profile.empty());
  const std::string pf = win64 ? "c:\\program files (x86)" : "c:\\program files";
  const std::string user_menu = profile + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu";
  const std::string all_menu = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu";
  struct Row {
    const char* text;
    std::string expected;  // compared without letter case
  };
  const Row rows[] = {
      {"%Bits%", win64 ? "64" : "32"},
      {"%WinDir%", "c:\\windows"},
      {"%SystemDir%", "c:\\windows\\system32"},
      {"%ProgramsDir%", pf},
      {"%CommonDir%", pf + "\\common files"},
      {"%AppDataDir%", profile + "\\AppData\\Roaming"},
      {"%AppDataAllDir%", "c:\\programdata"},
      {"%DesktopDir%", profile + "\\Desktop"},
      {"%DocumentDir%", profile + "\\Documents"},
      {"%DocumentAllDir%", "c:\\users\\public\\documents"},
      {"%FontDir%", "c:\\windows\\fonts"},
      {"%StartMenuDir%", user_menu},
      {"%SMProgramsDir%", user_menu + "\\Programs"},
      {"%StartupDir%", user_menu + "\\Programs\\Startup"},
      {"%StartMenuAllDir%", all_menu},
      {"%SMProgramsAllDir%", all_menu + "\\Programs"},
      {"%StartupAllDir%", all_menu + "\\Programs\\Startup"},
      {"%Temp%", Env("TEMP")},
      {"%BootDrive%", "c:"},
      {"%DeviceDir%", "c:\\windows\\inf"},
      {"%MediaDir%", "c:\\windows\\media"},
      {"%Inetpub%", "c:\\inetpub"},
      {"%InstallerFilename%", "system_tests.exe"},
      {"<os>", "c:\\windows"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    String text = row.text;
    EXPECT_TRUE(ExpandPathVariables(text));
    // Only the "<os>" row needs this second step. For that row the call above finds no variable,
    // and must still return true.
    ExpandTextPlaceholders(text);
    EXPECT_EQ(Lower(text.str()), Lower(row.expected));
  }
}

TEST(PathVariablesWin32, DefaultInstallationDirectory) {
  const bool win64 = IsWow64();
  PathContext context;
  context.product_name = "Foo";
  // The process-wide context points at a local object, so it has to be set back to null before the
  // function returns. The checks in between are EXPECT rather than ASSERT, because a failed ASSERT
  // would return early and leave a dangling pointer.
  SetPathContext(&context);
  PathVariables vars(DefaultSystemFacts(), context);
  EXPECT_EQ(Lower(JoinPath(ProgramFilesFor(vars, false), "Foo").str()),
            win64 ? "c:\\program files (x86)\\foo" : "c:\\program files\\foo");
  EXPECT_EQ(Lower(JoinPath(ProgramFilesFor(vars, true), "Foo").str()), "c:\\program files\\foo");
  String text = "%ProgramsDir%\\%ProductName% %PATH%";
  EXPECT_TRUE(ExpandPathVariables(text));
  EXPECT_EQ(text.str(), JoinPath(vars.ProgramsDir(), "Foo").str() + " " + Env("PATH"));
  SetPathContext(nullptr);
}

}  // namespace
}  // namespace tess
