// Paths as the builder's texts hold them: UTF-8, whatever the system. On Windows a
// std::filesystem::path made from or turned into a narrow string uses the ANSI code
// page, which loses every character outside it; these two convert through UTF-8.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tess::builder {

std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string PathToUtf8(const std::filesystem::path& path);

}  // namespace tess::builder
