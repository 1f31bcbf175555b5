/*
 * Gives portable code a shell without links: each write reports failure, so callers take their
 * failure path, and the association notice does nothing.
 */
#include "system/shell_link.h"

namespace tess {
namespace {

class NoShellLinks : public ShellLinks {
 public:
  bool SaveLink(const String&, const LinkProperties&) override { return false; }
  bool WriteProfileString(const String&, const String&, const String&, const String&) override {
    return false;
  }
};

}  // namespace

ShellLinks& SystemShellLinks() {
  static NoShellLinks links;
  return links;
}

}  // namespace tess

namespace tess {

void NotifyAssociationsChanged() {}

}  // namespace tess
