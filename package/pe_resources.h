// Finding a resource's data in the bytes of a PE file, without loading it: the
// builder reads and edits the engine's resources this way, and the engine edits the
// uninstaller it writes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tess::pe {

inline constexpr uint32_t kResourceTypeVersion = 16;
inline constexpr uint32_t kResourceTypeManifest = 24;

struct ResourceSpan {
  size_t offset = 0;  // file position of the data
  size_t size = 0;
};

// The data of the first resource of the given numeric type (its first name, first
// language), located through the resource directory and the section table. False when
// the bytes are not a PE image, carry no such resource, or any offset on the way lies
// outside the bytes.
bool FindResourceData(const uint8_t* image, size_t size, uint32_t type, ResourceSpan* out);

}  // namespace tess::pe
