// The rights a package's programs ask Windows for when they start: the level of the
// engine's manifest ("requestedExecutionLevel"), chosen per package by the builder for
// the installer and by the engine for the uninstaller it writes.
//
// The engine's manifest carries the attribute with room for the longest level; the
// level is rewritten in place and padded with blanks, so no resource changes size and
// nothing else in the file moves.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tess {

enum class ExecutionLevel : uint8_t { kAsInvoker, kHighestAvailable, kRequireAdministrator };

// "asInvoker", "highestAvailable", "requireAdministrator".
const char* ExecutionLevelName(ExecutionLevel level);

// Who a package installs for, from its ProductFlags2.
enum class InstallScope : uint8_t { kMachine, kUser, kAsk };
InstallScope ScopeOfPackage(uint32_t product_flags2);

// The installer's level. A machine-wide product writes Program Files and HKLM, so it
// asks for administrator rights unless its admin requirement is "recommended" (2 or 3),
// where administrators are offered elevation and standard users run as they are and
// are asked whether to go on. A per-user product needs no rights; one that asks starts
// as the user and elevates only when the user chooses every user of the machine.
ExecutionLevel InstallerLevel(uint8_t admin_requirement, InstallScope scope);

// The uninstaller's level: a per-user installation removes only what the user owns, a
// machine-wide one must remove HKLM keys and files under Program Files.
ExecutionLevel RemovalLevel(bool per_user);

// Where the level attribute lies in a PE file: `level="..."` and the blanks after it.
struct ManifestLevelField {
  size_t offset = 0;  // file position of `level="`
  size_t width = 0;   // bytes that may be rewritten
  ExecutionLevel level = ExecutionLevel::kAsInvoker;
};

// Finds the field in the RT_MANIFEST resource of the image. False when the image has
// no manifest, the manifest has no requestedExecutionLevel, or its level is not one of
// the three.
bool FindManifestLevel(const uint8_t* image, size_t size, ManifestLevelField* field);

// Writes `level="NAME"` padded with blanks over the field. False, and nothing written,
// when the field is too narrow for the name.
bool WriteManifestLevel(uint8_t* image, const ManifestLevelField& field, ExecutionLevel level);

}  // namespace tess
