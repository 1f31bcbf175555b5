// Settings of this engine that the description's fixed fields have no room for. They
// travel after the description's end marker as a tagged block, which engines that do
// not know it never read, so every package without such settings stays byte for byte
// what it was.
//
// Layout: the magic 0x31585354 ("TSX1"), a u32 count, then count pairs of texts
// (name, value). Names this engine does not know are skipped, so a later engine can
// add settings that an older one ignores.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace tess {

class SetupStreamReader;
class SetupStreamWriter;

inline constexpr uint32_t kSetupExtensionsMagic = 0x31585354;
inline constexpr char kConventionalExitCodes[] = "conventional";
inline constexpr char kStartInUserLanguage[] = "user";

struct SetupExtensions {
  // The crash report: the vendor named in the report dialog, the address the report is
  // sent from (empty: sending is off) and the form-mail endpoint (empty: sending is
  // off). Set by the publisher in the project file.
  String crash_vendor_name;
  String crash_sender_address;
  String crash_report_endpoint;
  // How the engine's exit code tells the run's end: "conventional" (0 success, 3010
  // restart needed, 1602 cancelled, 1603 failed) or empty (1 after every installation,
  // 0 after a removal). Set by the publisher in the project file.
  String exit_codes;
  // The table's languages by code and Windows language id, in the table's order
  // ("en:0409,de:0407,ja:0411"), so that one can be chosen by the user's language or
  // by /lang:. Written for a package of more than one language.
  String language_ids;
  // "user": the run starts in the language that matches the user's language. Empty:
  // in English when the package has it, else in the first language.
  String start_language;

  bool ConventionalExitCodes() const { return exit_codes == kConventionalExitCodes; }
  bool empty() const {
    return crash_vendor_name.empty() && crash_sender_address.empty() &&
           crash_report_endpoint.empty() && exit_codes.empty() && language_ids.empty() &&
           start_language.empty();
  }
  friend bool operator==(const SetupExtensions&, const SetupExtensions&) = default;
};

// Reads the block that follows the end marker. Nothing left, or bytes that do not
// start with the magic (which older packages may carry and engines always ignored):
// no settings, true. A block with the magic whose count the remaining bytes cannot
// hold, a cut pair or bytes after the last pair: false.
bool ReadSetupExtensions(SetupStreamReader& in, SetupExtensions& out);

// Appends the block, or nothing when every setting is at its default.
void WriteSetupExtensions(SetupStreamWriter& out, const SetupExtensions& settings);

}  // namespace tess
