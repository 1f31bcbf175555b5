#include "package/execution_level.h"

#include <cstring>

#include "package/pe_resources.h"
#include "package/setup_data.h"

namespace tess {
namespace {

constexpr char kElement[] = "<requestedExecutionLevel";
constexpr char kAttribute[] = "level=\"";
constexpr ExecutionLevel kLevels[] = {ExecutionLevel::kAsInvoker, ExecutionLevel::kHighestAvailable,
                                      ExecutionLevel::kRequireAdministrator};

size_t Find(const uint8_t* text, size_t size, size_t from, const char* needle) {
  const size_t n = std::strlen(needle);
  for (size_t i = from; n <= size && i <= size - n; ++i) {
    if (std::memcmp(text + i, needle, n) == 0) return i;
  }
  return size;
}

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

const char* ExecutionLevelName(ExecutionLevel level) {
  switch (level) {
    case ExecutionLevel::kHighestAvailable:
      return "highestAvailable";
    case ExecutionLevel::kRequireAdministrator:
      return "requireAdministrator";
    case ExecutionLevel::kAsInvoker:
      break;
  }
  return "asInvoker";
}

InstallScope ScopeOfPackage(uint32_t product_flags2) {
  if (product_flags2 & kFlag2AskScope) return InstallScope::kAsk;
  if (product_flags2 & kFlag2PerUser) return InstallScope::kUser;
  return InstallScope::kMachine;
}

ExecutionLevel InstallerLevel(uint8_t admin_requirement, InstallScope scope) {
  if (scope != InstallScope::kMachine) return ExecutionLevel::kAsInvoker;
  if (admin_requirement == 2 || admin_requirement == 3) return ExecutionLevel::kHighestAvailable;
  return ExecutionLevel::kRequireAdministrator;
}

ExecutionLevel RemovalLevel(bool per_user) {
  return per_user ? ExecutionLevel::kAsInvoker : ExecutionLevel::kRequireAdministrator;
}

bool FindManifestLevel(const uint8_t* image, size_t size, ManifestLevelField* field) {
  pe::ResourceSpan manifest;
  if (!pe::FindResourceData(image, size, pe::kResourceTypeManifest, &manifest)) return false;
  const uint8_t* text = image + manifest.offset;
  const size_t n = manifest.size;
  const size_t element = Find(text, n, 0, kElement);
  if (element == n) return false;
  size_t end = element;
  while (end < n && text[end] != '>') ++end;
  const size_t attribute = Find(text, end, element, kAttribute);
  if (attribute == end) return false;
  const size_t value = attribute + std::strlen(kAttribute);
  size_t close = value;
  while (close < end && text[close] != '"') ++close;
  if (close == end) return false;
  bool known = false;
  for (ExecutionLevel level : kLevels) {
    const char* name = ExecutionLevelName(level);
    if (close - value == std::strlen(name) && std::memcmp(text + value, name, close - value) == 0) {
      field->level = level;
      known = true;
    }
  }
  if (!known) return false;
  size_t stop = close + 1;
  while (stop < end && IsBlank(text[stop])) ++stop;
  // Keep one blank before a following attribute, so the element stays well formed.
  if (stop < end && text[stop] != '/' && stop > close + 1) --stop;
  field->offset = manifest.offset + attribute;
  field->width = stop - attribute;
  return true;
}

bool WriteManifestLevel(uint8_t* image, const ManifestLevelField& field, ExecutionLevel level) {
  const char* name = ExecutionLevelName(level);
  const size_t needed = std::strlen(kAttribute) + std::strlen(name) + 1;
  if (needed > field.width) return false;
  uint8_t* out = image + field.offset;
  std::memcpy(out, kAttribute, std::strlen(kAttribute));
  std::memcpy(out + std::strlen(kAttribute), name, std::strlen(name));
  out[needed - 1] = '"';
  std::memset(out + needed, ' ', field.width - needed);
  return true;
}

}  // namespace tess
