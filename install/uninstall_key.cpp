#include "install/uninstall_key.h"

#include <cstdio>
#include <cstdlib>

#include "core/system_error.h"
#include "install/product_registration.h"
#include "system/path.h"

namespace tess {
namespace {

using Kind = UninstallValueWrite::Kind;

// Collects the writes in call order. Fields that a kind does not use get a fixed empty text or 0,
// so that two lists can be compared entry by entry.
struct Writes {
  Vector<UninstallValueWrite> list;

  void Text(const char* name, const String& text) { list.Add({Kind::kText, name, text, 0}); }
  void Number(const char* name, uint32_t number) {
    list.Add({Kind::kNumber, name, String(), number});
  }
  void Delete(const char* name) { list.Add({Kind::kDelete, name, String(), 0}); }
  // The key may already exist from an earlier installation, so an empty text removes the value;
  // skipping it would leave the old one in place.
  void TextOrDelete(const char* name, const String& text) {
    if (text.empty()) {
      Delete(name);
    } else {
      Text(name, text);
    }
  }
};

// The digits at the start of text, as a number (0 when there are none).
uint32_t LeadingDigits(const char* text) {
  uint32_t value = 0;
  while (*text >= '0' && *text <= '9') value = value * 10 + static_cast<uint32_t>(*text++ - '0');
  return value;
}

}  // namespace

String UninstallCommand(const String& uninstaller_path, const String& product_name,
                        bool per_user) {
  return "\"" + uninstaller_path + "\" /u:\"" + product_name + "\"" + (per_user ? " /currentuser" : "");
}

String QuietUninstallCommand(const String& uninstaller_path, const String& product_name,
                             bool per_user) {
  return "\"" + uninstaller_path + "\" /a /u:\"" + product_name + "\"" +
         (per_user ? " /currentuser" : "");
}

String UninstallerPathOf(const String& uninstall_string) {
  int32_t open = uninstall_string.FindByte('"');
  if (open < 0) return String();
  int32_t close = uninstall_string.FindByte('"', open + 1);
  if (close < 0) return String();
  return uninstall_string.Mid(open + 1, close - open - 1);
}

// "10.2.5" gives 10 and 2, and "v3.x" gives 0 and 0 because neither part starts with a digit.
// Without a dot the outputs are left untouched.
bool VersionNumbers(const String& version, uint32_t* major, uint32_t* minor) {
  int32_t dot = version.FindByte('.');
  if (dot < 0) return false;
  *major = LeadingDigits(version.c_str());
  *minor = LeadingDigits(version.c_str() + dot + 1);
  return true;
}

String RealText(double value) {
  char buffer[64];
  // Tries increasing precision until the text parses back to the same value; 17 significant digits
  // are enough for every finite double. 12.5 fails with one and two digits and stops at three,
  // while 10 already stops at one digit, as "1e+01".
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  return String(buffer);
}

String ColorText(uint32_t color) {
  // Red is the lowest byte of the colour, so 0x00332211 becomes "112233"; the top byte is dropped.
  return String::Format("%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

String InstallDateText(int32_t year, int32_t month, int32_t day) {
  return String::Format("%04d%02d%02d", year, month, day);
}

Vector<UninstallValueWrite> ComposeUninstallKey(const UninstallKeyFacts& f) {
  Writes w;
  w.Text("UninstallString", UninstallCommand(f.uninstaller_path, f.product_name, f.per_user));
  w.Text("QuietUninstallString",
         QuietUninstallCommand(f.uninstaller_path, f.product_name, f.per_user));
  w.Text("DisplayName", f.display_name);
  w.Text("InstallSource", f.installer_path);
  w.TextOrDelete("DisplayVersion", f.display_version);
  w.TextOrDelete("Publisher", f.publisher);
  w.Number("Bitness", f.is_64bit ? 1 : 0);
  uint32_t major = 0;
  uint32_t minor = 0;
  if (VersionNumbers(f.display_version, &major, &minor)) {
    w.Number("VersionMajor", major);
    w.Number("VersionMinor", minor);
  }
  w.TextOrDelete("ProductRegistry", f.product_registry);
  w.TextOrDelete("ProductStartMenu", f.product_start_menu);
  w.TextOrDelete("SharedPath", f.shared_path);
  w.TextOrDelete("ProductFonts", f.product_fonts);
  w.Text("ProductFlags", String::Format("%lld", static_cast<long long>(f.product_flags)));
  w.Text("ProductFlags2", String::Format("%u", f.product_flags2));
  w.TextOrDelete("UninstallBatch1", f.uninstall_batch1);
  w.TextOrDelete("UninstallBatch2", f.uninstall_batch2);
  w.TextOrDelete("SharedFiles", f.shared_files);
  w.TextOrDelete("UninstallSubdir", f.uninstall_subdir);
  if (f.shortcut_mode == 1) {
    w.Number("ShortcutMode", 1);
  } else {
    w.Delete("ShortcutMode");
  }
  w.TextOrDelete("NotifyURL", f.notify_url);
  const uint64_t kilobytes = f.required_space / 1024;
  if (kilobytes >= 1 && kilobytes <= 0xFFFFFFFFu) {
    w.Number("EstimatedSize", static_cast<uint32_t>(kilobytes));
  } else {
    w.Delete("EstimatedSize");
  }
  const UninstallWindowSettings& s = f.window;
  const bool mono = s.top_color == s.bottom_color;
  w.Text("DisplayTitle", s.title);
  w.Number("TitleColor", s.title_color);
  w.Text("TitleSize", RealText(s.title_size));
  w.Number("TopColor", s.top_color);
  if (mono) {
    w.Delete("BottomColor");
  } else {
    w.Number("BottomColor", s.bottom_color);
  }
  w.Number("MonoColor", mono ? 1 : 0);
  w.Number("TitleShadow", s.title_shadow);
  w.Number("TitlePosition", s.title_position);
  w.Text("TitleFont", s.title_font);
  w.Text("TaskbarText", s.taskbar_text);
  w.Text("CopyrightText", s.copyright_text);
  w.Text("CopyrightFont", s.copyright_font);
  w.Text("CopyrightSize", RealText(s.copyright_size));
  w.Text("CopyrightColor", ColorText(s.copyright_color));
  w.Number("CopyrightPos", s.copyright_pos);
  if (s.bitmap) {
    w.Number("BitmapSize", static_cast<uint32_t>(s.bitmap_size));
    if (s.bitmap_tpi == -1) {
      w.Delete("BitmapTPI");
    } else {
      w.Number("BitmapTPI", static_cast<uint32_t>(s.bitmap_tpi));
    }
    w.Number("StretchMode", static_cast<uint32_t>(s.stretch_mode));
  } else {
    w.Delete("BitmapSize");
    w.Delete("BitmapTPI");
    w.Delete("StretchMode");
  }
  // What the system's list of programs shows: the uninstaller's icon, and neither Change
  // nor Repair, which would only start the uninstaller again. The package's own values,
  // written after these, may name another icon or offer both.
  w.Text("DisplayIcon", f.uninstaller_path);
  w.Number("NoModify", 1);
  w.Number("NoRepair", 1);
  return w.list;
}

namespace {

// A deletion counts as success whatever DeleteValue does, since the value is often not there to
// begin with.
bool Apply(RegistryKey& key, const UninstallValueWrite& write) {
  switch (write.kind) {
    case Kind::kText:
      return key.WriteString(write.name, write.text);
    case Kind::kNumber:
      return key.WriteNumber(write.name, write.number);
    case Kind::kDelete:
      key.DeleteValue(write.name);
      return true;
  }
  return false;
}

// One of the package's values, in the product's key or in a subkey of it.
void WriteExtraValue(RegistryKey& key, const UninstallData& value, String* report) {
  String name = value.name;
  bool in_subkey = false;
  // The part before the last backslash is the subkey: "Sub\Key\Value" opens "Sub\Key" and writes
  // "Value". A failure is only reported; it does not change what WriteUninstallKey returns.
  int32_t slash = name.FindLastByte('\\');
  if (slash >= 0) {
    if (!key.OpenSubkey(name.Left(slash), 0, kRightsReadWrite)) {
      report->Append(String::Format("Failed to save data in registry key \"%s\": %s\r\n",
                                    value.name.c_str(), LastSystemErrorText().c_str()));
      return;
    }
    in_subkey = true;
    name = name.Mid(slash + 1);
  }
  bool ok = true;
  // Type 4 is written as a number, with a negative one keeping its bits (-1 becomes 0xFFFFFFFF).
  // Other types are written as text, and type 2 adds the expand flag.
  if (value.type == 4) {
    int32_t number = value.data.ToInt();
    ok = key.WriteNumber(name, static_cast<uint32_t>(number), kRegWriteDeleteIfEmpty);
  } else {
    ok = key.WriteString(
        name, value.data,
        kRegWriteDeleteIfEmpty | (value.type == 2 ? uint32_t{kRegWriteExpand} : 0u));
  }
  if (!ok) {
    report->Append(String::Format("Failed to save data in registry key \"%s\": %s\r\n",
                                  value.name.c_str(), SystemErrorText(key.last_error()).c_str()));
  }
  // The caller goes on writing through the same key object, so the subkey has to be left again,
  // but only if one was opened.
  if (in_subkey) key.Close();
}

}  // namespace

bool WriteUninstallKey(RegistryBackend& registry, const UninstallKeyFacts& facts,
                       const Array<UninstallData>& extra_values, String* report) {
  RegistryKey key(registry);
  registry.SetLastError(0);
  String error_text;
  bool ok =
      key.Open(RegistrationRoot(facts.per_user), String(kUninstallKeyPath) + "\\" + facts.product_name,
               kRegOpenNoPush, kRightsReadWrite) != kRegOpenFailed;
  if (!ok) {
    error_text = SystemErrorText(registry.LastError());
  } else {
    Vector<UninstallValueWrite> writes = ComposeUninstallKey(facts);
    for (int32_t i = 0; i < writes.size(); ++i) {
      if (!Apply(key, writes[i]) && i == 0) error_text = SystemErrorText(key.last_error());
    }
    for (const UninstallData& value : extra_values) WriteExtraValue(key, value, report);
    key.WriteString("InstallLocation", facts.install_dir);
    key.WriteString("InstallDate", facts.install_date);
    key.WriteNumber(kInstallDirCreatedValue, facts.install_dir_created ? 1 : 0);
    if (facts.conventional_exit_codes) {
      key.WriteNumber(kConventionalExitCodesValue, 1);
    } else {
      key.DeleteValue(kConventionalExitCodesValue);
    }
    ok = key.ReadString("UninstallString") == writes[0].text;
    key.Close();
  }
  if (!ok) {
    if (!error_text.empty()) report->Append("System error: " + error_text + "\r\n\r\n");
    report->Append(
        "Unable to save the uninstall information to the registry.  Uninstall will not work "
        "properly.\r\n\r\n");
  }
  return ok;
}

void WriteInstallDirValue(RegistryBackend& registry, const String& value_path,
                          const String& directory) {
  // The last backslash separates the key path from the value name.
  int32_t slash = value_path.FindLastByte('\\');
  if (slash < 0) return;
  RegistryKey key(registry);
  if (!key.OpenPath(value_path.Left(slash), kRegOpenUsersMayWrite, kRightsReadWrite)) return;
  key.WriteString(value_path.Mid(slash + 1), directory);
}

bool EarlierInstallationCreatedDir(RegistryBackend& registry, const String& product_name,
                                   const String& install_dir, RegistryRoot root) {
  RegistryKey key(registry);
  if (!key.Open(root, String(kUninstallKeyPath) + "\\" + product_name,
                kRegOpenExisting, kRightsRead)) {
    return false;
  }
  return key.ReadNumber(kInstallDirCreatedValue) == 1 &&
         SamePathIgnoringCase(key.ReadString("InstallLocation"), install_dir);
}

}  // namespace tess
