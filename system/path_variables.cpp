#include "system/path_variables.h"

#include <cstring>

#include "system/path.h"

namespace tess {

const char* const kPathVariableNames[kPathVariableCount] = {
    "%AppDataAllDir%",     "%AppDataDir%",        "%Bits%",
    "%BootDrive%",         "%CommonDir%",         "%DesktopAllDir%",
    "%DesktopDir%",        "%DeviceDir%",         "%DocumentAllDir%",
    "%DocumentDir%",       "%FavoritesAllDir%",   "%FavoritesDir%",
    "%FontDir%",           "%Inetpub%",           "%InstallDir%",
    "%InstallDrive%",      "%InstallerDir%",      "%InstallerDrive%",
    "%InstallerFilename%", "%InstallerFilepath%", "%MediaDir%",
    "%OldVersion%",        "%ProductName%",       "%ProgramsDir%",
    "%SharedDir%",         "%SMProgramsAllDir%",  "%SMProgramsDir%",
    "%StartMenuAllDir%",   "%StartMenuDir%",      "%StartupAllDir%",
    "%StartupDir%",        "%SystemDir%",         "%Temp%",
    "%UninstallDir%",      "%Version%",           "%WinDir%",
    "%UserProgramsDir%",
};

namespace {

constexpr const char kShellFoldersKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char kCurrentVersionKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";
constexpr const char kSetupKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Setup";
constexpr const char kInetStpKey[] = "SOFTWARE\\Microsoft\\INetStp";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int32_t LastSeparator(const String& path) {
  for (int32_t i = path.length() - 1; i >= 0; --i) {
    if (IsSeparator(path[i])) return i;
  }
  return -1;
}

// The first non-empty of the sources, evaluated in order.
template <typename... Sources>
String FirstOf(Sources&&... sources) {
  // Each source is a callable; once one gives a non-empty text, the later ones are not called,
  // which spares their registry reads. The result is empty only when every source is.
  String value;
  ((value.empty() ? (void)(value = sources()) : (void)0), ...);
  return value;
}

// Stands in while no context is installed, so CurrentPathContext can always return a reference.
const PathContext kEmptyContext;
const PathContext* g_context = nullptr;

}  // namespace

// Returns the text without the separator at the cut: "C:\Inetpub\wwwroot" gives "C:\Inetpub", and
// "C:\a" gives "C:". A trailing separator counts as the cut, so "C:\a\" loses only that separator
// and gives "C:\a".
String RemoveLastComponent(const String& path) {
  const int32_t cut = LastSeparator(path);
  // No separator, or only a trailing one: nothing to remove.
  if (cut < 0 || (cut == path.length() - 1 && LastSeparator(path.Left(cut)) < 0)) return path;
  String result = path.Left(cut + 1);
  if (result.EndsWith('\\') || result.EndsWith('/')) result.Truncate(result.length() - 1);
  return result;
}

// --- Registry sources

String PathVariables::ReadTrimmed(RegistryRoot root, const char* key_path, const char* name) {
  RegistryKey key(facts_.Registry());
  // A missing key gives an empty text, which lets FirstOf go on to the next source.
  if (key.Open(root, key_path, kRegOpenExisting, kKeyRead) == kRegOpenFailed) return String();
  String value = key.ReadString(name);
  // A folder read from the registry loses one trailing backslash, except a drive root.
  if (value.length() > 3 && (value.EndsWith('\\'))) value.Truncate(value.length() - 1);
  return value;
}

String PathVariables::MachineShellFolder(const char* name) {
  return ReadTrimmed(RegistryRoot::kLocalMachine, kShellFoldersKey, name);
}
String PathVariables::UserShellFolder(const char* name) {
  return ReadTrimmed(RegistryRoot::kCurrentUser, kShellFoldersKey, name);
}
String PathVariables::MachineCurrentVersion(const char* name) {
  return ReadTrimmed(RegistryRoot::kLocalMachine, kCurrentVersionKey, name);
}

// --- Folder resolvers

#define SHELL(csidl) [&] { return facts_.ShellFolder(csidl); }
// These macros wrap a lookup in a lambda so that FirstOf decides whether it runs. The lambdas
// capture by reference and are used up within the same statement.
#define MACHINE_SF(name) [&] { return MachineShellFolder(name); }
#define USER_SF(name) [&] { return UserShellFolder(name); }
#define MACHINE_CV(name) [&] { return MachineCurrentVersion(name); }
#define VALUE(expr) [&] { return String(expr); }

String PathVariables::AppDataAllDir() {
  return FirstOf(SHELL(kCsidlCommonAppData), MACHINE_SF("Common AppData"),
                 [&] { return CommonDir(); });
}
String PathVariables::AppDataDir() {
  return FirstOf(SHELL(kCsidlAppData), USER_SF("AppData"), [&] { return CommonDir(); });
}
char PathVariables::BootDrive() {
  RegistryKey key(facts_.Registry());
  String value;
  if (key.Open(RegistryRoot::kLocalMachine, kSetupKey, kRegOpenExisting, kKeyRead) !=
      kRegOpenFailed) {
    value = key.ReadString("BootDir");
  }
  if (value.length() >= 2 && value[1] == ':' && IsAsciiLetter(value[0])) {
    return AsciiUpper(value[0]);
  }
  return 'C';
}
String PathVariables::CommonDir() {
  return FirstOf(SHELL(kCsidlProgramFilesCommon), MACHINE_CV("CommonFilesDir"),
                 [&] { return JoinPath(ProgramsDir(), "Common Files"); });
}
String PathVariables::DesktopAllDir() {
  return FirstOf(SHELL(kCsidlCommonDesktopDirectory), MACHINE_SF("Common Desktop"),
                 [&] { return DesktopDir(); });
}
String PathVariables::DesktopDir() {
  return FirstOf(SHELL(kCsidlDesktopDirectory), USER_SF("Desktop"),
                 [&] { return JoinPath(WinDir(), "Desktop"); });
}
String PathVariables::DeviceDir() {
  String value = MachineCurrentVersion("DevicePath");
  value.TruncateAt(';');
  if (!value.empty()) {
    const int32_t at = value.Find("%SystemRoot%", 0, kFindIgnoreCase);
    String root;
    if (at >= 0 && facts_.ExpandEnvironment("%SystemRoot%", &root) && !root.empty()) {
      value.Splice(at, 12, root.c_str(), root.length());
    }
  }
  // A value that is empty before its first ';' names no folder either.
  if (value.empty()) value = JoinPath(WinDir(), "INF");
  return value;
}
String PathVariables::DocumentAllDir() {
  return FirstOf(SHELL(kCsidlCommonDocuments), MACHINE_SF("Common Documents"),
                 [&] { return DocumentDir(); });
}
String PathVariables::DocumentDir() {
  return FirstOf(SHELL(kCsidlPersonal), USER_SF("Personal"), VALUE("c:\\My Documents"));
}
String PathVariables::FavoritesAllDir() {
  return FirstOf(SHELL(kCsidlCommonFavorites), MACHINE_SF("Common Favorites"),
                 [&] { return FavoritesDir(); });
}
String PathVariables::FavoritesDir() {
  return FirstOf(SHELL(kCsidlFavorites), USER_SF("Favorites"),
                 [&] { return JoinPath(WinDir(), "Favorites"); });
}
String PathVariables::FontDir() {
  return FirstOf(SHELL(kCsidlFonts), USER_SF("Fonts"), [&] { return JoinPath(WinDir(), "Fonts"); });
}
String PathVariables::Inetpub() {
  String value;
  RegistryKey key(facts_.Registry());
  if (key.Open(RegistryRoot::kLocalMachine, kInetStpKey, kRegOpenExisting, kKeyRead) !=
      kRegOpenFailed) {
    value = key.ReadString("PathWWWRoot");
    String expanded;
    if (!value.empty() && facts_.ExpandEnvironment(value, &expanded)) value = expanded;
  }
  if (value.empty()) value = "c:\\Inetpub\\wwwroot";
  value.RemoveTrailing('\\');
  return RemoveLastComponent(value);
}
String PathVariables::MediaDir() {
  return FirstOf(MACHINE_CV("MediaPath"), [&] { return JoinPath(WinDir(), "Media"); });
}
// The per-user programs folder: "Programs" in the user's local (not roaming)
// application data, where per-user installations go.
String PathVariables::UserProgramsDir() {
  const String local = FirstOf(SHELL(kCsidlLocalAppData), USER_SF("Local AppData"));
  return local.empty() ? String() : JoinPath(local, "Programs");
}
String PathVariables::ProgramsDir() {
  return FirstOf(SHELL(kCsidlProgramFiles), MACHINE_CV("ProgramFilesDir"),
                 VALUE("c:\\Program Files"));
}
String PathVariables::SMProgramsAllDir() {
  return FirstOf(
      SHELL(kCsidlCommonPrograms), MACHINE_SF("Common Programs"),
      [&] {
        String startup = MachineShellFolder("Common Startup");
        return startup.empty() ? startup : RemoveLastComponent(startup);
      },
      [&] { return SMProgramsDir(); });
}
String PathVariables::SMProgramsDir() {
  return FirstOf(SHELL(kCsidlPrograms), USER_SF("Programs"),
                 [&] { return JoinPath(StartMenuDir(), "Programs"); });
}
String PathVariables::StartMenuAllDir() {
  return FirstOf(
      SHELL(kCsidlCommonStartMenu), MACHINE_SF("Common Start Menu"),
      [&] {
        String startup = MachineShellFolder("Common Startup");
        return startup.empty() ? startup : RemoveLastComponent(RemoveLastComponent(startup));
      },
      [&] { return StartMenuDir(); });
}
String PathVariables::StartMenuDir() {
  return FirstOf(SHELL(kCsidlStartMenu), USER_SF("Start Menu"),
                 [&] { return JoinPath(WinDir(), "Start Menu"); });
}
String PathVariables::StartupAllDir() {
  return FirstOf(SHELL(kCsidlCommonStartup), MACHINE_SF("Common Startup"),
                 [&] { return StartupDir(); });
}
String PathVariables::StartupDir() {
  return FirstOf(SHELL(kCsidlStartup), USER_SF("Startup"),
                 [&] { return JoinPath(SMProgramsDir(), "StartUp"); });
}
String PathVariables::SystemDir() {
  return FirstOf([&] { return facts_.SystemDirectory(); },
                 [&] { return JoinPath(WinDir(), facts_.IsNtFamily() ? "System32" : "System"); });
}
String PathVariables::Temp() {
  String value = FirstOf([&] { return facts_.TempPath(); }, VALUE("c:\\temp"));
  value.RemoveTrailing('\\');
  return value;
}
String PathVariables::WinDir() { return facts_.WindowsDirectory(); }

#undef SHELL
#undef MACHINE_SF
#undef USER_SF
#undef MACHINE_CV
#undef VALUE

// --- The installer's own file

String PathVariables::InstallerFilepath() { return facts_.ModuleFileName(); }

// The folder has no trailing separator unless it is a drive root: "D:\kit\setup.exe" gives
// "D:\kit", while "D:\setup.exe" gives "D:\", because "D:" alone would mean the current folder of
// that drive.
String PathVariables::InstallerDir() {
  const String path = InstallerFilepath();
  const int32_t cut = LastSeparator(path);
  if (cut < 0) {
    // "C:setup.exe": the drive colon is the separator and stays.
    if (path.length() >= 2 && path[1] == ':' && IsAsciiLetter(path[0])) return path.Left(2);
    return String();
  }
  if (cut > 0 && path[cut - 1] == ':') return path.Left(cut + 1);
  return path.Left(cut);
}

// Without a backslash, a drive prefix is dropped, so "C:setup.exe" gives "setup.exe".
String PathVariables::InstallerFilename() {
  const String path = InstallerFilepath();
  const int32_t cut = path.FindLastByte('\\');
  if (cut >= 0) return path.Mid(cut + 1);
  if (path.length() >= 2 && path[1] == ':') return path.Mid(2);
  return path;
}

// '\0' means that the path has no drive letter, as with a network path; Value turns it into an
// empty text.
char PathVariables::InstallerDrive() {
  const String path = InstallerFilepath();
  if (path.length() >= 2 && path[1] == ':' && IsAsciiLetter(path[0])) return AsciiUpper(path[0]);
  return '\0';
}

String PathVariables::InstallDrive() {
  const String& dir = context_.install_dir;
  // Skips the UTF-8 marker, so "|d:\App" gives "D:". The result carries no marker, as it is plain
  // ASCII.
  const int32_t skip = dir.StartsWith('|') ? 1 : 0;
  if (dir.length() >= skip + 2 && IsAsciiLetter(dir[skip]) && dir[skip + 1] == ':') {
    String drive;
    drive.Append(AsciiUpper(dir[skip]));
    drive.Append(':');
    return drive;
  }
  return String();
}

// --- Expansion

String PathVariables::Value(int index) {
  switch (index) {
    case 0:
      return AppDataAllDir();
    case 1:
      return AppDataDir();
    case 2:
      return facts_.Is64BitWindows() ? "64" : "32";
    case 3:
      return String() + BootDrive() + ':';
    case 4:
      return CommonDir();
    case 5:
      return DesktopAllDir();
    case 6:
      return DesktopDir();
    case 7:
      return DeviceDir();
    case 8:
      return DocumentAllDir();
    case 9:
      return DocumentDir();
    case 10:
      return FavoritesAllDir();
    case 11:
      return FavoritesDir();
    case 12:
      return FontDir();
    case 13:
      return Inetpub();
    case 14:
      return context_.install_dir;
    case 15:
      return InstallDrive();
    case 16:
      return InstallerDir();
    case 17: {
      const char drive = InstallerDrive();
      return drive ? String(&drive, 1) : String();
    }
    case 18:
      return InstallerFilename();
    case 19:
      return InstallerFilepath();
    case 20:
      return MediaDir();
    case 21:
      return context_.old_version;
    case 22:
      return context_.product_name;
    case 23:
      return ProgramsDir();
    case 24:
      return context_.shared_dir;
    case 25:
      return SMProgramsAllDir();
    case 26:
      return SMProgramsDir();
    case 27:
      return StartMenuAllDir();
    case 28:
      return StartMenuDir();
    case 29:
      return StartupAllDir();
    case 30:
      return StartupDir();
    case 31:
      return SystemDir();
    case 32:
      return Temp();
    case 33:
      return context_.uninstall_dir;
    case 34:
      return context_.version;
    case 35:
      return WinDir();
    case 36:
      return UserProgramsDir();
    default:
      return String();
  }
}

// On false the text may already have its table variables replaced; only the environment step was
// left out. A text without "%" succeeds at once and stays unchanged.
bool PathVariables::Expand(String& text) {
  if (text.FindByte('%') < 0) return true;
  for (int i = 0; i < kPathVariableCount; ++i) {
    const char* name = kPathVariableNames[i];
    // Folders are resolved only for variables the text names; the result is the same as
    // resolving all of them, without a round of system calls for every variable of every path.
    if (text.Find(name, 0, kFindIgnoreCase) < 0) continue;
    const String value = Value(i);
    // Later rounds also see inserted values. An install folder of "%ProgramsDir%\App" goes in at
    // index 14 and its inner name is replaced at index 23; a name earlier in the table would be
    // left to the environment step.
    text.ReplaceAll(name, value.c_str(), kFindIgnoreCase);
  }
  // The environment comes last, so the table's own %Temp% and %WinDir% win over environment
  // variables of the same name. A separate output keeps the text intact if the call fails.
  String expanded;
  if (!facts_.ExpandEnvironment(text, &expanded)) return false;
  text = std::move(expanded);
  return true;
}

namespace {

// Replaces every occurrence of an ASCII pattern in a UTF-16 LE text (after its two-byte
// mark), letter case ignored, by the value widened byte by byte.
void ReplaceWide(String& text, const char* pattern, const String& value) {
  const int32_t units = static_cast<int32_t>(std::strlen(pattern));
  String out;
  // The two-byte mark is copied unchanged, and the scan starts behind it.
  out.Append(text.Left(2));
  int32_t pos = 2;
  const int32_t end = text.length();
  while (pos < end) {
    // Each pattern character takes two bytes, so "<os>" needs 8 bytes before the end; this check
    // keeps the comparison inside the text.
    bool match = pos + 2 * units <= end;
    for (int32_t k = 0; match && k < units; ++k) {
      const char low = text[pos + 2 * k];
      const uint8_t high = text.ByteAt(pos + 2 * k + 1);
      // The high byte must be zero, or a character outside the ASCII range that shares the low
      // byte would count as a match.
      match = high == 0 && AsciiLower(low) == AsciiLower(pattern[k]);
    }
    if (match) {
      for (int32_t k = 0; k < value.length(); ++k) {
        out.Append(value[k]);
        out.Append('\0');
      }
      pos += 2 * units;
    } else {
      out.Append(text.Mid(pos, 2));
      // Moving by whole units keeps the scan aligned, so a match can't begin in the middle of a
      // character.
      pos += 2;
    }
  }
  text = std::move(out);
}

}  // namespace

void PathVariables::ExpandPlaceholders(String& text) {
  // A byte-order mark selects the two-byte search, since a plain byte search can't find a name
  // whose letters are separated by zero bytes.
  const bool wide = text.length() >= 2 && ((text.ByteAt(0) == 0xFF && text.ByteAt(1) == 0xFE) ||
                                           (text.ByteAt(0) == 0xFE && text.ByteAt(1) == 0xFF));
  const char* names[3] = {"<product>", "<description>", "<os>"};
  for (int i = 0; i < 3; ++i) {
    // Skips resolving a value that the text doesn't use. A wide text gets no such test; without a
    // match ReplaceWide just copies it.
    if (!wide && text.Find(names[i], 0, kFindIgnoreCase) < 0) continue;
    String value;
    if (i == 0) value = context_.product_name;
    if (i == 1) {
      value = context_.product_description.empty() ? context_.product_name
                                                   : context_.product_description;
    }
    // "<os>" stands for the Windows folder, not for the name of the system.
    if (i == 2) value = WinDir();
    if (wide) {
      ReplaceWide(text, names[i], value);
    } else {
      text.ReplaceAll(names[i], value.c_str(), kFindIgnoreCase);
    }
  }
}

// Only the pointer is kept, so the context must outlive its use here; null brings back the empty
// context.
void SetPathContext(const PathContext* context) { g_context = context; }
const PathContext& CurrentPathContext() { return g_context ? *g_context : kEmptyContext; }

bool ExpandPathVariables(String& text, SystemFacts& facts, const PathContext& context) {
  PathVariables variables(facts, context);
  return variables.Expand(text);
}
bool ExpandPathVariables(String& text) {
  return ExpandPathVariables(text, DefaultSystemFacts(), CurrentPathContext());
}
void ExpandTextPlaceholders(String& text, SystemFacts& facts, const PathContext& context) {
  PathVariables variables(facts, context);
  variables.ExpandPlaceholders(text);
}
void ExpandTextPlaceholders(String& text) {
  ExpandTextPlaceholders(text, DefaultSystemFacts(), CurrentPathContext());
}

// Works byte by byte, so a multi-byte character becomes several %XX groups. "1.0 b+2" gives
// "1.0%20b%2B2". With keep_slash, "/" stays, which preserves the segments of a path.
String PercentEncode(const String& text, bool keep_slash) {
  static const char kReserved[] = "/%?&\"#<>()[];:@=+\\|~^'*!";
  String out;
  for (int32_t i = 0; i < text.length(); ++i) {
    const uint8_t byte = text.ByteAt(i);
    // The zero test is needed because strchr also finds the terminator of the list and would
    // report byte 0 as reserved.
    const bool reserved =
        byte != 0 && std::strchr(kReserved, byte) != nullptr && !(keep_slash && byte == '/');
    if (byte >= 33 && byte <= 127 && !reserved) {
      out.Append(static_cast<char>(byte));
    } else {
      out.AppendFormat("%%%02X", byte);
    }
  }
  return out;
}

// Only the inserted version is encoded, so a "&" or "#" in it can't change the structure of the
// address, whose own text stays as given.
void SubstituteVersion(String& address, const String& version) {
  const String encoded = PercentEncode(version);
  address.ReplaceAll("%version%", encoded.c_str(), kFindIgnoreCase);
}

String ProgramFilesFor(PathVariables& variables, bool product_64bit) {
  String folder = variables.ProgramsDir();
  // A 32-bit process on 64-bit Windows is given "C:\Program Files (x86)"; dropping the suffix
  // leads to the 64-bit folder "C:\Program Files". A folder without the suffix stays as it is.
  if (product_64bit) folder.RemoveSuffix(" (x86)");
  return folder;
}

}  // namespace tess
