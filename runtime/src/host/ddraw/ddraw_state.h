#pragma once
// The DirectDraw record of RuntimeState: surfaces, palettes, the method tables and the pictures
// that presentation reads.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace recomp {

struct CpuContext;
struct RuntimeState;

inline constexpr int kDrawDibWidth = 640;
inline constexpr int kDrawDibHeight = 480;
using DrawDibPicture = std::array<uint16_t, kDrawDibWidth * kDrawDibHeight>;  // RGB565, rows top-down

// 256 entries of (red, green, blue) bytes.
using DdPalette = std::array<uint8_t, 256 * 3>;

struct SurfaceRecord {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t pixels = 0;    // guest address of width x height x bytes_per_pixel bytes, rows packed
  uint32_t attached = 0;  // guest object address, 0 = none
  uint32_t bytes_per_pixel = 1;
  uint16_t colour_key = 0;
};

struct DirectDrawState {
  // Reused by ddraw_frame_pixels: always 640 x 480.
  std::vector<uint16_t> conversion;
  // The DrawDib picture; none until one is converted, dropped by Flip.
  std::unique_ptr<DrawDibPicture> drawdib;
  std::unordered_map<uint32_t, SurfaceRecord> surfaces;
  std::unordered_map<uint32_t, DdPalette> palettes;
  // Presented frames: +1 per Flip, DrawDib picture and SwapBuffers.
  uint64_t frame_counter = 0;
  uint32_t primary = 0;
  uint32_t table_ddraw = 0;
  uint32_t table_surface = 0;
  uint32_t table_clipper = 0;
  uint32_t table_palette = 0;
  uint32_t table_ddraw2 = 0;
  uint32_t depth = 16;
  uint32_t attached_palette = 0;
  // The guest whose memory holds the surfaces; set when the first surface is made.
  CpuContext* guest = nullptr;
};

struct FramePixels {
  const uint16_t* pixels = nullptr;  // always 640 x 480 RGB565
  int pitch = 0;                     // bytes per row: 1,280
};

// The DirectDraw picture to present, or none.
std::optional<FramePixels> ddraw_frame_pixels(RuntimeState& runtime);

}  // namespace recomp
