// Private temporary folders: where the engine writes files that another program (the
// command interpreter) runs, so that no other user can plant or change them.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace tess {

class FileSystem;

// prefix followed by 16 hexadecimal digits from the system's random source.
String UnpredictableName(const char* prefix);

// Creates a new folder with an unpredictable name in fs's temporary folder (the user's); on
// Windows NT its security lets only the user, the administrators and the system in, and
// it inherits nothing from above. Fails (with the system error) rather than fall back
// to a shared folder. path gets the folder without a trailing backslash.
uint32_t CreatePrivateTempFolder(FileSystem& fs, String* path);

// The security of such a folder as a security-descriptor text for the user's SID.
String PrivateFolderSecurity(const String& user_sid);

}  // namespace tess
