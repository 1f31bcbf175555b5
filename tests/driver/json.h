// The driver's wire format: a request is one JSON array per line, a reply one JSON
// object per line.
//
// Requests hold only strings, integers, booleans and null, so the reader handles
// exactly those. Strings are UTF-16 inside the driver (the wide Win32 functions take
// them as they are); the writer escapes everything outside printable ASCII, so the
// replies survive any code page between Wine and the test.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tess::driver {

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString };
  Kind kind = Kind::kNull;
  bool boolean = false;
  int64_t number = 0;
  std::wstring text;
};

// Parses `["command", arg, ...]`; nothing when the line is not such an array.
std::optional<std::vector<JsonValue>> ParseRequest(const std::string& line);

// Builds one reply object field by field.
class JsonObject {
 public:
  JsonObject& Add(const char* key, const std::wstring& value);
  JsonObject& Add(const char* key, const char* value);
  JsonObject& Add(const char* key, int64_t value);
  JsonObject& Add(const char* key, uint32_t value) { return Add(key, int64_t{value}); }
  JsonObject& Add(const char* key, int value) { return Add(key, int64_t{value}); }
  JsonObject& Add(const char* key, bool value);
  JsonObject& AddRaw(const char* key, const std::string& json);  // an already-encoded value
  JsonObject& AddStrings(const char* key, const std::vector<std::wstring>& values);
  std::string Finish() const { return body_ + "}"; }

 private:
  void Key(const char* key);
  std::string body_ = "{";
};

// `[obj, obj, ...]` from finished objects.
std::string JsonArray(const std::vector<std::string>& encoded);

// A quoted JSON string.
std::string JsonString(const std::wstring& text);

}  // namespace tess::driver
