#include "builder/platform/data_files.h"

#include <system_error>

// Set by the build: the data folder relative to the folder of the installed builder,
// and where the build tree keeps the engine and the catalogues.
#ifndef TESS_DATA_FROM_BIN
#define TESS_DATA_FROM_BIN "../share/tessellon"
#endif
#ifndef TESS_BUILD_TREE_ENGINE
#define TESS_BUILD_TREE_ENGINE "tessellon-engine.exe"
#endif
#ifndef TESS_DEFAULT_CATALOG_DIR
#define TESS_DEFAULT_CATALOG_DIR "catalog"
#endif

namespace tess::builder {
namespace {

constexpr const char* kEngineName = "tessellon-engine.exe";
constexpr const char* kCatalogName = "catalog";

std::vector<std::filesystem::path> Candidates(const char* name, const char* build_tree) {
  const std::filesystem::path self = OwnExecutablePath();
  if (self.empty()) return {build_tree};
  return DataCandidates(self.parent_path(), TESS_DATA_FROM_BIN, name, build_tree);
}

}  // namespace

std::vector<std::filesystem::path> DataCandidates(const std::filesystem::path& builder_dir,
                                                  const std::filesystem::path& data_from_bin,
                                                  const std::filesystem::path& relative,
                                                  const std::filesystem::path& build_tree) {
  return {builder_dir / relative, (builder_dir / data_from_bin / relative).lexically_normal(),
          build_tree};
}

std::vector<std::filesystem::path> EngineCandidates() {
  return Candidates(kEngineName, TESS_BUILD_TREE_ENGINE);
}

std::optional<std::filesystem::path> FindEngine() {
  std::error_code ec;
  for (const std::filesystem::path& p : EngineCandidates()) {
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return std::nullopt;
}

std::filesystem::path FindCatalogDir() {
  const std::vector<std::filesystem::path> places =
      Candidates(kCatalogName, TESS_DEFAULT_CATALOG_DIR);
  std::error_code ec;
  for (const std::filesystem::path& p : places) {
    if (std::filesystem::is_directory(p, ec)) return p;
  }
  return places.back();
}

}  // namespace tess::builder
