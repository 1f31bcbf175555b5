// The named settings of a project file that stand for single bits of the description:
// the options of ProductFlags and ProductFlags2 and the excluded systems. The loader,
// the description dump and the documentation use these tables, so a name means the
// same bit everywhere.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tess::builder {

struct NamedBit {
  std::string_view name;
  int bit;
  std::string_view meaning;
};

// [options] keys for ProductFlags (bit 32 + n is bit n of the high word).
std::span<const NamedBit> ProductOptionNames();
// [options] keys for ProductFlags2.
std::span<const NamedBit> ProductOption2Names();
// Names accepted in `excluded_systems` (bit values of the OS family mask).
std::span<const NamedBit> ExcludedSystemNames();

}  // namespace tess::builder
