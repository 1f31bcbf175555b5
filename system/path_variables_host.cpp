#include <cstdlib>

#include "system/memory_system_facts.h"
#include "system/os_info.h"

namespace tess {

namespace {

// Linux builds of portable code: no shell folders or Windows directories; the
// environment is the process's own.
class HostSystemFacts : public MemorySystemFacts {
 public:
  HostSystemFacts() : MemorySystemFacts(DefaultRegistry()) {}
  bool ExpandEnvironment(const String& text, String* out) override {
    *out = ExpandPercentNames(text, [](const String& name, String* value) {
      const char* found = std::getenv(name.c_str());
      if (!found) return false;
      *value = found;
      return true;
    });
    return true;
  }
  bool Is64BitWindows() override { return tess::Is64BitWindows(); }
};

}  // namespace

SystemFacts& DefaultSystemFacts() {
  static HostSystemFacts facts;
  return facts;
}

}  // namespace tess
