// Path variables: the 37 %Name% variables that package authors write into paths,
// commands and texts, their folder resolvers, and the text placeholders.
//
// `PathVariables` resolves every folder afresh at each call from `SystemFacts` (shell
// folders, Windows/system/temp directories, the own module, environment expansion and
// the registry); values that belong to the run (installation directory, product name,
// version...) come from a `PathContext` that the caller owns and keeps current.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "core/string.h"
#include "system/registry.h"

namespace tess {

// Values of the run at the moment of expansion.
struct PathContext {
  String install_dir;
  String old_version;
  String product_name;
  String product_description;  // empty: "<description>" gives the product name
  String shared_dir;
  String uninstall_dir;
  String version;
};

// Shell-folder numbers (CSIDL_*).
enum Csidl : int {
  kCsidlPrograms = 2,
  kCsidlPersonal = 5,
  kCsidlFavorites = 6,
  kCsidlStartup = 7,
  kCsidlStartMenu = 11,
  kCsidlDesktopDirectory = 16,
  kCsidlFonts = 20,
  kCsidlCommonStartMenu = 22,
  kCsidlCommonPrograms = 23,
  kCsidlCommonStartup = 24,
  kCsidlCommonDesktopDirectory = 25,
  kCsidlAppData = 26,
  kCsidlLocalAppData = 28,
  kCsidlCommonFavorites = 31,
  kCsidlCommonAppData = 35,
  kCsidlProgramFiles = 38,
  kCsidlProgramFilesCommon = 43,
  kCsidlCommonDocuments = 46,
};

// The machine facts the resolvers read. Every text is "" when the system gives none.
class SystemFacts {
 public:
  virtual ~SystemFacts() = default;
  // SHGetSpecialFolderPathA (looked up at run time, no owner, not created).
  virtual String ShellFolder(int csidl) = 0;
  virtual String WindowsDirectory() = 0;  // GetWindowsDirectoryA
  virtual String SystemDirectory() = 0;   // GetSystemDirectoryA
  virtual String TempPath() = 0;          // GetTempPathA, with its trailing backslash
  virtual String ModuleFileName() = 0;    // GetModuleFileNameA of the process
  // ExpandEnvironmentStringsA into at most 31,999 characters; false when it fails.
  virtual bool ExpandEnvironment(const String& text, String* out) = 0;
  virtual bool Is64BitWindows() = 0;
  virtual bool IsNtFamily() = 0;
  virtual RegistryBackend& Registry() = 0;
  // GetLongPathNameW of an existing path ("|" UTF-8 in and out): short 8.3 names
  // expanded; "" when the path does not exist or the call fails.
  virtual String LongPathName(const String& path) {
    (void)path;
    return String();
  }
  // The paths of every known folder the system lists for the current user and the
  // machine ("|" UTF-8); those it cannot resolve are left out.
  virtual Vector<String> KnownFolders() { return {}; }
};

// The running system (Win32); on the host build a stand-in over the POSIX environment and
// the default registry, for portable code only.
SystemFacts& DefaultSystemFacts();

class PathVariables {
 public:
  PathVariables(SystemFacts& facts, const PathContext& context)
      : facts_(facts), context_(context) {}

  String AppDataAllDir();
  String AppDataDir();
  char BootDrive();  // the letter; "%BootDrive%" adds the colon
  String CommonDir();
  String DesktopAllDir();
  String DesktopDir();
  String DeviceDir();
  String DocumentAllDir();
  String DocumentDir();
  String FavoritesAllDir();
  String FavoritesDir();
  String FontDir();
  String Inetpub();
  String MediaDir();
  String ProgramsDir();
  String UserProgramsDir();  // %LOCALAPPDATA%\Programs, empty when unknown
  String SMProgramsAllDir();
  String SMProgramsDir();
  String StartMenuAllDir();
  String StartMenuDir();
  String StartupAllDir();
  String StartupDir();
  String SystemDir();
  String Temp();
  String WinDir();
  String InstallerFilepath();
  String InstallerDir();
  String InstallerFilename();
  char InstallerDrive();  // the letter, or NUL without a drive letter
  String InstallDrive();  // "D:" or empty

  // The value of one variable by its table index (0..36), as the expansion inserts it.
  String Value(int index);

  // Replaces all 37 variables (in table order, letter case ignored), then expands
  // environment variables; false when the environment step failed (the text is then as
  // the first step left it).
  bool Expand(String& text);
  // "<product>", "<description>", "<os>"; UTF-16 LE texts get UTF-16 values.
  void ExpandPlaceholders(String& text);

 private:
  String MachineShellFolder(const char* name);
  String UserShellFolder(const char* name);
  String MachineCurrentVersion(const char* name);
  String ReadTrimmed(RegistryRoot root, const char* key, const char* name);

  SystemFacts& facts_;
  const PathContext& context_;
};

constexpr int kPathVariableCount = 37;
// "%AppDataAllDir%" ... "%WinDir%", then "%UserProgramsDir%", in expansion order.
extern const char* const kPathVariableNames[kPathVariableCount];

// The process-wide context used by the one-argument forms; the engine points it at the
// values of its install context (null: an empty context).
void SetPathContext(const PathContext* context);
const PathContext& CurrentPathContext();

bool ExpandPathVariables(String& text);
bool ExpandPathVariables(String& text, SystemFacts& facts, const PathContext& context);
void ExpandTextPlaceholders(String& text);
void ExpandTextPlaceholders(String& text, SystemFacts& facts, const PathContext& context);

// Percent-encoding of every byte outside 33..127 and of the reserved characters
// / % ? & " # < > ( ) [ ] ; : @ = + \ | ~ ^ ' * !; with keep_slash the slash stays.
String PercentEncode(const String& text, bool keep_slash = false);
// Replaces every "%version%" (any case) by the percent-encoded version.
void SubstituteVersion(String& address, const String& version);

// The Program Files folder for a product: %ProgramsDir%, for a 64-bit product without a
// trailing " (x86)".
String ProgramFilesFor(PathVariables& variables, bool product_64bit);

// The text after the last separator removed, then one trailing backslash; a path whose
// only separator is its last character (or that has none) is returned unchanged.
String RemoveLastComponent(const String& path);

}  // namespace tess
