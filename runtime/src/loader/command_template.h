#pragma once
// The game's command-line template cut into words.
#include <span>
#include <string_view>
#include <vector>

#include "runtime/src/loader/game_description.h"

namespace recomp {

// The words of the template (cut at Unicode white space, no quoting), leaving out every word
// equal to the command text of a renderer or a language with A-Z folded (equal byte length).
std::vector<std::string_view> split_command_template(std::string_view text, std::span<const RendererChoice> renderers,
                                                     std::span<const LanguageChoice> languages);

// Unicode White_Space, by code point.
bool is_unicode_white_space(char32_t c);

// The text without Unicode white space at either end.
std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace recomp
