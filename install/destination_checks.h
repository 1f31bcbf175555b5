// The checks of an installation directory that the user typed or browsed to, in the
// order they are made: each refusal has its message, and the page is shown again.
// CheckDestination is a pure function over the drive's facts; the creation and the
// write test of the folder go through the file layer.
#pragma once

#include <cstdint>
#include <functional>

#include "core/containers.h"
#include "core/string.h"
#include "system/file_layer.h"

namespace tess {

enum class DestinationRefusal {
  kNone,
  kInvalidName,      // not a valid name, or not absolute (message 14 and the folder)
  kMissingDrive,     // its drive letter names no drive (16)
  kNetwork,          // a UNC path or a remote drive while those are refused (66)
  kDriveRoot,        // 3 characters or fewer (17)
  kProgramFiles,     // the Program Files folder itself (18)
  kUnwritableDrive,  // a read-only volume, or removable media while those are refused (96)
};

struct DestinationRules {
  bool refuse_network = false;    // UNC paths and remote drives
  bool refuse_removable = false;  // removable disks and CD-ROM drives
  String program_files;           // the Program Files folder
};

// The first check the (trimmed) directory fails. `drive` holds the facts of its drive
// letter; it is not read for a path without one.
DestinationRefusal CheckDestination(const String& directory, const DriveFacts& drive,
                                    const DestinationRules& rules);

using MessageLookup = std::function<String(int number)>;

// The error text of a refusal, from the language's messages.
String DestinationRefusalText(DestinationRefusal refusal, const String& directory,
                              const DestinationRules& rules, const MessageLookup& message);

// The required space exceeds the drive's free bytes (an unknown free figure counts as
// none free).
bool NotEnoughSpace(int64_t required, const DriveFacts& drive);

// Makes the chosen folder ready: creates its tree when it does not exist, then proves
// that a file can be made in it (the test file is removed again). The folders it makes
// are added to `created` when given (see CreateFolderTreeNoting).
enum class FolderReadiness { kReady, kCannotCreate, kCannotWrite };
FolderReadiness MakeFolderReady(FileSystem& fs, const String& directory, uint32_t* system_error,
                                Array<String>* created = nullptr);

}  // namespace tess
