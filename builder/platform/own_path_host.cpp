#include <system_error>

#include "builder/platform/data_files.h"

namespace tess::builder {

std::filesystem::path OwnExecutablePath() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self;
}

}  // namespace tess::builder
