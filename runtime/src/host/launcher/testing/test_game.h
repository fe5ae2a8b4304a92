#pragma once
// A game description for tests: the real title, requirement and options, and three modules whose
// accepted digests are those of seeded module bytes ("1.02" build; "old" is another seed).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/src/loader/game_description.h"

namespace recomp::testing {

enum class Build { v102, old, other_language };

inline constexpr std::string_view kModuleFiles[3] = {"vorn2.exe", "vorn/gamex86.dll", "vorn/cgamex86.dll"};

// The three module files' bytes of one build.
std::vector<uint8_t> module_bytes(Build build, size_t index);
const GameDescription& test_game();

// Writes the three modules of a build under folder ("vorn2.exe", "vorn/..."), spelled as given.
void write_game_folder(const std::filesystem::path& folder, Build build,
                       const std::string_view (&names)[3] = kModuleFiles);

// Sets HOME, XDG_CONFIG_HOME, XDG_DATA_HOME (absolute, under root) and APPIMAGE (root/beside/app)
// and the kept process arguments; the folders are made, and files are kept beside the program.
void use_test_environment(const std::filesystem::path& root, std::vector<std::string> arguments = {});

// Sets an environment variable for the process and for SDL, which reads the environment from
// a copy of its own, taken once per process (SDL_GetPrefPath reads XDG_DATA_HOME there).
void set_test_variable(const char* name, const std::filesystem::path& value);

// The run log in root/log, and its text.
void open_test_log(const std::filesystem::path& root);
std::string log_text();
size_t count_of(std::string_view haystack, std::string_view needle);

}  // namespace recomp::testing
