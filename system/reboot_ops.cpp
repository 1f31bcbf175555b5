/*
 * Deletes and moves files now or at the next system start, and takes entries out of the system's
 * pending list once a run has made them obsolete. DeleteFileWithOptions and MoveFileWithOptions do
 * the immediate work and hand deferred work to Defer. StageRebootReplacement writes a temporary
 * file and registers it through MoveFileWithOptions. Pruning is separate: PrunePendingOperations
 * reads the list from a store, PrunePendingData cuts entries by byte range, and a changed list is
 * written back. Callers learn the cause of a failure from the FileSystem's last error, so clean-up
 * steps have to preserve it.
 */
#include "system/reboot_ops.h"

#include <string_view>
#include <unordered_set>

#include "system/path.h"

namespace tess {
namespace {

// Keeps the first error of a failed step while later steps run.
uint32_t Error(FileSystem& fs) { return fs.LastError(); }

bool WininitExists(FileSystem& fs) {
  return FileExists(fs, JoinPath(fs.WindowsFolder(), "wininit.exe"));
}

// "wininit.ini" is read by the old systems' start-up in the ANSI code page.
String AnsiPath(const String& path) {
  // A leading "|" marks UTF-8; text without it is taken to be ANSI already and comes back as it
  // is. ToWide yields UTF-16 bytes, hence the halved length for FromWide. When either conversion
  // fails, the UTF-8 text is returned without its marker.
  if (!path.StartsWith('|')) return path;
  String wide;
  String ansi;
  String utf8 = path.Mid(1);
  if (!String::ToWide(utf8.c_str(), utf8.length(), kCodePageUtf8, wide) ||
      !String::FromWide(reinterpret_cast<const char16_t*>(wide.c_str()), wide.length() / 2,
                        kCodePageDefault, "?", ansi)) {
    return utf8;
  }
  return ansi;
}

String AnsiFromUtf8(const String& utf8) { return AnsiPath(String("|") + utf8); }

// Registers a deletion (empty destination) or replacing move for the next start.
bool Defer(FileSystem& fs, const String& source, const String& destination) {
  bool deletion = destination.empty();
  // NT-family systems try the delayed move first. When it is missing or fails, "wininit.ini" is
  // used if "wininit.exe" exists; otherwise the delayed move's error, or kCallNotImplemented when
  // there is none, becomes the last error. Other systems go to "wininit.ini" directly, where a
  // deletion is written as a rename to NUL.
  if (fs.IsNtFamily()) {
    uint32_t error = syserr::kCallNotImplemented;
    if (fs.HasDelayedMove()) {
      error = fs.DelayUntilReboot(source, destination, !deletion);
      if (error == 0) return true;
    }
    if (!WininitExists(fs)) {
      fs.SetLastError(error);
      return false;
    }
  }
  return AddWininitRename(fs, deletion ? String("NUL") : ShortPath(fs, destination),
                          ShortPath(fs, source));
}

bool Exists(FileSystem& fs, const String& path) {
  return FileExists(fs, path) || FolderExists(fs, path);
}

// Whether both texts name one file: equal without regard to case, or the same file
// index on the same volume.
bool SameFile(FileSystem& fs, const String& a, const String& b) {
  if (a.length() == b.length() && a.EqualsNoCase(b.c_str())) return true;
  FileObject x(fs);
  FileObject y(fs);
  // kOpenCloseAfter is masked out because GetIdentity needs the handles still open. A path that
  // cannot be opened, such as a missing destination, counts as a different file.
  if (x.Open(a, kModeExistenceTest & ~kOpenCloseAfter) != FileError::kSuccess) return false;
  if (y.Open(b, kModeExistenceTest & ~kOpenCloseAfter) != FileError::kSuccess) return false;
  FileIdentity ix;
  FileIdentity iy;
  return x.handle()->GetIdentity(&ix) == 0 && y.handle()->GetIdentity(&iy) == 0 && ix == iy;
}

bool IsPendingPrefix(char c) { return c == '\\' || c == '?' || c == '!'; }

String LowerKey(String text) {
  text = StripPendingPrefix(text);
  text.ToLower();
  return text;
}

}  // namespace

// --- Delete and move

bool DeleteFileWithOptions(FileSystem& fs, const String& path, uint32_t options) {
  if (path.empty()) {
    fs.SetLastError(syserr::kInvalidParameter);
    return false;
  }
  if (options & kDeleteOnlyIfEmpty) {
    FileInfo info;
    if (GetFileInfo(fs, path, &info) && info.size != 0) {
      fs.SetLastError(syserr::kDirNotEmpty);
      return false;
    }
  }
  // A read-only attribute would make Windows refuse the deletion. The reset runs before the
  // branches below, so it also covers deferred and recycled files.
  if (!(options & kDeleteKeepAttributes)) fs.SetAttributes(path, kAttrNormal);
  if (options & kDeleteAtReboot) return Defer(fs, path, String());
  if (options & kDeleteToRecycleBin) return fs.RecycleFile(path) == 0;
  uint32_t error = fs.RemoveFile(path);
  if (error == 0) return true;
  if (!(options & kDeleteRebootFallback) || error == syserr::kFileNotFound ||
      error == syserr::kPathNotFound) {
    fs.SetLastError(error);
    return false;
  }
  return Defer(fs, path, String());
}

bool MoveFileWithOptions(FileSystem& fs, const String& source, uint32_t options,
                         const String& destination) {
  if (source.empty() || destination.empty()) {
    fs.SetLastError(syserr::kInvalidName);
    return false;
  }
  if (!Exists(fs, source)) {
    fs.SetLastError(syserr::kFileNotFound);
    return false;
  }
  if (source == destination) return true;
  String target = destination;
  // The file name is added before a relative path is resolved: source C:\a\x.txt with destination
  // sub gives sub\x.txt, then C:\a\sub\x.txt.
  if (options & kMoveIntoFolder) target = JoinPath(target, FileNamePart(source));
  if ((options & kMoveRelativeToSource) && !IsAbsolutePath(target)) {
    ResolvePath(target, ParentFolder(source));
  }
  uint32_t target_attributes = GetFileAttributesOf(fs, target);
  bool target_exists = target_attributes != kAttrInvalid;
  if ((options & kMoveFailIfReadOnly) && target_exists && (target_attributes & kAttrReadOnly)) {
    fs.SetLastError(syserr::kAccessDenied);
    return false;
  }
  bool replace = false;
  // Changing only the case, as from a.txt to A.txt, makes the target the source itself. The
  // existence rules are then skipped and replace stays false, so a plain rename runs.
  if (!SameFile(fs, source, target)) {
    if ((options & kMoveDestinationMustExist) && !target_exists) {
      fs.SetLastError(syserr::kFileNotFound);
      return false;
    }
    if ((options & kMoveFailIfExists) && target_exists) {
      fs.SetLastError(syserr::kFileExists);
      return false;
    }
    // The destination is replaced by the move itself rather than deleted first, so that
    // a move that fails leaves it in place; its attributes are reset as a deletion would.
    replace = target_exists && !(options & kMoveAtReboot);
    if (replace) fs.SetAttributes(target, kAttrNormal);
  }
  if (options & kMoveCreateFolders) CreateFolderTree(fs, ParentFolder(target));
  if (options & kMoveAtReboot) {
    if (!Defer(fs, source, target)) return false;
    fs.SetLastError(syserr::kBusy);
    return true;
  }
  uint32_t error = replace ? fs.ReplaceByMove(source, target) : fs.RenameFile(source, target);
  if (error == 0) return true;
  if (replace && target_attributes != kAttrNormal) fs.SetAttributes(target, target_attributes);
  // A target that exists after the failure is reported as a sharing violation in place of the
  // error the move returned.
  fs.SetLastError(Exists(fs, target) ? syserr::kSharingViolation : error);
  return false;
}

// --- wininit.ini

String InsertWininitEntry(const String& text, const String& destination, const String& source) {
  String entry = destination + "=" + source;
  String result = text;
  int32_t header = result.Find("[rename]", 0, kFindIgnoreCase);
  // The entry goes in right behind the 8 characters of "[rename]", so the line break that followed
  // the header now ends the new entry. A section holding NUL=A that receives NUL=B then lists
  // NUL=B first.
  if (header >= 0) {
    String insert = String("\r\n") + entry;
    result.Insert(header + 8, insert);
    return result;
  }
  if (!result.empty() && !result.EndsWith('\r') && !result.EndsWith('\n')) result.Append("\r\n");
  result.Append("[rename]\r\n");
  result.Append(entry);
  return result;
}

bool AddWininitRename(FileSystem& fs, const String& destination, const String& source) {
  fs.SetLastError(0);
  if (destination.empty() || source.empty()) {
    fs.SetLastError(syserr::kInvalidParameter);
    return false;
  }
  String path = JoinPath(fs.WindowsFolder(), "wininit.ini");
  String text;
  FileError read = ReadWholeFile(fs, path, &text);
  // A missing file counts as empty text and is created. Any other read error stops here, because
  // writing would replace entries that could not be read.
  if (read != FileError::kSuccess && read != FileError::kNotFound) return false;
  String updated = InsertWininitEntry(text, AnsiPath(destination), AnsiPath(source));
  // The old text stays intact until the new one is complete on disk.
  return ReplaceFileContents(fs, path, updated.data(), updated.length()) == FileError::kSuccess;
}

// --- Replacement at the next start

RebootReplacement StageRebootReplacement(FileSystem& fs, const String& destination,
                                         const void* bytes, int32_t count, FileTime stamp) {
  RebootReplacement result;
  // The temporary file must be on the destination's volume: the start-up renames, it
  // cannot copy. It is created there with the folder's inherited security, unchanged.
  String temp = CreateUniqueTempFile(fs, ParentFolder(destination), String(), kTempNoFallback);
  if (temp.empty()) {
    result.error = Error(fs);
    return result;
  }
  {
    FileObject file(fs);
    if (file.Open(temp, kModeWriteFile) != FileError::kSuccess || !file.WriteBlock(bytes, count) ||
        !file.Flush()) {
      // The error is saved before Close and RemoveFile, which may change it, and set again
      // afterwards. The stage stays kNoTempFile, so callers see a failed write as they see a
      // temporary file that could not be made.
      result.error = Error(fs);
      file.Close();
      fs.RemoveFile(temp);
      fs.SetLastError(result.error);
      return result;
    }
    if (stamp != 0) file.SetTimes(&stamp, nullptr, &stamp);
  }
  result.temp_path = ShortPath(fs, temp);
  if (MoveFileWithOptions(fs, result.temp_path, kMoveAtReboot, destination)) {
    result.stage = RebootReplacement::Stage::kRegistered;
    result.error = syserr::kBusy;
    return result;
  }
  result.stage = RebootReplacement::Stage::kNotRegistered;
  result.error = Error(fs);
  DeleteFileWithOptions(fs, temp, 0);
  fs.SetLastError(result.error);
  return result;
}

// --- Pending operations

String StripPendingPrefix(const String& text) {
  int32_t i = 0;
  while (i < text.length() && IsPendingPrefix(text[i])) ++i;
  return text.Mid(i);
}

String PendingPathKey(const String& path) {
  return LowerKey(WithoutMarker(ToMarkedUtf8(path)));
}

// A list with one deletion of "a" is stored as a, NUL, NUL, NUL, 8 bytes. The items are "a" at 0
// to 4, an empty one at 4 to 6 and another at 6 to 8. The last is dropped as the terminator, which
// leaves the source and its empty destination.
Vector<PendingItem> ParsePendingItems(const String& data) {
  Vector<PendingItem> items;
  const int32_t units = data.length() / 2;
  const uint8_t* bytes = data.bytes();
  int32_t start = 0;
  auto add = [&](int32_t first, int32_t last, int32_t end_byte) {
    PendingItem item;
    item.begin = first * 2;
    item.end = end_byte;
    std::u16string wide;
    for (int32_t u = first; u < last; ++u) {
      wide.push_back(static_cast<char16_t>(bytes[2 * u] | (bytes[2 * u + 1] << 8)));
    }
    if (!wide.empty() &&
        !String::FromWide(wide.data(), static_cast<int32_t>(wide.size()), kCodePageUtf8, "?",
                          item.text)) {
      // An item that cannot be converted must not come out empty, since an empty destination means
      // a deletion.
      item.text = "?";
    }
    items.Add(std::move(item));
  };
  for (int32_t u = 0; u < units; ++u) {
    if (bytes[2 * u] == 0 && bytes[2 * u + 1] == 0) {
      add(start, u, (u + 1) * 2);
      start = u + 1;
    }
  }
  if (start < units) add(start, units, units * 2);
  // A last empty item that ends the value is the list's terminator, not an item.
  if (!items.empty() && items.Last().text.empty() && items.Last().end == units * 2 &&
      items.Last().begin == items.Last().end - 2) {
    items.RemoveAt(items.Count() - 1);
  }
  return items;
}

PruneResult PrunePendingData(const String& data, const Vector<String>& keys) {
  PruneResult result;
  result.data = data;
  std::unordered_set<std::string_view> set;
  for (const String& key : keys) set.insert(key.view());
  Vector<PendingItem> items = ParsePendingItems(data);
  // Byte ranges to cut, in ascending order.
  Vector<std::pair<int32_t, int32_t>> cuts;
  // Items come in pairs, source then destination. A deletion is matched by its source, a move by
  // its destination. A source left without a partner at the end is handled as a deletion, and its
  // cut ends where the source ends.
  for (int32_t i = 0; i < items.Count(); i += 2) {
    const PendingItem& source = items[i];
    bool has_partner = i + 1 < items.Count();
    int32_t pair_end = has_partner ? items[i + 1].end : source.end;
    String destination = has_partner ? items[i + 1].text : String();
    if (destination.empty()) {
      String key = LowerKey(source.text);
      // An empty source names nothing this run could have made obsolete; it stays.
      if (key.empty() || set.count(key.view()) == 0) continue;
      result.log.AppendFormat("File \"%s\" was removed from the list of pending deletions.\r\n",
                              AnsiFromUtf8(StripPendingPrefix(source.text)).c_str());
    } else {
      String key = LowerKey(destination);
      if (key.empty() || set.count(key.view()) == 0) continue;
      result.log.AppendFormat("File \"%s\" was removed from the list of pending moves.\r\n",
                              AnsiFromUtf8(StripPendingPrefix(destination)).c_str());
      String obsolete = StripPendingPrefix(source.text);
      if (!obsolete.empty()) result.obsolete_sources.Add(String("|") + obsolete);
    }
    cuts.Add({source.begin, pair_end});
  }
  if (cuts.empty()) return result;
  result.changed = true;
  String kept;
  int32_t at = 0;
  // Copies what lies between the cuts. With 20 bytes and one cut from 4 to 12, the first 4 bytes
  // and the last 8 are kept; the append after the loop also carries the list's terminator and an
  // odd last byte.
  for (const auto& [begin, end] : cuts) {
    kept.Append(data.c_str() + at, begin - at);
    at = end;
  }
  kept.Append(data.c_str() + at, data.length() - at);
  result.data = kept;
  return result;
}

void PrunePendingOperations(FileSystem& fs, PendingOperationsStore& store,
                            const Vector<String>& paths, String* log) {
  String data;
  if (!store.Read(&data) || data.empty()) return;
  if (log) log->Append("\r\n");
  Vector<String> keys;
  keys.Reserve(paths.Count());
  for (const String& path : paths) keys.Add(PendingPathKey(path));
  PruneResult pruned = PrunePendingData(data, keys);
  if (log) log->Append(pruned.log);
  // The stale temporary sources go first: even if the list cannot be written back, a
  // move without its source cannot overwrite the file this run installed.
  for (const String& source : pruned.obsolete_sources) {
    DeleteFileWithOptions(fs, source, kDeleteToRecycleBin);
  }
  if (pruned.changed) store.Write(pruned.data);
}

}  // namespace tess
