/*
 * Collects a run's log lines in one temporary file and hands them back whole. Appends go through
 * Write, which drops them while no file is open, so lines are kept only after Create has
 * succeeded. Contents and CopyTo read through the same file object and so share its position with
 * the appends.
 */
#include "install/install_log.h"

#include <cstring>

namespace tess {

bool InstallLog::Create() {
  // Without this a second Create would lose track of the earlier temporary file and leave it on
  // disk.
  CloseAndDelete();
  const FileError result =
      file_.Open(String(), kOpenTemporary | kOpenCreateOrTruncate, kAttrNormal);
  return result == FileError::kSuccess;
}

void InstallLog::Write(const char* bytes, int32_t length) {
  if (!file_.IsOpen() || length <= 0) return;
  // Reading the log (CopyTo, Contents) moves the position, so every append seeks.
  if (!file_.Seek(0, SeekOrigin::kEnd)) return;
  file_.WriteBlock(bytes, length);
}

void InstallLog::AppendText(const char* text) {
  if (text == nullptr) return;
  Write(text, static_cast<int32_t>(std::strlen(text)));
}

void InstallLog::AppendConcat(std::initializer_list<const char*> texts) {
  for (const char* text : texts) {
    // A null ends the whole list: {"a", nullptr, "b"} writes only "a".
    if (text == nullptr) break;
    AppendText(text);
  }
}

void InstallLog::AppendFormat(const char* format, ...) {
  if (!file_.IsOpen()) return;
  va_list args;
  va_start(args, format);
  const String text = String::FormatV(format, args);
  va_end(args);
  AppendString(text);
}

void InstallLog::AppendString(const String& text) { Write(text.c_str(), text.length()); }

void InstallLog::AppendLine(const String& text) {
  AppendString(text);
  Write("\r\n", 2);
}

String InstallLog::Contents() {
  String bytes;
  if (!file_.IsOpen() || !file_.Seek(0, SeekOrigin::kBegin)) return bytes;
  if (!file_.ReadAll(&bytes)) bytes.Clear();
  return bytes;
}

bool InstallLog::CopyTo(FileObject& out) {
  // No temporary log counts as success, so the record still gets its header and trailer.
  if (!file_.IsOpen()) return true;
  const int64_t size = file_.Size();
  if (size < 0 || !file_.Seek(0, SeekOrigin::kBegin)) return false;
  char piece[kCopyPiece];
  int64_t left = size;
  while (left > 0) {
    // 10000 bytes go in pieces of 4096, 4096 and 1808.
    const int32_t count = left < kCopyPiece ? static_cast<int32_t>(left) : kCopyPiece;
    if (!file_.ReadBlock(piece, count) || !out.WriteBlock(piece, count)) return false;
    left -= count;
  }
  return true;
}

void InstallLog::CloseAndDelete() {
  if (!file_.IsOpen()) return;
  const String temp_path = file_.path();
  file_.Close();
  if (!temp_path.empty()) fs_.RemoveFile(temp_path);
}

}  // namespace tess
