// Fog volumes: each fog record's box from the first six sides of its brush, the parameters of its
// shader, and the side through which it is seen. Record 0 stands for no fog.
#include <cstdint>

#include "engine/renderer/shaders/shaders.h"
#include "engine/renderer/world/surfaces_internal.h"
#include "engine/utilities/maths/maths.h"
#include "engine/utilities/random/random.h"
#include "modules/framework/module.h"

namespace recomp::engine::world_surfaces {

namespace {

constexpr uint32_t kFogParameterWords = 9;
constexpr uint32_t kFogColour = ShaderRecord::kScriptVector204;  // red, green, blue
constexpr uint32_t kFogDistance = ShaderRecord::kScriptFloat216;

}  // namespace

void LoadFogVolumes(CpuContext& c, uint32_t fogs, uint32_t brushes, uint32_t sides) {
  constexpr const char* kRoutine = "LoadFogVolumes";
  const uint32_t fog_length = lump_length(c, fogs);
  if (fog_length % MapFogRecord::kSize != 0) lump_error(c, kRoutine);
  const uint32_t count = fog_length / MapFogRecord::kSize;
  w32(c, kWorld + WorldRecord::kFogCount, count + 1);
  const uint32_t volumes = level_memory(c, FogVolume::kSize * (count + 1));
  w32(c, kWorld + WorldRecord::kFogs, volumes);
  if (count == 0) return;

  if (lump_length(c, brushes) % kMapBrushSize != 0) lump_error(c, kRoutine);
  const uint32_t brush_count = lump_length(c, brushes) / kMapBrushSize;
  if (lump_length(c, sides) % kMapBrushSideSize != 0) lump_error(c, kRoutine);
  const int32_t side_count = static_cast<int32_t>(lump_length(c, sides) / kMapBrushSideSize);
  const int32_t plane_count = world_int(c, WorldRecord::kPlaneCount);

  // The plane of one brush side; the format does not bound the side's plane number.
  auto side_plane = [&](int32_t side) {
    const int32_t number = read_little32(c, lump_bytes(c, sides) + kMapBrushSideSize * static_cast<uint32_t>(side));
    if (!run_inside(number, 1, plane_count)) {
      note_mended(kRoutine, "a fog brush side's plane outside the planes; level refused");
      renderer_error(c, kRoutine, 1, kFogSidesText);
    }
    return world_word(c, WorldRecord::kPlanes) + Plane::kSize * static_cast<uint32_t>(number);
  };

  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t in = lump_bytes(c, fogs) + MapFogRecord::kSize * i;
    const uint32_t out = volumes + FogVolume::kSize * (i + 1);
    const int32_t brush = read_little32(c, in + MapFogRecord::kBrush);
    w32(c, out + FogVolume::kBrushNumber, static_cast<uint32_t>(brush));
    if (static_cast<uint32_t>(brush) >= brush_count) renderer_error(c, kRoutine, 1, kFogBrushText);
    const int32_t first_side = read_little32(c, lump_bytes(c, brushes) + kMapBrushSize * static_cast<uint32_t>(brush));
    if (side_count < 6 || static_cast<uint32_t>(first_side) > static_cast<uint32_t>(side_count - 6))
      renderer_error(c, kRoutine, 1, kFogSidesText);

    // Sides 0-5 face minus x, plus x, minus y, plus y, minus z, plus z.
    for (uint32_t axis = 0; axis < 3; ++axis) {
      const uint32_t low = side_plane(first_side + static_cast<int32_t>(2 * axis));
      const uint32_t high = side_plane(first_side + static_cast<int32_t>(2 * axis + 1));
      stf(c, out + FogVolume::kMins + 4 * axis, -ldf(c, low + Plane::kDist));
      stf(c, out + FogVolume::kMaxs + 4 * axis, ldf(c, high + Plane::kDist));
    }

    const uint32_t shader = call_c<uint32_t>(c, service::kLookUpShader, in + MapFogRecord::kShaderName, -1, 1, 1, 1);
    for (uint32_t k = 0; k < kFogParameterWords; ++k)
      w32(c, out + FogVolume::kShaderFogParameters + 4 * k, r32(c, shader + kFogColour + 4 * k));
    const double light = ldf(c, kOverbrightScale);
    auto scaled = [&](uint32_t k) { return static_cast<float>(ldf(c, shader + kFogColour + 4 * k) * light); };
    w32(c, out + FogVolume::kColor,
        call_c<uint32_t, kPackColorBytes4>(c, scaled(0), scaled(1), scaled(2), 1.0f));

    double distance = ldf(c, shader + kFogDistance);
    const double nearest = ldf(c, kFloatOne);
    const x87::Order o = x87::cmp(distance, nearest);
    if (o == x87::Order::Less || o == x87::Order::Unordered) distance = nearest;
    stf(c, out + FogVolume::kDepthScale, load<double>(c, kDoubleOne) / (distance * ldf(c, kRampScale)));

    const int32_t visible = read_little32(c, in + MapFogRecord::kVisibleSide);
    if (visible == -1) {
      w32(c, out + FogVolume::kHasVisiblePlane, 0);
      continue;
    }
    w32(c, out + FogVolume::kHasVisiblePlane, 1);
    // The visible side is counted from the brush's first side; it must lie in the side lump.
    const int64_t side = static_cast<int64_t>(first_side) + visible;
    if (!run_inside(side, 1, side_count)) {
      note_mended(kRoutine, "a fog's visible side outside the brush sides; level refused");
      renderer_error(c, kRoutine, 1, kFogSidesText);
    }
    const uint32_t plane = side_plane(static_cast<int32_t>(side));
    for (uint32_t k = 0; k < 3; ++k)
      stf(c, out + FogVolume::kVisiblePlaneNormal + 4 * k,
          ldf(c, kZeroVector + 4 * k) - ldf(c, plane + Plane::kNormal + 4 * k));
    stf(c, out + FogVolume::kVisiblePlaneDistance, -ldf(c, plane + Plane::kDist));
  }
}

}  // namespace recomp::engine::world_surfaces
