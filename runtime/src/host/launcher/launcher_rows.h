#pragma once
// The rows of the launcher's Main and Advanced screens: which rows, their values, where they lie
// and what a step or an activation does. No window is needed for any of it.
#include <SDL3/SDL_events.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/src/host/launcher/game_status.h"
#include "runtime/src/host/launcher/settings.h"
#include "runtime/src/loader/game_description.h"

namespace recomp {

struct LauncherRow {
  enum class Kind : uint8_t {
    Folder, File, Patch, Scale, Drawing, Display, Renderer, Language, LanguagePack, Switch, Mod, Files,
    SkipLauncher, Hotkeys, Advanced, Back, Start, Quit
  };
  Kind kind = Kind::Folder;
  size_t index = 0;  // Switch and Mod only

  bool operator==(const LauncherRow&) const = default;
};

// "Scale", "Mod(2)", ...
std::string row_debug_name(const LauncherRow& row);
std::string_view row_label(const GameDescription& description, const LauncherRow& row);

std::vector<LauncherRow> launcher_rows(const GameDescription& description, const LauncherSettings& settings,
                                       bool advanced);
std::optional<size_t> find_row(std::span<const LauncherRow> rows, LauncherRow::Kind kind);

bool renderer_entry_is_software(std::span<const RendererChoice> renderers, uint64_t index);
// "< value >", or none for a row without a value.
std::optional<std::string> draw_value_row(const LauncherRow& row, const GameDescription& description,
                                          const LauncherSettings& settings);

// The folder text on two lines of at most 48 characters.
struct TwoLines {
  std::string first;
  std::string second;
};
TwoLines split_folder_text(std::string_view text);

// A row's box in logical pixels.
struct RowBox {
  float top = 0;
  float height = 0;
};
float row_spacing(size_t rows, bool advanced);
RowBox row_box(size_t index, size_t rows, bool advanced);
// The row under the pointer, if any.
std::optional<size_t> row_at(float x, float y, size_t rows, bool advanced);
// What a click at x does to a row with that value text: -1, +1, or 0 to activate.
int click_step(float x, const std::optional<std::string>& value);

// One event's meaning on the Main and Advanced screens.
struct LauncherInput {
  enum class Kind { None, Activate, Escape, Step, Move, PadStart, Select, Click, OpenPad, Drop };
  Kind kind = Kind::None;
  int amount = 0;      // Step and Move
  bool quit = false;   // Escape from a quit event
  float x = 0, y = 0;  // Select and Click, logical
  uint32_t pad = 0;    // OpenPad
  std::string path;    // Drop
};
// The event already in render coordinates.
LauncherInput launcher_input_of(const SDL_Event& event);

// A row's effect on the settings for a step (-1, +1; 0 for activation). Dialogs, screens, start
// and quit are the loop's.
void apply_row_step(const GameDescription& description, LauncherSettings& settings, const LauncherRow& row, int step,
                    bool status_good);

}  // namespace recomp
