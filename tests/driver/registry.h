// Live registry reads for the tests: what the running session holds, before any
// flush to the prefix's .reg files (a flush would end the session, a reboot).
#pragma once

#include <string>

namespace tess::driver {

// root: "HKLM", "HKCU", "HKCR", "HKU" (or the long names); view: 0 for this 32-bit
// process's own view, 32 or 64 for that view of a 64-bit Windows.
// Each returns one JSON reply object.
std::string ReadRegistryValue(const std::wstring& root, const std::wstring& key,
                              const std::wstring& value, int view);
std::string ListRegistryKey(const std::wstring& root, const std::wstring& key, int view);

}  // namespace tess::driver
