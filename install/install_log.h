// InstallLog: the temporary file that collects the log lines of an installation run.
//
// Steps append their lines as they go; at the end the lines become the middle of the
// run's record in "Install.LOG" (see install_log_record.h, install_log_finish.h). The
// file is 8-bit text in the engine's code page with CR LF line ends, created in the
// system temporary folder right after the last wizard page and deleted at every end of
// the process. Logging never stops a run: an append before the file exists, or one that
// fails, is dropped without a word.
#pragma once

#include <cstdarg>
#include <initializer_list>

#include "core/string.h"
#include "system/file_layer.h"

namespace tess {

class InstallLog {
 public:
  explicit InstallLog(FileSystem& fs) : fs_(fs), file_(fs) {}
  InstallLog(const InstallLog&) = delete;
  InstallLog& operator=(const InstallLog&) = delete;
  ~InstallLog() { CloseAndDelete(); }

  // Creates the temporary file anew (read and write); false when it cannot be made, in
  // which case appends keep being dropped.
  bool Create();
  bool IsOpen() const { return file_.IsOpen(); }
  // The temporary file's path; empty before Create.
  const String& path() const { return file_.path(); }

  // Each writes at the end of the file and adds no line end unless it says so.
  void AppendText(const char* text);  // nothing for a null text
  // The texts one after another, up to the end of the list or a null entry.
  void AppendConcat(std::initializer_list<const char*> texts);
  // The format is one of the engine's own literals; texts from the package or a file go
  // in as arguments, never as the format.
  void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void AppendString(const String& text);
  void AppendLine(const String& text);  // the text, then CR LF

  // Everything written so far, from the start of the file (for tests and for the copy
  // into Install.LOG). Empty when the file was never created.
  String Contents();
  // Copies the whole content to out in pieces of 4096 bytes; false when a read or a
  // write fails. Nothing is written when the file was never created.
  bool CopyTo(FileObject& out);

  // Closes the temporary file and deletes it; safe to call more than once.
  void CloseAndDelete();

  static constexpr int32_t kCopyPiece = 4096;

 private:
  void Write(const char* bytes, int32_t length);

  FileSystem& fs_;
  FileObject file_;
};

}  // namespace tess
