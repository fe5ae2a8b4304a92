#pragma once
// UTF-8 checks for bytes that come from files, the environment and the guest.
#include <string>
#include <string_view>

namespace recomp {

bool is_valid_utf8(std::string_view bytes);

// Each maximal ill-formed subsequence becomes one U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace recomp
