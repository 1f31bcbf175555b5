// Paths ordered for removal from the inside out: longer paths first, so that a folder or
// key comes before its parents. Stable: paths of equal length keep their order.
#pragma once

#include "core/containers.h"
#include "core/string.h"

namespace tess {

// For the short lists of created folders and keys: an insertion sort, no sorting
// template instantiated for it.
void SortLongestFirst(Array<String>& paths);

}  // namespace tess
