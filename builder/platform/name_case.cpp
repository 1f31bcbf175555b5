#include "builder/platform/name_case.h"

#include <cstdint>
#include <optional>

namespace tess::builder {

namespace {

// One code point of UTF-8 at s[i], with its length; nullopt for bytes that are not
// the shortest form of a scalar value.
std::optional<char32_t> Decode(std::string_view s, size_t i, size_t* length) {
  const auto b = static_cast<unsigned char>(s[i]);
  const size_t n = b < 0x80                 ? 1
                   : b >= 0xC2 && b <= 0xDF ? 2
                   : b >= 0xE0 && b <= 0xEF ? 3
                   : b >= 0xF0 && b <= 0xF4 ? 4
                                            : 0;
  if (n == 0 || i + n > s.size()) return std::nullopt;
  char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
  for (size_t k = 1; k < n; ++k) {
    const auto next = static_cast<unsigned char>(s[i + k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  if ((n == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
      (n == 4 && (c < 0x10000 || c > 0x10FFFF))) {
    return std::nullopt;
  }
  *length = n;
  return c;
}

void Encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string WindowsNameKey(std::string_view s) {
  std::string key;
  key.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t n = 1;
    const std::optional<char32_t> c = Decode(s, i, &n);
    if (!c) {
      key += s[i++];
      continue;
    }
    if (*c < 0x80) {
      key += *c >= 'a' && *c <= 'z' ? static_cast<char>(*c - 'a' + 'A') : static_cast<char>(*c);
    } else if (*c >= 0x10000) {
      key.append(s.substr(i, n));  // surrogate pairs are compared as they are
    } else {
      Encode(UpperUnit(static_cast<char16_t>(*c)), key);
    }
    i += n;
  }
  return key;
}

}  // namespace tess::builder
