// Reading "Uninstall.DAT" back into lists (the uninstaller's side of the file).
//
// The text is cut into lines at CR, LF or CR LF and each line is trimmed of spaces,
// TAB, CR and LF. A trimmed line that is exactly a section header (letter case counts)
// starts that section; lines before the first header are the body. In [Strings] a line
// that begins with "~" starts a message numbered 1 to 1000; its text is the raw lines
// that follow, line ends included, up to the next "~" line or header, less trailing
// blanks. A line that does not fit its section is ignored by that section.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "core/string.h"
#include "package/setup_data.h"

namespace tess {

struct UninstallMessage {
  int32_t number = 0;
  String text;
  friend bool operator==(const UninstallMessage&, const UninstallMessage&) = default;
};

struct UninstallDatContents {
  Array<String> body_lines;             // trimmed, empty lines included
  Array<UninstallMessage> messages;     // every accepted number except the header title
  String header_title;                  // message 999
  Array<FileAssociation> associations;  // extension, type name and verb filled
  Array<AutoCloseEntry> auto_close;
  Array<String> firewall_lines;
  Array<String> inf_lines;
  Array<String> registry_lines;
  Array<String> msi_lines;
  String registry_items;  // the trimmed lines, each followed by CR LF
  Array<String> registry_data;
  Array<FileDeletion> deletions;
  Array<String> created_folders;
  Array<String> created_keys;
};

UninstallDatContents ReadUninstallDat(const String& text);

// The phase an entry read back from the file gets: programs the user must close (action
// 2) are handled after the confirmation question, the others before it.
inline constexpr uint8_t kAutoClosePhaseBeforeQuestion = 2;
inline constexpr uint8_t kAutoClosePhaseAfterQuestion = 4;

}  // namespace tess
