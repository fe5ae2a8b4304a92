#pragma once
// The pass-through family: one handler per served OpenGL name, handing the guest's call to the
// host driver with guest pointers translated.
#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/src/host/mod/import_binding.h"

namespace recomp {

// The handler of exactly this name (case-sensitive, whole name), or none.
GuestApiHandler lookup_gl_passthrough(std::string_view name);

// Pixel-store state that decides how many bytes an image transfer touches.
struct PixelStore {
  int64_t row_length = 0;
  int64_t skip_rows = 0;
  int64_t skip_pixels = 0;
  int64_t alignment = 4;
};

// Components per pixel of a pixel format; none for a format whose size isn't listed.
std::optional<uint64_t> pixel_format_components(uint32_t format);

// Element bytes of a pixel type (0 for bitmaps), and whether one element holds the whole pixel.
struct PixelTypeSize {
  uint64_t element;
  bool packed;
};
std::optional<PixelTypeSize> pixel_type_size(uint32_t type);

// Bytes from the image pointer to the last byte the driver may touch; 0 for an empty image, none
// for a format or type whose size isn't listed.
std::optional<uint64_t> image_extent(int64_t width, int64_t height, uint32_t format, uint32_t type,
                                     const PixelStore& store);

}  // namespace recomp
