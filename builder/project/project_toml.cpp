#include "builder/project/project_toml.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "builder/platform/utf8_path.h"

namespace tess::builder {
namespace {

// Code points of the bytes 0x80..0x9F in code page 1252 (0 where the byte is unused).
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int Cp1252Byte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == c) return 0x80 + i;
  }
  return -1;
}

const char* TypeName(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string:
      return "a text";
    case toml::node_type::integer:
      return "an integer";
    case toml::node_type::floating_point:
      return "a number";
    case toml::node_type::boolean:
      return "true or false";
    case toml::node_type::table:
      return "a table";
    case toml::node_type::array:
      return "an array";
    default:
      return "a date or time";
  }
}

}  // namespace

bool Utf8ToCp1252(std::string_view s, std::string& out) {
  out.clear();
  bool ok = true;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    char32_t c = 0;
    size_t n = 0;
    if (b < 0x80) {
      c = b, n = 1;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F, n = 2;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F, n = 3;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07, n = 4;
    }
    if (n == 0 || i + n > s.size()) {
      out += '?';
      ok = false;
      ++i;
      continue;
    }
    for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    const int byte = Cp1252Byte(c);
    if (byte < 0) {
      out += '?';
      ok = false;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return ok;
}

namespace {

bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n = b < 0x80             ? 1
               : (b & 0xE0) == 0xC0 ? 2
               : (b & 0xF0) == 0xE0 ? 3
               : (b & 0xF8) == 0xF0 ? 4
                                    : 0;
    if (n == 0 || i + n > s.size()) return false;
    char32_t c = n == 1 ? b : b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

}  // namespace

bool Utf8ToFileLayerText(std::string_view utf8, std::string& out) {
  if (!IsValidUtf8(utf8)) return false;
  if (!Utf8ToCp1252(utf8, out)) {
    out.assign(1, '|');
    out.append(utf8);
  }
  return true;
}

namespace {

bool IsAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// UTF-8 without a mark: code page 1252 when it fits, else marked as UTF-8.
std::string StoredUtf8Text(std::string_view utf8) {
  std::string cp;
  if (Utf8ToCp1252(utf8, cp)) return ToCrLf(cp);
  return "\xEF\xBB\xBF" + ToCrLf(utf8);
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-16 after its byte-order mark to UTF-8; false for an odd length or a lone surrogate.
bool Utf16ToUtf8(std::string_view bytes, bool big_endian, std::string& out) {
  if (bytes.size() % 2 != 0) return false;
  auto unit = [&](size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return big_endian ? (a << 8) | b : (b << 8) | a;
  };
  out.clear();
  for (size_t i = 0; i < bytes.size(); i += 2) {
    char32_t c = unit(i);
    if (c >= 0xDC00 && c <= 0xDFFF) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 2 >= bytes.size()) return false;
      const char32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    AppendUtf8(c, out);
  }
  return true;
}

}  // namespace

std::string PackageTextFile(const std::string& bytes) {
  const bool marked = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ||
                      bytes.starts_with("\xEF\xBB\xBF");
  if (marked) return bytes;
  if (!IsAscii(bytes) && IsValidUtf8(bytes)) return StoredUtf8Text(bytes);
  return ToCrLf(bytes);
}

bool MessageTextFile(const std::string& bytes, std::string& out) {
  const std::string_view view(bytes);
  if (view.starts_with("\xFF\xFE") || view.starts_with("\xFE\xFF")) {
    std::string utf8;
    if (!Utf16ToUtf8(view.substr(2), view[0] == '\xFE', utf8)) return false;
    out = StoredUtf8Text(utf8);
    return true;
  }
  if (view.starts_with("\xEF\xBB\xBF")) {
    out = StoredUtf8Text(view.substr(3));
    return true;
  }
  out = PackageTextFile(bytes);
  return true;
}

std::string ToCrLf(std::string_view t) {
  std::string out;
  out.reserve(t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\r') {
      out += "\r\n";
      if (i + 1 < t.size() && t[i + 1] == '\n') ++i;
    } else if (t[i] == '\n') {
      out += "\r\n";
      if (i + 1 < t.size() && t[i + 1] == '\r' && !(i + 2 < t.size() && t[i + 2] == '\n')) ++i;
    } else {
      out += t[i];
    }
  }
  return out;
}

std::string TomlSection::FullKey(std::string_view key) const {
  return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

int TomlSection::LineOf(std::string_view key) const {
  if (const toml::node* node = table_.get(key)) return static_cast<int>(node->source().begin.line);
  return static_cast<int>(table_.source().begin.line);
}

void TomlSection::Fail(std::string_view key, const std::string& message) const {
  throw ProjectError(PathToUtf8(file_), LineOf(key), FullKey(key), message);
}

void TomlSection::FailAt(const toml::node& node, std::string_view key,
                         const std::string& message) const {
  throw ProjectError(PathToUtf8(file_), static_cast<int>(node.source().begin.line), FullKey(key),
                     message);
}

const toml::node* TomlSection::Get(std::string_view key) {
  read_.insert(std::string(key));
  return table_.get(key);
}

std::string TomlSection::Utf8(std::string_view key, std::string fallback) {
  const toml::node* node = Get(key);
  if (!node) return fallback;
  const auto* s = node->as_string();
  if (!s) FailAt(*node, key, std::string("must be a text, not ") + TypeName(*node));
  const std::string& v = s->get();
  if (v.find('\0') != std::string::npos) FailAt(*node, key, "must not contain a NUL character");
  return v;
}

String TomlSection::Text(std::string_view key, std::string fallback) {
  const std::string utf8 = Utf8(key, std::move(fallback));
  std::string cp;
  if (!Utf8ToCp1252(utf8, cp)) {
    Fail(key, "holds a character that code page 1252 cannot represent");
  }
  return String(ToCrLf(cp));
}

String TomlSection::DisplayText(std::string_view key, std::string fallback) {
  return String(StoredUtf8Text(Utf8(key, std::move(fallback))));
}

bool TomlSection::Bool(std::string_view key, bool fallback) {
  const toml::node* node = Get(key);
  if (!node) return fallback;
  const auto* b = node->as_boolean();
  if (!b) FailAt(*node, key, std::string("must be true or false, not ") + TypeName(*node));
  return b->get();
}

int64_t TomlSection::Int(std::string_view key, int64_t min, int64_t max, int64_t fallback) {
  const toml::node* node = Get(key);
  if (!node) return fallback;
  const auto* i = node->as_integer();
  if (!i) FailAt(*node, key, std::string("must be an integer, not ") + TypeName(*node));
  const int64_t v = i->get();
  if (v < min || v > max) {
    FailAt(*node, key,
           "must be between " + std::to_string(min) + " and " + std::to_string(max) + ", not " +
               std::to_string(v));
  }
  return v;
}

double TomlSection::Real(std::string_view key, double fallback) {
  const toml::node* node = Get(key);
  if (!node) return fallback;
  if (const auto* i = node->as_integer()) return static_cast<double>(i->get());
  const auto* f = node->as_floating_point();
  if (!f) FailAt(*node, key, std::string("must be a number, not ") + TypeName(*node));
  return f->get();
}

uint32_t TomlSection::Color(std::string_view key, uint32_t fallback) {
  if (!Has(key)) {
    Accept(key);
    return fallback;
  }
  const std::string v = Utf8(key);
  unsigned r = 0, g = 0, b = 0;
  char end = 0;
  if (v.size() != 7 || v[0] != '#' ||
      std::sscanf(v.c_str() + 1, "%2x%2x%2x%c", &r, &g, &b, &end) != 3) {
    Fail(key, "must be a colour written \"#RRGGBB\", not \"" + v + "\"");
  }
  return r | (g << 8) | (b << 16);
}

int64_t TomlSection::Choice(std::string_view key,
                            std::initializer_list<std::pair<const char*, int64_t>> names,
                            int64_t fallback) {
  if (!Has(key)) {
    Accept(key);
    return fallback;
  }
  const std::string v = Utf8(key);
  std::string list;
  for (const auto& [name, value] : names) {
    if (v == name) return value;
    list += list.empty() ? "" : ", ";
    list += std::string("\"") + name + "\"";
  }
  Fail(key, "must be one of " + list + ", not \"" + v + "\"");
}

StoredDateTime TomlSection::Date(std::string_view key) {
  StoredDateTime d;
  const toml::node* node = Get(key);
  if (!node) return d;
  if (const auto* dt = node->as_date_time()) {
    const toml::date_time& v = dt->get();
    return {v.date.year, v.date.month, v.date.day, v.time.hour, v.time.minute, v.time.second};
  }
  if (const auto* date = node->as_date()) {
    const toml::date& v = date->get();
    return {v.year, v.month, v.day, -1, 0, 0};
  }
  FailAt(*node, key, "must be a date (2024-05-17) or date and time (2024-05-17T13:45:00)");
}

std::filesystem::path TomlSection::FilePath(std::string_view key) {
  const std::string name = Utf8(key);
  if (name.empty()) return {};
  std::filesystem::path p = std::filesystem::u8path(name);
  if (p.is_relative()) p = file_.parent_path() / p;
  return p;
}

std::string TomlSection::FileBytes(std::string_view key) {
  const std::filesystem::path p = FilePath(key);
  if (p.empty()) return {};
  std::ifstream in(p, std::ios::binary);
  if (!in) Fail(key, "names a file that cannot be read: " + PathToUtf8(p));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

const toml::table* TomlSection::Table(std::string_view key) {
  const toml::node* node = Get(key);
  if (!node) return nullptr;
  const auto* t = node->as_table();
  if (!t) FailAt(*node, key, std::string("must be a table, not ") + TypeName(*node));
  return t;
}

const toml::array* TomlSection::Array(std::string_view key) {
  const toml::node* node = Get(key);
  if (!node) return nullptr;
  const auto* a = node->as_array();
  if (!a) FailAt(*node, key, std::string("must be an array, not ") + TypeName(*node));
  return a;
}

void TomlSection::Require(bool present, std::string_view key, const std::string& message) {
  if (present || missing_) return;
  missing_.emplace(PathToUtf8(file_), LineOf(key), FullKey(key), message);
}

void TomlSection::Finish(TomlSection* parent) {
  for (auto&& [k, v] : table_) {
    if (!read_.count(std::string(k.str()))) {
      std::string message = "is not a known key here";
      if (const std::string near = NearestName(k.str(), read_); !near.empty())
        message += "; did you mean '" + near + "'?";
      throw ProjectError(PathToUtf8(file_), static_cast<int>(k.source().begin.line),
                         FullKey(k.str()), message);
    }
  }
  if (!missing_) return;
  if (!parent) throw *missing_;
  if (!parent->missing_) parent->missing_ = std::move(missing_);
}

namespace {

// Edits from a to b: insertions, deletions, replacements and swaps of two neighbours.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::string NearestName(std::string_view key, const std::set<std::string>& known) {
  const size_t most = key.size() <= 3 ? 1 : 2;
  std::string best;
  size_t best_distance = most + 1;
  for (const std::string& name : known) {
    const size_t distance = EditDistance(key, name);
    if (distance < best_distance) best = name, best_distance = distance;
  }
  return best;
}

}  // namespace tess::builder
