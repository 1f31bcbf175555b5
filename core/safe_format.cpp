#include "core/safe_format.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tess {
namespace {

// Widths and precisions above this are not honoured: such a conversion is copied as
// text, so that a package text cannot make one conversion produce megabytes.
constexpr int kMaxWidth = 1000;

// Formats one value with a conversion the parser has checked, without a fixed buffer.
template <typename T>
bool AppendOne(String& out, const std::string& conversion, T value) {
  int need = std::snprintf(nullptr, 0, conversion.c_str(), value);
  if (need < 0) return false;
  std::string s(static_cast<size_t>(need) + 1, '\0');
  std::snprintf(s.data(), s.size(), conversion.c_str(), value);
  out.Append(s.data(), need);
  return true;
}

// Reads a decimal number of a conversion into text; false when it is above kMaxWidth.
bool ReadWidth(const char*& p, std::string& text) {
  int value = 0;
  bool too_large = false;
  while (*p >= '0' && *p <= '9') {
    if (!too_large) value = value * 10 + (*p - '0');
    too_large = too_large || value > kMaxWidth;
    text += *p++;
  }
  return !too_large;
}

}  // namespace

String FormatUntrusted(const char* format, std::initializer_list<FormatArg> args) {
  String out;
  if (!format) return out;
  std::vector<FormatArg> list(args);
  size_t next = 0;
  const char* p = format;
  while (*p) {
    if (*p != '%') {
      const char* q = std::strchr(p, '%');
      int32_t n = q ? static_cast<int32_t>(q - p) : static_cast<int32_t>(std::strlen(p));
      out.Append(p, n);
      p += n;
      continue;
    }
    if (p[1] == '%') {
      out.Append('%');
      p += 2;
      continue;
    }
    // Parse one conversion: flags, width, precision, length, type. A '*' would read an
    // argument of its own, so it ends the conversion and is copied as text.
    const char* begin = p++;
    std::string conv = "%";
    while (*p && std::strchr("-+ #0", *p)) conv += *p++;
    bool sane = ReadWidth(p, conv);
    if (*p == '.') {
      conv += *p++;
      sane = ReadWidth(p, conv) && sane;
    }
    std::string length_modifier;
    while (*p && std::strchr("hlLqjzt", *p)) length_modifier += *p++;
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
      length_modifier = "ll";
      p += 3;
    }
    const char type = *p;
    if (!type) {
      out.Append(begin, static_cast<int32_t>(p - begin));
      break;
    }
    ++p;
    bool taken = false;
    if (sane && next < list.size()) {
      const FormatArg& arg = list[next];
      const bool is_int = arg.kind == FormatArg::Kind::kInt;
      switch (type) {
        case 'd':
        case 'i':
          if (is_int) taken = AppendOne(out, conv + "lld", static_cast<long long>(arg.integer));
          break;
        case 'u':
        case 'x':
        case 'X':
        case 'o':
          if (is_int) {
            // Without a 64-bit modifier the value is the 32-bit word it would be in C.
            unsigned long long v = length_modifier == "ll"
                                       ? static_cast<unsigned long long>(arg.integer)
                                       : static_cast<uint32_t>(arg.integer);
            taken = AppendOne(out, conv + "ll" + type, v);
          }
          break;
        case 'c':
          if (is_int) taken = AppendOne(out, conv + "c", static_cast<int>(arg.integer));
          break;
        case 'f':
        case 'e':
        case 'g':
        case 'E':
        case 'G':
          if (arg.kind == FormatArg::Kind::kFloat)
            taken = AppendOne(out, conv + type, arg.floating);
          break;
        case 's':
          if (arg.kind == FormatArg::Kind::kText) taken = AppendOne(out, conv + "s", arg.text);
          break;
        default:
          break;  // %n, %p and unknown conversions are never honoured
      }
      if (taken) ++next;
    }
    if (!taken) out.Append(begin, static_cast<int32_t>(p - begin));
  }
  return out;
}

}  // namespace tess
