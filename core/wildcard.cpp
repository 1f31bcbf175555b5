/*
 * Matches byte patterns with '*' and '?' in two ways. WildcardOccurrenceAt walks the pattern
 * portion by portion and reports how far a match from a given start reaches, while WildcardMatch
 * demands that text and pattern are used up together. Both compare single bytes through
 * ByteMatches.
 */
#include "core/wildcard.h"

#include "core/string.h"

namespace tess {
namespace {

bool ByteMatches(char text, char pattern, bool ignore_case) {
  if (pattern == '?') return true;
  return ignore_case ? AsciiLower(text) == AsciiLower(pattern) : text == pattern;
}

bool PortionMatchesAt(std::string_view text, WildcardA_Portion portion, size_t at,
                      bool ignore_case) {
  // at is checked first so that the subtraction cannot wrap around; comparing with the remainder
  // also avoids an overflowing sum.
  if (at > text.size() || static_cast<size_t>(portion.length) > text.size() - at) return false;
  for (int32_t k = 0; k < portion.length; ++k) {
    if (!ByteMatches(text[at + static_cast<size_t>(k)], portion.bytes[k], ignore_case)) {
      return false;
    }
  }
  return true;
}

// The portion that begins at pattern[from], ending before the next '*' or the end.
WildcardA_Portion PortionFrom(std::string_view pattern, size_t from) {
  size_t end = pattern.find('*', from);
  if (end == std::string_view::npos) end = pattern.size();
  return {pattern.data() + from, static_cast<int32_t>(end - from)};
}

}  // namespace

WildcardA_Occurrence WildcardOccurrenceAt(std::string_view text, std::string_view pattern,
                                          int32_t at, bool ignore_case) {
  // Turns away patterns of nothing but '*', so at least one portion below has bytes to match.
  if (at < 0 || pattern.find_first_not_of('*') == std::string_view::npos) return {};
  size_t pos = static_cast<size_t>(at);
  size_t p = 0;
  // With a leading '*' this portion is empty and matches at once, so the occurrence still begins
  // at `at` and includes the bytes skipped before the next portion.
  WildcardA_Portion first = PortionFrom(pattern, 0);
  if (!PortionMatchesAt(text, first, pos, ignore_case)) return {};
  pos += static_cast<size_t>(first.length);
  p = static_cast<size_t>(first.length);
  while (p < pattern.size()) {
    ++p;  // the '*'
    WildcardA_Portion portion = PortionFrom(pattern, p);
    p += static_cast<size_t>(portion.length);
    if (portion.length == 0) continue;  // "**" or a trailing '*' (matches nothing more)
    size_t found = pos;
    // For "a*b" in "xabcb" from 1, 'a' leaves pos at 2, 'b' is found right there, and the length
    // is 2; the later 'b' is not considered.
    while (!PortionMatchesAt(text, portion, found, ignore_case)) {
      if (++found > text.size()) return {};
    }
    pos = found + static_cast<size_t>(portion.length);
  }
  return {at, static_cast<int32_t>(pos - static_cast<size_t>(at))};
}

bool WildcardMatch(std::string_view text, std::string_view pattern, bool ignore_case) {
  // Classic backtracking over the last '*': linear in practice, never exponential.
  size_t t = 0, p = 0;
  size_t star = std::string_view::npos, star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] != '*' && ByteMatches(text[t], pattern[p], ignore_case)) {
      ++t;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The '*' first takes no bytes; its place and the text position are kept for a retry.
      star = p++;
      star_text = t;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last '*' takes one more byte and matching resumes after it. "*ab" on
      // "aab" fails at the second 'a', restarts there with star_text = 1 and succeeds.
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Pattern bytes left over mean failure: "ab?" does not match "ab".
  return p == pattern.size();
}

}  // namespace tess
