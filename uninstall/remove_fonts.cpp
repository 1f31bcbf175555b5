// Step B: the fonts the installation added.
#include "system/os_info.h"
#include "system/path.h"
#include "ui/message_box.h"
#include "uninstall/quoted_texts.h"
#include "uninstall/removal.h"

namespace tess {

void RemoveFonts(Removal& r) {
  String list = r.product_fonts;
  const char* fonts_key = r.facts.IsNtFamily()
                              ? "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"
                              : "Software\\Microsoft\\Windows\\CurrentVersion\\Fonts";
  PathVariables variables(r.facts, r.path_context);
  const String font_dir = variables.FontDir();
  bool removed = false;
  String name;
  String file;
  while (TakeQuotedText(list, &name) && TakeQuotedText(list, &file)) {
    if (!r.automatic_mode && r.Flag(4) &&
        r.ui.Box(r.MessageWith(56, name), r.Message(57), kBoxTypeYesNo | kBoxIconQuestion) !=
            kBoxYes) {
      continue;
    }
    RegistryKey key(r.registry);
    if (key.Open(RegistryRoot::kLocalMachine, fonts_key, kRegOpenExisting,
                 kRightsReadWrite | r.ViewBits())) {
      key.DeleteValue(name);
    }
    r.system.RemoveFontFile(file);
    // Only a file of the fonts folder itself: the name's last component, never one that
    // climbs out with "..", whichever separator the record used.
    const String file_name = LastPathComponent(FileNamePart(file));
    const String path = JoinPath(font_dir, file_name);
    const String trimmed = String(file_name).Trim();
    if (trimmed.empty() || trimmed.Equals(".") || trimmed.Equals("..")) {
      r.Refuse(file, "a font file name that is no plain name");
    } else if (!font_dir.empty() && FileExists(r.fs, path)) {
      ClearFileAttributes(r.fs, path, kAttrReadOnly);
      r.fs.RemoveFile(path);
    }
    removed = true;
  }
  if (removed) r.system.BroadcastFontChange();
  r.ui.PacingDelay(600);
}

}  // namespace tess
