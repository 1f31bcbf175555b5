// RunBatch: writes a package's batch with the engine's variables in front, runs it
// through the command interpreter in the given working directory, waits for it, puts
// its output into the installation log when it has a label, and removes its files.
//
// The file lies in a new private folder of the user's temporary folder under an
// unpredictable name, created exclusively and held open against writers until the
// interpreter has finished, so no other user can plant or change what the
// interpreter runs. Only when no private folder can be made does it go, as
// "SETUPBAT.BAT", into the working directory, likewise created anew and held.
#pragma once

#include <functional>

#include "core/containers.h"
#include "core/string.h"
#include "install/batch_file.h"

namespace tess {

class FileSystem;
class InstallLog;
class ProcessLauncher;
struct InstallContext;

struct BatchServices {
  FileSystem* fs = nullptr;
  ProcessLauncher* launcher = nullptr;
  InstallLog* log = nullptr;  // null: output is not captured
  bool automatic = false;
  bool nt = true;  // quoted SET lines and quoted paths
  String interpreter;
  // The variable lines' values for a working directory.
  std::function<Vector<BatchVariable>(const String& directory)> variables;
  // Creates the private folder (system error code, 0 on success).
  std::function<uint32_t(String* folder)> create_private_folder;
  // The "Error" box with the error icon (not called in automatic mode).
  std::function<void(const String& text)> show_error;
};

// True when the batch was started or there was nothing to run; false when its file
// could not be written or the interpreter not started. The exit code is not read.
bool RunBatch(BatchServices& services, const String& directory, bool option,
              const String& batch_text, const String& label);

// The run's services: its file system, launcher, log, mode and boxes.
BatchServices RunBatchServices(InstallContext& context);
bool RunBatch(InstallContext& context, const String& directory, bool option,
              const String& batch_text, const String& label);

// A package batch text followed by the command line's additions for it: a line end
// after the package text unless it ends with one (an empty text gets one too), then
// the additions. Empty when both are empty.
String BatchWithAdditions(const String& package_text, const String& additions);

}  // namespace tess
