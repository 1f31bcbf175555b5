#include "builder/project/project_toml.h"

#include <cstdio>
#include <fstream>
#include <sstream>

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
  const std::string utf8 = Utf8(key, std::move(fallback));
  std::string cp;
  if (Utf8ToCp1252(utf8, cp)) return String(ToCrLf(cp));
  return String("\xEF\xBB\xBF" + ToCrLf(utf8));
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

void TomlSection::Finish() const {
  for (auto&& [k, v] : table_) {
    if (!read_.count(std::string(k.str()))) {
      throw ProjectError(PathToUtf8(file_), static_cast<int>(k.source().begin.line),
                         FullKey(k.str()), "is not a known key here");
    }
  }
}

}  // namespace tess::builder
