#include "builder/platform/file_walk.h"

namespace tess::builder {

std::vector<std::filesystem::path> RegularFilesBelow(const std::filesystem::path& folder,
                                                     std::error_code& ec) {
  std::vector<std::filesystem::path> files;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file()) files.push_back(it->path());
  }
  return files;
}

std::chrono::sys_seconds ModificationSeconds(const std::filesystem::path& file,
                                             std::error_code& ec) {
  const auto t = std::filesystem::last_write_time(file, ec);
  if (ec) return {};
  return std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(t));
}

}  // namespace tess::builder
