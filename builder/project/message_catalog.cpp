/*
 * Reads message catalogs, one language to a TOML file, and merges them into the table of a
 * package. CatalogFiles lists the files of a folder, LoadMessageCatalog reads one, and
 * LanguageIdsOf and MakeLanguageTable take the loaded list. The order of that list matters: its
 * first catalog fills the gaps of the others, and CatalogFiles puts English there.
 */
#include "builder/project/message_catalog.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "builder/platform/utf8_path.h"
#include "builder/project/project_toml.h"
#include "builder/project/toml_text.h"
#include "package/language_choice.h"

namespace tess::builder {

void ReadMessageTable(TomlSection& section, std::map<int32_t, String>& messages) {
  for (auto&& [key, node] : section.table()) {
    const std::string name(key.str());
    int32_t number = -1;
    // At most four digits, so stoi can neither fail nor overflow; any other key leaves number at
    // -1 and is refused below.
    if (!name.empty() && name.size() <= 4 &&
        name.find_first_not_of("0123456789") == std::string::npos) {
      number = std::stoi(name);
    }
    if (number < 0 || number >= kMaxMessages)
      section.Fail(name, "must be a message number 0..9999");
    messages[number] = section.DisplayText(name);
  }
  section.Finish();
}

MessageCatalog LoadMessageCatalog(const std::filesystem::path& file) {
  // Read here rather than by the TOML library, which opens its path as a narrow
  // string (the ANSI code page on Windows).
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ProjectError(PathToUtf8(file), 0, "", "cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  const toml::table root = ParseProjectToml(text.str(), file);
  TomlSection top(root, "", file);
  MessageCatalog catalog;
  catalog.language = top.DisplayText("language");
  if (catalog.language.empty()) top.Fail("language", "must name the language");
  // The code comes from the file name: de.toml gives "de".
  catalog.code = PathToUtf8(file.stem());
  catalog.language_id = static_cast<uint16_t>(top.Int("language_id", 0, 0xFFFF, 0));
  if (const toml::table* table = top.Table("messages")) {
    TomlSection messages(*table, "messages", file);
    ReadMessageTable(messages, catalog.messages);
  }
  top.Finish();
  return catalog;
}

std::vector<std::filesystem::path> CatalogFiles(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.path().extension() == ".toml" && entry.is_regular_file(ec)) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    // English goes first and the rest follow by file name, so de, en, fr become en, de, fr and the
    // order does not depend on the file system.
    const bool a_english = a.stem() == "en", b_english = b.stem() == "en";
    if (a_english != b_english) return a_english;
    return a.filename() < b.filename();
  });
  return files;
}

String LanguageIdsOf(const std::vector<MessageCatalog>& catalogs) {
  Array<LanguageId> ids;
  for (const MessageCatalog& c : catalogs) ids.Add(LanguageId{String(c.code), c.language_id});
  return FormatLanguageIds(ids);
}

LanguageTable MakeLanguageTable(const std::vector<MessageCatalog>& catalogs) {
  LanguageTable table;
  int32_t count = 0;
  for (const MessageCatalog& c : catalogs) {
    table.names.Add(c.language);
    // The map is sorted, so its last key is the highest number. Messages 0 and 5 alone make six
    // rows, since a row's position is its message number.
    if (!c.messages.empty()) count = std::max(count, c.messages.rbegin()->first + 1);
  }
  for (int32_t number = 0; number < count; ++number) {
    Array<String>& texts = table.messages.Emplace();
    for (const MessageCatalog& c : catalogs) {
      const String* text = nullptr;
      // The language's own text is tried first, then that of the first catalog. A text that is
      // present but empty counts as found; one missing from both becomes an empty string, which
      // keeps a column for each language.
      for (const MessageCatalog* source : {&c, &catalogs.front()}) {
        auto it = source->messages.find(number);
        if (!text && it != source->messages.end()) text = &it->second;
      }
      texts.Add(text ? *text : String());
    }
  }
  // Done after the loop above has added the names, because the index is chosen from them.
  table.SetCurrentLanguage(DefaultLanguageIndex(table.names));
  return table;
}

}  // namespace tess::builder
