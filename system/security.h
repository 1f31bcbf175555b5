// Folder security: the rights the engine grants and the descriptors it writes, as data
// (descriptor texts in the system's SDDL form) so that they are tested on any system;
// the calls that apply them live in security_win32.cpp.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace tess {

// Read, write, execute and delete on the folder and everything in it ("modify"), but
// neither changing its rights nor taking its ownership.
constexpr uint32_t kModifyRights = 0x1301BF;
constexpr uint32_t kReadAndExecuteRights = 0x1200A9;
// Object and container inheritance: files and sub-folders receive the entry.
constexpr uint32_t kInheritToFilesAndFolders = 3;

struct RightsGrant {
  String sid;
  uint32_t rights = 0;
  uint32_t inheritance = 0;
};

// What the installing user receives on a folder the package opens to them.
RightsGrant UserFolderGrant(const String& user_sid);

// The uninstall data folder inside such a folder: its own protected entries, full
// access for the system and the administrators, read and execute for the users. The
// installing user gets no entry of their own: an elevated uninstaller later runs from
// this folder, and a grant to that user would let any of their unelevated programs
// replace it.
String UninstallDataSecurity();

// The current user's SID as text ("S-1-5-21-..."); empty when it cannot be read.
String CurrentUserSid();

// Adds the grant to the folder's access list (system error code, 0 on success).
uint32_t AddRightsGrant(const String& path, const RightsGrant& grant);
// Replaces the folder's access list by the descriptor text's, cut off from inheritance.
uint32_t SetProtectedSecurity(const String& path, const String& descriptor);

}  // namespace tess
