#pragma once
// Small text routines beside the window code.
#include <string>
#include <string_view>

namespace recomp {

// Every code point 32..126 as itself, every other one (a whole UTF-8 sequence, or one invalid
// byte) as "?": SDL's debug text draws ASCII only.
void printable_ascii(std::string_view utf8, std::string& out);

}  // namespace recomp
