#include "runtime/src/host/launcher/launcher_screens.h"

#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "runtime/src/host/hotkeys/hotkeys.h"
#include "runtime/src/host/launcher/launcher_draw.h"
#include "runtime/src/host/launcher/launcher_style.h"
#include "runtime/src/sys/run_log.h"
#include "runtime/src/sys/utf8.h"

namespace recomp {

std::atomic<bool> LAUNCHER_PICTURE_MODE{false};

namespace {

using Kind = LauncherRow::Kind;

float text_width(std::string_view text) { return 8.0f * static_cast<float>(text.size()); }
float centred(std::string_view text) { return (320 - text_width(text)) / 2; }

// Words into lines of at most width characters (a longer word is a line of its own).
std::vector<std::string> wrapped(std::string_view text, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  while (!text.empty()) {
    const size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > width) lines.push_back(std::exchange(line, {}));
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// A warning whose lines fit is drawn as they are; a longer one in the small size, word-wrapped
// over the footer's height.
void draw_footer_warning(const LauncherSdl& sdl, const LauncherWarning& warning, uint32_t colour) {
  if (text_width(warning.first) <= 304 && text_width(warning.second) <= 304) {
    draw_launcher_text(sdl, warning.first, colour, centred(warning.first), 214);
    draw_launcher_text(sdl, warning.second, colour, centred(warning.second), 226);
    return;
  }
  constexpr float kSmall = 0.75f;
  const std::string all = warning.second.empty() ? warning.first : warning.first + " " + warning.second;
  const std::vector<std::string> lines = wrapped(all, 52);
  sdl.SDL_SetRenderScale(sdl.renderer, kSmall, kSmall);
  float y = 210;
  for (size_t i = 0; i < lines.size() && i < 3; ++i, y += 9) {
    const float x = (320 - 6.0f * static_cast<float>(lines[i].size())) / 2;
    draw_launcher_text(sdl, lines[i], colour, x / kSmall, y / kSmall);
  }
  sdl.SDL_SetRenderScale(sdl.renderer, 1, 1);
}

}  // namespace

TwoLines footer_hints(const GameDescription& description, const LauncherSettings& settings,
                      const GameFilesStatus& status, bool advanced) {
  TwoLines lines;
  if (renderer_entry_is_software(description.renderers, settings.renderer)) {
    lines.first = "Software draws 3D at 640 x 480";
  } else if (settings.processor_drawing && settings.scale > 3) {
    lines.first = "Higher 3D resolutions need a fast CPU";
  } else if (!settings.language_disc.empty()) {
    lines.first = "Drop a disc image or folder here";
  } else if (status.good) {
    lines.first = "More languages: choose the CD above";
  } else {
    lines.first = "Drop a disc image or folder here";
  }
  lines.second = advanced ? "Arrows/d-pad, Enter/A, Esc to go back" : "Arrows/d-pad, Enter/A, Esc to quit";
  return lines;
}

void draw_main_screen(const LauncherSdl& sdl, const GameDescription& description, const LauncherSettings& settings,
                      const GameFilesStatus& status, const std::optional<LauncherWarning>& warning,
                      std::span<const LauncherRow> rows, size_t selection, bool advanced) {
  const LauncherStyle& st = launcher_style();
  const uint32_t text = packed_colour(st.text), dim = packed_colour(st.dim), value = packed_colour(st.value);
  draw_launcher_backdrop(sdl);
  draw_title_bar(sdl, upper_ascii(description.title), description.version);
  if (advanced) {
    draw_launcher_text(sdl, "Advanced settings", text, 16, 38);
    draw_launcher_text(sdl, "The defaults suit most machines.", dim, 16, 51);
    draw_launcher_text(sdl, "Change them if the game runs badly.", dim, 16, 64);
  }
  const bool software = renderer_entry_is_software(description.renderers, settings.renderer);
  for (size_t i = 0; i < rows.size(); ++i) {
    const LauncherRow& row = rows[i];
    const RowBox box = row_box(i, rows.size(), advanced);
    draw_row_box(sdl, 12, box.top, 296, box.height, i == selection);
    const float y = box.top + (box.height - 8) / 2;
    const std::string_view label = row_label(description, row);
    switch (row.kind) {
      case Kind::Folder: {
        draw_launcher_text(sdl, label, text, 16, box.top + 4);
        draw_launcher_text(sdl, "Choose folder...", dim, 176, box.top + 4);
        const TwoLines lines = split_folder_text(folder_text_for_saving(settings.folder));
        sdl.SDL_SetRenderScale(sdl.renderer, 0.75f, 0.75f);
        draw_launcher_text(sdl, lines.first, value, 16 / 0.75f, (box.top + 15) / 0.75f);
        draw_launcher_text(sdl, lines.second, value, 16 / 0.75f, (box.top + 23) / 0.75f);
        sdl.SDL_SetRenderScale(sdl.renderer, 1, 1);
        draw_launcher_text(sdl, shorten_from_left(status.text, 36),
                           packed_colour(status.good ? st.good : st.bad), 16, box.top + 34);
        break;
      }
      case Kind::Patch:
        draw_launcher_text(sdl, label, text, 16, y);
        if (const std::string name = lossy_utf8(std::filesystem::path(settings.patch).filename().native()); !name.empty()) {
          const std::string shown = shorten_from_left(name, 14);
          draw_launcher_text(sdl, shown, value, 304 - text_width(shown), y);
        } else {
          draw_launcher_text(sdl, "Choose file...", dim, 192, y);
        }
        break;
      case Kind::Scale:
      case Kind::Drawing:
        if (software) {
          draw_launcher_text(sdl, label, dim, 16, y);
          if (row.kind == Kind::Scale) {
            draw_launcher_text(sdl, "640 x 480", dim, 232, y);
          } else {
            draw_launcher_text(sdl, "CPU", dim, 280, y);
          }
          break;
        }
        [[fallthrough]];
      default:
        if (row.kind == Kind::SkipLauncher && !status.good) {
          draw_launcher_text(sdl, label, dim, 16, y);
          draw_launcher_text(sdl, "Off", dim, 280, y);
        } else if (row.kind == Kind::Hotkeys || row.kind == Kind::Advanced || row.kind == Kind::Back ||
                   row.kind == Kind::Start || row.kind == Kind::Quit) {
          const uint32_t colour = row.kind == Kind::Start ? packed_colour(status.good ? st.good : st.dim) : text;
          draw_launcher_text(sdl, label, colour, centred(label), y);
        } else {
          draw_launcher_text(sdl, label, text, 16, y);
          if (const std::optional<std::string> shown = draw_value_row(row, description, settings))
            draw_launcher_text(sdl, *shown, value, 304 - text_width(*shown), y);
        }
        break;
    }
  }
  if (warning) {
    draw_footer_warning(sdl, *warning, packed_colour(st.warning));
  } else {
    const TwoLines hints = footer_hints(description, settings, status, advanced);
    draw_launcher_text(sdl, hints.first, dim, centred(hints.first), 214);
    draw_launcher_text(sdl, hints.second, dim, centred(hints.second), 226);
  }
  if (!LAUNCHER_PICTURE_MODE) sdl.SDL_RenderPresent(sdl.renderer);
}

namespace {

constexpr HotkeyCode kPadBit = 0x80000000u;

std::optional<size_t> hotkey_row_at(float x, float y) {
  if (x < 12 || x >= 308 || y < 86) return std::nullopt;
  const auto offset = static_cast<size_t>((y - 86) / 20);
  if (offset > 4 || y >= 86 + 20.0f * static_cast<float>(offset) + 18) return std::nullopt;
  return offset;
}

std::string hotkey_line(size_t index, HotkeyCode code) {
  return "launcher: hotkey " + std::string(HOTKEY_DEFINITIONS[index].id) + " set to " + hotkey_display_name(code);
}

// True when the activation leaves the screen.
bool activate_hotkey_row(HotkeysScreen& screen) {
  if (screen.selection == 4) return true;
  if (screen.selection < 3) {
    screen.capture = true;
  } else {
    hotkey_set({kKeyF10, kKeyF11, kKeyF8});
    log_line("launcher: hotkeys reset");
  }
  return false;
}

void clear_hotkey(size_t index) {
  std::vector<HotkeyCode> codes = hotkey_get();
  codes[index] = 0;
  hotkey_set(codes);
  log_line("launcher: hotkey " + std::string(HOTKEY_DEFINITIONS[index].id) + " turned off");
}

}  // namespace

bool hotkeys_screen_event(HotkeysScreen& screen, const SDL_Event& event) {
  if (screen.capture) {
    if (event.type == SDL_EVENT_KEY_DOWN) {
      screen.capture = false;
      if (event.key.key != SDLK_ESCAPE) {
        hotkey_set_exclusive(screen.selection, event.key.key);
        log_line(hotkey_line(screen.selection, event.key.key));
      }
    } else if (event.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN) {
      screen.capture = false;
      if (event.gbutton.button != SDL_GAMEPAD_BUTTON_EAST) {
        const HotkeyCode code = kPadBit + event.gbutton.button;
        hotkey_set_exclusive(screen.selection, code);
        std::fprintf(stderr, "%s\n", hotkey_line(screen.selection, code).c_str());
      }
    } else if (event.type == SDL_EVENT_QUIT) {
      return true;
    }
    return false;
  }
  switch (event.type) {
    case SDL_EVENT_QUIT:
      return true;
    case SDL_EVENT_KEY_DOWN:
      switch (event.key.key) {
        case SDLK_DOWN:
          screen.selection = (screen.selection + 1) % 5;
          return false;
        case SDLK_UP:
          screen.selection = (screen.selection + 4) % 5;
          return false;
        case SDLK_RETURN:
        case SDLK_SPACE:
          return activate_hotkey_row(screen);
        case SDLK_DELETE:
        case SDLK_BACKSPACE:
          if (screen.selection < 3) clear_hotkey(screen.selection);
          return false;
        case SDLK_ESCAPE:
          return true;
        default:
          return false;
      }
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
      switch (event.gbutton.button) {
        case SDL_GAMEPAD_BUTTON_DPAD_DOWN:
          screen.selection = (screen.selection + 1) % 5;
          return false;
        case SDL_GAMEPAD_BUTTON_DPAD_UP:
          screen.selection = (screen.selection + 4) % 5;
          return false;
        case SDL_GAMEPAD_BUTTON_SOUTH:
          return activate_hotkey_row(screen);
        case SDL_GAMEPAD_BUTTON_WEST:
          if (screen.selection < 3) clear_hotkey(screen.selection);
          return false;
        case SDL_GAMEPAD_BUTTON_EAST:
        case SDL_GAMEPAD_BUTTON_START:
          return true;
        default:
          return false;
      }
    case SDL_EVENT_MOUSE_MOTION:
      if (std::optional<size_t> row = hotkey_row_at(event.motion.x, event.motion.y)) screen.selection = *row;
      return false;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
      if (std::optional<size_t> row = hotkey_row_at(event.button.x, event.button.y)) {
        screen.selection = *row;
        return activate_hotkey_row(screen);
      }
      return false;
    default:
      return false;
  }
}

void draw_hotkeys_screen(const LauncherSdl& sdl, const GameDescription& description, const HotkeysScreen& screen) {
  const LauncherStyle& st = launcher_style();
  const uint32_t text = packed_colour(st.text), dim = packed_colour(st.dim), value = packed_colour(st.value);
  draw_launcher_backdrop(sdl);
  draw_title_bar(sdl, upper_ascii(description.title), description.version);
  draw_launcher_text(sdl, "Hotkeys", text, 16, 38);
  draw_launcher_text(sdl, "The keys this port adds, on keyboard or controller.", dim, 16, 51);
  draw_launcher_text(sdl, "Move one that clashes with the game.", dim, 16, 64);
  const std::vector<HotkeyCode> codes = hotkey_get();
  for (size_t i = 0; i < 5; ++i) {
    const float top = 86 + 20.0f * static_cast<float>(i), y = 91 + 20.0f * static_cast<float>(i);
    draw_row_box(sdl, 12, top, 296, 18, i == screen.selection);
    if (i < 3) {
      draw_launcher_text(sdl, HOTKEY_DEFINITIONS[i].label, text, 16, y);
      const std::string shown = screen.capture && i == screen.selection
                                    ? std::string("Press a key or button")
                                    : hotkey_display_name(i < codes.size() ? codes[i] : 0);
      draw_launcher_text(sdl, shown, value, 304 - text_width(shown), y);
    } else {
      const std::string_view label = i == 3 ? "Reset to defaults" : "Back";
      draw_launcher_text(sdl, label, text, centred(label), y);
    }
  }
  const std::string_view footer =
      screen.capture ? "Press a key or pad button, Esc/B to cancel" : "Enter: change  Del/X: none  Esc: back";
  draw_launcher_text(sdl, footer, dim, centred(footer), 220);
}

void run_hotkeys_screen(const LauncherSdl& sdl, const GameDescription& description) {
  HotkeysScreen screen;
  SDL_Event event;
  for (;;) {
    while (sdl.SDL_PollEvent(&event)) {
      sdl.SDL_ConvertEventToRenderCoordinates(sdl.renderer, &event);
      if (hotkeys_screen_event(screen, event)) return;
    }
    draw_hotkeys_screen(sdl, description, screen);
    sdl.SDL_RenderPresent(sdl.renderer);
    sdl.SDL_Delay(16);
  }
}

}  // namespace recomp
