// The file system's upper-case mapping, generated from Unicode's simple mappings
// (upcase_table.py), for builders that have no Windows to ask.
#include <algorithm>
#include <iterator>

#include "builder/platform/name_case.h"

namespace tess::builder {
namespace {

struct UnitPair {
  char16_t unit, upper;
};
constexpr UnitPair kUpper[] = {
#include "builder/platform/upcase_table.inc"
};

}  // namespace

char16_t UpperUnit(char16_t unit) {
  const auto* it = std::lower_bound(std::begin(kUpper), std::end(kUpper), unit,
                                    [](const UnitPair& p, char16_t u) { return p.unit < u; });
  return it != std::end(kUpper) && it->unit == unit ? it->upper : unit;
}

}  // namespace tess::builder
