/*
 * Puts the uninstaller executable in place and gives it the package's icon. CreateUninstaller
 * either writes a prepared engine image and then replaces its icon, using ParseIconFile to convert
 * the ICO bytes, or copies the running engine through CopyOwnFile. When the copy cannot be made
 * directly, a temporary file is registered to replace the target at the next start. There is no
 * success flag: callers learn the result from the report text, the log text and reboot_required.
 */
#include "install/uninstaller_file.h"

#include "core/system_error.h"
#include "install/file_writer.h"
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

// The running engine copied onto the uninstaller path, else onto a temporary file that
// replaces it at the next start.
void CopyOwnFile(FileSystem& fs, const UninstallerRequest& request, UninstallerOutcome* out) {
  if (fs.CopyFileTo(request.own_path, request.path, false) == 0) return;
  // The temporary file sits in the target's own folder, so that the later replacement is a move
  // within one volume.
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
    // Taken before RemoveFile, which could change the last error.
    String error = LastSystemErrorText();
    fs.RemoveFile(temp);
    out->report.Append(
        String::Format("Failed to register '%s' for replacement because no temporary file could be "
                       "created.\r\n%s\r\n\r\n",
                       request.path.c_str(), error.c_str()));
    return;
  }
  // Set again because a copy can bring the source file's attributes with it.
  fs.SetAttributes(temp, kAttrNormal);
  String short_temp = ShortPath(fs, temp);
  // The busy test below reads the last error, so a value left by an earlier call must not be
  // mistaken for this move's result.
  fs.SetLastError(0);
  if (MoveFileWithOptions(fs, short_temp, kMoveAtReboot, request.path) ||
      fs.LastError() == syserr::kBusy) {
    // The temporary file must stay on disk here, as it is the source of the pending replacement;
    // only the failure path removes it.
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
  // On this path request.icon is not used; the copy keeps the engine's icon.
  if (!request.image) {
    CopyOwnFile(fs, request, &out);
    return out;
  }
  FileWriteRequest write;
  write.destination = request.path;
  write.bytes = request.image->bytes();
  write.size = request.image->length();
  write.date = request.time;
  write.replace_missing_at_reboot = true;
  // Has to be determined before the write, which may itself create the file.
  write.existed = FileExists(fs, request.path);
  FileWriteResult result = WriteInstalledFile(fs, write);
  switch (result.outcome) {
    case FileWriteOutcome::kFailed:
      out.report.Append(result.text);
      return out;
    // Returns before the icon step, since the new image is not yet at request.path to be updated.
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
  // The uninstaller is already written at this point, so an icon failure goes to the log and not
  // to the report.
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
