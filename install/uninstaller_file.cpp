#include "install/uninstaller_file.h"

#include "core/system_error.h"
#include "install/file_writer.h"
#include "package/pe_format.h"
#include "system/path.h"
#include "system/reboot_ops.h"

namespace tess {
namespace {

// Reads two bytes, low byte first: 0x34 0x12 gives 0x1234. Callers check the length beforehand.
uint16_t U16(const String& bytes, int32_t at) {
  return static_cast<uint16_t>(bytes.ByteAt(at) | (bytes.ByteAt(at + 1) << 8));
}

void PutU16(String& out, uint16_t value) {
  out.Append(static_cast<char>(value & 0xFF));
  out.Append(static_cast<char>(value >> 8));
}

String RebootLog(const String& path, const String& temp) {
  return String::Format(
      "\"%s\" was successfully registered for replacement.\r\nTemporary file is \"%s\"\r\n"
      "Reboot will be required.\r\n\r\n",
      path.c_str(), temp.c_str());
}

bool LevelChanges(const UninstallerRequest& request) {
  return request.has_level_field && request.level_field.level != request.level;
}

// The image with the removal's level in its manifest, and its image checksum made
// right again when it carries one.
String ImageWithLevel(const UninstallerRequest& request) {
  String image = *request.image;
  auto* p = reinterpret_cast<uint8_t*>(image.data());
  const uint64_t length = static_cast<uint64_t>(image.length());
  if (request.level_field.offset > length ||
      request.level_field.width > length - request.level_field.offset ||
      !WriteManifestLevel(p, request.level_field, request.level))
    return image;
  const int64_t checksum =
      (image.ReadU32(static_cast<int32_t>(pe::kPeOffsetField)) & 0xFFFF) + pe::kCheckSum;
  if (checksum + 4 <= image.length() && image.ReadU32(static_cast<int32_t>(checksum)) != 0) {
    const uint32_t sum = pe::ImageChecksum(p, image.length(), checksum);
    for (int i = 0; i < 4; ++i) p[checksum + i] = static_cast<uint8_t>(sum >> (8 * i));
  }
  return image;
}

// A full copy gets the removal's level written into it in place.
void SetCopyLevel(FileSystem& fs, const String& path, const UninstallerRequest& request,
                  UninstallerOutcome* out) {
  if (!LevelChanges(request)) return;
  uint8_t field[64];
  ManifestLevelField at_start = request.level_field;
  at_start.offset = 0;
  if (at_start.width > sizeof field || !WriteManifestLevel(field, at_start, request.level)) return;
  const auto width = static_cast<uint32_t>(at_start.width);
  OpenRequest open;
  open.read = false;
  open.write = true;
  std::unique_ptr<FileHandle> file;
  uint32_t done = 0;
  int64_t position = 0;
  if (fs.Open(path, open, &file) != 0 ||
      file->Seek(static_cast<int64_t>(request.level_field.offset), SeekOrigin::kBegin, &position) !=
          0 ||
      file->Write(field, width, &done) != 0 || done != width) {
    out->log.Append(String::Format("Failed to set the execution level of \"%s\": %s\r\n",
                                   path.c_str(), LastSystemErrorText().c_str()));
  }
}

// The running engine copied onto the uninstaller path, else onto a temporary file that
// replaces it at the next start.
void CopyOwnFile(FileSystem& fs, const UninstallerRequest& request, UninstallerOutcome* out) {
  if (fs.CopyFileTo(request.own_path, request.path, false) == 0) {
    SetCopyLevel(fs, request.path, request, out);
    return;
  }
  String temp = CreateUniqueTempFile(fs, ParentFolder(request.path), String(), kTempNoFallback);
  if (temp.empty()) {
    out->report.Append(
        String::Format("Failed to register '%s' for replacement because no temporary file could be "
                       "created.\r\n%s\r\n\r\n",
                       request.path.c_str(), LastSystemErrorText().c_str()));
    return;
  }
  fs.SetAttributes(temp, kAttrNormal);
  if (fs.CopyFileTo(request.own_path, temp, false) != 0) {
    String error = LastSystemErrorText();
    fs.RemoveFile(temp);
    out->report.Append(
        String::Format("Failed to register '%s' for replacement because no temporary file could be "
                       "created.\r\n%s\r\n\r\n",
                       request.path.c_str(), error.c_str()));
    return;
  }
  fs.SetAttributes(temp, kAttrNormal);
  SetCopyLevel(fs, temp, request, out);
  String short_temp = ShortPath(fs, temp);
  fs.SetLastError(0);
  if (MoveFileWithOptions(fs, short_temp, kMoveAtReboot, request.path) ||
      fs.LastError() == syserr::kBusy) {
    out->reboot_required = true;
    out->log.Append(RebootLog(request.path, short_temp));
    return;
  }
  out->report.Append(String::Format(
      "Failed to register '%s' for replacement with temporary file '%s'\r\n%s\r\n\r\n",
      request.path.c_str(), short_temp.c_str(), LastSystemErrorText().c_str()));
  fs.RemoveFile(temp);
}

}  // namespace

// An ICO file has a 6-byte header and 16-byte entries, each ending in a 4-byte file offset. A
// group entry has 14 bytes: the same first 12, then a 2-byte resource id. On false, out may
// already hold some images, so it is usable only after true.
bool ParseIconFile(const String& ico, IconResources* out) {
  out->images.Clear();
  out->group.Clear();
  if (ico.length() < 6) return false;
  const uint16_t reserved = U16(ico, 0);
  const uint16_t type = U16(ico, 2);
  const uint16_t count = U16(ico, 4);
  if (reserved != 0 || (type != 1 && type != 2) || count > 1000) return false;
  // Ensures that the whole entry table is present before it is read; two entries need 38 bytes in
  // total. A count of 0 passes and gives a group that is only its header.
  if (ico.length() - 6 < 16 * count) return false;
  PutU16(out->group, 0);
  PutU16(out->group, 1);
  PutU16(out->group, count);
  for (uint16_t i = 0; i < count; ++i) {
    const int32_t entry = 6 + 16 * i;
    const uint32_t size = ico.ReadU32(entry + 8);
    const uint32_t offset = ico.ReadU32(entry + 12);
    const uint32_t length = static_cast<uint32_t>(ico.length());
    // Compared by subtraction because the sum could wrap: offset 0xFFFFFFF0 plus size 0x20 would
    // come out as 0x10 and pass. Testing the offset first keeps length - offset from wrapping.
    if (offset > length || size > length - offset) return false;
    out->images.Add(ico.Mid(static_cast<int32_t>(offset), static_cast<int32_t>(size)));
    out->group.Append(ico.c_str() + entry, 12);
    // Ids start at 1 and follow the order of images, so images[0] is resource 1.
    PutU16(out->group, static_cast<uint16_t>(i + 1));
  }
  return true;
}

UninstallerOutcome CreateUninstaller(FileSystem& fs, ResourceUpdater& resources,
                                     const UninstallerRequest& request) {
  UninstallerOutcome out;
  if (!request.image) {
    CopyOwnFile(fs, request, &out);
    return out;
  }
  const String with_level = LevelChanges(request) ? ImageWithLevel(request) : String();
  const String& image = LevelChanges(request) ? with_level : *request.image;
  FileWriteRequest write;
  write.destination = request.path;
  write.bytes = image.bytes();
  write.size = image.length();
  write.date = request.time;
  write.replace_missing_at_reboot = true;
  write.existed = FileExists(fs, request.path);
  FileWriteResult result = WriteInstalledFile(fs, write);
  switch (result.outcome) {
    case FileWriteOutcome::kFailed:
      out.report.Append(result.text);
      return out;
    case FileWriteOutcome::kLeftToReboot:
      out.reboot_required = true;
      out.log.Append(result.text);
      return out;
    case FileWriteOutcome::kWritten:
      break;
  }
  if (request.icon.empty()) return out;
  IconResources icons;
  bool opened = false;
  const bool parsed = ParseIconFile(request.icon, &icons);
  if (!parsed) {
    out.log.Append("Failed to replace uninstaller icon.\r\n");
  } else if (!resources.ReplaceIcons(request.path, icons, &opened)) {
    out.log.Append(opened ? "Failed to replace uninstaller icon.\r\n"
                          : "Failed to open uninstaller for icon replacement.\r\n");
  }
  return out;
}

}  // namespace tess
