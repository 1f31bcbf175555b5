#include "core/safe_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tess {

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
    while (*p >= '0' && *p <= '9') conv += *p++;
    if (*p == '.') {
      conv += *p++;
      while (*p >= '0' && *p <= '9') conv += *p++;
    }
    std::string length_modifier;
    while (*p && std::strchr("hlLqjzt", *p)) length_modifier += *p++;
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
      length_modifier = "ll";
      p += 3;
    }
    char type = *p;
    if (!type) {
      out.Append(begin, static_cast<int32_t>(p - begin));
      break;
    }
    ++p;
    const std::string& flags_width = conv;
    bool taken = false;
    char buffer[512];
    if (next < list.size()) {
      const FormatArg& arg = list[next];
      int n = -1;
      switch (type) {
        case 'd':
        case 'i':
          if (arg.kind == FormatArg::Kind::kInt) {
            n = std::snprintf(buffer, sizeof buffer, (flags_width + "lld").c_str(),
                              static_cast<long long>(arg.integer));
          }
          break;
        case 'u':
        case 'x':
        case 'X':
        case 'o':
          if (arg.kind == FormatArg::Kind::kInt) {
            unsigned long long v = length_modifier == "ll"
                                       ? static_cast<unsigned long long>(arg.integer)
                                       : static_cast<uint32_t>(arg.integer);
            n = std::snprintf(buffer, sizeof buffer, (flags_width + "ll" + type).c_str(), v);
          }
          break;
        case 'c':
          if (arg.kind == FormatArg::Kind::kInt) {
            n = std::snprintf(buffer, sizeof buffer, (flags_width + "c").c_str(),
                              static_cast<int>(arg.integer));
          }
          break;
        case 'f':
        case 'e':
        case 'g':
        case 'E':
        case 'G':
          if (arg.kind == FormatArg::Kind::kFloat) {
            n = std::snprintf(buffer, sizeof buffer, (flags_width + type).c_str(), arg.floating);
          }
          break;
        case 's':
          if (arg.kind == FormatArg::Kind::kText) {
            // Texts may be long: format them without a fixed buffer.
            std::string f = flags_width + "s";
            int need = std::snprintf(nullptr, 0, f.c_str(), arg.text);
            if (need >= 0) {
              std::string s(static_cast<size_t>(need) + 1, '\0');
              std::snprintf(s.data(), s.size(), f.c_str(), arg.text);
              out.Append(s.data(), need);
              taken = true;
              ++next;
            }
          }
          break;
        default:
          break;  // %n, %p and unknown conversions are never honoured
      }
      if (n >= 0) {
        out.Append(buffer, std::min<int>(n, sizeof buffer - 1));
        taken = true;
        ++next;
      }
    }
    if (!taken) out.Append(begin, static_cast<int32_t>(p - begin));
  }
  return out;
}

}  // namespace tess
