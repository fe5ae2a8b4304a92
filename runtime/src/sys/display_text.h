#pragma once
// Paths and other host bytes stay bytes; they become text only where a person reads them.
#include <filesystem>
#include <string>
#include <string_view>

#include "runtime/src/sys/utf8.h"

namespace recomp {

// Invalid UTF-8 shown as U+FFFD.
inline std::string display_text(std::string_view bytes) { return lossy_utf8(bytes); }
inline std::string display_text(const std::string& bytes) { return lossy_utf8(bytes); }
inline std::string display_text(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

}  // namespace recomp
