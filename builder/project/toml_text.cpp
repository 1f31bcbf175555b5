#include "builder/project/toml_text.h"

#include <string>

#include "builder/platform/utf8_path.h"
#include "builder/project/project.h"

namespace tess::builder {

int OverDeepKeyLine(std::string_view text) {
  int line = 1;
  int dots = 0;  // dots since the last character that ends a key or a value
  size_t i = 0;
  // Skips a string that starts at i (after its opening quote run), counting its lines.
  auto skip_string = [&](char quote) {
    const bool multi_line = text.substr(i, 3) == std::string(3, quote);
    i += multi_line ? 3 : 1;
    while (i < text.size()) {
      const char c = text[i];
      if (c == '\n') {
        ++line;
        if (!multi_line) return;  // an unterminated string: the parser reports it
      }
      if (c == '\\' && quote == '"') {
        if (i + 1 < text.size() && text[i + 1] == '\n') ++line;
        i += 2;
        continue;
      }
      if (c == quote && (!multi_line || text.substr(i, 3) == std::string(3, quote))) {
        i += multi_line ? 3 : 1;
        // A closing run may hold up to two more quotes of the content.
        while (multi_line && i < text.size() && text[i] == quote) ++i;
        return;
      }
      ++i;
    }
  };
  while (i < text.size()) {
    const char c = text[i];
    switch (c) {
      case '"':
      case '\'':
        skip_string(c);
        continue;
      case '#':
        while (i < text.size() && text[i] != '\n') ++i;
        continue;
      case '\n':
        ++line;
        dots = 0;
        break;
      case '=':
      case ',':
      case '[':
      case ']':
      case '{':
      case '}':
        dots = 0;
        break;
      case '.':
        if (++dots >= kMaxKeyParts) return line;
        break;
      default:
        break;
    }
    ++i;
  }
  return 0;
}

toml::table ParseProjectToml(std::string_view text, const std::filesystem::path& file) {
  if (const int line = OverDeepKeyLine(text)) {
    throw ProjectError(PathToUtf8(file), line, "",
                       "a dotted key of more than " + std::to_string(kMaxKeyParts) +
                           " parts; no key of a project is that deep");
  }
  try {
    return toml::parse(text, PathToUtf8(file));
  } catch (const toml::parse_error& e) {
    throw ProjectError(PathToUtf8(file), static_cast<int>(e.source().begin.line), "",
                       std::string(e.description()));
  }
}

}  // namespace tess::builder
