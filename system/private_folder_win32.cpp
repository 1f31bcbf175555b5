/*
 * Creates a temporary folder whose access list is set in the same call that creates it, so there
 * is no moment when it exists with inherited rights. On the NT family the user's SID is turned
 * into a descriptor text, then into a binary descriptor that each creation attempt shares. Other
 * systems get a folder without a descriptor.
 */
#include <windows.h>
// clang-format off
#include <sddl.h>
// clang-format on

#include "core/wide_text.h"
#include "system/file_layer.h"
#include "system/path.h"
#include "system/private_folder.h"
#include "system/security.h"

extern "C" BOOLEAN NTAPI SystemFunction036(PVOID buffer, ULONG length);  // RtlGenRandom

namespace tess {

String UnpredictableName(const char* prefix) {
  uint64_t value = 0;
  if (!SystemFunction036(&value, sizeof(value))) {
    // Without the random source the name is still unique, only guessable; the folder's
    // security and the exclusive creation keep it safe.
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    value = (uint64_t(GetCurrentProcessId()) << 40) ^ uint64_t(counter.QuadPart);
  }
  return String::Format("%s%016llx", prefix, static_cast<unsigned long long>(value));
}

uint32_t CreatePrivateTempFolder(FileSystem& fs, String* path) {
  String root = fs.TempFolder();
  if (root.empty()) return ERROR_PATH_NOT_FOUND;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (fs.IsNtFamily()) {
    String sid = CurrentUserSid();
    // Without a SID the user's entry cannot be written, so the call fails before anything is
    // created.
    if (sid.empty()) return ERROR_NO_SUCH_USER;
    std::wstring text = ToWideText(PrivateFolderSecurity(sid));
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
      return GetLastError();
    }
  }
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor, FALSE};
  uint32_t error = ERROR_ALREADY_EXISTS;
  // The starting error lets the first attempt run. Only a name collision repeats the loop, and
  // after eight of them that error is returned.
  for (int attempt = 0; attempt < 8 && error == ERROR_ALREADY_EXISTS; ++attempt) {
    String folder = JoinPath(root, UnpredictableName("tess"));
    if (CreateDirectoryW(ToWideText(folder).c_str(), descriptor ? &attributes : nullptr)) {
      *path = folder;
      error = 0;
    } else {
      error = GetLastError();
    }
  }
  // The conversion allocated the descriptor with LocalAlloc, so it is released here on success and
  // failure alike.
  if (descriptor) LocalFree(descriptor);
  return error;
}

}  // namespace tess
