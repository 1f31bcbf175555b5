/*
 * Supplies the component services for a host build, where nothing can be registered: each call
 * that returns a value answers with the failure value of its own return type, and the font
 * broadcast does nothing, so callers follow their ordinary failure paths.
 */
#include "system/components.h"

namespace tess {
namespace {

class NoComponents : public ComponentServices {
 public:
  // The result stays unwritten, so a caller may read it only after kCalled.
  ComRegistration RegisterComServer(const String&, int32_t*) override {
    return ComRegistration::kLoadFailed;
  }
  int32_t RunRegsvr32(const String&, bool) override { return -1; }
  CallOutcome RegisterTypeLibrary(const String&) override { return CallOutcome::kFailed; }
  bool BindImage(const String&, bool) override { return false; }
  bool AddFont(const String&) override { return false; }
  void BroadcastFontChange() override {}
  uint32_t InstallMsiPackage(const String&, int32_t, void*, const String&) override {
    return kMsiLibraryMissing;
  }
  DeviceSetup DeviceSetupState() override { return DeviceSetup::kNoLibrary; }
  CallOutcome CopyOemInf(const String&, String*) override { return CallOutcome::kFailed; }
};

}  // namespace

ComponentServices& SystemComponents() {
  static NoComponents components;
  return components;
}

}  // namespace tess
