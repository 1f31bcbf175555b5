/*
 * Writes a batch to disk, runs it through the interpreter and logs what it printed. RunBatch
 * composes the text, BatchFiles places and writes it, RunProcess waits for the interpreter, and
 * the output file is then read back. BatchFiles must be given its places before it writes
 * anything, and it has to outlive the process, because its destructor deletes the files.
 * RunBatchServices turns an InstallContext into the plain set of services that the main RunBatch
 * works with.
 */
#include "install/batch_runner.h"

#include <memory>

#include "core/system_error.h"
#include "engine/install_context.h"
#include "install/install_log.h"
#include "system/file_layer.h"
#include "system/os_info.h"
#include "system/path.h"
#include "system/private_folder.h"
#include "system/processes.h"

namespace tess {
namespace {

constexpr const char* kFallbackBatchName = "SETUPBAT.BAT";
constexpr const char* kFallbackOutputName = "cs_batch.log";

// Where one batch's files lie, and the handle that keeps writers out of the batch file
// while it runs.
class BatchFiles {
 public:
  explicit BatchFiles(FileSystem& fs) : fs_(fs) {}
  // Cleaning up here covers each way out of RunBatch, including a batch file that was only partly
  // written.
  ~BatchFiles() { Remove(); }

  // Picks the places: a private folder, else the working directory.
  void Place(BatchServices& services, const String& directory) {
    if (services.create_private_folder && services.create_private_folder(&private_folder_) == 0) {
      batch_path_ = JoinPath(private_folder_, UnpredictableName("tb") + ".bat");
      output_path_ = JoinPath(private_folder_, UnpredictableName("to") + ".log");
      return;
    }
    // An empty private_folder_ is the sign of the fallback for the methods below. A failed
    // creation may have left text in it, and Remove would then try to delete that folder.
    private_folder_.Clear();
    batch_path_ =
        directory.empty() ? String(kFallbackBatchName) : JoinPath(directory, kFallbackBatchName);
    output_path_ =
        directory.empty() ? String(kFallbackOutputName) : JoinPath(directory, kFallbackOutputName);
  }

  // Writes the batch into a file made anew for it (a file already there under the
  // fallback name is removed first, never reused) and keeps it open for reading only,
  // sharing it with readers alone. 0 or the system error.
  uint32_t WriteBatch(const String& bytes) {
    // Creation::kCreateNew fails on an existing file, so one left under the fixed fallback name
    // has to go first. In the private folder the names are new.
    if (private_folder_.empty()) fs_.RemoveFile(batch_path_);
    OpenRequest create;
    create.read = true;
    create.write = true;
    create.share_read = true;
    create.creation = Creation::kCreateNew;
    std::unique_ptr<FileHandle> handle;
    uint32_t error = fs_.Open(batch_path_, create, &handle);
    if (error != 0) return error;
    // Set as soon as the file exists and before the write, so that Remove also deletes a file
    // whose write failed. After a failed Open it stays false, and Remove leaves the path alone.
    written_ = true;
    uint32_t done = 0;
    error = handle->Write(bytes.data(), static_cast<uint32_t>(bytes.length()), &done);
    // A write that reports success but stores fewer bytes counts as an error; otherwise a cut-off
    // batch would be run.
    if (error == 0 && done != static_cast<uint32_t>(bytes.length())) error = syserr::kWriteFault;
    if (error == 0) error = handle->Flush();
    if (error != 0) return error;
    held_ = std::move(handle);
    return 0;
  }

  // An empty output file for the interpreter's redirection; false when it cannot be
  // made.
  bool CreateOutput() {
    if (private_folder_.empty()) fs_.RemoveFile(output_path_);
    OpenRequest create;
    create.read = false;
    create.write = true;
    create.creation = Creation::kCreateNew;
    std::unique_ptr<FileHandle> handle;
    // The handle is local and closes on return, which leaves the file free for the interpreter to
    // open for its redirection.
    if (fs_.Open(output_path_, create, &handle) != 0) return false;
    output_made_ = true;
    return true;
  }

  void Remove() {
    // The handle is closed before the deletes, since an open file could keep its own removal from
    // succeeding.
    held_.reset();
    // The deletes below may change the last error. It is saved here and put back at the end, so
    // the caller still sees the one from before the cleanup.
    const uint32_t error = fs_.LastError();
    if (output_made_) fs_.RemoveFile(output_path_);
    if (written_) fs_.RemoveFile(batch_path_);
    // The folder comes last because it has to be empty before it can be removed.
    if (!private_folder_.empty()) fs_.RemoveFolder(private_folder_);
    // Clearing the flags and the folder makes a second call harmless, such as the destructor's
    // after an explicit Remove.
    output_made_ = written_ = false;
    private_folder_.Clear();
    fs_.SetLastError(error);
  }

  const String& batch_path() const { return batch_path_; }
  const String& output_path() const { return output_path_; }

 private:
  FileSystem& fs_;
  String private_folder_;
  String batch_path_;
  String output_path_;
  std::unique_ptr<FileHandle> held_;
  bool written_ = false;
  bool output_made_ = false;
};

// The interpreter's output in the engine's code page, without trailing blanks and
// line ends.
String OutputText(const String& bytes) {
  // The text goes from the OEM code page through UTF-16 to the default code page. If a step fails,
  // the raw bytes are used as they came.
  String wide, text;
  const int kCodePageOem = 1;
  if (bytes.empty() || !String::ToWide(bytes.data(), bytes.length(), kCodePageOem, wide) ||
      !String::FromWide(reinterpret_cast<const char16_t*>(wide.data()), wide.length() / 2,
                        kCodePageDefault, "?", text)) {
    text = bytes;
  }
  int32_t end = text.length();
  // "done \r\n\r\n" is cut to "done". Output of nothing but blanks and line ends becomes empty,
  // and RunBatch then logs nothing for it.
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' ||
                     text[end - 1] == '\n')) {
    --end;
  }
  return text.Left(end);
}

}  // namespace

bool RunBatch(BatchServices& services, const String& directory, bool option,
              const String& batch_text, const String& label) {
  if (IsBlankBatchText(batch_text)) return true;
  FileSystem& fs = *services.fs;
  // In automatic mode, or with the window hidden by option, nobody may be there to press a key,
  // and a PAUSE would hold the installation forever. The blank test above ran on the unfiltered
  // text, so a batch of PAUSE lines alone is still written and run.
  const String commands = (services.automatic || option) ? DropPauseLines(batch_text) : batch_text;
  const String contents = ComposeBatchFile(services.variables(directory), commands, services.nt);

  BatchFiles files(fs);
  files.Place(services, directory);
  if (uint32_t error = files.WriteBatch(InterpreterBytes(contents)); error != 0) {
    if (!services.automatic && services.show_error) {
      services.show_error(String::Format("Unable to create batch file \"%s\".\r\n\r\n%s",
                                         files.batch_path().c_str(),
                                         SystemErrorText(error).c_str()));
    }
    return false;
  }
  // CreateOutput stands last so that no file is made without a label and a log. If it fails, the
  // batch still runs, only without its output being captured.
  const bool capture = !label.empty() && services.log && files.CreateOutput();
  const String command =
      BatchCommandLine(services.interpreter, ShortPath(fs, files.batch_path()),
                       capture ? ShortPath(fs, files.output_path()) : String(), services.nt);
  // Waiting is required: the output is read and the files are deleted right after this call.
  // Messages are pumped meanwhile so that the installer's window keeps responding.
  const uint32_t flags = kRunWait | kRunPumpMessages | (option ? kRunHidden : 0u);
  const uint32_t result = RunProcess(fs, *services.launcher, command, flags, directory);
  // Only a failed start counts as failure; a batch that ran and ended with an error code still
  // gives true.
  const bool started = result != kRunNotStarted;
  if (started && capture) {
    String bytes;
    ReadWholeFile(fs, files.output_path(), &bytes);
    const String output = OutputText(bytes);
    if (!output.empty()) {
      services.log->AppendString("\r\nRunning " + label + "...\r\n" + output + "\r\n\r\n");
    }
  } else if (!started && !services.automatic && services.show_error) {
    services.show_error(String::Format("Unable to launch batch file \"%s\".\r\n\r\n%s",
                                       files.batch_path().c_str(), LastSystemErrorText().c_str()));
  }
  return started;
}

BatchServices RunBatchServices(InstallContext& context) {
  BatchServices services;
  services.fs = context.fs ? context.fs : &SystemFileSystem();
  services.launcher = context.launcher ? context.launcher : &SystemProcessLauncher();
  services.log = context.log.get();
  services.automatic = context.automatic_mode;
  services.nt = IsNtFamily();
  services.interpreter = CommandInterpreter();
  // The values of the run as the phases last synchronised them (SyncPathContext).
  services.variables = [&context](const String& directory) {
    // Built at each call from the context's current values, not when the services are made. The
    // context is captured by reference and must outlive the services.
    PathVariables variables(DefaultSystemFacts(), context.path_context);
    return BatchVariables(variables, directory, Is64BitWindows());
  };
  FileSystem* fs = services.fs;
  // The pointer is captured by value because services is a local that is returned; a reference to
  // it would dangle.
  services.create_private_folder = [fs](String* folder) {
    return CreatePrivateTempFolder(*fs, folder);
  };
  services.show_error = [&context](const String& text) {
    if (context.show_error_box) context.show_error_box(context, text);
  };
  return services;
}

bool RunBatch(InstallContext& context, const String& directory, bool option,
              const String& batch_text, const String& label) {
  BatchServices services = RunBatchServices(context);
  return RunBatch(services, directory, option, batch_text, label);
}

String BatchWithAdditions(const String& package_text, const String& additions) {
  if (package_text.empty() && additions.empty()) return String();
  String text = package_text;
  // "a" and "b" give "a\r\nb", so the first addition never joins the package's last command.
  if (!text.EndsWith('\r') && !text.EndsWith('\n')) text += "\r\n";
  return text + additions;
}

}  // namespace tess
