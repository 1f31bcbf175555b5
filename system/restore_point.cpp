/*
 * Prepares the texts that go with a restore point: the UTF-16 description and the message for a
 * failed status.
 */
#include "system/restore_point.h"

namespace tess {

std::u16string RestorePointDescription(const String& description) {
  String wide;
  const bool utf8 = description.StartsWith('|');
  const String text = utf8 ? description.Mid(1) : description;
  // A leading "|" marks UTF-8 and is not part of the text; a failed conversion gives an empty
  // description.
  if (!String::ToWide(text.data(), text.length(), utf8 ? kCodePageUtf8 : kCodePageDefault, wide)) {
    return std::u16string();
  }
  // The wide text counts its length in bytes, so 20 bytes make 10 units.
  std::u16string out(reinterpret_cast<const char16_t*>(wide.data()), wide.length() / 2);
  if (out.size() > kRestorePointDescriptionMax) out.resize(kRestorePointDescriptionMax);
  return out;
}

String RestorePointFailureText(uint32_t status, const String& system_text) {
  if (status == 1058) return "System Restore is turned off.";
  return String::Format("Failed, code %u: %s", status, system_text.c_str());
}

}  // namespace tess
