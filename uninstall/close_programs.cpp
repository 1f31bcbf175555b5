// The program sweeps: windows of programs that must not run while the product is
// removed are asked to close, or the user is asked to close them.
#include "ui/message_box.h"
#include "uninstall/removal.h"

namespace tess {
namespace {

constexpr unsigned kRetryCancel = 0x5;

// A pattern beginning with "*" must occur in the name; any other must equal it.
bool PatternMatches(const String& pattern, const String& name) {
  if (pattern.empty()) return true;
  if (pattern.StartsWith('*')) return name.Contains(pattern.c_str() + 1);
  return name == pattern;
}

}  // namespace

const AutoCloseEntry* MatchAutoClose(const Array<AutoCloseEntry>& entries, uint8_t mask,
                                     const ProgramWindow& window) {
  if (window.own_process) return nullptr;
  for (const AutoCloseEntry& entry : entries) {
    if (!(entry.phase & mask)) continue;
    if (entry.class_pattern.empty() && entry.title_pattern.empty()) continue;
    if (PatternMatches(entry.class_pattern, window.class_name) &&
        PatternMatches(entry.title_pattern, window.title)) {
      return &entry;
    }
  }
  return nullptr;
}

bool CloseListedPrograms(Removal& r, uint8_t mask) {
  if (r.dat.auto_close.empty()) return true;
  for (const ProgramWindow& window : r.system.TopLevelWindows()) {
    const AutoCloseEntry* entry = MatchAutoClose(r.dat.auto_close, mask, window);
    if (!entry) continue;
    if (entry->action != 2) {
      r.system.CloseProgramWindow(window.handle, entry->action == 1);
      continue;
    }
    while (r.system.WindowExists(window.handle)) {
      String text = r.MessageWith(99, entry->program_name);
      ExpandTextPlaceholders(text, r.facts, r.path_context);
      if (r.ui.Box(text, r.Message(55), kRetryCancel | kBoxIconExclamation) == kBoxCancel) {
        if (!r.automatic_mode) {
          r.ui.Box(r.Message(101), r.Message(55), kBoxTypeOk | kBoxIconExclamation);
        }
        r.cancelled = true;
        return false;
      }
    }
  }
  return true;
}

}  // namespace tess
