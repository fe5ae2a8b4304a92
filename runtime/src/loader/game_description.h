#pragma once
// Everything that makes the generic runtime run one particular game: a static, read-only
// record that the game-specific part hands to start-up. Texts and lists are views; the game's
// own record points at static data, tests build theirs at run time.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/src/cpu/dispatch_map.h"
#include "runtime/src/pe/pe_image.h"

namespace recomp {

struct CpuContext;

// One module file of the game.
struct ModuleSpec {
  std::string_view file;    // relative to the game folder, "/" between folders
  std::string_view sha256;  // accepted digests: 64 lower-case hex characters each, one blank between
  std::string_view label;   // version note for the launcher, "" for none
  uint64_t base;            // guest address the image is rebased to
};

// A game option the launcher shows; the overrides read the chosen index.
struct LauncherOption {
  std::string_view key;
  std::string_view label;
  std::span<const std::string_view> choices;
  uint64_t default_index;
  std::array<uint8_t, 2> flags;  // the second: the option also has a hotkey
};

// A runtime argument that sets a guest word to 1 before the entry point runs.
struct GameSwitch {
  std::string_view word;  // matched ASCII-case-insensitively
  uint32_t address;
  // Shown by the launcher only.
  std::string_view label;
  bool default_on;
};

// A word appended to the game's command line when chosen.
struct RendererChoice {
  std::string_view command;
  std::string_view name;
};
struct LanguageChoice {
  std::string_view command;
  std::string_view name;
};

// Two lines for the launcher's footer.
struct LauncherWarning {
  std::string first;
  std::string second;
};

// Looks at the game folder for the chosen language (its name, or "").
using StatusHook = std::optional<LauncherWarning> (*)(std::string_view folder, std::string_view language);

// CD-music file prefix, chosen by a guest word's value (address 0: the fallback).
struct MusicTrackSet {
  std::string_view prefix;
  uint32_t address;
  uint32_t value;
};

struct RegistryDefault {
  std::string_view path;
  std::string_view value;
};

struct GameDescription {
  std::string_view title;
  std::string_view version;
  std::string_view requirement;
  std::string_view command_line;  // with "{desktop-width}" and "{desktop-height}"
  std::span<const GameSwitch> switches;
  std::span<const RendererChoice> renderers;
  std::span<const LanguageChoice> languages;
  std::span<const LauncherOption> options;
  std::span<const StatusHook> status_hooks;
  std::span<const ModuleSpec> modules;  // the first is the EXE
  std::span<const DispatchEntry> dispatch;
  std::span<const uint8_t> icon;  // 64 x 64 pixels, RGBA, top row first
  std::span<const MusicTrackSet> music_track_sets;
  std::span<const RegistryDefault> registry_defaults;
  std::string_view short_name;
  std::string_view launcher_style;  // "name=value;..."
  // What the game's own code needs of its images at load, both optional: entries at addresses
  // the image headers give (the modules' entry points), added before the dispatch map is built;
  // and a look at the images once they are placed and their imports bound.
  void (*add_image_entries)(std::span<const LoadedModule> modules, std::vector<DispatchEntry>& entries) = nullptr;
  void (*images_bound)(CpuContext& c, std::span<const LoadedModule> modules) = nullptr;
};

// The first answer of the description's status hooks, in list order. A language index beyond
// the list passes an empty name.
std::optional<LauncherWarning> evaluate_status_hooks(const GameDescription& description, std::string_view folder,
                                                     uint64_t language_index);

// The dispatch list of a game: the module lists joined, each override standing at its address.
struct MergedDispatch {
  std::vector<DispatchEntry> entries;
  // The module natives that overrides displaced, by address: what each override calls inside.
  std::vector<DispatchEntry> displaced;
  // Addresses that more than one module list claims (a build fault, reported by a check test).
  std::vector<uint64_t> duplicates;
};
MergedDispatch merge_dispatch(std::span<const std::span<const DispatchEntry>> module_lists,
                              std::span<const DispatchEntry> overrides);

// The module native that the override at address displaced, or none.
GuestFn replaced_body(const MergedDispatch& merged, uint64_t address);

}  // namespace recomp
