// Code-page conversion without the system's tables: UTF-8, Windows-1252 (also standing
// for the system's default code page) and ISO-8859-1, enough for host tests and tools.
#include "core/string_convert.h"

namespace tess {
namespace {

constexpr int kCodePage1252 = 1252;
constexpr int kCodePageLatin1 = 28591;
constexpr char16_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80..0x9F; the five unassigned ones map to the C1 controls, as
// the system's table does.
constexpr char16_t k1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Folds both spellings of the default, kCodePageDefault and 0, into 1252, so the converters below
// need to test one number for it.
int NormalCodePage(int code_page) {
  return (code_page == kCodePageDefault || code_page == 0) ? kCodePage1252 : code_page;
}

// Wide text is kept in a String as bytes, low byte first: U+20AC is appended as AC 20.
void AppendUnit(String& out, char16_t unit) {
  out.Append(static_cast<char>(unit & 0xFF));
  out.Append(static_cast<char>(unit >> 8));
}

// Decodes UTF-8; every ill-formed part (the longest prefix of a valid sequence, or one
// byte) becomes U+FFFD.
void DecodeUtf8(const uint8_t* p, int32_t n, String& out) {
  int32_t i = 0;
  while (i < n) {
    uint8_t b = p[i];
    if (b < 0x80) {
      AppendUnit(out, b);
      ++i;
      continue;
    }
    int need;
    uint32_t cp;
    uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
    // C0 and C1 are left out because they could only start overlong forms of values below 0x80.
    // With stray continuation bytes and F5..FF they reach the last branch, which consumes one
    // byte.
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2, cp = b & 0x0F;
      // E0 followed by less than A0 would spell a value below 0x800, which has a shorter form.
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3, cp = b & 0x07;
      // F0 needs a second byte of at least 90 to reach 0x10000; F4 must stay at or below 8F so as
      // not to pass 0x10FFFF.
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      AppendUnit(out, kReplacement);
      ++i;
      continue;
    }
    int32_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < need; ++k, ++j) {
      // Past the end c is 0, which lies in neither range, so nothing is read beyond n and a
      // cut-off sequence fails like a wrong byte.
      uint8_t c = j < n ? p[j] : 0;
      bool in_range = k == 0 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
      if (j >= n || !in_range) {
        ok = false;
        break;
      }
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      AppendUnit(out, kReplacement);
      // j stands on the byte that did not fit, and that byte is decoded afresh: E2 82 41 gives one
      // U+FFFD and then 'A'. j is at least i + 1, so the loop moves on.
      i = j;
      continue;
    }
    if (cp >= 0x10000) {
      // Splits the value into ten high and ten low bits: U+1F600 leaves 0xF600, which gives D83D
      // and DE00.
      cp -= 0x10000;
      AppendUnit(out, static_cast<char16_t>(0xD800 + (cp >> 10)));
      AppendUnit(out, static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      AppendUnit(out, static_cast<char16_t>(cp));
    }
    i = j;
  }
}

// Encodes UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
void EncodeUtf8(const char16_t* u, int32_t n, String& out) {
  for (int32_t i = 0; i < n; ++i) {
    uint32_t cp = u[i];
    // The test of i + 1 comes before the read of the next unit, so a high surrogate at the very
    // end falls through to the replacement.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
      // Undoes the split: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra ++i
      // skips the low half.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (u[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    if (cp < 0x80) {
      out.Append(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.Append(static_cast<char>(0xC0 | (cp >> 6)));
      out.Append(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.Append(static_cast<char>(0xE0 | (cp >> 12)));
      out.Append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.Append(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.Append(static_cast<char>(0xF0 | (cp >> 18)));
      out.Append(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.Append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.Append(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
}

// The byte of unit in a single-byte code page, or -1 when it has none.
int SingleByteOf(char16_t unit, int code_page) {
  if (code_page == kCodePageLatin1) return unit < 0x100 ? unit : -1;
  // Outside 0x80..0x9F a 1252 byte equals its Unicode value, so only the remaining units need the
  // table.
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return unit;
  for (int k = 0; k < 32; ++k) {
    // The table is searched backwards from its meaning in ConvertToWide: 0x20AC is found at k = 0
    // and gives byte 0x80. The unit 0x0080 is not in the table and gives -1.
    if (k1252High[k] == unit) return 0x80 + k;
  }
  return -1;
}

}  // namespace

// UTF-8 is appended as it is decoded, since its size is not known beforehand; the single-byte
// pages are sized first and filled by index. Another code page returns false with result
// untouched.
bool ConvertToWide(const char* bytes, int32_t length, int code_page, String& result) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes);
  code_page = NormalCodePage(code_page);
  if (code_page == kCodePageUtf8) {
    DecodeUtf8(p, length, result);
  } else if (code_page == kCodePage1252 || code_page == kCodePageLatin1) {
    result.SetLength(2 * length);
    for (int32_t i = 0; i < length; ++i) {
      // Byte 0x80 becomes 0x20AC in 1252 but stays 0x0080 in ISO-8859-1.
      char16_t unit = (code_page == kCodePage1252 && p[i] >= 0x80 && p[i] <= 0x9F)
                          ? k1252High[p[i] - 0x80]
                          : p[i];
      result.data()[2 * i] = static_cast<char>(unit & 0xFF);
      result.data()[2 * i + 1] = static_cast<char>(unit >> 8);
    }
  } else {
    return false;
  }
  return true;
}

// The UTF-8 branch ignores default_char, because every unit can be encoded or becomes U+FFFD
// there.
bool ConvertFromWide(const char16_t* units, int32_t count, int code_page, const char* default_char,
                     String& result) {
  code_page = NormalCodePage(code_page);
  if (code_page == kCodePageUtf8) {
    EncodeUtf8(units, count, result);
  } else if (code_page == kCodePage1252 || code_page == kCodePageLatin1) {
    // One unit must give exactly one byte, so just the first byte of default_char counts; null or
    // "" means '?'.
    char fallback = default_char && *default_char ? *default_char : '?';
    result.SetLength(count);
    for (int32_t i = 0; i < count; ++i) {
      // Units are looked up singly, so a surrogate pair yields two fallback bytes.
      int b = SingleByteOf(units[i], code_page);
      result.data()[i] = b >= 0 ? static_cast<char>(b) : fallback;
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace tess
