// Loading the product's uninstall record: its Uninstall key, then "Uninstall.DAT".
#include "core/safe_format.h"
#include "install/product_registration.h"
#include "system/path.h"
#include "uninstall/removal.h"

namespace tess {
namespace {

// Opens the product's key under the uninstall path of the local-machine hive, copies its values
// into a Removal, then parses the data file that lies in the uninstall folder. LoadRemoval drives
// this in a fixed order: probe the key, open it for the run, read names, flags, folders and window
// settings, call the caller's hooks midway, read the file last. A refusal comes back as a
// LoadResult with a message, and the fields read up to then stay in the Removal for the caller.
// The message methods look their texts up in the parsed data, so they depend on that last step.
constexpr uint32_t kKeyAllAccess = 0xF003F;

// Sets only the message; ok and fatal keep LoadResult's defaults, so the one refusal that must
// stop the program sets fatal itself.
LoadResult Refuse(const String& message) {
  LoadResult result;
  result.message = message;
  return result;
}

// COLORREF of "RRGGBB"; 0 for any other text.
uint32_t ParseColorText(const String& text) {
  // The loop reads exactly six characters, so the length is checked first. A leading "#" makes
  // seven and gives 0, the same result as "000000".
  if (text.length() != 6) return 0;
  uint32_t rgb = 0;
  for (int32_t i = 0; i < 6; ++i) {
    char c = AsciiLower(text[i]);
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else {
      return 0;
    }
    rgb = rgb * 16 + digit;
  }
  // COLORREF holds red in its lowest byte while the text puts red first, so the outer bytes change
  // places and green stays. "FF8000" gives 0xFF | 0x8000 | 0, which is 0x0080FF.
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

// The two colour arguments are only defaults: a record without TitleColor or TopColor takes the
// caller's window colours instead.
void ReadWindowSettings(RegistryKey& key, UninstallWindowSettings* w, uint32_t window_text,
                        uint32_t window_color) {
  w->title = key.ReadString("DisplayTitle");
  w->title_size = key.ReadReal("TitleSize", 1.0);
  w->title_color =
      static_cast<uint32_t>(key.ReadNumber("TitleColor", static_cast<int32_t>(window_text)));
  w->title_shadow = static_cast<uint8_t>(key.ReadNumber("TitleShadow", 1));
  w->top_color =
      static_cast<uint32_t>(key.ReadNumber("TopColor", static_cast<int32_t>(window_color)));
  w->bottom_color = static_cast<uint32_t>(key.ReadNumber("BottomColor", 0));
  // Must follow both colour reads. MonoColor defaults to true, so a record without it gets one
  // colour even if BottomColor is present.
  if (key.ReadBool("MonoColor", true)) w->bottom_color = w->top_color;
  w->title_position = static_cast<uint8_t>(key.ReadNumber("TitlePosition", 0));
  w->title_font = key.ReadString("TitleFont");
  w->taskbar_text = key.ReadString("TaskbarText");
  w->copyright_text = key.ReadString("CopyrightText");
  w->copyright_font = key.ReadString("CopyrightFont");
  w->copyright_size = key.ReadReal("CopyrightSize", 0.0);
  // Unlike the other colours, which are stored as numbers, this one is stored as hex text and
  // needs parsing.
  w->copyright_color = ParseColorText(key.ReadString("CopyrightColor"));
  w->copyright_pos = static_cast<uint8_t>(key.ReadNumber("CopyrightPos", 0));
}

}  // namespace

// The header title has a field of its own and is answered before the list is searched. With
// duplicate numbers the first entry wins; an unknown number gives an empty string.
String Removal::Message(int32_t number) const {
  if (number == kHeaderTitleMessage) return dat.header_title;
  for (const UninstallMessage& message : dat.messages) {
    if (message.number == number) return message.text;
  }
  return String();
}

// The template comes from the data file and not from a literal in the code, hence FormatUntrusted
// and not String::Format.
String Removal::MessageWith(int32_t number, const String& argument) const {
  return FormatUntrusted(Message(number), {argument});
}

void Removal::Status(int32_t message, int percent) {
  ui.SetStatus(Message(message));
  ui.SetProgress(percent);
}

LoadResult LoadRemoval(Removal& r, const String& product_name, const String& display_override,
                       bool automatic, const LoadHooks& hooks) {
  r.product_name = product_name;
  r.automatic_mode = automatic;
  const String key_path = String(kUninstallKeyPath) + "\\" + product_name;
  {
    RegistryKey test(r.registry);
    r.registry.SetLastError(0);
    if (!test.Open(RegistrationRoot(r.per_user), key_path, kRegOpenExisting | kRegOpenNoPush,
                   kKeyAllAccess)) {
      if (r.registry.LastError() == kErrorAccessDenied) {
        return Refuse(
            "Permission denied.  Please login with an administrator account before "
            "uninstalling.");
      }
      return Refuse(String::Format("No product named '%s' is installed.", product_name.c_str()));
    }
  }
  if (!r.key.Open(RegistrationRoot(r.per_user), key_path, kRegOpenExisting | kRegOpenNoPush,
                  kRightsReadWrite)) {
    const String& name = display_override.empty() ? product_name : display_override;
    return Refuse(String::Format(
        "Unable to access the uninstall information for:\r\n%s\r\n\r\nThe uninstallation "
        "cannot be performed.",
        name.c_str()));
  }
  RegistryKey& key = r.key;
  // Read first, so that a record refused below still ends with the product's codes.
  r.conventional_exit_codes = key.ReadNumber(kConventionalExitCodesValue, 0) == 1;
  r.display_name = key.ReadString("DisplayName");
  if (r.display_name.IsBlank()) r.display_name = product_name;
  r.install_dir = key.ReadString("InstallLocation");
  if (r.install_dir.IsBlank()) {
    return Refuse(String::Format(
        "The uninstall information for %s is corrupt.\r\n\r\nThe uninstallation cannot be "
        "performed.",
        r.display_name.c_str()));
  }
  r.product_flags = static_cast<uint64_t>(key.ReadString("ProductFlags").ToInt64());
  r.product_flags2 = static_cast<uint32_t>(key.ReadString("ProductFlags2").ToInt64());
  if (r.Flag(9)) r.automatic_mode = true;
  r.is_64bit = key.ReadNumber("Bitness", 0) == 1;
  if (r.is_64bit && hooks.disable_redirection && !hooks.disable_redirection()) {
    LoadResult result = Refuse("Wow64DisableWow64FsRedirection() failed");
    result.fatal = true;
    return result;
  }
  ReadWindowSettings(key, &r.window, hooks.window_text_color, hooks.window_color);
  r.display_version = key.ReadString("DisplayVersion");
  r.uninstall_subdir = key.ReadString("UninstallSubdir");
  r.uninstall_folder =
      r.uninstall_subdir.empty() ? r.install_dir : JoinPath(r.install_dir, r.uninstall_subdir);
  r.product_fonts = key.ReadString("ProductFonts");
  r.shortcut_mode = static_cast<uint8_t>(key.ReadNumber("ShortcutMode", 0));
  r.notify_url = key.ReadString("NotifyURL");
  r.registered_uninstaller = UninstallerPathOf(key.ReadString("UninstallString"));
  r.install_dir_created =
      key.ValueExists(kInstallDirCreatedValue) ? key.ReadNumber(kInstallDirCreatedValue) : -1;
  if (r.Flag(15)) {
    r.background_bitmap_path = JoinPath(r.uninstall_folder, "Installer Background.BMP");
    r.window.bitmap = true;
    r.window.bitmap_tpi = key.ReadNumber("BitmapTPI", -1);
    r.window.stretch_mode = static_cast<uint8_t>(key.ReadNumber("StretchMode", 0));
    r.window.bitmap_size = key.ReadNumber("BitmapSize", 0);
  }
  r.path_context.install_dir = r.install_dir;
  r.path_context.product_name = r.display_name;
  r.path_context.version = r.display_version;
  r.path_context.uninstall_dir = r.uninstall_folder;
  if (!r.Flag(29) && hooks.create_window) hooks.create_window(r);

  const String dat_path = JoinPath(r.uninstall_folder, kUninstallDatName);
  String text;
  FileError error = ReadWholeFile(r.fs, dat_path, &text);
  if (error != FileError::kSuccess) {
    const int32_t code = static_cast<int32_t>(error);
    return Refuse(String::Format(
        "The uninstall information for %s could not be loaded.\r\n\r\nFilepath: %s\r\nCode "
        "%d: %s",
        r.display_name.c_str(), dat_path.c_str(), code, FileErrorText(code)));
  }
  r.dat = ReadUninstallDat(text);
  LoadResult result;
  result.ok = true;
  return result;
}

}  // namespace tess
