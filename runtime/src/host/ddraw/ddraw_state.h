#pragma once
// The DirectDraw record of RuntimeState: for now only what presentation reads. The served
// interface adds its surfaces, palettes and method tables.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace recomp {

struct RuntimeState;

inline constexpr int kDrawDibWidth = 640;
inline constexpr int kDrawDibHeight = 480;
using DrawDibPicture = std::array<uint16_t, kDrawDibWidth * kDrawDibHeight>;  // RGB565, rows top-down

struct DirectDrawState {
  // The DrawDib picture; none until one is converted, dropped by Flip.
  std::unique_ptr<DrawDibPicture> drawdib;
  // Presented frames: +1 per Flip, DrawDib picture and SwapBuffers.
  uint64_t frame_counter = 0;
};

struct FramePixels {
  const uint16_t* pixels = nullptr;  // always 640 x 480 RGB565
  int pitch = 0;                     // bytes per row: 1,280
};

// The DirectDraw picture to present, or none.
std::optional<FramePixels> ddraw_frame_pixels(const RuntimeState& runtime);

}  // namespace recomp
