// Reads arbitrary bytes as a project file. A project either loads or is refused with a
// ProjectError that names its file or one of the builder's catalogues it uses; any
// other way out (a crash, an overflow, another exception) is a finding. The project's folder holds
// two small files for the records to name; the message catalogues are the builder's own.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "builder/project/project.h"

namespace {

std::filesystem::path g_project;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/tmp/tess-fuzz-project-XXXXXX";
  if (!mkdtemp(folder)) std::abort();
  const std::filesystem::path dir = folder;
  std::ofstream(dir / "a.txt", std::ios::binary) << "a\r\n";
  std::ofstream(dir / "readme.txt", std::ios::binary) << "Read me.\r\n";
  g_project = dir / "project.toml";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    tess::builder::LoadProjectFromString(text, g_project, TESS_CATALOG_DIR);
  } catch (const tess::builder::ProjectError& e) {
    const std::filesystem::path named = e.file();
    if (named != g_project && named.parent_path() != TESS_CATALOG_DIR) std::abort();
  }
  return 0;
}
