/*
 * Swaps each path forward past strictly shorter ones, so paths of equal length never trade places.
 */
#include "uninstall/longest_first.h"

#include <utility>

namespace tess {

void SortLongestFirst(Array<String>& paths) {
  for (int32_t i = 1; i < paths.size(); ++i) {
    for (int32_t j = i; j > 0 && paths[j - 1].length() < paths[j].length(); --j) {
      std::swap(paths[j - 1], paths[j]);
    }
  }
}

}  // namespace tess
