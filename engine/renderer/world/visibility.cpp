// The visibility rows (the lump's own or the collision map's) and the light grid.
#include <cstring>

#include "engine/renderer/world/load_internal.h"
#include "modules/crt/api.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::engine {

namespace world_load {
namespace {

using Crt = crt::api<crt::EngineCrt>;
constexpr uint32_t kVisibilityHead = 8;

}  // namespace
}  // namespace world_load

void LoadVisibility(CpuContext& c, uint32_t lump) {
  using namespace world_load;
  const uint32_t all_visible_bytes = static_cast<uint32_t>(word(c, kWorld + WorldRecord::kClusterCount) + 63) & ~63u;
  const uint32_t all_visible = level_memory(c, all_visible_bytes);
  if (all_visible_bytes != 0) std::memset(guest_span(c, all_visible, all_visible_bytes), 0xff, all_visible_bytes);
  w32(c, kWorld + WorldRecord::kNoVisibility, all_visible);
  const int32_t length = lump_length(c, lump);
  if (length == 0) return;
  const uint32_t buffer = lump_buffer(c, lump);
  // The walk reads row c at 8 + c x row size: the engine never held the rows against the lump.
  if (length < static_cast<int32_t>(kVisibilityHead))
    damaged_lump(c, "LoadVisibility", "a visibility lump shorter than its head; level refused");
  const int64_t clusters = little_word(c, buffer), row_bytes = little_word(c, buffer + 4);
  if (clusters < 0 || row_bytes < 0 || kVisibilityHead + clusters * row_bytes > length)
    damaged_lump(c, "LoadVisibility", "visibility rows past the lump's end; level refused");
  w32(c, kWorld + WorldRecord::kClusterCount, static_cast<uint32_t>(clusters));
  w32(c, kWorld + WorldRecord::kClusterBytes, static_cast<uint32_t>(row_bytes));
  const uint32_t external = r32(c, kExternalVisData);
  if (external != 0) {
    w32(c, kWorld + WorldRecord::kVisibility, external);
    return;
  }
  const uint32_t bytes = static_cast<uint32_t>(length) - kVisibilityHead;
  const uint32_t rows = level_memory(c, bytes);
  if (bytes != 0) std::memcpy(guest_span(c, rows, bytes), guest_span(c, buffer + kVisibilityHead, bytes), bytes);
  w32(c, kWorld + WorldRecord::kVisibility, rows);
}

void LoadLightGrid(CpuContext& c, uint32_t lump) {
  using namespace world_load;
  const uint32_t size = kWorld + WorldRecord::kLightGridSize;
  for (uint32_t j = 0; j < 3; ++j) {
    stf(c, size + 4 * j, kLightGridCell[j]);
    stf(c, kWorld + WorldRecord::kLightGridInverseSize + 4 * j, 1.0 / kLightGridCell[j]);
  }
  const int32_t length = lump_length(c, lump);
  auto no_grid = [&] {
    renderer_print(c, 2, kLightGridSizeWarning);
    w32(c, kWorld + WorldRecord::kLightGridData, 0);
  };
  const uint32_t world_box = r32(c, kWorld + WorldRecord::kSubmodels);
  if (world_box == 0) {
    // A map without submodel 0 has no bounds for a grid; the engine read a record that was not there.
    note_mended("LoadLightGrid", "no submodel 0: no light grid");
    no_grid();
    return;
  }
  int64_t count = 1;
  uint32_t wrapped = 1;
  for (uint32_t j = 0; j < 3; ++j) {
    const double cell = ldf(c, size + 4 * j);
    const uint32_t origin = kWorld + WorldRecord::kLightGridOrigin + 4 * j;
    stf(c, origin, cell * Crt::ceil(c, ldf(c, world_box + Submodel::kMins + 4 * j) / cell));
    const double top = cell * Crt::floor(c, ldf(c, world_box + Submodel::kMaxs + 4 * j) / cell);
    const auto points = static_cast<int32_t>(x87_truncate_to_int64(c, (top - ldf(c, origin)) / cell + 1.0));
    w32(c, kWorld + WorldRecord::kLightGridBounds + 4 * j, static_cast<uint32_t>(points));
    count *= points;
    wrapped *= static_cast<uint32_t>(points);
  }
  // The engine compared a 32-bit product that can wrap to the lump's size and then converted
  // that many points: the size is compared with the whole product.
  if (count * LightGridPoint::kSize != length) {
    if (static_cast<int32_t>(wrapped * LightGridPoint::kSize) == length)
      note_mended("LoadLightGrid", "a grid whose point count wraps: no light grid");
    no_grid();
    return;
  }
  const uint32_t grid = level_memory(c, static_cast<uint32_t>(length));
  if (length != 0)
    std::memcpy(guest_span(c, grid, static_cast<uint32_t>(length)),
                guest_span(c, lump_buffer(c, lump), static_cast<uint32_t>(length)), static_cast<uint32_t>(length));
  w32(c, kWorld + WorldRecord::kLightGridData, grid);
  for (int64_t p = 0; p < count; ++p) {
    const uint32_t point = grid + LightGridPoint::kSize * static_cast<uint32_t>(p);
    call_c<void, kShiftLightingColor>(c, point + LightGridPoint::kFirstColor, point + LightGridPoint::kFirstColor);
    call_c<void, kShiftLightingColor>(c, point + LightGridPoint::kSecondColor, point + LightGridPoint::kSecondColor);
  }
}

}  // namespace recomp::engine
