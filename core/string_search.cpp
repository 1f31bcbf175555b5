// Search and replace of String with FindFlags.
#include <cstring>
#include <vector>

#include "core/string.h"

namespace tess {
namespace {

bool IsWordByte(uint8_t c, uint32_t flags) {
  if (c >= 128) return (flags & kFindHighBytesAreWordChars) != 0;
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool BytesMatch(char text, char pattern, uint32_t flags) {
  if ((flags & kFindQuestionWildcard) && pattern == '?') return true;
  if (flags & kFindIgnoreCase) return AsciiLower(text) == AsciiLower(pattern);
  return text == pattern;
}

}  // namespace

int32_t String::Find(const char* pattern, int32_t pattern_length, int32_t start,
                     uint32_t flags) const {
  if (length_ == 0 || !pattern || pattern_length <= 0) return -1;
  const bool any_of_set = (flags & kFindAnyOfSet) != 0;
  const int32_t match_length = any_of_set ? 1 : pattern_length;
  if (!any_of_set && pattern_length > length_) return -1;
  if (start < 0) start = 0;

  auto matches_at = [&](int32_t i) -> bool {
    if (i + match_length > length_) return false;
    if (any_of_set) {
      bool hit = false;
      for (int32_t k = 0; k < pattern_length && !hit; ++k) hit = BytesMatch(data_[i], pattern[k], flags);
      if (!hit) return false;
    } else {
      for (int32_t k = 0; k < pattern_length; ++k) {
        if (!BytesMatch(data_[i + k], pattern[k], flags)) return false;
      }
    }
    if (flags & kFindWholeWord) {
      if (i > 0 && IsWordByte(static_cast<uint8_t>(data_[i - 1]), flags)) return false;
      int32_t after = i + match_length;
      if (after < length_ && IsWordByte(static_cast<uint8_t>(data_[after]), flags)) return false;
    }
    return true;
  };
  auto result = [&](int32_t i) { return (flags & kFindReturnEnd) ? i + match_length : i; };

  if (flags & kFindBackwards) {
    int32_t i = start >= length_ ? length_ - match_length : start;
    for (; i >= 0; --i) {
      if (matches_at(i)) return result(i);
    }
    return -1;
  }
  for (int32_t i = start; i + match_length <= length_; ++i) {
    if ((flags & kFindSkipQuoted) && data_[i] == '"') {
      int32_t close = FindByte('"', i + 1);
      if (close < 0) return -1;
      i = close;
      continue;
    }
    if (matches_at(i)) return result(i);
  }
  return -1;
}

int32_t String::ReplaceAll(const char* pattern, const char* replacement, uint32_t flags,
                           int32_t start, int32_t skip, int32_t max) {
  const int32_t pattern_length = pattern ? static_cast<int32_t>(std::strlen(pattern)) : 0;
  const int32_t replacement_length =
      replacement ? static_cast<int32_t>(std::strlen(replacement)) : 0;
  const uint32_t find_flags = flags & ~(kFindReturnEnd | kFindBackwards);
  const int32_t match_length = (flags & kFindAnyOfSet) ? 1 : pattern_length;
  std::vector<int32_t> positions;
  int32_t pos = start;
  int32_t seen = 0;
  while (static_cast<int32_t>(positions.size()) < max) {
    int32_t at = Find(pattern, pattern_length, pos, find_flags);
    if (at < 0) break;
    if (seen++ >= skip) positions.push_back(at);
    pos = at + match_length;
  }
  if (positions.empty()) return (flags & kFindCountMinusOneWhenNone) ? -1 : 0;

  // Builds the replacement for one match: each '?' takes the byte that the pattern's
  // '?' of the same rank matched.
  auto replacement_for = [&](int32_t at) {
    String r(replacement, replacement_length);
    if (flags & kFindQuestionWildcard) {
      std::vector<char> captured;
      for (int32_t k = 0; k < pattern_length; ++k) {
        if (pattern[k] == '?') captured.push_back(data_[at + k]);
      }
      size_t next = 0;
      for (int32_t k = 0; k < r.length() && next < captured.size(); ++k) {
        if (r.data()[k] == '?') r.data()[k] = captured[next++];
      }
    }
    return r;
  };

  if (match_length == replacement_length) {
    for (int32_t at : positions) {
      String r = replacement_for(at);
      if (r.length() > 0) std::memcpy(data_ + at, r.data(), static_cast<size_t>(r.length()));
    }
  } else {
    String rebuilt;
    int32_t last = 0;
    for (int32_t at : positions) {
      rebuilt.Append(c_str() + last, at - last);
      rebuilt.Append(replacement_for(at));
      last = at + match_length;
    }
    rebuilt.Append(c_str() + last, length_ - last);
    *this = std::move(rebuilt);
  }
  return static_cast<int32_t>(positions.size());
}

}  // namespace tess
