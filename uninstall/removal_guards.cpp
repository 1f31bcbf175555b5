/*
 * Decides what an uninstall may delete: registry keys and values, folders and files. The refusal
 * functions answer with a reason, and an empty string lets the deletion go ahead; the folder and
 * file checks answer true for protected. KeyRefusal judges a key by its path alone, KeyGuard adds
 * what the product itself owns, and ValueGuard turns to KeyGuard when the installation has no
 * record of writing the value. ShellFoldersOf gathers the folders that FolderGuard compares
 * against.
 */
#include "uninstall/removal_guards.h"

#include "install/file_associations.h"
#include "system/path.h"
#include "uninstall/removal.h"

namespace tess {
namespace {

constexpr char kProfileListKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

// An index past the end is simply no match, so callers can test deep parts without checking the
// key's depth first.
bool Is(const Array<String>& parts, int32_t index, const char* name) {
  return index < parts.size() && parts[index].EqualsNoCase(name);
}

// Folders, each once by its comparable form, in the order first added.
struct FolderSet {
  Vector<String> folders;
  Vector<String> comparables;
  // Nothing for a blank or relative folder.
  void Add(const String& folder) {
    if (folder.IsBlank()) return;
    const String comparable = ComparablePath(folder);
    if (comparable.empty()) return;
    for (const String& known : comparables) {
      if (known == comparable) return;
    }
    folders.Add(folder);
    comparables.Add(comparable);
  }
};

String Expanded(SystemFacts& facts, const String& text) {
  String value;
  // A percent sign left over counts as an unresolved variable; the empty result is then dropped by
  // FolderSet::Add.
  if (!facts.ExpandEnvironment(text, &value) || value.Contains("%")) return String();
  return value;
}

// The profiles folder, the Default and Public profiles and every listed profile.
Vector<String> ProfileFolders(SystemFacts& facts) {
  FolderSet profiles;
  RegistryKey list(facts.Registry());
  if (list.Open(RegistryRoot::kLocalMachine, kProfileListKey, kRegOpenExisting, kRightsRead) ==
      kRegOpenFailed) {
    return profiles.folders;
  }
  const String base = Expanded(facts, list.ReadString("ProfilesDirectory"));
  profiles.Add(base);
  for (const char* name : {"Default", "Public", "AllUsersProfile"}) {
    // With base C:\Users, a stored name Public becomes C:\Users\Public. Without a base the name
    // stays relative and Add drops it.
    String folder = Expanded(facts, list.ReadString(name));
    // "AllUsersProfile" and older systems give a name below the profiles folder.
    if (!folder.empty() && !IsAbsolutePath(folder) && !base.empty()) {
      folder = JoinPath(base, folder);
    }
    profiles.Add(folder);
  }
  if (!base.empty()) {
    profiles.Add(JoinPath(base, "Default"));
    profiles.Add(JoinPath(base, "Public"));
  }
  for (const String& sid : list.SubkeyNames()) {
    RegistryKey profile(facts.Registry());
    if (profile.Open(RegistryRoot::kLocalMachine, String(kProfileListKey) + "\\" + sid,
                     kRegOpenExisting, kRightsRead) == kRegOpenFailed) {
      continue;
    }
    profiles.Add(Expanded(facts, profile.ReadString("ProfileImagePath")));
  }
  return profiles.folders;
}

}  // namespace

// The first test that fits gives the reason. Software alone has one part and is refused;
// Software\Vendor has two and passes.
String KeyRefusal(RegistryRoot root, const String& path) {
  const ComparableKey key = ComparableKeyOf(root, path);
  const Array<String>& parts = key.parts;
  const int32_t n = parts.size();
  if (key.suspicious) return "a key path with \".\" or \"..\" or no root";
  if (n < 2) return "a root or one of its top-level keys";
  if (Is(parts, 0, "SYSTEM")) return "a key below SYSTEM";
  if (!Is(parts, 0, "Software")) return "a key outside Software";
  if (Is(parts, 1, "Policies")) return "a key below Software\\Policies";
  if (Is(parts, 1, "Classes")) {
    return n < 4 ? String("the classes root or one of its class keys") : String();
  }
  if (Is(parts, 1, "Microsoft")) {
    // Tested before the depth rule, because depth gives no release here: a key below
    // CurrentVersion is refused however deep it lies.
    if (Is(parts, 2, "Windows") && Is(parts, 3, "CurrentVersion")) {
      return "a key below Software\\Microsoft\\Windows\\CurrentVersion";
    }
    // Elsewhere below Microsoft six parts are needed: Software\Microsoft\A\B\C has five and is
    // refused, one level deeper passes.
    return n < 6 ? String("a shared key below Software\\Microsoft") : String();
  }
  return String();
}

bool IsRemovableRegistryKey(RegistryRoot root, const String& path) {
  return KeyRefusal(root, path).empty();
}

bool IsRemovableProfileKey(const String& path) {
  return IsRemovableRegistryKey(RegistryRoot::kCurrentUser, path);
}

// Call it after LoadRemoval, which fills these fields. The Uninstall key is matched by
// product_name, the creation mark comes from display_name.
KeyGuard KeyGuardOf(Removal& r) {
  ProductKeyFacts facts;
  facts.product_key = r.product_name;
  facts.install_dir = r.install_dir;
  facts.creation_mark = AssociationCreationMark(r.display_name);
  facts.view_bits = r.ViewBits();
  return KeyGuard(r.registry, std::move(facts));
}

String KeyGuard::Refusal(RegistryRoot root, const String& path) {
  const ComparableKey key = ComparableKeyOf(root, path);
  const Array<String>& parts = key.parts;
  const int32_t n = parts.size();
  // These two exceptions come first because KeyRefusal turns down everything below CurrentVersion.
  // Six parts reach down to a single entry, so the shared Uninstall and App Paths keys never
  // qualify, while subkeys of the product's entry do.
  if (!key.suspicious && n >= 6 && Is(parts, 0, "Software") && Is(parts, 1, "Microsoft") &&
      Is(parts, 2, "Windows") && Is(parts, 3, "CurrentVersion")) {
    if (Is(parts, 4, "Uninstall") && !facts_.product_key.IsBlank() &&
        Is(parts, 5, facts_.product_key.c_str())) {
      return String();
    }
    if (Is(parts, 4, "App Paths") && OwnAppPath(root, path)) return String();
  }
  String refusal = KeyRefusal(root, path);
  if (!refusal.empty()) return refusal;
  // Class keys are shared between programs by name, so a path that passed the general rules still
  // needs the product's mark.
  if (Is(parts, 0, "Software") && Is(parts, 1, "Classes") && !CarriesMark(key)) {
    return "a class key that this product did not create";
  }
  return String();
}

// An App Paths entry names a program; it is the product's own when that program lies
// in the installation directory.
bool KeyGuard::OwnAppPath(RegistryRoot root, const String& path) {
  const String install_dir = ComparablePath(facts_.install_dir);
  // With a root as the installation directory, every program on that drive would seem to belong to
  // the product.
  if (install_dir.empty() || IsRootPath(install_dir)) return false;
  Array<String> names;
  for (const String& piece : path.Split('\\')) {
    String name = piece;
    name.Trim();
    if (!name.empty()) names.Add(name);
  }
  // Rebuilds the path only as far as the entry, because the program is named in the default value
  // there: App Paths\app.exe\Extra is judged by App Paths\app.exe.
  String entry;
  for (int32_t i = 0; i + 1 < names.size(); ++i) {
    entry.Append(entry.empty() ? "" : "\\").Append(names[i]);
    if (names[i].EqualsNoCase("App Paths")) {
      entry.Append('\\').Append(names[i + 1]);
      break;
    }
  }
  RegistryKey key(registry_);
  if (key.Open(root, entry, kRegOpenExisting, kRightsRead | facts_.view_bits) == kRegOpenFailed) {
    return false;
  }
  String program = key.ReadString("");
  program.Trim();
  program.Unwrap('"');
  const String comparable = ComparablePath(program);
  // PathIsWithin also accepts equal paths, so a value that names the installation directory itself
  // is ruled out first.
  return comparable != install_dir && PathIsWithin(comparable, install_dir);
}

// The mark on the key or on one of its parents below the classes root.
bool KeyGuard::CarriesMark(const ComparableKey& key) {
  if (facts_.creation_mark.IsBlank()) return false;
  String path;
  // Parts 0 and 1 are Software and Classes, which the classes root stands for, so the walk begins
  // at part 2. Software\Classes\Foo\shell\open is tried as Foo, Foo\shell and Foo\shell\open; the
  // first mark settles it, and a key that cannot be opened ends it with false.
  for (int32_t i = 2; i < key.parts.size(); ++i) {
    path.Append(path.empty() ? "" : "\\").Append(key.parts[i]);
    RegistryKey open(registry_);
    if (open.Open(RegistryRoot::kClassesRoot, path, kRegOpenExisting,
                  kRightsRead | facts_.view_bits) == kRegOpenFailed) {
      return false;
    }
    if (open.ValueExists(facts_.creation_mark)) return true;
  }
  return false;
}

ValueGuard::ValueGuard(KeyGuard key_guard, const Array<String>& registry_data)
    : key_guard_(std::move(key_guard)) {
  for (const String& line : registry_data) {
    WrittenValue value;
    // A line that does not parse leaves no proof, so its value is later judged by the key it lies
    // in.
    if (ParseWrittenValue(line, &value)) written_.Add(std::move(value));
  }
}

// A recorded value needs no consent from the key guard: unchanged type and data are enough, even
// in a shared key. An unrecorded value may go only where its key could go too.
String ValueGuard::Refusal(RegistryKey& key, const String& key_path, const String& name) {
  const WrittenValue* proof = FindWrittenValue(written_, key_path, name);
  if (proof) {
    uint32_t type = 0;
    String data;
    if (!key.ReadRaw(name, &type, &data)) return "a value that cannot be read";
    if (type != proof->type || data != proof->data) {
      return "a value changed since the installation wrote it";
    }
    return String();
  }
  RegistryRoot root = RegistryRoot::kCurrentUser;
  String rest;
  // An all-users path leaves root as it was set, so the rest is judged as if it lay under the
  // current user.
  if (IsAllUsersPath(key_path)) {
    rest = key_path.Mid(6);
  } else if (!ParseRootName(key_path, &root, &rest)) {
    return "a value without a root";
  }
  const String refusal = key_guard_.Refusal(root, rest);
  if (refusal.empty()) return String();
  return "a value the installation did not record writing, in " + refusal;
}

ValueGuard ValueGuardOf(Removal& r) { return ValueGuard(KeyGuardOf(r), r.dat.registry_data); }

Vector<String> ShellFoldersOf(SystemFacts& facts) {
  static const int kFolders[] = {
      kCsidlPrograms,
      kCsidlPersonal,
      kCsidlFavorites,
      kCsidlStartup,
      kCsidlStartMenu,
      kCsidlDesktopDirectory,
      kCsidlFonts,
      kCsidlCommonStartMenu,
      kCsidlCommonPrograms,
      kCsidlCommonStartup,
      kCsidlCommonDesktopDirectory,
      kCsidlAppData,
      kCsidlCommonFavorites,
      kCsidlCommonAppData,
      kCsidlProgramFiles,
      kCsidlProgramFilesCommon,
      kCsidlCommonDocuments,
      28,  // local AppData
      40,  // the user's profile
  };
  FolderSet folders;
  for (int csidl : kFolders) folders.Add(facts.ShellFolder(csidl));
  folders.Add(facts.WindowsDirectory());
  folders.Add(facts.SystemDirectory());
  folders.Add(facts.TempPath());
  static const char* const kVariables[] = {"%USERPROFILE%",
                                           "%ProgramFiles%",
                                           "%ProgramFiles(x86)%",
                                           "%ProgramW6432%",
                                           "%CommonProgramFiles%",
                                           "%CommonProgramFiles(x86)%",
                                           "%CommonProgramW6432%",
                                           "%ProgramData%",
                                           "%SystemRoot%",
                                           "%PUBLIC%",
                                           "%ALLUSERSPROFILE%",
                                           "%TEMP%",
                                           "%TMP%",
                                           "%LOCALAPPDATA%",
                                           "%APPDATA%"};
  for (const char* variable : kVariables) folders.Add(Expanded(facts, variable));
  for (const String& folder : facts.KnownFolders()) folders.Add(folder);

  // What lies in the current user's profile lies, by the same name, in every other one.
  const Vector<String> profiles = ProfileFolders(facts);
  String own = facts.ShellFolder(40);
  if (own.IsBlank()) own = Expanded(facts, "%USERPROFILE%");
  const String own_comparable = ComparablePath(own);
  // A copy, because the loop below adds to folders.comparables: growing the list while walking it
  // could invalidate the iteration, and would mirror folders already mirrored.
  const Vector<String> current = folders.comparables;
  for (const String& profile : profiles) {
    folders.Add(profile);
    if (own_comparable.empty()) continue;
    for (const String& comparable : current) {
      if (comparable == own_comparable || !PathIsWithin(comparable, own_comparable)) continue;
      // The comparable tail keeps the names; letter case does not matter to the guard.
      folders.Add(JoinPath(profile, comparable.Mid(own_comparable.length() + 1)));
    }
  }
  return folders.folders;
}

bool IsProtectedFolder(const String& folder, const Vector<String>& shell_folders) {
  const String path = ComparablePath(folder);
  if (path.empty() || IsRootPath(path)) return true;
  for (const String& shell : shell_folders) {
    // Equal, or the folder holds the shell folder.
    if (PathIsWithin(ComparablePath(shell), path)) return true;
  }
  return false;
}

FolderGuard::FolderGuard(SystemFacts& facts) : FolderGuard(facts, ShellFoldersOf(facts)) {}

FolderGuard::FolderGuard(SystemFacts& facts, const Vector<String>& shell_folders)
    : facts_(facts), windows_(ComparablePath(facts.WindowsDirectory())) {
  for (const String& folder : shell_folders) {
    const String comparable = ComparablePath(facts, folder);
    if (!comparable.empty()) folders_.Add(comparable);
  }
}

bool FolderGuard::IsProtectedFolder(const String& folder) const {
  const String path = ComparablePath(facts_, folder);
  if (path.empty() || IsRootPath(path)) return true;
  // The test runs the other way here: whatever lies inside the Windows directory is protected, not
  // just the folders that hold it.
  if (!windows_.empty() && PathIsWithin(path, windows_)) return true;
  for (const String& protected_folder : folders_) {
    if (PathIsWithin(protected_folder, path)) return true;
  }
  return false;
}

// A file cannot hold a shell folder, so the folder list is not consulted. A file lying directly in
// a shell folder outside the Windows directory is therefore not protected.
bool FolderGuard::IsProtectedFile(const String& path) const {
  const String comparable = ComparablePath(facts_, path);
  if (comparable.empty() || IsRootPath(comparable)) return true;
  return !windows_.empty() && PathIsWithin(comparable, windows_);
}

}  // namespace tess
