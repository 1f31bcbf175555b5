/*
 * Reads live registry values and key listings, and returns success or failure alike as one
 * finished JSON object. Both entry points open their key through Key, which combines the root name
 * and the 32- or 64-bit view into one handle and closes it on every return path. ReadRegistryValue
 * then turns the raw bytes into text, a list, a number or hex by stored type and size, while
 * ListRegistryKey gathers names only.
 */
#include "tests/driver/registry.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "tests/driver/json.h"

namespace tess::driver {
namespace {

// Matches short and long root names without regard to case; an unknown name gives null, which
// Key::Open must catch before it calls the registry.
HKEY RootKey(const std::wstring& name) {
  struct Root {
    const wchar_t* short_name;
    const wchar_t* long_name;
    HKEY key;
  };
  static const Root kRoots[] = {
      {L"HKLM", L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
      {L"HKCU", L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
      {L"HKCR", L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
      {L"HKU", L"HKEY_USERS", HKEY_USERS},
  };
  for (const Root& r : kRoots) {
    if (lstrcmpiW(name.c_str(), r.short_name) == 0 || lstrcmpiW(name.c_str(), r.long_name) == 0) {
      return r.key;
    }
  }
  return nullptr;
}

REGSAM ViewFlag(int view) {
  if (view == 64) return KEY_WOW64_64KEY;
  if (view == 32) return KEY_WOW64_32KEY;
  return 0;
}

std::string Failure(const char* what, LONG code) {
  return JsonObject()
      .Add("ok", false)
      .Add("error", code == ERROR_FILE_NOT_FOUND ? "not found" : what)
      .Add("code", static_cast<int64_t>(code))
      .Finish();
}

class Key {
 public:
  LONG Open(const std::wstring& root, const std::wstring& path, int view) {
    HKEY base = RootKey(root);
    // An unknown root goes out through the same failure reply as a system error, with this code in
    // it.
    if (!base) return ERROR_INVALID_PARAMETER;
    return RegOpenKeyExW(base, path.c_str(), 0, KEY_READ | ViewFlag(view), &key_);
  }
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

const char* TypeName(DWORD type) {
  switch (type) {
    case REG_SZ:
      return "REG_SZ";
    case REG_EXPAND_SZ:
      return "REG_EXPAND_SZ";
    case REG_MULTI_SZ:
      return "REG_MULTI_SZ";
    case REG_DWORD:
      return "REG_DWORD";
    case REG_QWORD:
      return "REG_QWORD";
    case REG_BINARY:
      return "REG_BINARY";
    case REG_NONE:
      return "REG_NONE";
    default:
      return "other";
  }
}

// Strings as stored, without the terminator that the writer may or may not have put.
std::wstring StoredText(const std::vector<BYTE>& data) {
  // The size in bytes is rounded down to whole characters: 7 stored bytes give 3 characters, and
  // the odd byte is dropped.
  std::wstring text(data.size() / sizeof(wchar_t), L'\0');
  if (!text.empty()) memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

// Splits at the null characters between strings. StoredText has already cut the closing ones, so
// "a", null, "b", null, null gives "a" and "b" with no empty entry at the end.
std::vector<std::wstring> MultiText(const std::vector<BYTE>& data) {
  std::wstring all = StoredText(data);
  std::vector<std::wstring> parts;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find(L'\0', start);
    if (end == std::wstring::npos) end = all.size();
    parts.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string Hex(const std::vector<BYTE>& data) {
  std::string out;
  char two[3];
  for (BYTE b : data) {
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

}  // namespace

std::string ReadRegistryValue(const std::wstring& root, const std::wstring& key,
                              const std::wstring& value, int view) {
  Key k;
  if (LONG e = k.Open(root, key, view)) return Failure("cannot open key", e);
  DWORD type = 0;
  DWORD size = 0;
  // This first call, without a buffer, asks only for the size. If the value grows before the
  // second call, that call fails and the reply is an error, not cut data.
  LONG e = RegQueryValueExW(k.get(), value.c_str(), nullptr, &type, nullptr, &size);
  if (e) return Failure("cannot read value", e);
  std::vector<BYTE> data(size);
  e = RegQueryValueExW(k.get(), value.c_str(), nullptr, &type, data.data(), &size);
  if (e) return Failure("cannot read value", e);
  // The second call reports what it really wrote, which may be less than was first asked for.
  data.resize(size);

  JsonObject o;
  o.Add("ok", true).Add("type", TypeName(type)).Add("size", static_cast<int64_t>(size));
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    o.Add("data", StoredText(data));
  } else if (type == REG_MULTI_SZ) {
    o.AddStrings("data", MultiText(data));
  } else if (type == REG_DWORD && size == 4) {
    // Unsigned, so 0xFFFFFFFF goes out as 4294967295 and not as -1.
    uint32_t v;
    memcpy(&v, data.data(), 4);
    o.Add("data", static_cast<int64_t>(v));
  } else if (type == REG_QWORD && size == 8) {
    int64_t v;
    memcpy(&v, data.data(), 8);
    o.Add("data", v);
  } else {
    // Other types land here, as does a DWORD or QWORD whose size does not fit its type, so no
    // stored bytes are lost: 01 ff becomes "01ff".
    o.Add("data", Hex(data).c_str());
  }
  return o.Finish();
}

std::string ListRegistryKey(const std::wstring& root, const std::wstring& key, int view) {
  Key k;
  if (LONG e = k.Open(root, key, view)) return Failure("cannot open key", e);
  std::vector<std::wstring> keys;
  std::vector<std::wstring> values;
  wchar_t name[16384];
  for (DWORD i = 0;; ++i) {
    // The call overwrites length with the name's own length, so the full buffer size must be set
    // again for each name.
    DWORD length = 16384;
    if (RegEnumKeyExW(k.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr)) break;
    keys.emplace_back(name, length);
  }
  for (DWORD i = 0;; ++i) {
    DWORD length = 16384;
    if (RegEnumValueW(k.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr)) break;
    values.emplace_back(name, length);
  }
  return JsonObject()
      .Add("ok", true)
      .AddStrings("keys", keys)
      .AddStrings("values", values)
      .Finish();
}

}  // namespace tess::driver
