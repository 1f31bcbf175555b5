/*
 * Creates a fresh folder under the temporary folder, named from 64 random bits, and draws another
 * name when one is taken.
 */
#include <random>

#include "system/file_layer.h"
#include "system/path.h"
#include "system/private_folder.h"

namespace tess {

String UnpredictableName(const char* prefix) {
  std::random_device source;
  uint64_t value = (uint64_t{source()} << 32) | source();
  return String::Format("%s%016llx", prefix, static_cast<unsigned long long>(value));
}

uint32_t CreatePrivateTempFolder(FileSystem& fs, String* path) {
  String root = fs.TempFolder();
  if (root.empty()) return syserr::kPathNotFound;
  for (int attempt = 0; attempt < 8; ++attempt) {
    String folder = JoinPath(root, UnpredictableName("tess"));
    uint32_t error = fs.CreateFolder(folder);
    if (error == 0) {
      *path = folder;
      return 0;
    }
    // Only a taken name is worth another draw; a different error is returned at once, with path
    // left untouched.
    if (error != syserr::kAlreadyExists && error != syserr::kFileExists) return error;
  }
  return syserr::kAlreadyExists;
}

}  // namespace tess
