/*
 * Parses a request line into a flat list of scalar values, and builds replies by appending to a
 * string. ParseRequest drives a Reader whose cursor moves forward over the line as tokens are
 * taken; one bad token rejects the whole line. On the way out, JsonObject and JsonArray only join
 * pieces that are already encoded, so text goes through JsonString first.
 */
#include "tests/driver/json.h"

#include <cstdio>

namespace tess::driver {
namespace {

class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}

  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\r' || text_[pos_] == '\n')) {
      ++pos_;
    }
  }
  bool Take(char c) {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool TakeWord(const char* word) {
    SkipBlanks();
    size_t n = std::char_traits<char>::length(word);
    // compare stops at the end of the text, so a short remainder simply differs. No word boundary
    // is checked: "nullx" passes here, and ParseRequest then rejects the line at the x.
    if (text_.compare(pos_, n, word) != 0) return false;
    pos_ += n;
    return true;
  }
  bool AtEnd() {
    SkipBlanks();
    return pos_ == text_.size();
  }

  // Picks the type from the first character. An opening bracket or brace matches no branch and
  // ends in nullopt, which is how nested values are refused.
  std::optional<JsonValue> Value() {
    SkipBlanks();
    JsonValue v;
    if (pos_ >= text_.size()) return std::nullopt;
    char c = text_[pos_];
    if (c == '"') {
      v.kind = JsonValue::Kind::kString;
      if (!String(&v.text)) return std::nullopt;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      v.kind = JsonValue::Kind::kNumber;
      if (!Number(&v.number)) return std::nullopt;
    } else if (TakeWord("true")) {
      v.kind = JsonValue::Kind::kBool;
      v.boolean = true;
    } else if (TakeWord("false")) {
      v.kind = JsonValue::Kind::kBool;
    } else if (!TakeWord("null")) {
      return std::nullopt;
    }
    return v;
  }

 private:
  // Reads an integer only. For "1.5" it stops at the dot with 1, and ParseRequest fails because
  // neither a comma nor a closing bracket follows.
  bool Number(int64_t* out) {
    bool negative = text_[pos_] == '-';
    if (negative) ++pos_;
    size_t digits = 0;
    uint64_t value = 0;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      // Eighteen digits also keep the value within int64_t, so neither the multiplication nor the
      // negation can overflow.
      if (++digits > 18) return false;  // beyond any handle, id or time limit we take
      value = value * 10 + static_cast<uint64_t>(text_[pos_++] - '0');
    }
    if (digits == 0) return false;
    *out = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    return true;
  }

  bool Hex4(uint32_t* out) {
    if (text_.size() - pos_ < 4) return false;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[pos_++];
      v <<= 4;
      if (c >= '0' && c <= '9') {
        v |= static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        v |= static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        v |= static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    *out = v;
    return true;
  }

  // Appends one code point as UTF-16.
  static void AppendCodePoint(std::wstring* out, uint32_t cp) {
    // Code points above the 16-bit range become a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
    // giving 0xD83D and 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out->push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
      out->push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out->push_back(static_cast<wchar_t>(cp));
    }
  }

  // Decodes one UTF-8 sequence starting at pos_; false on a malformed one.
  bool Utf8(std::wstring* out) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text_[i]); };
    unsigned char lead = byte(pos_);
    // The lead byte tells how many continuation bytes follow; ASCII or a stray continuation byte
    // gives -1. The length test below keeps the loop inside the text.
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || lead >= 0xF8 || text_.size() - pos_ <= static_cast<size_t>(extra)) {
      return false;
    }
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three extra
    // bytes. E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
    uint32_t cp = lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
      unsigned char b = byte(pos_ + i);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    pos_ += static_cast<size_t>(extra) + 1;
    AppendCodePoint(out, cp);
    return true;
  }

  // Expects pos_ on the opening quote and leaves it after the closing one. Raw control characters,
  // unknown escapes and a missing closing quote all fail.
  bool String(std::wstring* out) {
    ++pos_;  // opening quote
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (static_cast<unsigned char>(c) >= 0x80) {
        // Utf8 needs pos_ still on the lead byte and advances it itself, hence the continue before
        // the increment below.
        if (!Utf8(out)) return false;
        continue;
      }
      ++pos_;
      if (c != '\\') {
        out->push_back(static_cast<wchar_t>(c));
        continue;
      }
      if (pos_ >= text_.size()) return false;
      char e = text_[pos_++];
      switch (e) {
        case '"':
          out->push_back(L'"');
          break;
        case '\\':
          out->push_back(L'\\');
          break;
        case '/':
          out->push_back(L'/');
          break;
        case 'b':
          out->push_back(L'\b');
          break;
        case 'f':
          out->push_back(L'\f');
          break;
        case 'n':
          out->push_back(L'\n');
          break;
        case 'r':
          out->push_back(L'\r');
          break;
        case 't':
          out->push_back(L'\t');
          break;
        case 'u': {
          // Surrogate pairs arrive as two escapes and are UTF-16 already.
          uint32_t unit = 0;
          if (!Hex4(&unit)) return false;
          out->push_back(static_cast<wchar_t>(unit));
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  const std::string& text_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<std::vector<JsonValue>> ParseRequest(const std::string& line) {
  Reader reader(line);
  std::vector<JsonValue> values;
  if (!reader.Take('[')) return std::nullopt;
  // Taking the bracket here allows an empty array. After a comma a value is required, so "[1,]"
  // fails.
  if (!reader.Take(']')) {
    do {
      std::optional<JsonValue> v = reader.Value();
      if (!v) return std::nullopt;
      values.push_back(std::move(*v));
    } while (reader.Take(','));
    if (!reader.Take(']')) return std::nullopt;
  }
  if (!reader.AtEnd()) return std::nullopt;
  return values;
}

std::string JsonString(const std::wstring& text) {
  std::string out = "\"";
  for (wchar_t w : text) {
    unsigned unit = static_cast<unsigned>(w) & 0xFFFF;
    if (unit == '"') {
      out += "\\\"";
    } else if (unit == '\\') {
      out += "\\\\";
    } else if (unit >= 0x20 && unit < 0x7F) {
      out += static_cast<char>(unit);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", unit);
      out += escaped;
    }
  }
  out += '"';
  return out;
}

void JsonObject::Key(const char* key) {
  // body_ starts as an opening brace, so a size above 1 means a field is already there. The key is
  // copied without escaping and must need none.
  if (body_.size() > 1) body_ += ',';
  body_ += '"';
  body_ += key;
  body_ += "\":";
}

JsonObject& JsonObject::Add(const char* key, const std::wstring& value) {
  Key(key);
  body_ += JsonString(value);
  return *this;
}

// Without this overload a narrow literal would convert to bool and be written as true. Each byte
// is widened by itself, with no UTF-8 decoding.
JsonObject& JsonObject::Add(const char* key, const char* value) {
  return Add(key, std::wstring(value, value + std::char_traits<char>::length(value)));
}

JsonObject& JsonObject::Add(const char* key, int64_t value) {
  Key(key);
  body_ += std::to_string(value);
  return *this;
}

JsonObject& JsonObject::Add(const char* key, bool value) {
  Key(key);
  body_ += value ? "true" : "false";
  return *this;
}

// The text goes in unchecked, so it must be one complete JSON value.
JsonObject& JsonObject::AddRaw(const char* key, const std::string& json) {
  Key(key);
  body_ += json;
  return *this;
}

JsonObject& JsonObject::AddStrings(const char* key, const std::vector<std::wstring>& values) {
  std::vector<std::string> encoded;
  for (const std::wstring& v : values) encoded.push_back(JsonString(v));
  return AddRaw(key, JsonArray(encoded));
}

// Elements are joined as they are; an empty vector gives "[]".
std::string JsonArray(const std::vector<std::string>& encoded) {
  std::string out = "[";
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (i) out += ',';
    out += encoded[i];
  }
  out += ']';
  return out;
}

}  // namespace tess::driver
