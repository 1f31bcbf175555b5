// FileRecord: one product file inside the archive stream, with its one reader and
// writer.
//
// Body layout (integers i32 little-endian, texts NUL-terminated): name, kind, flags,
// attributes, date (year, month, day, hour, minute, second), text, shortcut icon (only
// with flags bit 0 or 1), shortcut arguments, target, shortcut working folder, package
// option (only for kind 11), the content (its length is the header's ContentSizes
// entry for the record), the content's PackageChecksum.
#pragma once

#include <cstdint>

#include "core/string.h"
#include "package/byte_reader.h"
#include "package/setup_data.h"

namespace tess {

enum class FileKind : int32_t {
  kAppFile = 0,
  kSharedFile = 1,
  kFontFile = 4,
  kStartupAppFile = 5,
  kSystemFile = 6,
  kSystemComServer = 7,
  kSystemTypeLibrary = 8,
  kVersionedAppFile = 9,
  kDriverInf = 10,
  kMsiPackage = 11,
  kControlPanelApplet = 12,
};

// Maps a stored kind to FileKind through the table of valid kinds; false for 2, 3,
// negative kinds and kinds above 12.
bool FileKindFromStored(int32_t stored, FileKind* kind);
const char* FileKindName(FileKind kind);

// FileRecord flags.
constexpr int32_t kDesktopShortcut = 1 << 0;
constexpr int32_t kStartMenuShortcut = 1 << 1;
constexpr int32_t kKeepOnUninstall = 1 << 5;
constexpr int32_t kToUninstallDataFolder = 1 << 6;
constexpr int32_t kRemoveMsiOnUninstall = 1 << 7;
constexpr int kOverwriteModeShift = 2;

enum class OverwriteMode : int32_t {
  kAlways = 0,
  kNever = 1,
  kOnlyIfPresent = 2,
  kOnlyIfAbsent = 3,
  kUnlessExistingNewer = 4,
};
// Values 5 to 7 act as kAlways.
OverwriteMode OverwriteModeOf(int32_t flags);

struct FileRecord {
  String name;
  FileKind kind = FileKind::kAppFile;
  int32_t flags = 0;
  int32_t attributes = -1;  // -1: leave the attributes the system gives
  StoredDateTime date;      // UTC modification time
  String text;              // version (kinds 6-9), font title (4), applet name (12), shortcut title
  String shortcut_icon;     // only with a desktop or start-menu shortcut flag
  String shortcut_arguments;
  String target;
  String shortcut_working_folder;
  int32_t package_option = 0;  // only for kMsiPackage

  // The content lies inside body; the reader keeps the body so it is not copied twice.
  String body;
  int32_t content_offset = 0;
  int32_t content_size = 0;
  uint32_t content_checksum = 0;

  const uint8_t* content() const { return body.bytes() + content_offset; }
  bool HasShortcutIcon() const { return (flags & (kDesktopShortcut | kStartMenuShortcut)) != 0; }
};

// Parses a record body (taken over by the record) whose content is content_size bytes.
// Returns kPackageOk or a corrupt code: 70 empty name, 110 invalid kind, 71/72 content
// size below 0 / above 0x40000000, 100 content checksum, 49 a field that runs past the
// body.
int ParseFileRecord(String body, int32_t content_size, FileRecord* record);

// Parses the fields before the content (name to package option) at the reader's
// position: kPackageOk, 70 empty name, 110 invalid kind, 49 a field past the range.
// The record's body and content members are left alone.
int ParseFileRecordFields(ByteReader& reader, FileRecord* record);

// The fields of a body, before the content (name to package option).
String SerializeFileRecordFields(const FileRecord& record);
// The body for the record's fields (its body and content members are ignored) and the
// given content, the checksum computed here.
String SerializeFileRecordBody(const FileRecord& record, const uint8_t* content, int32_t size);

}  // namespace tess
