#pragma once
// Uncompressed PNG pictures (screenshots, the launcher picture): stored deflate blocks, so no
// compression library is needed.
#include <cstdint>
#include <span>
#include <string>

namespace recomp {

// Writes an 8-bit RGB picture, rows top to bottom, 3 * width bytes each, replacing any file at
// path. Width 0 is a stop. A picture whose pixels don't fill exactly width x height, or a
// failed write, prints "couldn't write {path}: {reason}" on standard output and the run goes on.
void write_png(const std::string& path, uint32_t width, uint32_t height, std::span<const uint8_t> pixels);

}  // namespace recomp
