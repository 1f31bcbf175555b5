// Shell links (.lnk files) and the folder settings file of a desktop folder.
//
// `ShellLinks` is the seam: on Windows the shell's link object (CLSID_ShellLink with
// IPersistFile) writes the link; host tests use a fake that records what was asked.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace tess {

// Show flags of a shortcut: bit 0 all users, bit 1 start minimised, bit 2 maximised.
inline constexpr uint32_t kLinkAllUsers = 1;
inline constexpr uint32_t kLinkMinimized = 2;
inline constexpr uint32_t kLinkMaximized = 4;

struct LinkProperties {
  String target;
  String arguments;         // empty: none
  String working_folder;    // already normalised; empty: none
  String icon;              // empty: the target's own icon
  uint32_t show_flags = 0;  // kLinkMinimized or kLinkMaximized select the show command
};

class ShellLinks {
 public:
  virtual ~ShellLinks() = default;
  // Writes (or overwrites) the link file at `link_path`, whose folder exists. False on
  // failure, with the system's last error set.
  virtual bool SaveLink(const String& link_path, const LinkProperties& link) = 0;
  // Sets `key` in `section` of an INI-style file (WritePrivateProfileString).
  virtual bool WriteProfileString(const String& file, const String& section, const String& key,
                                  const String& value) = 0;
};

// The system's shell links; on the host every call fails.
ShellLinks& SystemShellLinks();

// The link file name: ".LNK" appended unless the path already ends in ".lnk" (letter
// case ignored), so a name with ".lnk" inside it still gets its extension.
String LinkFilePath(const String& path);

// The working folder as a link stores it: trimmed, without a trailing backslash, but a
// bare drive "X:" keeps its root backslash.
String LinkWorkingFolder(const String& folder);

}  // namespace tess

namespace tess {

// Tells the shell that file associations changed (SHChangeNotify); nothing on the host.
void NotifyAssociationsChanged();

}  // namespace tess
