// The values the builder's options take: sizes with units, compression levels. Pure
// functions, so the command line and the tests share one reading of each value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "builder/encode/archive_writer.h"

namespace tess::builder {

// A byte count: digits, optionally followed by B, KiB, MiB or GiB ("16MiB", "4096").
// Empty when the text is not such a size or the value does not fit in 63 bits.
std::optional<int64_t> ParseSize(std::string_view text);

struct NamedStorage {
  std::string_view name;
  ChunkStorage storage;
};
// The compression levels by the names the command line and the project file use.
std::span<const NamedStorage> StorageLevels();
std::optional<ChunkStorage> StorageByName(std::string_view name);
// "fast, best or store": the names for messages and help texts.
std::string StorageLevelList();

}  // namespace tess::builder
