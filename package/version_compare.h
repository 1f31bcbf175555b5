// VersionCompare: orders two version texts such as "27.0.3", "1,5" or "2.1b".
//
// Each text becomes a list of numbers and a suffix letter: digits form a number and the
// character that ends it is consumed with it (a letter there becomes the suffix); a "."
// before any number counts as a 0; any other letter sets the suffix; everything else is
// skipped. Lists compare element by element, a longer list is newer, and equal lists
// are ordered by their suffix letters.
#pragma once

namespace tess {

// Negative when a is older than b, 0 when equal, positive when newer.
int VersionCompare(const char* a, const char* b);

}  // namespace tess
