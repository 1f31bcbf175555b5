// The batch that removes an installed version which must go before this one is
// installed: it runs the registered uninstall command, then this installer's command
// line again, then deletes itself. The installer ends right after starting it.
//
// The file ("utrri.bat") lies in a new private folder of the user's temporary folder,
// created exclusively, so no other user can plant or change what the interpreter
// runs; there is no fallback to a shared folder.
#pragma once

#include <functional>

#include "core/string.h"

namespace tess {

class FileSystem;
class ProcessLauncher;

// The file's text in UTF-8, each line ending in CR LF. The two command lines run as
// they are, with "%" doubled so that the interpreter expands nothing in them and line
// ends left out so that neither can add a command of its own. The last line removes the
// batch and its folder (on the old systems the batch alone).
String MustUninstallBatchText(const String& uninstall_command, const String& installer_command,
                              const String& batch_path, const String& folder, bool nt);

struct MustUninstallServices {
  FileSystem* fs = nullptr;
  ProcessLauncher* launcher = nullptr;
  String interpreter;
  bool nt = true;
  // Creates the private folder (system error code, 0 on success).
  std::function<uint32_t(String* folder)> create_private_folder;
};

// Writes the batch and starts it through the interpreter without waiting. 0 when it
// started, else the system error (nothing is left behind then).
uint32_t StartMustUninstallBatch(MustUninstallServices& services, const String& uninstall_command,
                                 const String& installer_command);

}  // namespace tess
