// Search and replace of String with FindFlags.
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "core/string.h"
#include "core/wildcard.h"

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

// One search: the text, the pattern and the flags, with the length of the match found.
class Matcher {
 public:
  Matcher(std::string_view text, std::string_view pattern, uint32_t flags)
      : text_(text), pattern_(pattern), flags_(flags) {}

  // Length of the match that starts at i, or -1.
  int32_t MatchAt(int32_t i) const {
    int32_t n = MatchBytesAt(i);
    if (n < 0 || !(flags_ & kFindWholeWord)) return n;
    if (i > 0 && IsWordByte(Byte(i - 1), flags_)) return -1;
    if (i + n < Length() && IsWordByte(Byte(i + n), flags_)) return -1;
    return n;
  }

  int32_t Length() const { return static_cast<int32_t>(text_.size()); }
  uint8_t Byte(int32_t i) const { return static_cast<uint8_t>(text_[static_cast<size_t>(i)]); }

 private:
  int32_t MatchBytesAt(int32_t i) const {
    const int32_t plen = static_cast<int32_t>(pattern_.size());
    if (flags_ & kFindPatternMatch) {
      WildcardA_Occurrence o =
          WildcardOccurrenceAt(text_, pattern_, i, (flags_ & kFindIgnoreCase) != 0);
      return o.found() && o.length > 0 ? o.length : -1;
    }
    if (flags_ & kFindAnyOfSet) {
      for (int32_t k = 0; k < plen; ++k) {
        if (BytesMatch(text_[static_cast<size_t>(i)], pattern_[static_cast<size_t>(k)], flags_)) {
          return 1;
        }
      }
      return -1;
    }
    if (plen > Length() - i) return -1;
    for (int32_t k = 0; k < plen; ++k) {
      if (!BytesMatch(text_[static_cast<size_t>(i + k)], pattern_[static_cast<size_t>(k)],
                      flags_)) {
        return -1;
      }
    }
    return plen;
  }

  std::string_view text_;
  std::string_view pattern_;
  uint32_t flags_;
};

struct Match {
  int32_t position = -1;
  int32_t length = 0;
};

// The search behind Find and ReplaceAll. With kFindSkipQuoted a double quote jumps to
// the next one (the previous one when searching backwards); an unclosed quote hides the
// rest of the text.
Match FindMatch(std::string_view text, const char* pattern, int32_t pattern_length, int32_t start,
                uint32_t flags) {
  const int32_t length = static_cast<int32_t>(text.size());
  if (length == 0 || !pattern || pattern_length <= 0) return {};
  // A set is matched one byte at a time, so only a literal pattern can be too long.
  if (!(flags & (kFindAnyOfSet | kFindPatternMatch)) && pattern_length > length) return {};
  Matcher m(text, std::string_view(pattern, static_cast<size_t>(pattern_length)), flags);
  const bool skip_quoted = (flags & kFindSkipQuoted) != 0;

  if (flags & kFindBackwards) {
    int32_t i = start >= length ? length - 1 : start;
    for (; i >= 0; --i) {
      if (skip_quoted && m.Byte(i) == '"') {
        while (--i >= 0 && m.Byte(i) != '"') {
        }
        if (i < 0) return {};
        continue;
      }
      int32_t n = m.MatchAt(i);
      if (n >= 0) return {i, n};
    }
    return {};
  }
  for (int32_t i = start < 0 ? 0 : start; i < length; ++i) {
    if (skip_quoted && m.Byte(i) == '"') {
      while (++i < length && m.Byte(i) != '"') {
      }
      if (i >= length) return {};
      continue;
    }
    int32_t n = m.MatchAt(i);
    if (n >= 0) return {i, n};
  }
  return {};
}

}  // namespace

int32_t String::Find(const char* pattern, int32_t pattern_length, int32_t start,
                     uint32_t flags) const {
  Match found = FindMatch(view(), pattern, pattern_length, start, flags);
  if (found.position < 0) return -1;
  return (flags & kFindReturnEnd) ? found.position + found.length : found.position;
}

int32_t String::ReplaceAll(const char* pattern, const char* replacement, uint32_t flags,
                           int32_t start, int32_t skip, int32_t max) {
  const int32_t pattern_length = pattern ? static_cast<int32_t>(std::strlen(pattern)) : 0;
  const int32_t replacement_length =
      replacement ? static_cast<int32_t>(std::strlen(replacement)) : 0;
  const uint32_t find_flags = flags & ~(kFindReturnEnd | kFindBackwards);
  std::vector<Match> matches;
  int32_t pos = start;
  int32_t seen = 0;
  while (static_cast<int32_t>(matches.size()) < max) {
    Match at = FindMatch(view(), pattern, pattern_length, pos, find_flags);
    if (at.position < 0) break;
    if (seen++ >= skip) matches.push_back(at);
    pos = at.position + at.length;
  }
  if (matches.empty()) return (flags & kFindCountMinusOneWhenNone) ? -1 : 0;

  // '?' captures exist only where the pattern is compared byte for byte with the match.
  const bool captures = (flags & kFindQuestionWildcard) &&
                        !(flags & (kFindAnyOfSet | kFindPatternMatch)) && replacement_length > 0 &&
                        std::memchr(replacement, '?', static_cast<size_t>(replacement_length));
  // The replacement for one match: each '?' takes the byte that the pattern's '?' of the
  // same rank matched; a '?' beyond the pattern's last one stays as it is.
  auto replacement_for = [&](const Match& at) {
    String r(replacement, replacement_length);
    if (captures) {
      int32_t next = 0;
      for (int32_t k = 0; k < r.length(); ++k) {
        if (r.data()[k] != '?') continue;
        while (next < pattern_length && pattern[next] != '?') ++next;
        if (next >= pattern_length) break;
        r.data()[k] = data_[at.position + next];
        ++next;
      }
    }
    return r;
  };

  bool same_lengths = true;
  for (const Match& at : matches) same_lengths = same_lengths && at.length == replacement_length;
  if (same_lengths) {
    // Equal lengths: the bytes are replaced where they stand.
    for (const Match& at : matches) {
      String r = replacement_for(at);
      if (r.length() > 0)
        std::memcpy(data_ + at.position, r.data(), static_cast<size_t>(r.length()));
    }
  } else {
    // Otherwise the String is rebuilt once from the collected positions.
    // Sized once: growing it piece by piece would reallocate many times.
    int64_t new_length = length_;
    for (const Match& at : matches) new_length += replacement_length - at.length;
    if (new_length > kMaxLength) OutOfMemoryStop(static_cast<size_t>(new_length));
    String rebuilt;
    rebuilt.SetLength(static_cast<int32_t>(new_length));
    int32_t out = 0, last = 0;
    auto put = [&](const char* bytes, int32_t n) {
      if (n > 0) std::memcpy(rebuilt.data() + out, bytes, static_cast<size_t>(n));
      out += n;
    };
    for (const Match& at : matches) {
      put(c_str() + last, at.position - last);
      String r = replacement_for(at);
      put(r.c_str(), r.length());
      last = at.position + at.length;
    }
    put(c_str() + last, length_ - last);
    *this = std::move(rebuilt);
  }
  return static_cast<int32_t>(matches.size());
}

}  // namespace tess
