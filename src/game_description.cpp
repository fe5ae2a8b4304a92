#include "src/game_description.h"

#include <array>
#include <string_view>
#include <vector>

#include "cgame/entries.h"
#include "engine/entries.h"
#include "engine/image_bindings.h"
#include "game/entries.h"
#include "modules/crt/entries.h"
#include "modules/crt/load.h"
#include "src/accepted_digests.h"
#include "src/overrides/override_list.h"
#include "src/overrides/runtime_links.h"

namespace game {
namespace {

using recomp::DispatchEntry;
using recomp::GameDescription;
using recomp::LauncherOption;
using recomp::ModuleSpec;
using recomp::RegistryDefault;

constexpr std::string_view kFieldOfView[] = {"90 degrees", "95 degrees", "100 degrees", "105 degrees", "Full height"};
constexpr std::string_view kHudSize[] = {"Original", "75%", "100%", "125%", "150%"};
constexpr std::string_view kLeftStick[] = {"Light push walks", "Original"};
constexpr std::string_view kResolution[] = {"Screen",      "1280 x 720", "1600 x 900",
                                            "1920 x 1080", "2560 x 1440", "3840 x 2160",
                                            "1024 x 768",  "1280 x 960", "1600 x 1200"};

constexpr LauncherOption kOptions[] = {
    {"hor_plus", "Field of view", kFieldOfView, 2, {0, 0}},
    {"hud_size", "HUD size", kHudSize, 2, {0, 1}},
    {"left_stick", "Left stick", kLeftStick, 0, {0, 0}},
    {"resolution", "Resolution", kResolution, 0, {0, 0}},
};

// The C runtime's entries, then the engine's natives bound through the image's tables.
void add_image_entries(std::span<const recomp::LoadedModule> modules, std::vector<DispatchEntry>& entries) {
  recomp::crt::add_image_entries(modules, entries);
  recomp::engine::add_image_entries(modules, entries);
}

void images_bound(recomp::CpuContext& c, std::span<const recomp::LoadedModule> modules) {
  recomp::crt::images_bound(c, modules);
  recomp::engine::images_bound(c, modules);
}

constexpr ModuleSpec kModules[] = {
    {"vorn2.exe", kEngineDigests, "patch 1.02", 0x400000},
    {"vorn/gamex86.dll", kGameModuleDigests, "", 0x11000000},
    {"vorn/cgamex86.dll", kClientGameDigests, "", 0x12000000},
};

constexpr RegistryDefault kRegistryDefaults[] = {{"SOFTWARE\\Talmor\\VORN2\\PATH", "D:\\"}};

// The window icon, drawn here: a dark rounded tile with a copper rim and a copper chevron.
constexpr size_t kIconSide = 64;
using Icon = std::array<uint8_t, kIconSide * kIconSide * 4>;

constexpr double segment_distance_squared(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  const double ex = px - (ax + t * dx), ey = py - (ay + t * dy);
  return ex * ex + ey * ey;
}

constexpr Icon draw_icon() {
  Icon icon{};
  for (size_t y = 0; y < kIconSide; ++y) {
    for (size_t x = 0; x < kIconSide; ++x) {
      const double px = static_cast<double>(x) + 0.5, py = static_cast<double>(y) + 0.5;
      // Distance outside a rounded square [2, 62] with corner radius 10.
      const double cx = px < 12 ? 12 - px : (px > 52 ? px - 52 : 0);
      const double cy = py < 12 ? 12 - py : (py > 52 ? py - 52 : 0);
      const double corner = cx * cx + cy * cy;
      uint8_t* p = &icon[(y * kIconSide + x) * 4];
      if (corner > 100) continue;  // transparent
      uint32_t colour = 0x241c18;
      if (corner > 7 * 7 || px < 5 || px > 59 || py < 5 || py > 59) colour = 0xc8885a;
      const double arm = 4.0 * 4.0;
      if (segment_distance_squared(px, py, 16, 18, 32, 48) <= arm ||
          segment_distance_squared(px, py, 48, 18, 32, 48) <= arm)
        colour = 0xc8885a;
      if ((px - 32) * (px - 32) + (py - 20) * (py - 20) <= 3.0 * 3.0) colour = 0xffd870;
      p[0] = static_cast<uint8_t>(colour >> 16);
      p[1] = static_cast<uint8_t>(colour >> 8);
      p[2] = static_cast<uint8_t>(colour);
      p[3] = 255;
    }
  }
  return icon;
}

constexpr Icon kIcon = draw_icon();

// Each module's entry list joins here as its code lands (engine/, game/, cgame/, modules/crt,
// modules/framework), and the overrides beside this file.
recomp::MergedDispatch build_dispatch() {
  static const std::vector<DispatchEntry> engine_crt = recomp::crt::engine_crt_entries();
  static const std::vector<DispatchEntry> game_crt = recomp::crt::game_crt_entries();
  static const std::vector<DispatchEntry> cgame_crt = recomp::crt::cgame_crt_entries();
  static const std::vector<DispatchEntry> engine = recomp::engine::engine_entries();
  static const std::vector<DispatchEntry> game = recomp::game::game_entries();
  static const std::vector<DispatchEntry> cgame = recomp::cgame::cgame_entries();
  const std::vector<std::span<const DispatchEntry>> module_lists{engine_crt, game_crt, cgame_crt, engine, game, cgame};
  return recomp::merge_dispatch(module_lists, recomp::overrides::game_overrides());
}

}  // namespace

const recomp::MergedDispatch& merged_dispatch() {
  static const recomp::MergedDispatch merged = build_dispatch();
  // The overrides call the natives they displaced from this list.
  static const bool linked = (recomp::overrides::use_merged_dispatch(merged), true);
  (void)linked;
  return merged;
}

recomp::GuestFn replaced_body(uint64_t address) { return recomp::replaced_body(merged_dispatch(), address); }

const GameDescription& description() {
  static const GameDescription d{
      .title = "Ironhold: V.O.R.N. 2",
      .version = "0.5.1-beta",
      .requirement = "Ironhold: V.O.R.N. 2 with the official patch 1.02 (any language), or its CD (with the UK patch "
                     "1.02 file for a CD that needs it)",
      .command_line = "vorn2.exe +set r_mode -1 +set r_customwidth {desktop-width} +set r_customheight "
                      "{desktop-height} +set com_maxfps 0 +set in_mouse -1 +set in_joystick 1 +exec vorn2-kesh-pad.cfg",
      .switches = {},
      .renderers = {},
      .languages = {},
      .options = kOptions,
      .status_hooks = {},
      .modules = kModules,
      .dispatch = merged_dispatch().entries,
      .icon = kIcon,
      .music_track_sets = {},
      .registry_defaults = kRegistryDefaults,
      .short_name = "VORN2",
      .launcher_style = "style=kesh;background=241c18;panel=342a24;selected=5c3a26;border=c8885a;text=ffffff;"
                        "value=ffffff;good=a8d4ff;bad=ffb050;dim=d0c4b8;warning=ffd870",
      .add_image_entries = &add_image_entries,
      .images_bound = &images_bound,
  };
  return d;
}

}  // namespace game
