#pragma once
// Small conversions shared by presentation, Glide, DirectDraw, frame capture and the sound
// decoder. Each builds a new array and changes nothing else.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace recomp {

struct CpuContext;

// 256 red, 256 green, 256 blue values, as SetDeviceGammaRamp hands them over.
inline constexpr size_t kGammaRampValues = 768;

// Entry i of each colour is i x 257.
std::vector<uint16_t> identity_gamma_ramp();

// (red i, green i, blue i) for i = 0..255: the data of a 256 x 1 RGB16 texture. Values past the
// 768th are ignored; fewer than 768 is a stop.
std::vector<uint16_t> interleave_gamma_ramp(std::span<const uint16_t> ramp);

// One band of the processor rasteriser; bands cover disjoint rows of both buffers.
struct RasterBand {
  std::span<uint32_t> colour;
  std::span<float> depth;
  uint64_t width = 0;
  uint64_t first_row = 0;
  uint64_t rows = 0;
  float scale = 0;
};

// Bands k = 0..bands-1 of rows_per_band rows each (the last cut at height and at each buffer's end).
std::vector<RasterBand> cut_frame_bands(std::span<uint32_t> colour, std::span<float> depth, uint64_t width,
                                        uint64_t rows_per_band, uint64_t height, uint64_t scale, uint64_t bands);

// Three bytes (red, green, blue) per index from a palette of 3-byte entries. An index past a
// short palette gives black.
std::vector<uint8_t> palette_to_rgb24(std::span<const uint8_t> indices, std::span<const uint8_t> palette);

// table[index] per index; an index past a short table gives 0 (black).
std::vector<uint16_t> palette_to_rgb565(std::span<const uint8_t> indices, std::span<const uint16_t> table);

// Each channel scaled to 0..255, rounded down.
std::vector<uint8_t> rgb565_to_rgb888(std::span<const uint16_t> pixels);

// Bytes 23-16, 15-8, 7-0 of each pixel; the top byte is ignored.
std::vector<uint8_t> xrgb8888_to_rgb888(std::span<const uint32_t> pixels);

// x, y, r, g, b, a, oow, sow, tow.
struct GlideHostVertex {
  float x, y, r, g, b, a, oow, sow, tow;
};

// The 60-byte Glide vertices named by index list positions first..end-1, with the screen snap
// bias (786432.0) removed from x and y values of 393216.0 or more. Addresses wrap modulo 2^32.
std::vector<GlideHostVertex> convert_glide_vertices(const CpuContext& c, uint32_t index_list, uint32_t vertex_array,
                                                    uint32_t first, uint32_t end);

// Indices in [first, end) of the pixels that are not magenta (0xF81F). A range past the slice is a stop.
std::vector<uint64_t> written_lfb_pixels(std::span<const uint16_t> pixels, uint64_t first, uint64_t end);

// One float per whole step: the step's first two bytes as a signed 16-bit little-endian sample / 32768.
// A step below 2 is a stop.
std::vector<float> pcm16_to_float(std::span<const uint8_t> bytes, size_t step = 2);

}  // namespace recomp
