// SHA-256 (FIPS 180-4), for the installer hash that package repositories check.
#pragma once

#include <string>
#include <string_view>

namespace tess::builder {

// The digest of the bytes as 64 upper-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace tess::builder
