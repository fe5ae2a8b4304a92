#pragma once
// Letter case and white space of UTF-8 texts as the settings and the installers need them.
// Case maps ASCII and Latin-1 letters and leaves every other character as it is: titles and
// language codes are ASCII and disc names are Latin-1, where this equals full case mapping.
#include <string>
#include <string_view>

namespace recomp {

std::string text_lower(std::string_view utf8);
std::string text_upper(std::string_view utf8);
// Unicode white space removed from both ends.
std::string_view trim_unicode_space(std::string_view utf8);

}  // namespace recomp
