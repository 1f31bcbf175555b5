#include "install/must_uninstall_batch.h"

#include <memory>

#include "install/batch_file.h"
#include "system/file_layer.h"
#include "system/path.h"
#include "system/processes.h"

namespace tess {
namespace {

constexpr const char* kBatchName = "utrri.bat";

// One command as the batch holds it: UTF-8, "%" doubled, no line ends.
String CommandLine(const String& text) {
  const String utf8 = WithoutMarker(ToMarkedUtf8(text));
  String line;
  for (int32_t i = 0; i < utf8.length(); ++i) {
    const char c = utf8[i];
    if (c == '\r' || c == '\n') continue;
    if (c == '%') line += '%';
    line += c;
  }
  return line + "\r\n";
}

uint32_t WriteNewFile(FileSystem& fs, const String& path, const String& bytes) {
  OpenRequest create;
  create.read = false;
  create.write = true;
  create.creation = Creation::kCreateNew;
  std::unique_ptr<FileHandle> handle;
  uint32_t error = fs.Open(path, create, &handle);
  if (error != 0) return error;
  uint32_t done = 0;
  error = handle->Write(bytes.data(), static_cast<uint32_t>(bytes.length()), &done);
  if (error == 0 && done != static_cast<uint32_t>(bytes.length())) error = syserr::kWriteFault;
  if (error == 0) error = handle->Flush();
  return error;
}

}  // namespace

String MustUninstallBatchText(const String& uninstall_command, const String& installer_command,
                              const String& batch_path, const String& folder, bool nt) {
  String removal = "del \"" + batch_path + "\"";
  if (nt) {
    // One line, read whole before it runs: the batch moves beside its folder, the empty
    // folder goes, then the moved batch. An interpreter that reads the batch by name
    // finds nothing more to read; one that holds it open lets it go when it exits.
    const String moved = folder + ".bat";
    removal = "move /y \"" + batch_path + "\" \"" + moved + "\" >nul 2>nul & rd \"" + folder +
              "\" >nul 2>nul & del /f \"" + moved + "\" >nul 2>nul";
  }
  return CommandLine(uninstall_command) + CommandLine(installer_command) + CommandLine(removal);
}

uint32_t StartMustUninstallBatch(MustUninstallServices& services, const String& uninstall_command,
                                 const String& installer_command) {
  FileSystem& fs = *services.fs;
  String folder;
  if (uint32_t error = services.create_private_folder(&folder); error != 0) return error;
  const String batch = JoinPath(folder, kBatchName);
  const String text =
      MustUninstallBatchText(uninstall_command, installer_command, batch, folder, services.nt);
  uint32_t error = WriteNewFile(fs, batch, InterpreterBytes(text));
  if (error == 0) {
    const String command =
        BatchCommandLine(services.interpreter, ShortPath(fs, batch), String(), services.nt);
    // A console of its own: the engine's (when it has one) is not the batch's.
    if (RunProcess(fs, *services.launcher, command, kRunNewConsole, String()) == kRunNotStarted) {
      error = fs.LastError() ? fs.LastError() : syserr::kInvalidFunction;
    }
  }
  if (error != 0) {
    fs.RemoveFile(batch);
    fs.RemoveFolder(folder);
    fs.SetLastError(error);
  }
  return error;
}

}  // namespace tess
