#include "runtime/src/host/launcher/tests/fake_sdl.h"

#include <algorithm>

namespace recomp::testing {
namespace {

uint32_t g_colour = 0;
float g_scale = 1;
int g_window_tag = 0;
int g_renderer_tag = 0;
int g_surface_tag = 0;

bool set_colour(SDL_Renderer*, Uint8 r, Uint8 g, Uint8 b, Uint8) {
  g_colour = r | uint32_t{g} << 8 | uint32_t{b} << 16;
  return true;
}
bool clear(SDL_Renderer*) { return true; }
bool fill(SDL_Renderer*, const SDL_FRect* rect) {
  fake_sdl().calls.push_back({DrawCall::Op::Fill, g_colour, *rect, {}, g_scale});
  return true;
}
bool outline(SDL_Renderer*, const SDL_FRect* rect) {
  fake_sdl().calls.push_back({DrawCall::Op::Outline, g_colour, *rect, {}, g_scale});
  return true;
}
bool text(SDL_Renderer*, float x, float y, const char* s) {
  fake_sdl().calls.push_back({DrawCall::Op::Text, g_colour, {x, y, 0, 0}, s, g_scale});
  return true;
}
bool present(SDL_Renderer*) {
  fake_sdl().calls.push_back({DrawCall::Op::Present, 0, {}, {}, 1});
  return true;
}
bool poll(SDL_Event* event) {
  if (fake_sdl().polls_left <= 0) return false;
  --fake_sdl().polls_left;
  *event = SDL_Event{};
  event->type = SDL_EVENT_MOUSE_MOTION;
  return true;
}
bool convert(SDL_Renderer*, SDL_Event*) { return true; }
void folder_dialog(SDL_DialogFileCallback, void*, SDL_Window*, const char*, bool) {}
void file_dialog(SDL_DialogFileCallback, void*, SDL_Window*, const SDL_DialogFileFilter*, int, const char*, bool) {}
bool set_scale(SDL_Renderer*, float x, float) {
  g_scale = x;
  fake_sdl().calls.push_back({DrawCall::Op::Scale, 0, {}, {}, x});
  return true;
}
SDL_Gamepad* open_gamepad(SDL_JoystickID) { return nullptr; }
void delay(Uint32) {}
void destroy_renderer(SDL_Renderer*) {}
void destroy_window(SDL_Window*) { ++fake_sdl().windows_destroyed; }
SDL_Surface* read_pixels(SDL_Renderer*, const SDL_Rect*) { return nullptr; }
SDL_Surface* convert_surface(SDL_Surface*, SDL_PixelFormat) { return nullptr; }
void destroy_surface(SDL_Surface*) {}
bool init(SDL_InitFlags) { return true; }
SDL_DisplayID primary() { return 1; }
bool usable_bounds(SDL_DisplayID, SDL_Rect* rect) {
  *rect = fake_sdl().usable;
  return fake_sdl().usable_ok;
}
SDL_Window* create_window(const char* title, int w, int h, SDL_WindowFlags) {
  fake_sdl().title = title;
  fake_sdl().window_w = w;
  fake_sdl().window_h = h;
  return reinterpret_cast<SDL_Window*>(&g_window_tag);
}
SDL_Surface* surface_from(int, int, SDL_PixelFormat, void*, int) { return reinterpret_cast<SDL_Surface*>(&g_surface_tag); }
bool set_icon(SDL_Window*, SDL_Surface*) {
  ++fake_sdl().icons_set;
  return true;
}
SDL_Renderer* create_renderer(SDL_Window*, const char*) { return reinterpret_cast<SDL_Renderer*>(&g_renderer_tag); }
bool logical(SDL_Renderer*, int, int, SDL_RendererLogicalPresentation) { return true; }
const char* get_error() { return "fake"; }

const std::map<std::string, void*>& functions() {
  static const std::map<std::string, void*> table = {
      {"SDL_SetRenderDrawColor", reinterpret_cast<void*>(&set_colour)},
      {"SDL_RenderClear", reinterpret_cast<void*>(&clear)},
      {"SDL_RenderFillRect", reinterpret_cast<void*>(&fill)},
      {"SDL_RenderRect", reinterpret_cast<void*>(&outline)},
      {"SDL_RenderDebugText", reinterpret_cast<void*>(&text)},
      {"SDL_RenderPresent", reinterpret_cast<void*>(&present)},
      {"SDL_PollEvent", reinterpret_cast<void*>(&poll)},
      {"SDL_ConvertEventToRenderCoordinates", reinterpret_cast<void*>(&convert)},
      {"SDL_ShowOpenFolderDialog", reinterpret_cast<void*>(&folder_dialog)},
      {"SDL_ShowOpenFileDialog", reinterpret_cast<void*>(&file_dialog)},
      {"SDL_SetRenderScale", reinterpret_cast<void*>(&set_scale)},
      {"SDL_OpenGamepad", reinterpret_cast<void*>(&open_gamepad)},
      {"SDL_Delay", reinterpret_cast<void*>(&delay)},
      {"SDL_DestroyRenderer", reinterpret_cast<void*>(&destroy_renderer)},
      {"SDL_DestroyWindow", reinterpret_cast<void*>(&destroy_window)},
      {"SDL_RenderReadPixels", reinterpret_cast<void*>(&read_pixels)},
      {"SDL_ConvertSurface", reinterpret_cast<void*>(&convert_surface)},
      {"SDL_DestroySurface", reinterpret_cast<void*>(&destroy_surface)},
      {"SDL_Init", reinterpret_cast<void*>(&init)},
      {"SDL_GetPrimaryDisplay", reinterpret_cast<void*>(&primary)},
      {"SDL_GetDisplayUsableBounds", reinterpret_cast<void*>(&usable_bounds)},
      {"SDL_CreateWindow", reinterpret_cast<void*>(&create_window)},
      {"SDL_CreateSurfaceFrom", reinterpret_cast<void*>(&surface_from)},
      {"SDL_SetWindowIcon", reinterpret_cast<void*>(&set_icon)},
      {"SDL_CreateRenderer", reinterpret_cast<void*>(&create_renderer)},
      {"SDL_SetRenderLogicalPresentation", reinterpret_cast<void*>(&logical)},
      {"SDL_GetError", reinterpret_cast<void*>(&get_error)},
  };
  return table;
}

}  // namespace

FakeSdl& fake_sdl() {
  static FakeSdl fake;
  return fake;
}

void reset_fake_sdl() {
  fake_sdl() = FakeSdl{};
  g_colour = 0;
  g_scale = 1;
}

SdlLookup fake_lookup() {
  return [](const char* name) -> void* {
    FakeSdl& fake = fake_sdl();
    fake.lookups.emplace_back(name);
    if (std::find(fake.missing.begin(), fake.missing.end(), name) != fake.missing.end()) return nullptr;
    const auto found = functions().find(name);
    return found == functions().end() ? nullptr : found->second;
  };
}

LauncherSdl fake_table() {
  std::optional<LauncherSdl> sdl = load_launcher_sdl_with(GameDescription{}, fake_lookup());
  fake_sdl().lookups.clear();
  return *sdl;
}

std::vector<DrawCall> calls_of(DrawCall::Op op) {
  std::vector<DrawCall> out;
  for (const DrawCall& call : fake_sdl().calls)
    if (call.op == op) out.push_back(call);
  return out;
}

}  // namespace recomp::testing
