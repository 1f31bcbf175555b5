// LanguageTable: the numbered user texts of the package in each of its languages.
//
// Every text the engine shows is a message number looked up in the current language.
// The package fills the table while its description is read; the uninstaller fills a
// one-language table from its record. Until then every lookup gives an empty text,
// which is why the earliest fatal texts are built in.
#pragma once

#include <cstdint>
#include <functional>

#include "core/containers.h"
#include "core/string.h"

namespace tess {

// Message numbers the package layer itself relies on.
inline constexpr int32_t kMessageWindowTitle = 0;
inline constexpr int32_t kMessageCorruptInstaller = 13;
inline constexpr int32_t kMessageErrorCaption = 21;

class LanguageTable {
 public:
  // Replaces "<product>", "<description>" and "<os>" in a text in place.
  using PlaceholderExpander = std::function<void(String& text)>;

  // Language names in package order.
  Array<String> names;
  // messages[number][language]: one text per language, indexed like names.
  Array<Array<String>> messages;

  int32_t LanguageCount() const { return names.Count(); }
  int32_t MessageCount() const { return messages.Count(); }
  int32_t current_language() const { return current_; }
  // Index into names; an index outside the table is ignored.
  void SetCurrentLanguage(int32_t index);

  void SetPlaceholderExpander(PlaceholderExpander expander) { expander_ = std::move(expander); }

  // The text of a message in the current language, with its placeholders replaced.
  // The replacement is made in the stored text, so it happens at the first fetch: a
  // product name that changes later does not reach a message already fetched. Numbers
  // outside the table, and a language without an entry, give an empty text.
  String LookupMessage(int32_t number);
  // The stored text without replacement (empty when absent).
  String StoredMessage(int32_t number, int32_t language) const;

  friend bool operator==(const LanguageTable& a, const LanguageTable& b) {
    return a.names == b.names && a.messages == b.messages && a.current_ == b.current_;
  }

 private:
  int32_t current_ = 0;
  PlaceholderExpander expander_;
};

// The first index whose name is exactly "English" (letter case significant), or 0.
int32_t DefaultLanguageIndex(const Array<String>& names);

// Turns every lone LF, lone CR and LF CR pair into CR LF; CR LF pairs stay.
void NormalizeLineBreaks(String& text);

// What the start-up language choice does. The page is shown only for a package with
// more than one language in an interactive run; the template depends on the page style.
struct StartupLanguageChoice {
  bool show_page = false;
  const char* page_template = nullptr;  // "LanguageDlg" for style 1, else "LanguageDlg3"
};
StartupLanguageChoice ChooseStartupLanguage(int32_t language_count, bool automatic_mode,
                                            int32_t language_page_style);

// Makes ReportCorrupt use message 13 of table (when not empty) as its format. The table
// must outlive the run; pass nullptr to return to the built-in English text.
void UseLanguageTableForCorruptText(LanguageTable* table);

}  // namespace tess
