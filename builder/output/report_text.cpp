#include "builder/output/report_text.h"

#include <cstdio>

#include "core/string.h"

namespace tess::builder {

std::string PackageTextUtf8(std::string_view text) {
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  if (text.starts_with(kUtf8Mark)) return std::string(text.substr(kUtf8Mark.size()));
  // Bytes 0x80 to 0x9F that 1252 leaves unassigned come out as the C1 controls.
  String wide, utf8;
  if (!String::ToWide(text.data(), static_cast<int32_t>(text.size()), 1252, wide) ||
      !String::FromWide(reinterpret_cast<const char16_t*>(wide.bytes()), wide.length() / 2,
                        kCodePageUtf8, nullptr, utf8)) {
    return std::string(text);
  }
  return utf8.str();
}

std::string TerminalText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  auto escape = [&](unsigned code) {
    char text[8];
    std::snprintf(text, sizeof text, "\\u%04X", code);
    out += text;
  };
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x20 || b == 0x7F) {
      escape(b);
      ++i;
      continue;
    }
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // One UTF-8 sequence: its length from the lead byte, then shortest form and range.
    const size_t n = b >= 0xC2 && b <= 0xDF   ? 2
                     : b >= 0xE0 && b <= 0xEF ? 3
                     : b >= 0xF0 && b <= 0xF4 ? 4
                                              : 0;
    bool valid = n != 0 && i + n <= s.size();
    char32_t c = n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (size_t k = 1; valid && k < n; ++k) {
      const auto next = static_cast<unsigned char>(s[i + k]);
      valid = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    if (valid && ((n == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
                  (n == 4 && (c < 0x10000 || c > 0x10FFFF)))) {
      valid = false;
    }
    if (!valid) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (c >= 0x80 && c <= 0x9F) {
      escape(static_cast<unsigned>(c));
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
  }
  return out;
}

std::string FileNameUtf8(std::string_view stored) {
  return stored.starts_with('|') ? std::string(stored.substr(1)) : PackageTextUtf8(stored);
}

}  // namespace tess::builder
