// English number texts: byte counts, durations, ordinals and number words.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace tess {

// "1023 bytes", "1.00 KB", "4.66 GB", ... (two decimals from 1024 bytes on).
String FormatSize(int64_t bytes);
// "1 millisecond", "1.5 seconds", "1 minute, 40 seconds", "1 day, 1 hours", ...
String FormatDuration(int64_t milliseconds);
// n in decimal with its English suffix: 1st, 2nd, 3rd, 4th, 11th, 21st, 111th.
String OrdinalSuffix(int64_t n);
// n in English words, capitalised: "Zero", "Twenty-Four", "Two Thousand Twenty-Four".
String CardinalWords(int64_t n);
// The ordinal words: "First", "Twelfth", "Twenty-First", "One Hundredth".
String OrdinalWords(int64_t n);

}  // namespace tess
