/*
 * Turns option texts into values by looking them up in two constant tables, one of size units and
 * one of storage levels. A text that does not match gives an empty optional, so the caller words
 * the error.
 */
#include "builder/project/cli_values.h"

#include <limits>

namespace tess::builder {
namespace {

constexpr NamedStorage kLevels[] = {
    {"fast", ChunkStorage::kFast},
    {"best", ChunkStorage::kBest},
    {"max", ChunkStorage::kMax},
    {"store", ChunkStorage::kStore},
};

struct Unit {
  std::string_view suffix;
  int shift;
};
// The empty suffix lets a bare number through as bytes. The shift is the power of two: "16MiB" is
// 16 << 20, or 16777216.
constexpr Unit kUnits[] = {{"", 0}, {"B", 0}, {"KiB", 10}, {"MiB", 20}, {"GiB", 30}};

}  // namespace

std::optional<int64_t> ParseSize(std::string_view text) {
  size_t digits = 0;
  int64_t value = 0;
  for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
    const int d = text[digits] - '0';
    // Tested before multiplying, so value never overflows: after 922337203685477580 a digit 7
    // still fits, and 8 is refused.
    if (value > (std::numeric_limits<int64_t>::max() - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  if (digits == 0) return std::nullopt;
  const std::string_view suffix = text.substr(digits);
  for (const Unit& unit : kUnits) {
    if (suffix != unit.suffix) continue;
    // For GiB the largest number accepted is 8589934591; one more would shift into the sign bit.
    if (value > (std::numeric_limits<int64_t>::max() >> unit.shift)) return std::nullopt;
    return value << unit.shift;
  }
  return std::nullopt;
}

std::span<const NamedStorage> StorageLevels() { return kLevels; }

std::optional<ChunkStorage> StorageByName(std::string_view name) {
  for (const NamedStorage& level : kLevels) {
    if (level.name == name) return level.storage;
  }
  return std::nullopt;
}

std::string StorageLevelList() {
  std::string out;
  const std::span<const NamedStorage> levels = StorageLevels();
  for (size_t i = 0; i < levels.size(); ++i) {
    // The last name is joined with " or ", giving "fast, best, max or store" for the table above.
    if (i > 0) out += i + 1 == levels.size() ? " or " : ", ";
    out += levels[i].name;
  }
  return out;
}

}  // namespace tess::builder
