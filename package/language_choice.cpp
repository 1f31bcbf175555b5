#include "package/language_choice.h"

namespace tess {
namespace {

constexpr uint16_t kPrimaryMask = 0x3FF;

// The code before its first "-": "pt" of "pt-BR".
String PrimaryCode(const String& code) {
  const int32_t dash = code.FindByte('-');
  return dash < 0 ? code : code.Left(dash);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

uint16_t ParseHexId(const String& text) {
  if (text.empty() || text.length() > 4) return 0;
  uint32_t value = 0;
  for (int32_t i = 0; i < text.length(); ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0) return 0;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return static_cast<uint16_t>(value);
}

int32_t FindRequested(const Array<LanguageId>& ids, const String& requested) {
  for (int32_t i = 0; i < ids.Count(); ++i) {
    if (ids[i].code.EqualsNoCase(requested.c_str())) return i;
  }
  const String primary = PrimaryCode(requested);
  for (int32_t i = 0; i < ids.Count(); ++i) {
    if (PrimaryCode(ids[i].code).EqualsNoCase(primary.c_str())) return i;
  }
  return -1;
}

int32_t FindUser(const Array<LanguageId>& ids, uint16_t user) {
  if (user == 0) return -1;
  for (int32_t i = 0; i < ids.Count(); ++i) {
    if (ids[i].id == user) return i;
  }
  for (int32_t i = 0; i < ids.Count(); ++i) {
    if (ids[i].id != 0 && (ids[i].id & kPrimaryMask) == (user & kPrimaryMask)) return i;
  }
  return -1;
}

}  // namespace

Array<LanguageId> ParseLanguageIds(const String& text) {
  Array<LanguageId> ids;
  if (text.empty()) return ids;
  for (const String& entry : text.Split(',')) {
    LanguageId id;
    const int32_t colon = entry.FindByte(':');
    id.code = colon < 0 ? entry : entry.Left(colon);
    if (colon >= 0) id.id = ParseHexId(entry.Mid(colon + 1));
    ids.Add(std::move(id));
  }
  return ids;
}

String FormatLanguageIds(const Array<LanguageId>& ids) {
  String out;
  for (int32_t i = 0; i < ids.Count(); ++i) {
    if (i > 0) out.Append(',');
    out.Append(ids[i].code);
    out.AppendFormat(":%04X", static_cast<unsigned>(ids[i].id));
  }
  return out;
}

int32_t ChooseStartLanguage(const Array<LanguageId>& ids, int32_t language_count,
                            const StartLanguageRequest& request, int32_t default_index) {
  if (ids.Count() != language_count || language_count < 2) return default_index;
  if (!request.requested_code.empty()) {
    const int32_t found = FindRequested(ids, request.requested_code);
    if (found >= 0) return found;
  }
  if (request.follow_user) {
    const int32_t found = FindUser(ids, request.user_language);
    if (found >= 0) return found;
  }
  return default_index;
}

bool IsRightToLeftLanguage(uint16_t id) {
  switch (id & kPrimaryMask) {
    case 0x01:  // Arabic
    case 0x0D:  // Hebrew
    case 0x20:  // Urdu
    case 0x29:  // Persian
    case 0x5A:  // Syriac
    case 0x65:  // Divehi
    case 0x63:  // Pashto
    case 0x80:  // Uyghur
    case 0x92:  // Central Kurdish
      return true;
    default:
      return false;
  }
}

}  // namespace tess
