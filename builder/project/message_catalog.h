// Message catalogues: the numbered texts the engine shows, one TOML file per language
// (builder/catalog/en.toml, de.toml, fr.toml), so a translator edits one file.
//
//   language = "Deutsch"         # the name written into the package
//   [messages]
//   0 = "<product> Setup"
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "package/language_table.h"

namespace tess::builder {

struct MessageCatalog {
  String language;                     // code page 1252
  std::map<int32_t, String> messages;  // number -> text (code page 1252 or UTF-8 with mark)
};

// Loads one catalogue file. Throws ProjectError naming the file, line and key.
MessageCatalog LoadMessageCatalog(const std::filesystem::path& file);

// The language table of a package: one language per catalogue, in order. Message
// numbers run from 0 to the highest number any catalogue has; a message that a
// language lacks takes the text of the first catalogue.
LanguageTable MakeLanguageTable(const std::vector<MessageCatalog>& catalogs);

}  // namespace tess::builder
