#pragma once
// The scalar pixel pipeline the span routines replaced, kept as the tests' reference.
#include "runtime/src/host/glide_raster/glide_batch.h"

namespace recomp::reference {

void draw_triangle_in_band(const RasterBand& band, const QueuedTriangle& triangle, const DrawCall& call);

}  // namespace recomp::reference
