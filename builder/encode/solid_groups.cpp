#include "builder/encode/solid_groups.h"

#include <algorithm>
#include <cctype>

namespace tess::builder {
namespace {

// Greedy cut with groups of at most limit bytes where the places allow: each group runs
// to the last place at which it still fits, or, when a family alone is larger, to the
// first place after it.
std::vector<size_t> Pack(const std::vector<int64_t>& sizes, const std::vector<bool>& may_start,
                         int64_t limit) {
  std::vector<size_t> begins;
  const size_t n = sizes.size();
  for (size_t begin = 0; begin < n;) {
    begins.push_back(begin);
    size_t cut = 0;  // the last place where the group may end and still fit
    bool over = false;
    int64_t total = sizes[begin];  // the bytes of records begin .. end - 1
    for (size_t end = begin + 1; end < n; ++end) {
      if (may_start[end]) {
        if (total <= limit) {
          cut = end;
        } else {
          if (!cut) cut = end;
          over = true;
          break;
        }
      }
      total += sizes[end];
    }
    if (!over && (total <= limit || !cut)) break;  // the rest is this group
    begin = cut;
  }
  return begins;
}

}  // namespace

std::string NameFamily(std::string_view name) {
  const size_t slash = name.find_last_of("\\/");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  while (!name.empty() && (std::isdigit(static_cast<unsigned char>(name.back())) ||
                           name.back() == '_' || name.back() == '.'))
    name.remove_suffix(1);
  std::string family(name);
  for (char& c : family)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return family;
}

std::vector<size_t> PlanGroups(const std::vector<int64_t>& sizes,
                               const std::vector<bool>& may_start, int count) {
  if (sizes.empty()) return {};
  int64_t low = *std::max_element(sizes.begin(), sizes.end()), high = 0;
  for (int64_t s : sizes) high += s;
  low = std::max<int64_t>(low, 1);
  high = std::max(high, low);
  // The smallest limit whose greedy cut needs at most count groups.
  while (low < high) {
    const int64_t mid = low + (high - low) / 2;
    if (Pack(sizes, may_start, mid).size() <= static_cast<size_t>(std::max(count, 1)))
      high = mid;
    else
      low = mid + 1;
  }
  return Pack(sizes, may_start, low);
}

}  // namespace tess::builder
