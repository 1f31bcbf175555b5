// Where the builder finds what it ships with: the engine that becomes every setup.exe
// and the message catalogues. It looks beside its own executable first (a release
// folder), then in the data folder of the prefix it is installed in
// (<prefix>/share/tessellon beside <prefix>/bin), then in the build tree it was built
// from, so an installed builder, an unpacked release and a developer's build all work
// without naming the engine.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace tess::builder {

// The places to look for `relative` (a file or folder name), in order.
std::vector<std::filesystem::path> DataCandidates(const std::filesystem::path& builder_dir,
                                                  const std::filesystem::path& data_from_bin,
                                                  const std::filesystem::path& relative,
                                                  const std::filesystem::path& build_tree);

// The engine's candidates for this builder, and the first one that exists.
std::vector<std::filesystem::path> EngineCandidates();
std::optional<std::filesystem::path> FindEngine();

// The catalogue folder: the first candidate that exists, else the build tree's.
std::filesystem::path FindCatalogDir();

// The path of the running executable; empty when the system does not tell.
std::filesystem::path OwnExecutablePath();

}  // namespace tess::builder
