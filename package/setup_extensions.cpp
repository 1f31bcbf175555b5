#include "package/setup_extensions.h"

#include "package/setup_stream.h"

namespace tess {
namespace {

struct NamedSetting {
  const char* name;
  String SetupExtensions::*value;
};

constexpr NamedSetting kSettings[] = {
    {"crash.vendor", &SetupExtensions::crash_vendor_name},
    {"crash.sender", &SetupExtensions::crash_sender_address},
    {"crash.endpoint", &SetupExtensions::crash_report_endpoint},
    {"exit.codes", &SetupExtensions::exit_codes},
    {"languages.ids", &SetupExtensions::language_ids},
    {"languages.start", &SetupExtensions::start_language},
};

}  // namespace

bool ReadSetupExtensions(SetupStreamReader& in, SetupExtensions& out) {
  // Bytes after the end marker that are not this block were always ignored; they
  // still are.
  uint32_t magic = 0, count = 0;
  if (in.remaining() < 4) return true;
  if (!in.U32(magic) || magic != kSetupExtensionsMagic) return true;
  if (!in.U32(count)) return false;
  // Every pair takes at least its two terminators.
  if (count > static_cast<uint32_t>(in.remaining()) / 2) return false;
  for (uint32_t i = 0; i < count; ++i) {
    String name, value;
    if (!in.Text(name) || !in.Text(value)) return false;
    for (const NamedSetting& setting : kSettings) {
      // A name that occurs twice keeps its later value.
      if (name == setting.name) out.*setting.value = std::move(value);
    }
  }
  return in.remaining() == 0;
}

void WriteSetupExtensions(SetupStreamWriter& out, const SetupExtensions& settings) {
  if (settings.empty()) return;
  uint32_t count = 0;
  // Each nonempty setting adds 1. The count must equal the pairs written below, since the reader
  // refuses both a missing pair and leftover bytes.
  for (const NamedSetting& setting : kSettings) count += !(settings.*setting.value).empty();
  out.U32(kSetupExtensionsMagic);
  out.U32(count);
  for (const NamedSetting& setting : kSettings) {
    const String& value = settings.*setting.value;
    if (value.empty()) continue;
    out.Text(setting.name);
    out.Text(value);
  }
}

}  // namespace tess
