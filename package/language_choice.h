// Which language a run starts in when the package names its languages: each entry of
// the language table carries a code ("de", "pt-BR") and a Windows language id (0x0407),
// written by the builder as "de:0407,pt-BR:0416" in the table's order.
//
// The run starts in the language that /lang: asks for (its code exactly, letter case
// aside, else the first of the same primary language: "pt" finds "pt-BR"); otherwise,
// for a package that follows the user, in the one whose id is the user's UI language,
// else the first of its primary language; otherwise as every package does, in English
// when there is one, else in the first language.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "core/string.h"

namespace tess {

struct LanguageId {
  String code;
  uint16_t id = 0;  // 0: not known
  friend bool operator==(const LanguageId&, const LanguageId&) = default;
};

// Reads "code:hex,code:hex". An entry without a readable id keeps its code with id 0.
Array<LanguageId> ParseLanguageIds(const String& text);
String FormatLanguageIds(const Array<LanguageId>& ids);

struct StartLanguageRequest {
  String requested_code;       // /lang:, empty when not given
  bool follow_user = false;    // the package starts in the user's language
  uint16_t user_language = 0;  // the user's UI language id
};

// The index the run starts in. Ids that do not describe every language of the table
// are ignored, and default_index (English, else 0) is kept.
int32_t ChooseStartLanguage(const Array<LanguageId>& ids, int32_t language_count,
                            const StartLanguageRequest& request, int32_t default_index);

// Arabic, Hebrew, Persian, Urdu and the other scripts written right to left.
bool IsRightToLeftLanguage(uint16_t id);

}  // namespace tess
