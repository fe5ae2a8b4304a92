#pragma once
// Paths and other host bytes stay bytes; they become text only where a person reads them.
#include <filesystem>
#include <string>
#include <string_view>

namespace recomp {

// Each maximal ill-formed subsequence becomes one U+FFFD.
std::string display_text(std::string_view bytes);
inline std::string display_text(const std::string& bytes) { return display_text(std::string_view(bytes)); }
inline std::string display_text(const std::filesystem::path& path) { return display_text(std::string_view(path.native())); }

}  // namespace recomp
