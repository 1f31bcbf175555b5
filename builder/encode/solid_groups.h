// How the max level splits the record stream into solid groups. Each group is its own
// LZMA stream, so what one group has seen is lost to the next: versions of one library
// (d3dx9_24.dll ... d3dx9_43.dll) are nearly the same file, and must share a group to
// be coded as the small differences they are. Groups therefore begin only where the
// name family changes, and are made as even as those places allow, so that the
// groups, encoded side by side, finish close together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tess::builder {

// The family of a destination name: its last path element, lowercased, without its
// extension and without the digits, dots and underscores that end what is left
// ("bin\\D3DX9_24.dll" and "d3dx9_43.dll" give "d3dx").
std::string NameFamily(std::string_view name);

// Splits records of these sizes, in order, into at most count groups of consecutive
// records; a group may begin only at a record whose may_start is true (record 0 always
// begins one). The largest group is as small as those places allow. Returns the index
// of each group's first record, ascending, starting with 0 (empty for no records).
std::vector<size_t> PlanGroups(const std::vector<int64_t>& sizes,
                               const std::vector<bool>& may_start, int count);

}  // namespace tess::builder
