#include "builder/output/report_text.h"

#include "core/string.h"

namespace tess::builder {

std::string PackageTextUtf8(std::string_view text) {
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  if (text.starts_with(kUtf8Mark)) return std::string(text.substr(kUtf8Mark.size()));
  // Bytes 0x80 to 0x9F that 1252 leaves unassigned come out as the C1 controls.
  String wide, utf8;
  if (!String::ToWide(text.data(), static_cast<int32_t>(text.size()), 1252, wide) ||
      !String::FromWide(reinterpret_cast<const char16_t*>(wide.bytes()), wide.length() / 2,
                        kCodePageUtf8, nullptr, utf8)) {
    return std::string(text);
  }
  return utf8.str();
}

std::string FileNameUtf8(std::string_view stored) {
  return stored.starts_with('|') ? std::string(stored.substr(1)) : PackageTextUtf8(stored);
}

}  // namespace tess::builder
