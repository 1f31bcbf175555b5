// Reads arbitrary bytes as a decoded setup description. A description that reads
// without a corrupt code must write back to the same stored fields.
#include <cstdint>
#include <cstdlib>

#include "package/setup_data.h"

namespace {

class FuzzHooks : public tess::SetupDataHooks {
 public:
  void CreateInstallerWindow(const tess::SetupData&) override {}
  bool IsServer2003OrLaterNotXp() override { return true; }
  bool DisableFsRedirection() override { return true; }
  // "<os>" for the Windows folder keeps the install directory as it was read.
  tess::String WindowsDirectory() override { return "<os>"; }
  tess::String ProgramFilesFolder() override { return "C:\\Program Files (x86)"; }
  tess::String CommonAppDataFolder() override { return "C:\\ProgramData"; }
  tess::String CommonFilesFolder() override { return "C:\\Common Files"; }
  tess::String UserProgramsFolder() override { return "C:\\Users\\U\\AppData\\Local\\Programs"; }
  void ExpandPathVariables(tess::String&, const tess::SetupData&) override {}
  void ExpandTextPlaceholders(tess::String&, const tess::SetupData&) override {}
  tess::String ResolvePath(const tess::String& path, const tess::String&) override { return path; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  FuzzHooks hooks;
  tess::SetupReadOptions options;
  options.verify_checksum = false;
  tess::SetupData first;
  if (tess::ReadSetupData(data, static_cast<int32_t>(size), options, hooks, first) != 0) return 0;
  // The hooks change nothing, so the defaults the reader applied are the only change:
  // what the writer makes of the result must read back and write to the same bytes.
  const tess::String bytes = tess::WriteSetupData(first);
  tess::SetupData second;
  if (tess::ReadSetupData(bytes.bytes(), bytes.length(), options, hooks, second) != 0) std::abort();
  if (!(tess::WriteSetupData(second) == bytes)) std::abort();
  return 0;
}
