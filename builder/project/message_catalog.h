// Message catalogues: the numbered texts the engine shows, one TOML file per language
// (builder/catalog/en.toml, de.toml, fr.toml), so a translator edits one file.
//
//   language = "Deutsch"         # the name written into the package, in its own letters
//   language_id = 0x0407         # the Windows language id (optional)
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
  // The language's name (code page 1252 or UTF-8 with mark), its code (the catalogue's
  // name: "de", "pt-BR") and its Windows language id (0: not known).
  String language;
  std::string code;
  uint16_t language_id = 0;
  std::map<int32_t, String> messages;  // number -> text (code page 1252 or UTF-8 with mark)
};

// Loads one catalogue file; its code is the file's name without ".toml". Throws
// ProjectError naming the file, line and key.
MessageCatalog LoadMessageCatalog(const std::filesystem::path& file);

// The catalogues of a folder, English first, then by code: what `use = ["auto"]` takes.
std::vector<std::filesystem::path> CatalogFiles(const std::filesystem::path& dir);

// The codes and ids of the catalogues, in order, as the package names its languages.
String LanguageIdsOf(const std::vector<MessageCatalog>& catalogs);

// The language table of a package: one language per catalogue, in order. Message
// numbers run from 0 to the highest number any catalogue has; a message that a
// language lacks takes the text of the first catalogue.
LanguageTable MakeLanguageTable(const std::vector<MessageCatalog>& catalogs);

}  // namespace tess::builder
