// The product's Uninstall key: what the system's list of programs shows and what the
// uninstaller reads back.
//
// ComposeUninstallKey turns the run's facts into the ordered list of value writes (a
// pure function, so every value and every "delete when empty" rule is table-tested);
// WriteUninstallKey carries the list out through a registry backend, adds the
// package's extra values and reads "UninstallString" back.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "core/string.h"
#include "package/setup_data.h"
#include "system/registry.h"

namespace tess {

// Our own value: 1 when this installation (or an earlier one of the same product in the
// same directory) created the installation directory. Only then may a removal delete
// the directory with its contents.
inline constexpr char kInstallDirCreatedValue[] = "InstallLocationCreated";
// Our own value: 1 when the package chose the conventional exit codes, so that the
// uninstaller (which may carry no package) ends with the same set.
inline constexpr char kConventionalExitCodesValue[] = "ConventionalExitCodes";

// The display settings of the installer window, written for the uninstaller's window.
struct UninstallWindowSettings {
  String title;  // the display title, else the alternative title
  uint32_t title_color = 0;
  double title_size = 1.0;
  uint32_t top_color = 0;
  uint32_t bottom_color = 0;
  uint8_t title_shadow = 0;
  uint8_t title_position = 0;
  String title_font;
  String taskbar_text;
  String copyright_text;
  String copyright_font;
  double copyright_size = 0;
  uint32_t copyright_color = 0;  // COLORREF 0x00BBGGRR
  uint8_t copyright_pos = 0;
  bool bitmap = false;  // a background bitmap is saved for the uninstaller
  int32_t bitmap_size = 0;
  int32_t bitmap_tpi = -1;
  int32_t stretch_mode = 0;
};

struct UninstallKeyFacts {
  String product_name;
  String display_name;
  String display_version;
  String publisher;
  String installer_path;    // the installer as it was started
  String uninstaller_path;  // the uninstaller executable
  bool is_64bit = false;
  String product_registry;
  String product_start_menu;
  String shared_path;
  String product_fonts;
  uint64_t product_flags = 0;
  uint32_t product_flags2 = 0;
  String uninstall_batch1;
  String uninstall_batch2;
  String shared_files;
  String uninstall_subdir;
  uint8_t shortcut_mode = 0;
  String notify_url;
  uint64_t required_space = 0;  // bytes
  UninstallWindowSettings window;
  String install_dir;
  String install_date;  // YYYYMMDD
  bool install_dir_created = false;
  bool conventional_exit_codes = false;
  // Installed for the current user only: the key goes under HKCU and the uninstall
  // commands carry /currentuser, so the uninstaller reads the record from there.
  bool per_user = false;
};

// One value write: a text, a number, or a deletion of the value.
struct UninstallValueWrite {
  enum class Kind { kText, kNumber, kDelete } kind = Kind::kText;
  String name;
  String text;
  uint32_t number = 0;
  friend bool operator==(const UninstallValueWrite&, const UninstallValueWrite&) = default;
};

// "\"uninstaller\" /u:\"product\"" and the quiet form with " /a ".
String UninstallCommand(const String& uninstaller_path, const String& product_name,
                        bool per_user = false);
String QuietUninstallCommand(const String& uninstaller_path, const String& product_name,
                             bool per_user = false);
// The uninstaller path that an "UninstallString" names (the text in its first pair of
// double quotes); empty when it has none.
String UninstallerPathOf(const String& uninstall_string);

// The leading digits of the version and those right after its first ".", as
// "VersionMajor" and "VersionMinor"; false when the version holds no ".".
bool VersionNumbers(const String& version, uint32_t* major, uint32_t* minor);
// A real number with as many digits as it needs to read back the same.
String RealText(double value);
// "RRGGBB" of a COLORREF.
String ColorText(uint32_t color);
// Today's date as the system's list of programs reads it.
String InstallDateText(int32_t year, int32_t month, int32_t day);

// The writes of the product's key in order, the package's extra values excluded.
Vector<UninstallValueWrite> ComposeUninstallKey(const UninstallKeyFacts& facts);

// Writes the key and the package's extra values (their data already expanded). Failures
// go to `report` with the texts the user sees; returns false when the key could not be
// written or "UninstallString" did not read back.
bool WriteUninstallKey(RegistryBackend& registry, const UninstallKeyFacts& facts,
                       const Array<UninstallData>& extra_values, String* report);

// Writes the directory as a text value named by "root prefix\key path\value name";
// a text without backslash, or any failure, does nothing.
void WriteInstallDirValue(RegistryBackend& registry, const String& value_path,
                          const String& directory);

// Whether an earlier installation of the product in this directory created it: the key's
// own value, read before the key is rewritten.
bool EarlierInstallationCreatedDir(RegistryBackend& registry, const String& product_name,
                                   const String& install_dir,
                                   RegistryRoot root = RegistryRoot::kLocalMachine);

}  // namespace tess
