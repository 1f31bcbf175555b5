// UninstallList: the files and folders that the uninstaller removes, in the order they
// were made.
//
// The list is kept as the text that becomes the body of the uninstall data file: one
// line per entry, "path\r\n" for a file and "~path\r\n" for a folder that is removed
// once it is empty. Folders are entered once (compared with ASCII letters upper-cased,
// as Windows paths ignore case); files may repeat, because the same file can be
// installed by several records and each line only asks for a deletion.
#pragma once

#include <cstdint>
#include <set>

#include "core/string.h"

namespace tess {

enum class UninstallPathKind : int32_t {
  kFile = 0,
  kFolder = 1,
};

class UninstallList {
 public:
  // Enters path; returns true when a line was added. A path of three characters or
  // fewer (a drive root such as "C:\") is never entered, so a removal can never be
  // asked to delete a whole drive. A kind other than File or Folder is a programming
  // error and stops the run.
  bool RecordUninstallPath(const String& path, UninstallPathKind kind);

  // The body text, one CR LF-terminated line per entry.
  const String& text() const { return text_; }
  bool empty() const { return text_.empty(); }

  // Forgets every entry and every recorded folder (start of the file installation,
  // and the uninstaller before it records what it failed to remove).
  void Clear();

 private:
  String text_;
  std::set<String> recorded_folders_;  // upper-cased
};

}  // namespace tess
