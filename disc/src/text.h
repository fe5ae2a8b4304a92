#pragma once
// Texts shared by the disc and archive readers: system errors, quoting, names and paths.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "runtime/src/sys/ascii.h"
#include "runtime/src/sys/utf8.h"

namespace recomp {

// The platform's description of an OS error: "No such file or directory (os error 2)".
std::string os_error_text(int error_number);
// A read that ended before the wanted bytes.
inline constexpr std::string_view kShortRead = "failed to fill whole buffer";
// A write that could not complete.
inline constexpr std::string_view kShortWrite = "failed to write whole buffer";

// The text in double quotes, with \ before " and \, and control characters escaped
// (\t, \r, \n, \0, otherwise \u{hex}). Invalid UTF-8 shows as U+FFFD.
std::string quote_text(std::string_view utf8);

// Each byte is the character of that code (ISO 8859-1), as UTF-8.
std::string latin1_to_utf8(std::string_view bytes);

// lossy_utf8 (shared with the runtime) comes from utf8.h.

// A path for messages: its bytes as UTF-8, invalid sequences replaced.
std::string display_path(const std::filesystem::path& path);


}  // namespace recomp
