#pragma once
// The game's first archive taken from a disc of another language.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace recomp {

struct Language {
  std::string_view code;
  std::string_view name;
};

inline constexpr std::array<Language, 5> LANGUAGES = {{
    {"ENU", "English"},
    {"DEU", "Deutsch"},
    {"FRA", "Francais"},
    {"ESP", "Espanol"},
    {"ITA", "Italiano"},
}};

struct LanguageDiscKind {
  enum class Kind { Folder, Image, Unusable };
  Kind kind = Kind::Unusable;
  std::filesystem::path path;  // the folder or the image
};

// "" for a code outside LANGUAGES.
std::string_view language_display_name(std::string_view code);
LanguageDiscKind language_disc_kind(const std::string& disc);
// The regular file at a "/"-separated path under folder, each component matched without ASCII case.
std::optional<std::filesystem::path> locate_file_ignoring_case(const std::filesystem::path& folder,
                                                               std::string_view relative);
std::vector<Language> languages_on_disc(const std::string& disc);
// None when the pack is in use (or no code is chosen), else why not.
std::optional<std::string> setup_language_pack(const std::string& disc, const std::string& code,
                                               const std::filesystem::path& data_folder);
// The pack's host path for the game's own first archive, once a pack is in use.
std::optional<std::filesystem::path> redirect_language_pak(std::string_view guest_path);
// No pack in use any more. Only while nothing reads it: tests, each starting without one.
void forget_language_pack();

}  // namespace recomp
