/*
 * Stores and looks up environment names upper-cased, so %Path% and %PATH% find the same entry.
 */
#include "system/memory_system_facts.h"

namespace tess {

void MemorySystemFacts::SetEnvironment(const std::string& name, const String& value) {
  environment[String(name).Uppered().str()] = value;
}

String MemorySystemFacts::ShellFolder(int csidl) {
  auto it = shell_folders.find(csidl);
  return it == shell_folders.end() ? String() : it->second;
}

bool MemorySystemFacts::ExpandEnvironment(const String& text, String* out) {
  // The simulated failure leaves *out untouched.
  if (environment_fails) return false;
  *out = ExpandPercentNames(text, [&](const String& name, String* value) {
    auto it = environment.find(name.Uppered().str());
    // Returning false makes ExpandPercentNames keep the unknown name's text.
    if (it == environment.end()) return false;
    *value = it->second;
    return true;
  });
  return true;
}

}  // namespace tess
