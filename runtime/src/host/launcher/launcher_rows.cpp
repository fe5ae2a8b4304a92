#include "runtime/src/host/launcher/launcher_rows.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "runtime/src/host/language_pack/language_pack.h"
#include "runtime/src/host/launcher/path_choices.h"
#include "runtime/src/loader/folder_check.h"
#include "runtime/src/sys/stop.h"
#include "runtime/src/sys/utf8.h"

namespace recomp {
namespace {

using Kind = LauncherRow::Kind;

constexpr std::array<std::string_view, 18> kDebugNames = {
    "Folder", "File", "Patch", "Scale", "Drawing", "Display", "Renderer", "Language", "LanguagePack",
    "Switch", "Mod", "Files", "SkipLauncher", "Hotkeys", "Advanced", "Back", "Start", "Quit"};

constexpr std::array<std::string_view, 18> kLabels = {"Game files",
                                                      "Choose a disc image or game file",
                                                      "Add patch 1.02",
                                                      "3D resolution",
                                                      "3D drawn by",
                                                      "Display",
                                                      "Renderer",
                                                      "Text language",
                                                      "Language",
                                                      "",
                                                      "",
                                                      "Files kept",
                                                      "Skip launcher next time",
                                                      "Hotkeys...",
                                                      "Advanced settings...",
                                                      "Back",
                                                      "Start game",
                                                      "Quit"};

bool has_glide(const GameDescription& description) {
  return std::any_of(description.renderers.begin(), description.renderers.end(),
                     [](const RendererChoice& r) { return equals_ignoring_ascii_case(r.name, "glide"); });
}

bool option_hidden(const LauncherOption& option) { return option.flags[1] == 1; }

std::vector<LauncherRow> advanced_rows(const GameDescription& description) {
  std::vector<LauncherRow> rows;
  if (has_glide(description)) rows.push_back({Kind::Drawing});
  if (description.renderers.size() >= 2) rows.push_back({Kind::Renderer});
  for (size_t i = 0; i < description.options.size(); ++i)
    if (description.options[i].flags[0] != 0 && !option_hidden(description.options[i])) rows.push_back({Kind::Mod, i});
  rows.push_back({Kind::Files});
  return rows;
}

bool patch_row_wanted(const GameDescription& description, const LauncherSettings& settings) {
  // The cached CD answer first: the folder check hashes every module.
  const std::optional<GameFilesStatus> cd = cd_patch_status_text(description, settings.folder, settings.patch);
  if (!cd) return false;
  if (cd->text != "That file isn't the UK patch 1.02" && cd->text != "CD + patch: installed at start" &&
      cd->text != "CD found, needs patch 1.02")
    return false;
  return check_game_folder(description, settings.folder).has_value();
}

const LauncherOption& option_at(const GameDescription& description, size_t i) {
  if (i >= description.options.size()) stop("launcher option index outside the game's options");
  return description.options[i];
}

// Non-negative remainder of value + step.
uint64_t cycle(uint64_t value, int step, size_t count) {
  const auto n = static_cast<int64_t>(count);
  const int64_t moved = (static_cast<int64_t>(value % count) + step) % n;
  return static_cast<uint64_t>(moved < 0 ? moved + n : moved);
}

}  // namespace

std::string row_debug_name(const LauncherRow& row) {
  std::string name(kDebugNames[static_cast<size_t>(row.kind)]);
  if (row.kind == Kind::Switch || row.kind == Kind::Mod) name += "(" + std::to_string(row.index) + ")";
  return name;
}

std::string_view row_label(const GameDescription& description, const LauncherRow& row) {
  if (row.kind == Kind::Switch) {
    if (row.index >= description.switches.size()) stop("launcher switch index outside the game's switches");
    return description.switches[row.index].label;
  }
  if (row.kind == Kind::Mod) return option_at(description, row.index).label;
  return kLabels[static_cast<size_t>(row.kind)];
}

std::vector<LauncherRow> launcher_rows(const GameDescription& description, const LauncherSettings& settings,
                                       bool advanced) {
  std::vector<LauncherRow> extra = advanced_rows(description);
  if (advanced) {
    extra.push_back({Kind::Back});
    return extra;
  }
  std::vector<LauncherRow> rows = {{Kind::Folder}, {Kind::File}};
  if (patch_row_wanted(description, settings)) rows.push_back({Kind::Patch});
  if (has_glide(description)) rows.push_back({Kind::Scale});
  rows.push_back({Kind::Display});
  if (description.languages.size() >= 2) rows.push_back({Kind::Language});
  rows.push_back({Kind::LanguagePack});
  for (size_t i = 0; i < description.switches.size(); ++i) rows.push_back({Kind::Switch, i});
  for (size_t i = 0; i < description.options.size(); ++i)
    if (description.options[i].flags[0] == 0 && !option_hidden(description.options[i]))
      rows.push_back({Kind::Mod, i});
  rows.push_back({Kind::SkipLauncher});
  rows.push_back({Kind::Hotkeys});
  if (!extra.empty()) rows.push_back({Kind::Advanced});
  rows.push_back({Kind::Start});
  rows.push_back({Kind::Quit});
  return rows;
}

std::optional<size_t> find_row(std::span<const LauncherRow> rows, LauncherRow::Kind kind) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].kind == kind) return i;
  return std::nullopt;
}

bool renderer_entry_is_software(std::span<const RendererChoice> renderers, uint64_t index) {
  return index < renderers.size() && equals_ignoring_ascii_case(renderers[index].name, "software");
}

std::optional<std::string> draw_value_row(const LauncherRow& row, const GameDescription& description,
                                          const LauncherSettings& settings) {
  const bool software = renderer_entry_is_software(description.renderers, settings.renderer);
  std::optional<std::string> value;
  switch (row.kind) {
    case Kind::Scale:
      if (!software)
        value = std::to_string(640 * uint64_t{settings.scale}) + " x " + std::to_string(480 * uint64_t{settings.scale});
      break;
    case Kind::Drawing:
      if (!software) value = settings.processor_drawing ? "CPU" : "GPU (OpenGL)";
      break;
    case Kind::Display:
      value = settings.fullscreen ? "Fullscreen" : "Window";
      break;
    case Kind::Renderer:
      if (settings.renderer < description.renderers.size())
        value = std::string(description.renderers[settings.renderer].name);
      break;
    case Kind::Language:
      if (settings.language < description.languages.size())
        value = std::string(description.languages[settings.language].name);
      break;
    case Kind::LanguagePack:
      if (settings.language_pack.empty()) {
        value = "As installed";
      } else {
        std::string text(language_display_name(settings.language_pack));
        const std::filesystem::path disc(settings.language_disc);
        if (disc.has_filename())
          text += " (" + shorten_from_left(lossy_utf8(disc.filename().native()), 12) + ")";
        value = text;
      }
      break;
    case Kind::Switch:
      if (row.index >= settings.switches.size()) stop("launcher switch index outside the settings");
      value = settings.switches[row.index] ? "On" : "Off";
      break;
    case Kind::Mod: {
      const LauncherOption& option = option_at(description, row.index);
      if (row.index >= settings.option_values.size()) stop("launcher option index outside the settings");
      const uint64_t chosen = settings.option_values[row.index];
      if (chosen < option.choices.size()) value = std::string(option.choices[chosen]);
      break;
    }
    case Kind::Files:
      value = settings.files_in_xdg ? "Home (XDG)" : "Beside program";
      break;
    case Kind::SkipLauncher:
      value = settings.skip_launcher ? "On" : "Off";
      break;
    default:
      break;
  }
  if (!value) return std::nullopt;
  return "< " + *value + " >";
}

TwoLines split_folder_text(std::string_view text) {
  // Character boundaries, so a line never splits a UTF-8 sequence.
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  size_t c = starts.size();
  if (c <= 48) return {std::string(text), ""};
  std::string shortened;
  if (c > 96) {
    shortened = "..." + std::string(text.substr(starts[c - 93]));
    text = shortened;
    starts.clear();
    for (size_t i = 0; i < text.size(); ++i)
      if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    c = starts.size();
  }
  size_t r = 48;
  for (size_t j = 47; j + 49 >= c; --j) {
    const char ch = text[starts[j]];
    if (ch == '/' || ch == '\\') {
      r = j + 1;
      break;
    }
    if (j == 0) break;
  }
  return {std::string(text.substr(0, starts[r])), std::string(text.substr(starts[r]))};
}

float row_spacing(size_t rows, bool advanced) {
  const size_t first = advanced ? 0 : 1;
  const size_t below = rows > first ? rows - first : 0;
  return std::min(124.0f / static_cast<float>(std::max<size_t>(below, 1)), 20.0f);
}

RowBox row_box(size_t index, size_t rows, bool advanced) {
  const size_t first = advanced ? 0 : 1;
  if (index < first) return {34, 46};
  const float spacing = row_spacing(rows, advanced);
  return {86 + static_cast<float>(index - first) * spacing, spacing - std::max(spacing / 10, 1.0f)};
}

std::optional<size_t> row_at(float x, float y, size_t rows, bool advanced) {
  if (x < 12 || x >= 308) return std::nullopt;
  for (size_t i = 0; i < rows; ++i) {
    const RowBox box = row_box(i, rows, advanced);
    if (y >= box.top && y < box.top + box.height) return i;
  }
  return std::nullopt;
}

int click_step(float x, const std::optional<std::string>& value) {
  if (!value) return 0;
  const float v = 304 - 8 * static_cast<float>(value->size());
  if (x >= v - 8 && x < v + 12) return -1;
  if (x >= 292 && x < 312) return 1;
  return 0;
}

LauncherInput launcher_input_of(const SDL_Event& event) {
  using K = LauncherInput::Kind;
  const auto with = [](K kind, int amount) {
    LauncherInput out;
    out.kind = kind;
    out.amount = amount;
    return out;
  };
  LauncherInput in;
  switch (event.type) {
    case SDL_EVENT_QUIT:
      in.kind = K::Escape;
      in.quit = true;
      break;
    case SDL_EVENT_KEY_DOWN:
      switch (event.key.key) {
        case SDLK_RETURN:
        case SDLK_SPACE:
          in.kind = K::Activate;
          break;
        case SDLK_ESCAPE:
          in.kind = K::Escape;
          break;
        case SDLK_RIGHT:
          in = with(K::Step, 1);
          break;
        case SDLK_LEFT:
          in = with(K::Step, -1);
          break;
        case SDLK_DOWN:
          in = with(K::Move, 1);
          break;
        case SDLK_UP:
          in = with(K::Move, -1);
          break;
        default:
          break;
      }
      break;
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
      switch (event.gbutton.button) {
        case SDL_GAMEPAD_BUTTON_SOUTH:
          in.kind = K::Activate;
          break;
        case SDL_GAMEPAD_BUTTON_EAST:
          in.kind = K::Escape;
          break;
        case SDL_GAMEPAD_BUTTON_START:
          in.kind = K::PadStart;
          break;
        case SDL_GAMEPAD_BUTTON_DPAD_UP:
          in = with(K::Move, -1);
          break;
        case SDL_GAMEPAD_BUTTON_DPAD_DOWN:
          in = with(K::Move, 1);
          break;
        case SDL_GAMEPAD_BUTTON_DPAD_LEFT:
          in = with(K::Step, -1);
          break;
        case SDL_GAMEPAD_BUTTON_DPAD_RIGHT:
          in = with(K::Step, 1);
          break;
        default:
          break;
      }
      break;
    case SDL_EVENT_GAMEPAD_ADDED:
      in.kind = K::OpenPad;
      in.pad = event.gdevice.which;
      break;
    case SDL_EVENT_DROP_FILE:
      if (event.drop.data) {
        in.kind = K::Drop;
        in.path = lossy_utf8(event.drop.data);
      }
      break;
    case SDL_EVENT_MOUSE_MOTION:
      in.kind = K::Select;
      in.x = event.motion.x;
      in.y = event.motion.y;
      break;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
      in.kind = K::Click;
      in.x = event.button.x;
      in.y = event.button.y;
      break;
    default:
      break;
  }
  return in;
}

void apply_row_step(const GameDescription& description, LauncherSettings& settings, const LauncherRow& row, int step,
                    bool status_good) {
  const bool software = renderer_entry_is_software(description.renderers, settings.renderer);
  const int on = step == 0 ? 1 : step;
  switch (row.kind) {
    case Kind::Scale:
      if (!software) {
        const int s = static_cast<int>(settings.scale) + on;
        settings.scale = static_cast<uint32_t>(s < 1 ? 6 : s > 6 ? 1 : s);
      }
      break;
    case Kind::Drawing:
      if (!software) settings.processor_drawing = !settings.processor_drawing;
      break;
    case Kind::Display:
      settings.fullscreen = !settings.fullscreen;
      break;
    case Kind::Renderer:
      if (!description.renderers.empty()) settings.renderer = cycle(settings.renderer, on, description.renderers.size());
      break;
    case Kind::Language:
      if (!description.languages.empty()) settings.language = cycle(settings.language, on, description.languages.size());
      break;
    case Kind::LanguagePack: {
      const std::vector<std::string> choices = disc_language_choices(settings.language_disc);
      size_t current = 0;
      for (size_t i = 0; i < choices.size(); ++i)
        if (equals_ignoring_ascii_case(choices[i], settings.language_pack)) {
          current = i;
          break;
        }
      settings.language_pack = choices[cycle(current, on, choices.size())];
      break;
    }
    case Kind::Switch:
      if (row.index >= settings.switches.size()) stop("launcher switch index outside the settings");
      settings.switches[row.index] = !settings.switches[row.index];
      break;
    case Kind::Mod: {
      const LauncherOption& option = option_at(description, row.index);
      if (row.index >= settings.option_values.size()) stop("launcher option index outside the settings");
      if (!option.choices.empty())
        settings.option_values[row.index] = cycle(settings.option_values[row.index], on, option.choices.size());
      break;
    }
    case Kind::Files:
      settings.files_in_xdg = !settings.files_in_xdg;
      break;
    case Kind::SkipLauncher:
      if (status_good) settings.skip_launcher = !settings.skip_launcher;
      break;
    default:
      break;
  }
}

}  // namespace recomp
