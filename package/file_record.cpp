#include "package/file_record.h"

#include "core/checksum.h"
#include "package/byte_reader.h"
#include "package/package_header.h"
#include "package/package_result.h"

namespace tess {
namespace {

struct KindEntry {
  FileKind kind;
  const char* name;
};
constexpr KindEntry kKinds[] = {
    {FileKind::kAppFile, "AppFile"},
    {FileKind::kSharedFile, "SharedFile"},
    {FileKind::kFontFile, "FontFile"},
    {FileKind::kStartupAppFile, "StartupAppFile"},
    {FileKind::kSystemFile, "SystemFile"},
    {FileKind::kSystemComServer, "SystemComServer"},
    {FileKind::kSystemTypeLibrary, "SystemTypeLibrary"},
    {FileKind::kVersionedAppFile, "VersionedAppFile"},
    {FileKind::kDriverInf, "DriverInf"},
    {FileKind::kMsiPackage, "MsiPackage"},
    {FileKind::kControlPanelApplet, "ControlPanelApplet"},
};

void AppendU32(String* out, uint32_t v) {
  uint8_t b[4];
  StoreU32(b, v);
  out->Append(reinterpret_cast<const char*>(b), 4);
}

// No length is stored, so the NUL alone ends a text; one inside the text would shift all later
// fields on reading.
void AppendText(String* out, const String& text) {
  out->Append(text);
  out->Append('\0');
}

}  // namespace

// On a miss the output is left as the caller had it.
bool FileKindFromStored(int32_t stored, FileKind* kind) {
  for (const KindEntry& e : kKinds) {
    if (static_cast<int32_t>(e.kind) == stored) {
      *kind = e.kind;
      return true;
    }
  }
  return false;
}

const char* FileKindName(FileKind kind) {
  for (const KindEntry& e : kKinds)
    if (e.kind == kind) return e.name;
  return "?";
}

OverwriteMode OverwriteModeOf(int32_t flags) {
  // The mask drops the higher flags and any copied sign bits: flags 0x2C shift to 11, and 11 & 7
  // is 3, kOnlyIfAbsent.
  int32_t mode = (flags >> kOverwriteModeShift) & 7;
  return mode <= 4 ? static_cast<OverwriteMode>(mode) : OverwriteMode::kAlways;
}

int ParseFileRecordFields(ByteReader& reader, FileRecord* record) {
  FileRecord& r = *record;
  if (!reader.ReadText(&r.name)) return kCorruptOutOfBounds;
  if (r.name.empty()) return kCorruptEmptyFileName;
  int32_t kind;
  if (!reader.ReadI32(&kind)) return kCorruptOutOfBounds;
  if (!FileKindFromStored(kind, &r.kind)) return kCorruptFileKind;
  int32_t date[6];
  if (!reader.ReadI32(&r.flags) || !reader.ReadI32(&r.attributes)) return kCorruptOutOfBounds;
  for (int32_t& field : date)
    if (!reader.ReadI32(&field)) return kCorruptOutOfBounds;
  r.date = {date[0], date[1], date[2], date[3], date[4], date[5]};
  if (!reader.ReadText(&r.text)) return kCorruptOutOfBounds;
  // Depends on r.flags read above; a wrong decision here would misread every text that follows.
  if (r.HasShortcutIcon() && !reader.ReadText(&r.shortcut_icon)) return kCorruptOutOfBounds;
  if (!reader.ReadText(&r.shortcut_arguments) || !reader.ReadText(&r.target) ||
      !reader.ReadText(&r.shortcut_working_folder))
    return kCorruptOutOfBounds;
  if (r.kind == FileKind::kMsiPackage && !reader.ReadI32(&r.package_option))
    return kCorruptOutOfBounds;
  return kPackageOk;
}

int ParseFileRecord(String body, int32_t content_size, FileRecord* record) {
  *record = FileRecord();
  FileRecord& r = *record;
  r.body = std::move(body);
  // The reader points into r.body, so it is built only after the move.
  ByteReader reader(r.body.bytes(), r.body.length());
  if (int code = ParseFileRecordFields(reader, record)) return code;
  // The size is checked before Skip and the checksum use it, but after the fields, so a bad field
  // is reported first.
  if (content_size < 0) return kCorruptNegativeContentSize;
  if (content_size > kMaxContentSize) return kCorruptContentTooLarge;
  // With name "a", no icon, empty texts and no package option this is 2 + 9 * 4 + 4 = 42.
  r.content_offset = static_cast<int32_t>(reader.position());
  r.content_size = content_size;
  if (!reader.Skip(content_size) || !reader.ReadU32(&r.content_checksum))
    return kCorruptOutOfBounds;
  if (PackageChecksum(r.content(), content_size) != r.content_checksum)
    return kCorruptContentChecksum;
  return kPackageOk;
}

String SerializeFileRecordFields(const FileRecord& r) {
  String out;
  AppendText(&out, r.name);
  AppendU32(&out, static_cast<uint32_t>(r.kind));
  AppendU32(&out, static_cast<uint32_t>(r.flags));
  AppendU32(&out, static_cast<uint32_t>(r.attributes));
  for (int32_t v :
       {r.date.year, r.date.month, r.date.day, r.date.hour, r.date.minute, r.date.second})
    AppendU32(&out, static_cast<uint32_t>(v));
  AppendText(&out, r.text);
  if (r.HasShortcutIcon()) AppendText(&out, r.shortcut_icon);
  AppendText(&out, r.shortcut_arguments);
  AppendText(&out, r.target);
  AppendText(&out, r.shortcut_working_folder);
  if (r.kind == FileKind::kMsiPackage) AppendU32(&out, static_cast<uint32_t>(r.package_option));
  return out;
}

String SerializeFileRecordBody(const FileRecord& r, const uint8_t* content, int32_t size) {
  String out = SerializeFileRecordFields(r);
  out.Append(reinterpret_cast<const char*>(content), size);
  AppendU32(&out, PackageChecksum(content, size));
  return out;
}

}  // namespace tess
