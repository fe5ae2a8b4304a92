#pragma once
// The engine's "opengl32.dll", served without a library of that name, and the gdi32 pixel-format,
// swap and gamma functions that go with it.
#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/src/host/mod/import_binding.h"
#include "runtime/src/host/opengl/gl_video.h"

namespace recomp {

struct CpuContext;
struct RuntimeState;

inline constexpr uint32_t kGlContextHandle = 0x10001;

// The last part of a path (after "\" or "/") is opengl32.dll or opengl32, in any case.
bool is_opengl32_name(std::string_view path);

// A new thunk address for the name (GetProcAddress on the OpenGL module, wglGetProcAddress), or
// 0 for a wgl name that nothing serves.
uint32_t resolve_opengl32(CpuContext& c, std::string_view name);

// ChoosePixelFormat, SetPixelFormat, GetPixelFormat, DescribePixelFormat, SwapBuffers,
// SetDeviceGammaRamp and GetDeviceGammaRamp; none for other names.
GuestApiHandler resolve_gdi32_gl(std::string_view name);

// The body of SwapBuffers: capture for the script, limit, pace, present, the HUD-size hotkey,
// the page flags, the frame count and the host's events.
void swap_buffers(CpuContext& c);

// The frame the automation script saw last.
void store_frame(RuntimeState& runtime, std::optional<GlPicture> picture);
std::optional<GlPicture> latest_frame(const RuntimeState& runtime);

}  // namespace recomp
