/*
 * Serves message texts from a table indexed by number and then by language, and holds the small
 * rules for choosing a language and cleaning up line breaks. A file-level pointer links one table
 * to the corrupt-installer report, whose text is then fetched through the ordinary lookup.
 */
#include "package/language_table.h"

#include "core/fatal.h"

namespace tess {
namespace {

// Borrowed, not owned; null while no table is registered.
LanguageTable* g_corrupt_text_table = nullptr;

String CorruptTextFromTable() {
  if (!g_corrupt_text_table) return String();
  return g_corrupt_text_table->LookupMessage(kMessageCorruptInstaller);
}

}  // namespace

void LanguageTable::SetCurrentLanguage(int32_t index) {
  if (index >= 0 && index < names.Count()) current_ = index;
}

String LanguageTable::LookupMessage(int32_t number) {
  if (number < 0 || number >= messages.Count()) return String();
  Array<String>& entries = messages[number];
  // SetCurrentLanguage checks against names only, and a message may hold fewer entries than there
  // are names.
  if (current_ < 0 || current_ >= entries.Count()) return String();
  String& stored = entries[current_];
  if (expander_) expander_(stored);
  return stored;
}

String LanguageTable::StoredMessage(int32_t number, int32_t language) const {
  if (number < 0 || number >= messages.Count()) return String();
  const Array<String>& entries = messages[number];
  if (language < 0 || language >= entries.Count()) return String();
  return entries[language];
}

int32_t DefaultLanguageIndex(const Array<String>& names) {
  for (int32_t i = 0; i < names.Count(); ++i) {
    if (names[i].Equals("English")) return i;
  }
  return 0;
}

void NormalizeLineBreaks(String& text) {
  if (text.FindByte('\r') < 0 && text.FindByte('\n') < 0) return;
  String out;
  const int32_t n = text.length();
  for (int32_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '\r') {
      // CR LF stays; a lone CR gains its LF.
      out.Append("\r\n");
      if (i + 1 < n && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      // A lone LF, or LF CR, becomes one CR LF.
      out.Append("\r\n");
      // A CR that begins a CR LF pair is left for the next round: LF CR LF CR gives three breaks,
      // not two.
      if (i + 1 < n && text[i + 1] == '\r' && !(i + 2 < n && text[i + 2] == '\n')) ++i;
    } else {
      out.Append(c);
    }
  }
  text = std::move(out);
}

StartupLanguageChoice ChooseStartupLanguage(int32_t language_count, bool automatic_mode,
                                            int32_t language_page_style) {
  StartupLanguageChoice choice;
  // Otherwise page_template stays null, so callers have to test show_page first.
  if (language_count > 1 && !automatic_mode) {
    choice.show_page = true;
    choice.page_template = language_page_style == 1 ? "LanguageDlg" : "LanguageDlg3";
  }
  return choice;
}

void UseLanguageTableForCorruptText(LanguageTable* table) {
  g_corrupt_text_table = table;
  // Clearing the provider along with the pointer brings the built-in text back.
  SetCorruptTextProvider(table ? &CorruptTextFromTable : nullptr);
}

}  // namespace tess
