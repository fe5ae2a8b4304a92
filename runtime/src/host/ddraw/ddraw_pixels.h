#pragma once
// The pixel work of DirectDraw over guest memory: blits, fills, palettes and DIB conversion.
#include <cstdint>
#include <optional>

#include "runtime/src/host/opengl/gl_video.h"

#include "runtime/src/host/ddraw/ddraw_state.h"

namespace recomp {

struct GuestRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The record of a surface object; a missing one stops the run.
SurfaceRecord& find_surface(DirectDrawState& state, uint32_t object);

// Copies the source rectangle to (x, y), cut by both surfaces; no stretching.
void blit_surface(CpuContext& c, const SurfaceRecord& dest, uint32_t x, uint32_t y, const SurfaceRecord& source,
                  GuestRect rect, bool use_key, uint16_t key);

// Fills the rectangle cut to the surface with the colour's low byte or low 16 bits.
void fill_surface(CpuContext& c, const SurfaceRecord& dest, GuestRect rect, uint32_t colour);

void set_palette_entries(DirectDrawState& state, const CpuContext& c, uint32_t palette, uint32_t first, uint32_t count,
                         uint32_t table);

// The attached palette, or the grey ramp.
DdPalette active_palette(const DirectDrawState& state);

// The DrawDib handler's conversion of an 8- or 24-bit DIB into the DrawDib picture; the shape of
// HostHooks::convert_dib.
bool convert_dib(CpuContext& c, uint32_t header, uint32_t bits);

// The script's screenshot of the non-OpenGL sources: the saved SwapBuffers frame, the DrawDib
// picture, Glide's front buffer, or the primary surface at its own size.
std::optional<GlPicture> capture_source_picture(RuntimeState& runtime);

}  // namespace recomp
