#include "package/version_compare.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace tess {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number of a version text kept as its digits without leading zeros, so that build
// numbers of any length (20240101123 and longer) order exactly instead of overflowing.
struct VersionNumber {
  std::string_view digits;  // "" for zero
};

struct ParsedVersion {
  std::vector<VersionNumber> numbers;
  signed char suffix = 0;
};

ParsedVersion Parse(const char* text) {
  ParsedVersion v;
  const char* p = text ? text : "";
  while (*p) {
    char c = *p;
    if (c == '.' && v.numbers.empty()) {
      v.numbers.push_back({});
      ++p;
    } else if (IsAsciiLetter(c)) {
      v.suffix = static_cast<signed char>(c);
      ++p;
    } else if (IsDigit(c)) {
      while (*p == '0') ++p;
      const char* start = p;
      while (IsDigit(*p)) ++p;
      v.numbers.push_back({std::string_view(start, static_cast<size_t>(p - start))});
      if (!*p) break;
      if (IsAsciiLetter(*p)) v.suffix = static_cast<signed char>(*p);
      ++p;  // the character that ended the number is consumed with it
    } else {
      ++p;
    }
  }
  return v;
}

// The difference a - b when both numbers are small enough for it to be exact, else
// just its sign.
int CompareNumbers(VersionNumber a, VersionNumber b) {
  constexpr size_t kExactDigits = 9;  // below 10^9 the difference fits an int
  if (a.digits.size() <= kExactDigits && b.digits.size() <= kExactDigits) {
    auto value = [](std::string_view d) {
      int n = 0;
      for (char c : d) n = n * 10 + (c - '0');
      return n;
    };
    return value(a.digits) - value(b.digits);
  }
  if (a.digits.size() != b.digits.size()) return a.digits.size() < b.digits.size() ? -1 : 1;
  int order = a.digits.compare(b.digits);
  return (order > 0) - (order < 0);
}

}  // namespace

int VersionCompare(const char* a, const char* b) {
  ParsedVersion va = Parse(a), vb = Parse(b);
  size_t common = va.numbers.size() < vb.numbers.size() ? va.numbers.size() : vb.numbers.size();
  for (size_t k = 0; k < common; ++k) {
    if (int d = CompareNumbers(va.numbers[k], vb.numbers[k])) return d;
  }
  if (va.numbers.size() > vb.numbers.size()) return 1;
  if (va.numbers.size() < vb.numbers.size()) return -1;
  return va.suffix - vb.suffix;
}

}  // namespace tess
