// Deleting and moving files, with the variants deferred to the next system start, and the
// pruning of deferred operations that an installation has made obsolete.
//
// On NT-family systems deferral uses the system's delayed move (recorded in the registry
// value "PendingFileRenameOperations"); on older systems, and as a fallback where the
// Windows folder holds "wininit.exe", "[rename]" entries go into "wininit.ini".
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "core/string.h"
#include "system/file_layer.h"

namespace tess {

enum DeleteOptions : uint32_t {
  kDeleteKeepAttributes = 0x01,    // do not reset the attributes to normal first
  kDeleteAtReboot = 0x02,          // only register the deletion for the next start
  kDeleteRebootFallback = 0x10,    // defer when deleting now fails (not for 2 and 3)
  kDeleteToRecycleBin = 0x80,      // through the shell, silently
  kDeleteOnlyIfEmpty = 0x100,      // refuse (145) when the file's size is not zero
};

enum MoveOptions : uint32_t {
  kMoveDestinationMustExist = 0x01,
  kMoveFailIfExists = 0x02,
  kMoveCreateFolders = 0x04,
  kMoveAtReboot = 0x08,            // register for the next start, replacing the destination
  kMoveFailIfReadOnly = 0x40,
  kMoveIntoFolder = 0x80,          // the destination is a folder
  kMoveRelativeToSource = 0x200,   // a relative destination is resolved against the source
};

// Both leave the system error set on failure. A registered deferred move sets 170.
bool DeleteFileWithOptions(FileSystem& fs, const String& path, uint32_t options);
bool MoveFileWithOptions(FileSystem& fs, const String& source, uint32_t options,
                         const String& destination);

// Inserts "destination=source" under "[rename]" of the Windows folder's "wininit.ini".
bool AddWininitRename(FileSystem& fs, const String& destination, const String& source);
// The "wininit.ini" text with the entry inserted (the pure part of AddWininitRename).
String InsertWininitEntry(const String& text, const String& destination, const String& source);

// --- A replacement at the next start, for a destination that cannot be written now.
struct RebootReplacement {
  enum class Stage { kRegistered, kNoTempFile, kNotRegistered } stage = Stage::kNoTempFile;
  String temp_path;     // short form where the system has one
  uint32_t error = 0;   // system error of the failing step
};
// Writes the content into a new temporary file in the destination's folder (which keeps
// the folder's inherited security), stamps it with last_write (and creation) when not 0,
// and registers its move onto the destination for the next start. A failure to register
// deletes the temporary file again.
RebootReplacement StageRebootReplacement(FileSystem& fs, const String& destination,
                                         const void* bytes, int32_t count, FileTime stamp);

// --- Pruning of "PendingFileRenameOperations".

// One item of the multi-string value: its byte range (with its terminating NUL unit,
// when it has one) and its text as UTF-8.
struct PendingItem {
  int32_t begin = 0;
  int32_t end = 0;
  String text;
};
// The items of the value taken by its byte length: empty items are kept (an empty
// destination is a deletion); only the list's own terminator is left out, and a last odd
// byte belongs to no item.
Vector<PendingItem> ParsePendingItems(const String& data);
// The text without its leading run of the system's prefix characters "\\?!".
String StripPendingPrefix(const String& text);

// The comparison key of a path: without the "|" marker and the system's prefix
// characters "\\?!", as UTF-8, ASCII letters lower-cased.
String PendingPathKey(const String& path);

struct PruneResult {
  bool changed = false;
  String data;               // the new value bytes (the old ones when nothing changed)
  String log;                // the log lines of the removed entries
  Vector<String> obsolete_sources;  // sources of removed moves ("|" UTF-8 paths)
};
// Removes from the multi-string value (UTF-16 LE, taken by byte length) the pending
// deletions of paths in `keys` and the pending moves onto such paths. Every other byte
// of the value, empty items and an odd trailing byte included, stays as it was.
// `keys` holds PendingPathKey values.
PruneResult PrunePendingData(const String& data, const Vector<String>& keys);

// Where the pending operations live; the Win32 store reads and writes the registry value.
class PendingOperationsStore {
 public:
  virtual ~PendingOperationsStore() = default;
  // False when the key cannot be opened for reading and writing or the value is missing.
  virtual bool Read(String* data) = 0;
  virtual bool Write(const String& data) = 0;
};
// HKEY_LOCAL_MACHINE "SYSTEM\\CurrentControlSet\\Control\\Session Manager" value
// "PendingFileRenameOperations" (REG_MULTI_SZ).
PendingOperationsStore& SystemPendingOperations();

// Drops the pending operations that the run's written (or removed) files made obsolete:
// `paths` are the engine's paths (the InstalledSet, or the removal's deleted files).
// Sources of removed moves go to the Recycle Bin. Log lines are appended to `log` when
// given. Failures are silent: the value then stays as it was.
void PrunePendingOperations(FileSystem& fs, PendingOperationsStore& store,
                            const Vector<String>& paths, String* log);

}  // namespace tess
