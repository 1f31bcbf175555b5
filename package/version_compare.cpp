#include "package/version_compare.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tess {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct ParsedVersion {
  std::vector<int64_t> numbers;
  signed char suffix = 0;
};

ParsedVersion Parse(const char* text) {
  ParsedVersion v;
  const char* p = text ? text : "";
  while (*p) {
    char c = *p;
    if (c == '.' && v.numbers.empty()) {
      v.numbers.push_back(0);
      ++p;
    } else if (IsAsciiLetter(c)) {
      v.suffix = static_cast<signed char>(c);
      ++p;
    } else if (IsDigit(c)) {
      // Saturate instead of overflowing: versions with absurd numbers still compare.
      int64_t n = 0;
      while (IsDigit(*p)) {
        if (n < INT32_MAX) n = n * 10 + (*p - '0');
        ++p;
      }
      if (n > INT32_MAX) n = INT32_MAX;
      v.numbers.push_back(n);
      if (!*p) break;
      if (IsAsciiLetter(*p)) v.suffix = static_cast<signed char>(*p);
      ++p;  // the character that ended the number is consumed with it
    } else {
      ++p;
    }
  }
  return v;
}

}  // namespace

int VersionCompare(const char* a, const char* b) {
  ParsedVersion va = Parse(a), vb = Parse(b);
  size_t common = va.numbers.size() < vb.numbers.size() ? va.numbers.size() : vb.numbers.size();
  for (size_t k = 0; k < common; ++k) {
    int64_t d = va.numbers[k] - vb.numbers[k];
    if (d != 0)
      return d < 0 ? (d < INT32_MIN ? INT32_MIN : static_cast<int>(d))
                   : (d > INT32_MAX ? INT32_MAX : static_cast<int>(d));
  }
  if (va.numbers.size() > vb.numbers.size()) return 1;
  if (va.numbers.size() < vb.numbers.size()) return -1;
  return va.suffix - vb.suffix;
}

}  // namespace tess
