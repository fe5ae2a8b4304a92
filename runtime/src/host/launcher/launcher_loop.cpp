#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runtime/src/host/cd_install/cd_install.h"
#include "runtime/src/host/language_pack/language_pack.h"
#include "runtime/src/host/launcher/game_status.h"
#include "runtime/src/host/launcher/launcher.h"
#include "runtime/src/host/launcher/launcher_draw.h"
#include "runtime/src/host/launcher/launcher_rows.h"
#include "runtime/src/host/launcher/launcher_screens.h"
#include "runtime/src/host/launcher/launcher_sdl.h"
#include "runtime/src/host/launcher/launcher_style.h"
#include "runtime/src/host/launcher/path_choices.h"
#include "runtime/src/host/launcher/start_decisions.h"
#include "runtime/src/loader/folder_check.h"
#include "runtime/src/sys/png.h"
#include "runtime/src/sys/run_log.h"
#include "runtime/src/sys/utf8.h"
#include "src/patch_download.h"

namespace recomp {
namespace {

using Kind = LauncherRow::Kind;

LauncherWarning patch_warning() {
  return {"This CD needs the UK patch 1.02:", std::string(game::kPatchDownloadAddress)};
}

std::optional<LauncherWarning> folder_check_warning(const GameDescription& description,
                                                    const LauncherSettings& settings) {
  return evaluate_status_hooks(description, settings.folder, settings.language);
}

class Loop {
 public:
  Loop(const GameDescription& description, LauncherSettings& settings, const LauncherSdl& sdl)
      : d_(description), s_(settings), sdl_(sdl) {}

  bool run() {
    log_line("launcher: window open, checking the game");
    rows_ = launcher_rows(d_, s_, false);
    refresh_status();
    duplicate_warning_ = duplicate_name_warning(s_.folder);
    check_warning_ = folder_check_warning(d_, s_);
    selection_ = status_.good ? find_row(rows_, Kind::Start).value_or(0) : 0;

    SDL_Event event;
    while (decision_ == Decision::Stay) {
      while (decision_ == Decision::Stay && sdl_.SDL_PollEvent(&event)) {
        sdl_.SDL_ConvertEventToRenderCoordinates(sdl_.renderer, &event);
        handle(launcher_input_of(event));
      }
      take_picks();
      if (decision_ == Decision::Start) hand_over();
      if (decision_ == Decision::Stay) {
        draw_main_screen(sdl_, d_, s_, status_, footer_warning(), rows_, selection_, advanced_);
        sdl_.SDL_Delay(16);
      }
    }
    return decision_ == Decision::Start;
  }

 private:
  enum class Decision { Stay, Start, Quit };

  void refresh_status() {
    status_ = game_files_status(d_, s_.folder, s_.patch);
    log_line("launcher: " + status_.text);
  }

  std::optional<LauncherWarning> footer_warning() const {
    if (pick_warning_) return pick_warning_;
    if (status_.text == "CD found, needs patch 1.02") return patch_warning();
    if (check_warning_) return check_warning_;
    return duplicate_warning_;
  }

  void show_main(std::optional<size_t> chosen) {
    advanced_ = false;
    rows_ = launcher_rows(d_, s_, false);
    selection_ = chosen.value_or(0);
  }

  void handle(const LauncherInput& in) {
    using K = LauncherInput::Kind;
    switch (in.kind) {
      case K::None:
        return;
      case K::OpenPad:
        sdl_.SDL_OpenGamepad(in.pad);
        return;
      case K::Drop:
        picked_game_path().put(in.path);
        return;
      case K::Select:
        if (std::optional<size_t> row = row_at(in.x, in.y, rows_.size(), advanced_)) selection_ = *row;
        return;
      case K::Click:
        if (std::optional<size_t> row = row_at(in.x, in.y, rows_.size(), advanced_)) {
          selection_ = *row;
          act(click_step(in.x, draw_value_row(rows_[*row], d_, s_)));
        }
        return;
      case K::PadStart:
        advanced_ = false;
        rows_ = launcher_rows(d_, s_, false);
        selection_ = find_row(rows_, Kind::Start).value_or(0);
        act(0);
        return;
      case K::Activate:
        act(0);
        return;
      case K::Step:
        act(in.amount);
        return;
      case K::Move: {
        const auto n = static_cast<int64_t>(rows_.size());
        const int64_t moved = (static_cast<int64_t>(selection_) + in.amount) % n;
        selection_ = static_cast<size_t>(moved < 0 ? moved + n : moved);
        return;
      }
      case K::Escape:
        if (advanced_ && !in.quit) {
          show_main(std::nullopt);
          selection_ = find_row(rows_, Kind::Advanced).value_or(0);
        } else {
          decision_ = Decision::Quit;
        }
        return;
    }
  }

  void act(int step) {
    const LauncherRow row = rows_.at(selection_);
    if (step == 0 && advanced_ && row.kind == Kind::Back) {
      show_main(std::nullopt);
      selection_ = find_row(rows_, Kind::Advanced).value_or(0);
      return;
    }
    if (step == 0 && !advanced_ && row.kind == Kind::Advanced) {
      advanced_ = true;
      rows_ = launcher_rows(d_, s_, true);
      selection_ = 0;
      return;
    }
    log_line("launcher: pressed " + row_debug_name(row) + ", step " + std::to_string(step));
    void* const get_error = reinterpret_cast<void*>(sdl_.SDL_GetError);
    switch (row.kind) {
      case Kind::Folder: {
        const std::string at = dialog_start_location(s_.folder);
        sdl_.SDL_ShowOpenFolderDialog(&on_game_path_picked, get_error, sdl_.window, at.c_str(), false);
        break;
      }
      case Kind::File: {
        const std::string at = dialog_start_location(s_.folder);
        sdl_.SDL_ShowOpenFileDialog(&on_game_path_picked, get_error, sdl_.window, nullptr, 0, at.c_str(), false);
        break;
      }
      case Kind::Patch: {
        const std::string at = dialog_start_location(s_.patch.empty() ? s_.folder : s_.patch);
        sdl_.SDL_ShowOpenFileDialog(&on_patch_path_picked, get_error, sdl_.window, nullptr, 0, at.c_str(), false);
        break;
      }
      case Kind::Hotkeys:
        if (step == 0) run_hotkeys_screen(sdl_, d_);
        break;
      case Kind::Start:
        if (step == 0 && status_.good) decision_ = Decision::Start;
        break;
      case Kind::Quit:
        if (step == 0) decision_ = Decision::Quit;
        break;
      default:
        apply_row_step(d_, s_, row, step, status_.good);
        break;
    }
    check_warning_ = folder_check_warning(d_, s_);
  }

  void take_picks() {
    if (std::optional<std::string> failure = dialog_failure().take()) {
      log_line("launcher: no file dialog: " + (failure->empty() ? std::string("SDL gave no reason") : *failure));
      pick_warning_ = LauncherWarning{std::string(kNoFileDialog), ""};
    }
    std::optional<std::string> picked = picked_game_path().take();
    if (picked) {
      const std::string a = folder_of_pick(*picked);
      const std::string l = game_location_of_pick(d_, *picked);
      if (cd_install_status(d_, l, "").kind == CdInstallStatus::Kind::NotTheGameCd &&
          !game_files_status(d_, l, "").good && !languages_on_disc(a).empty()) {
        log_line("launcher: " + *picked + " isn't the game but has its languages: taken as the language disc");
        picked_language_disc().put(a);
        pick_warning_ = LauncherWarning{"Not the game: used for languages", "Game files: choose the game or CD"};
        picked.reset();
      }
    }
    if (std::optional<std::string> disc = picked_language_disc().take()) {
      log_line("launcher: language disc " + *disc);
      s_.language_disc = folder_of_pick(*disc);
      keep_offered_pack();
    }
    if (picked) {
      log_line("launcher: picked " + *picked);
      pick_warning_.reset();
      s_.folder = game_location_of_pick(d_, *picked);
      if (check_game_folder(d_, s_.folder) &&
          cd_install_status(d_, s_.folder, s_.patch).kind != CdInstallStatus::Kind::NotTheGameCd) {
        s_.language_disc = s_.folder;
        // A pack the new disc doesn't carry would fail at start.
        keep_offered_pack();
      }
      refresh_status();
      duplicate_warning_ = duplicate_name_warning(s_.folder);
      check_warning_ = folder_check_warning(d_, s_);
      show_main(std::nullopt);
      selection_ = find_row(rows_, status_.good ? Kind::Start : Kind::Patch).value_or(0);
    }
    if (std::optional<std::string> patch = picked_patch_path().take()) {
      log_line("launcher: patch " + *patch);
      s_.patch = *patch;
      refresh_status();
      rows_ = launcher_rows(d_, s_, advanced_);
      if (status_.good) {
        selection_ = find_row(rows_, Kind::Start).value_or(0);
      } else if (selection_ >= rows_.size()) {
        selection_ = rows_.size() - 1;
      }
    }
  }

  void keep_offered_pack() {
    bool offered = false;
    for (const std::string& code : disc_language_choices(s_.language_disc))
      offered = offered || equals_ignoring_ascii_case(code, s_.language_pack);
    if (!offered) s_.language_pack.clear();
  }

  // A failed flow keeps the launcher open with its message as the status.
  void flow_failed(const std::string& message, bool shorten) {
    log_line("launcher: " + message);
    status_ = {shorten ? shorten_from_left(message, 36) : message, false};
    decision_ = Decision::Stay;
    advanced_ = false;
    rows_ = launcher_rows(d_, s_, false);
    selection_ = 0;
  }

  Progress progress(ProgressWindow& window) {
    return [&window](uint64_t done, uint64_t total) { draw_progress_window(window, done, total); };
  }

  void hand_over() {
    if (check_game_folder(d_, s_.folder) &&
        cd_install_status(d_, s_.folder, s_.patch).kind != CdInstallStatus::Kind::NotTheGameCd) {
      log_line("launcher: installing from the CD");
      ProgressWindow window{&sdl_, &d_, "Installing from the CD"};
      Result<std::string> done = install_game_from_cd(d_, s_.folder, s_.patch, s_.language_pack, progress(window));
      if (done) {
        s_.folder = *done;
        s_.patch.clear();
      } else {
        flow_failed(done.message(), true);
      }
    }
    if (decision_ == Decision::Start && is_disc_source(s_.folder)) {
      log_line("launcher: unpacking the disc image");
      ProgressWindow window{&sdl_, &d_, "Unpacking the disc"};
      Result<std::string> done = install_game_from_disc_image(d_, s_.folder, progress(window));
      if (done) {
        s_.folder = *done;
      } else {
        flow_failed(done.message(), false);
      }
    }
    if (decision_ == Decision::Start && !folder_is_writable(s_.folder)) {
      log_line("launcher: copying the read-only game folder");
      ProgressWindow window{&sdl_, &d_, "Copying the game from the disc"};
      Result<std::string> done = copy_read_only_game_folder(d_, s_.folder, progress(window));
      if (done) {
        s_.folder = *done;
      } else {
        flow_failed(done.message(), false);
      }
    }
  }

  const GameDescription& d_;
  LauncherSettings& s_;
  const LauncherSdl& sdl_;
  bool advanced_ = false;
  std::vector<LauncherRow> rows_;
  size_t selection_ = 0;
  GameFilesStatus status_;
  std::optional<LauncherWarning> pick_warning_, check_warning_, duplicate_warning_;
  Decision decision_ = Decision::Stay;
};

uint32_t next_code_point(std::string_view s, size_t& at) {
  const auto lead = static_cast<uint8_t>(s[at]);
  const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  uint32_t cp = length == 1 ? lead : lead & (0x3Fu >> (length - 1));
  for (size_t i = 1; i < length && at + i < s.size(); ++i) cp = cp << 6 | (static_cast<uint8_t>(s[at + i]) & 0x3F);
  at += length;
  return cp;
}

bool unicode_space(uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

void set_style_once(const GameDescription& description) {
  install_launcher_style(parse_launcher_style(description.launcher_style));
}

void close_window(const LauncherSdl& sdl) {
  sdl.SDL_DestroyRenderer(sdl.renderer);
  sdl.SDL_DestroyWindow(sdl.window);
}

}  // namespace

std::optional<std::string> launcher_picture_name(std::string_view script) {
  if (!is_valid_utf8(script)) return std::nullopt;
  std::string step;
  bool in_step = false;
  for (size_t at = 0; at <= script.size();) {
    const size_t start = at;
    const bool space = at == script.size() || unicode_space(next_code_point(script, at));
    if (at == start) ++at;  // the end of the text
    if (!space) {
      step.append(script.substr(start, at - start));
      in_step = true;
      continue;
    }
    if (in_step && step.starts_with("launcher:")) return step.substr(9);
    step.clear();
    in_step = false;
  }
  return std::nullopt;
}

LauncherResult launcher_loop_with(const GameDescription& description, LauncherSettings& settings,
                                  const std::optional<SdlLookup>& lookup) {
  // The game's own "+" arguments name no folder, so they don't hide the remembered one.
  bool positional = false;
  for (const std::string& argument : own_arguments()) positional = positional || is_positional_argument(argument);
  LauncherSettings working = settings;
  read_settings(description, working, positional);
  set_style_once(description);
  log_chosen_setup(description.renderers, working);
  log_line("launcher: opening the window");
  const std::optional<LauncherSdl> sdl = load_launcher_sdl_with(description, lookup);
  if (!sdl) {
    std::string reason = "SDL3 couldn't be loaded";
    if (lookup) {
      auto get_error = reinterpret_cast<decltype(&::SDL_GetError)>(need_sdl(*lookup, "SDL_GetError"));
      reason = lossy_utf8(get_error());
    }
    log_line("launcher: no window: " + reason);
    return LauncherResult::NoWindow;
  }
  Loop loop(description, working, *sdl);
  const bool start = loop.run();
  log_line(start ? "launcher: closing to start the game" : "launcher: closing, the player quit");
  log_chosen_setup(description.renderers, working);
  close_window(*sdl);
  if (!start) return LauncherResult::Quit;
  save_launcher_settings(description, working);
  settings = std::move(working);
  return LauncherResult::Start;
}

LauncherResult launcher_loop(const GameDescription& description, LauncherSettings& settings) {
  return launcher_loop_with(description, settings, load_sdl3());
}

void launcher_picture_with(const GameDescription& description, const LauncherSettings& settings,
                           const std::optional<SdlLookup>& lookup) {
  const char* script = std::getenv("RECOMP_SCRIPT");
  if (!script) return;
  const std::optional<std::string> name = launcher_picture_name(script);
  if (!name) return;
  const GameFilesStatus status = game_files_status(description, settings.folder, settings.patch);
  std::optional<LauncherWarning> warning;
  if (status.text == "CD found, needs patch 1.02") {
    warning = patch_warning();
  } else if ((warning = folder_check_warning(description, settings))) {
  } else {
    warning = duplicate_name_warning(settings.folder);
  }
  std::printf("launcher status: %s\n", status.text.c_str());
  if (warning) std::printf("launcher warning: %s / %s\n", warning->first.c_str(), warning->second.c_str());
  std::fflush(stdout);
  set_style_once(description);
  const std::optional<LauncherSdl> sdl = load_launcher_sdl_with(description, lookup);
  if (!sdl) {
    std::printf("no window for the launcher's picture\n");
    std::fflush(stdout);
    return;
  }
  const std::vector<LauncherRow> rows = launcher_rows(description, settings, false);
  LAUNCHER_PICTURE_MODE = true;
  draw_main_screen(*sdl, description, settings, status, warning, rows, find_row(rows, Kind::Start).value_or(0),
                   false);
  LAUNCHER_PICTURE_MODE = false;
  if (SDL_Surface* read = sdl->SDL_RenderReadPixels(sdl->renderer, nullptr)) {
    if (SDL_Surface* rgb = sdl->SDL_ConvertSurface(read, SDL_PIXELFORMAT_RGB24)) {
      const auto w = static_cast<size_t>(rgb->w), h = static_cast<size_t>(std::max(rgb->h, 0));
      std::vector<uint8_t> pixels(3 * w * h);
      const auto* bytes = static_cast<const uint8_t*>(rgb->pixels);
      for (size_t r = 0; r < h; ++r)
        std::copy_n(bytes + r * static_cast<size_t>(rgb->pitch), 3 * w, pixels.begin() + static_cast<ptrdiff_t>(r * 3 * w));
      const char* out = std::getenv("RECOMP_OUT");
      write_png(std::string(out ? out : ".") + "/" + *name + ".png", static_cast<uint32_t>(w),
                static_cast<uint32_t>(h), pixels);
      std::printf("launcher saved as %s.png\n", name->c_str());
      std::fflush(stdout);
      sdl->SDL_DestroySurface(rgb);
    }
    sdl->SDL_DestroySurface(read);
  }
  close_window(*sdl);
}

void launcher_picture(const GameDescription& description, const LauncherSettings& settings) {
  launcher_picture_with(description, settings, load_sdl3());
}

}  // namespace recomp
