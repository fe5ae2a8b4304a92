// The surface lump: each map surface's shader, the planar faces and triangle soups, the patches
// handed to the grid builder, the flares; then the edge errors that neighbouring grids share.
#include <cstdint>
#include <string>

#include "engine/globals.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/shaders/shaders.h"
#include "engine/renderer/world/surfaces_internal.h"
#include "engine/utilities/maths/maths.h"
#include "modules/framework/math.h"
#include "modules/framework/module.h"
#include "runtime/src/sys/stop.h"

namespace recomp::engine::world_surfaces {

namespace {

// Lightmap indexes the shader lookup knows besides a loaded lightmap.
constexpr int32_t kVertexLit = -3;
constexpr int32_t kFixedLightImage = -2;
constexpr uint32_t kNoGeometryFlag = 0x80;  // shader surface flags: the surface draws nothing

int32_t surface_lightmap(CpuContext& c, int32_t index) {
  if (variable_integer(c, kVertexLightVariable) != 0 || static_cast<int32_t>(r32(c, kHardwareType)) == 4)
    index = kVertexLit;
  if (variable_integer(c, kFullbrightVariable) != 0 || static_cast<int32_t>(r32(c, kLightmapCount)) == 0)
    index = kFixedLightImage;
  return index;
}

// The checked shader number of a map surface and its record for a lightmap index.
uint32_t surface_shader(CpuContext& c, const char* routine, uint32_t stored_number, int32_t lightmap) {
  const int32_t n = little32(c, stored_number);
  if (n < 0 || n >= world_int(c, WorldRecord::kShaderEntryCount))
    renderer_error(c, routine, 1, kShaderNumberText, n);
  const uint32_t entry = world_word(c, WorldRecord::kShaderEntries) + ShaderEntry::kSize * static_cast<uint32_t>(n);
  const uint32_t shader =
      call_c<uint32_t>(c, service::kLookUpShader, entry, surface_lightmap(c, lightmap), 1, 1, 1);
  if (r32(c, shader + ShaderRecord::kIsDefault) != 0) return r32(c, kDefaultShader);
  return shader;
}

// Under the default-shader-only variable a surface keeps its shader only when the shader asks to.
void apply_default_only(CpuContext& c, uint32_t entry) {
  const uint32_t shader = r32(c, entry + SurfaceTableEntry::kShader);
  if (variable_integer(c, kDefaultShaderOnlyVariable) != 0 && r32(c, shader + ShaderRecord::kDrawsSky) == 0)
    w32(c, entry + SurfaceTableEntry::kShader, r32(c, kDefaultShader));
}

void choose_shader(CpuContext& c, const char* routine, uint32_t record, int32_t lightmap, uint32_t entry) {
  w32(c, entry + SurfaceTableEntry::kShader,
      surface_shader(c, routine, r32(c, record + MapSurfaceRecord::kShaderNumber), lightmap));
  apply_default_only(c, entry);
}

// The map's vertex colours brought to the display's overbright set-up, scaled down together
// when one channel passes 255; alpha is kept.
void shift_vertex_colour(CpuContext& c, uint32_t from, uint32_t to) {
  const uint32_t shift =
      static_cast<uint32_t>(variable_integer(c, kMapOverbrightVariable) - static_cast<int32_t>(r32(c, kOverbrightBits))) & 31;
  int32_t r = static_cast<int32_t>(static_cast<uint32_t>(r8(c, from)) << shift);
  int32_t g = static_cast<int32_t>(static_cast<uint32_t>(r8(c, from + 1)) << shift);
  int32_t b = static_cast<int32_t>(static_cast<uint32_t>(r8(c, from + 2)) << shift);
  if ((r | g | b) > 255) {
    int32_t m = r;
    if (g > m) m = g;
    if (b > m) m = b;
    r = r * 255 / m;
    g = g * 255 / m;
    b = b * 255 / m;
  }
  w8(c, to, static_cast<uint8_t>(r));
  w8(c, to + 1, static_cast<uint8_t>(g));
  w8(c, to + 2, static_cast<uint8_t>(b));
  w8(c, to + 3, r8(c, from + 3));
}

void copy_little_floats(CpuContext& c, uint32_t from, uint32_t to, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) stf(c, to + 4 * k, read_little_float(c, from + 4 * k));
}

// f x c x factor when the factor is set; a factor that is not a number counts as unset, as the
// guest's equality test takes it.
bool factor_set(CpuContext& c, double factor) {
  const x87::Order o = x87::cmp(factor, ldf(c, kFloatZero));
  return o != x87::Order::Equal && o != x87::Order::Unordered;
}

struct SurfaceCounts {
  int32_t faces = 0, patches = 0, soups = 0, flares = 0;
};

void load_patch(CpuContext& c, uint32_t record, uint32_t vertexes, uint32_t vertex_count, uint32_t entry,
                uint32_t points, uint32_t scratch) {
  constexpr const char* kRoutine = "LoadWorldSurfaces";
  const int32_t lightmap = read_little32(c, record + MapSurfaceRecord::kLightmapNumber);
  w32(c, entry + SurfaceTableEntry::kFogIndex,
      static_cast<uint32_t>(read_little32(c, record + MapSurfaceRecord::kFogNumber) + 1));
  w32(c, entry + SurfaceTableEntry::kShader,
      call_c<uint32_t, kShaderForSurface>(c, r32(c, record + MapSurfaceRecord::kShaderNumber), lightmap));
  apply_default_only(c, entry);

  // The map's shader entry, not the shader record, says whether the patch has geometry.
  const uint32_t number = static_cast<uint32_t>(read_little32(c, record + MapSurfaceRecord::kShaderNumber));
  const uint32_t shader_entry = world_word(c, WorldRecord::kShaderEntries) + ShaderEntry::kSize * number;
  if (r32(c, shader_entry + ShaderEntry::kSurfaceFlags) & kNoGeometryFlag) {
    w32(c, entry + SurfaceTableEntry::kData, kSkippedPatchWord);
    return;
  }

  const int32_t width = read_little32(c, record + MapSurfaceRecord::kPatchWidth);
  const int32_t height = read_little32(c, record + MapSurfaceRecord::kPatchHeight);
  const int32_t first = read_little32(c, record + MapSurfaceRecord::kFirstVertex);
  const int32_t n = width * height;
  // The control points go into a buffer of 1,024 on the stack and come from the vertex lump:
  // a patch larger than the buffer or reaching past the lump is refused.
  const int64_t wide = static_cast<int64_t>(width) * height;
  if (wide > kMaxPatchPoints || (n > 0 && !run_inside(first, n, vertex_count)))
    refuse_damaged(c, kRoutine, "a patch past its control-point buffer or the vertex lump; level refused");
  const uint32_t base = vertexes + DrawVertex::kSize * static_cast<uint32_t>(first);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t from = base + DrawVertex::kSize * static_cast<uint32_t>(i);
    const uint32_t to = points + DrawVertex::kSize * static_cast<uint32_t>(i);
    copy_little_floats(c, from + DrawVertex::kPosition, to + DrawVertex::kPosition, 3);
    copy_little_floats(c, from + DrawVertex::kNormal, to + DrawVertex::kNormal, 3);
    copy_little_floats(c, from + DrawVertex::kTexCoords, to + DrawVertex::kTexCoords, 2);
    copy_little_floats(c, from + DrawVertex::kLightmapCoords, to + DrawVertex::kLightmapCoords, 2);
    call_c(c, service::kShiftLightingColor, from + DrawVertex::kColor, to + DrawVertex::kColor);
  }

  const double base_size = variable_float(c, kPatchSubdivisionVariable);
  const double scale = ldf(c, kPatchSubdivisionScale);
  const double own = ldf(c, record + MapSurfaceRecord::kSubdivision);  // as stored
  const double shader_factor = ldf(c, r32(c, entry + SurfaceTableEntry::kShader) + ShaderRecord::kScriptFloat168);
  double size = base_size;
  if (factor_set(c, own))
    size = base_size * scale * own;
  else if (factor_set(c, shader_factor))
    size = base_size * scale * shader_factor;
  const uint32_t grid =
      call_c<uint32_t>(c, service::kBuildPatchGrid, width, height, static_cast<float>(size), points);
  w32(c, entry + SurfaceTableEntry::kData, grid);

  // The level-of-detail group is the box the map gives the patch.
  const double half = ldf(c, kFloatHalf);  // 0.5
  for (uint32_t k = 0; k < 3; ++k) {
    const double a = read_little_float(c, record + MapSurfaceRecord::kVectorA + 4 * k);
    const double b = read_little_float(c, record + MapSurfaceRecord::kVectorB + 4 * k);
    const double centre = as_float((a + b) * half);
    stf(c, grid + GridSurface::kLodGroupCentre + 4 * k, centre);
    stf(c, scratch + 4 * k, a - centre);
  }
  stf(c, grid + GridSurface::kLodGroupRadius, call_c<double, fw::kVec3Magnitude<EngineFw>>(c, scratch));
}

void load_flare(CpuContext& c, uint32_t record, uint32_t entry) {
  w32(c, entry + SurfaceTableEntry::kFogIndex,
      static_cast<uint32_t>(read_little32(c, record + MapSurfaceRecord::kFogNumber) + 1));
  w32(c, entry + SurfaceTableEntry::kShader,
      call_c<uint32_t, kShaderForSurface>(c, r32(c, record + MapSurfaceRecord::kShaderNumber), kVertexLit));
  apply_default_only(c, entry);
  const uint32_t flare = level_memory(c, FlareSurface::kSize);
  w32(c, flare + FlareSurface::kKind, surface_kind::kFlare);
  w32(c, entry + SurfaceTableEntry::kData, flare);
  for (uint32_t k = 0; k < 3; ++k) {
    stf(c, flare + FlareSurface::kOrigin + 4 * k, read_little_float(c, record + MapSurfaceRecord::kOrigin + 4 * k));
    stf(c, flare + FlareSurface::kColor + 4 * k, read_little_float(c, record + MapSurfaceRecord::kVectorA + 4 * k));
    stf(c, flare + FlareSurface::kNormal + 4 * k, read_little_float(c, record + MapSurfaceRecord::kVectorC + 4 * k));
  }
}

}  // namespace

uint32_t ShaderForSurface(CpuContext& c, int32_t shader_number, int32_t lightmap) {
  return surface_shader(c, "ShaderForSurface", static_cast<uint32_t>(shader_number), lightmap);
}

void BuildFaceSurface(CpuContext& c, uint32_t record, uint32_t vertexes, uint32_t entry, uint32_t indexes) {
  constexpr const char* kRoutine = "BuildFaceSurface";
  choose_shader(c, kRoutine, record, read_little32(c, record + MapSurfaceRecord::kLightmapNumber), entry);
  if (r8(c, r32(c, entry + SurfaceTableEntry::kShader) + ShaderRecord::kSurfaceBitsA) & kNoGeometryFlag) {
    w32(c, entry + SurfaceTableEntry::kData, kSkippedFaceWord);
    return;
  }
  w32(c, entry + SurfaceTableEntry::kFogIndex,
      static_cast<uint32_t>(read_little32(c, record + MapSurfaceRecord::kFogNumber) + 1));

  int32_t points = read_little32(c, record + MapSurfaceRecord::kVertexCount);
  if (points > kMaxFacePoints) {
    renderer_print(c, 3, kTooManyFacePointsText, points);
    points = kMaxFacePoints;
    w32(c, entry + SurfaceTableEntry::kShader, r32(c, kDefaultShader));
  }
  const int32_t index_count = read_little32(c, record + MapSurfaceRecord::kIndexCount);
  const uint32_t offset = FaceSurface::kHeaderSize + FacePoint::kSize * static_cast<uint32_t>(points);
  const uint32_t face = level_memory(c, offset + 4 * static_cast<uint32_t>(index_count));
  w32(c, face + FaceSurface::kKind, surface_kind::kFace);
  w32(c, face + FaceSurface::kPointCount, static_cast<uint32_t>(points));
  w32(c, face + FaceSurface::kIndexCount, static_cast<uint32_t>(index_count));
  w32(c, face + FaceSurface::kIndexOffset, offset);

  const uint32_t base =
      vertexes + DrawVertex::kSize * static_cast<uint32_t>(read_little32(c, record + MapSurfaceRecord::kFirstVertex));
  for (int32_t i = 0; i < points; ++i) {
    const uint32_t from = base + DrawVertex::kSize * static_cast<uint32_t>(i);
    const uint32_t to = face + FaceSurface::kPoints + FacePoint::kSize * static_cast<uint32_t>(i);
    copy_little_floats(c, from + DrawVertex::kPosition, to + FacePoint::kPosition, 3);
    copy_little_floats(c, from + DrawVertex::kTexCoords, to + FacePoint::kTexCoords, 2);
    copy_little_floats(c, from + DrawVertex::kLightmapCoords, to + FacePoint::kLightmapCoords, 2);
    shift_vertex_colour(c, from + DrawVertex::kColor, to + FacePoint::kColor);
  }

  const uint32_t first =
      indexes + 4 * static_cast<uint32_t>(read_little32(c, record + MapSurfaceRecord::kFirstIndex));
  bool outside = false;
  for (int32_t i = 0; i < index_count; ++i) {
    const int32_t index = read_little32(c, first + 4 * static_cast<uint32_t>(i));
    w32(c, face + offset + 4 * static_cast<uint32_t>(i), static_cast<uint32_t>(index));
    if (index < 0 || index >= points) outside = true;
  }
  // An index naming a point the record does not hold (one cut at 64, or a damaged face) would
  // send the drawing past the record: such a face draws nothing.
  if (outside) {
    note_mended(kRoutine, "a face index outside its points; the face draws nothing");
    w32(c, face + FaceSurface::kIndexCount, 0);
  }

  const uint32_t plane = face + FaceSurface::kPlane;
  copy_little_floats(c, record + MapSurfaceRecord::kVectorC, plane + Plane::kNormal, 3);
  double distance = 0.0;
  if (points >= 1) {
    const uint32_t p = face + FaceSurface::kPoints + FacePoint::kPosition;
    distance = ldf(c, plane + 8) * ldf(c, p + 8);
    distance += ldf(c, plane + 4) * ldf(c, p + 4);
    distance += ldf(c, plane) * ldf(c, p);
  } else {
    // No point to put the plane through.
    note_mended(kRoutine, "a face without points; plane distance 0");
  }
  stf(c, plane + Plane::kDist, distance);
  call_c<void, kComputePlaneSignMask>(c, plane);
  w8(c, plane + Plane::kType, static_cast<uint8_t>(call_c<uint32_t, kClassifyPlaneNormal>(c, plane)));
  w32(c, entry + SurfaceTableEntry::kData, face);
}

void BuildTriangleSurface(CpuContext& c, uint32_t record, uint32_t vertexes, uint32_t entry, uint32_t indexes) {
  constexpr const char* kRoutine = "BuildTriangleSurface";
  w32(c, entry + SurfaceTableEntry::kFogIndex,
      static_cast<uint32_t>(read_little32(c, record + MapSurfaceRecord::kFogNumber) + 1));
  choose_shader(c, kRoutine, record, kVertexLit, entry);

  const int32_t count = read_little32(c, record + MapSurfaceRecord::kVertexCount);
  const int32_t index_count = read_little32(c, record + MapSurfaceRecord::kIndexCount);
  const uint32_t vertex_bytes = DrawVertex::kSize * static_cast<uint32_t>(count);
  const uint32_t soup =
      level_memory(c, TriangleSurface::kHeaderSize + vertex_bytes + 4 * static_cast<uint32_t>(index_count));
  const uint32_t out_vertexes = soup + TriangleSurface::kHeaderSize;
  const uint32_t out_indexes = out_vertexes + vertex_bytes;
  w32(c, soup + TriangleSurface::kVertexes, out_vertexes);
  w32(c, soup + TriangleSurface::kIndexes, out_indexes);
  w32(c, soup + TriangleSurface::kKind, surface_kind::kTriangles);
  w32(c, soup + TriangleSurface::kVertexCount, static_cast<uint32_t>(count));
  w32(c, soup + TriangleSurface::kIndexCount, static_cast<uint32_t>(index_count));
  w32(c, entry + SurfaceTableEntry::kData, soup);

  const uint32_t mins = soup + TriangleSurface::kMins, maxs = soup + TriangleSurface::kMaxs;
  call_c<void, fw::kResetBounds<EngineFw>>(c, mins, maxs);
  const uint32_t base =
      vertexes + DrawVertex::kSize * static_cast<uint32_t>(read_little32(c, record + MapSurfaceRecord::kFirstVertex));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t from = base + DrawVertex::kSize * static_cast<uint32_t>(i);
    const uint32_t to = out_vertexes + DrawVertex::kSize * static_cast<uint32_t>(i);
    copy_little_floats(c, from + DrawVertex::kPosition, to + DrawVertex::kPosition, 3);
    copy_little_floats(c, from + DrawVertex::kNormal, to + DrawVertex::kNormal, 3);
    call_c<void, fw::kExtendBoundsByPoint<EngineFw>>(c, to + DrawVertex::kPosition, mins, maxs);
    copy_little_floats(c, from + DrawVertex::kTexCoords, to + DrawVertex::kTexCoords, 2);
    copy_little_floats(c, from + DrawVertex::kLightmapCoords, to + DrawVertex::kLightmapCoords, 2);
    shift_vertex_colour(c, from + DrawVertex::kColor, to + DrawVertex::kColor);
  }

  const double half = ldf(c, kFloatHalf);  // 0.5
  Local diagonal(c, 12);
  for (uint32_t k = 0; k < 3; ++k) {
    const double low = ldf(c, mins + 4 * k);
    const double d = as_float(ldf(c, maxs + 4 * k) - low);
    stf(c, diagonal.address() + 4 * k, d);
    stf(c, soup + TriangleSurface::kCentre + 4 * k, low + d * half);
  }
  stf(c, soup + TriangleSurface::kRadius, call_c<double, fw::kVec3Magnitude<EngineFw>>(c, diagonal.address()));

  const uint32_t first =
      indexes + 4 * static_cast<uint32_t>(read_little32(c, record + MapSurfaceRecord::kFirstIndex));
  for (int32_t i = 0; i < index_count; ++i) {
    const int32_t index = read_little32(c, first + 4 * static_cast<uint32_t>(i));
    w32(c, out_indexes + 4 * static_cast<uint32_t>(i), static_cast<uint32_t>(index));
    if (index < 0 || index >= count) renderer_error(c, kRoutine, 1, kTriangleIndexText);
  }
}

void LoadWorldSurfaces(CpuContext& c, uint32_t surfaces, uint32_t vertexes, uint32_t indexes) {
  constexpr const char* kRoutine = "LoadWorldSurfaces";
  Local points(c, kMaxPatchPoints * DrawVertex::kSize);
  Local scratch(c, 12);
  const uint32_t surface_length = lump_length(c, surfaces);
  const uint32_t vertex_length = lump_length(c, vertexes);
  const uint32_t index_length = lump_length(c, indexes);
  if (surface_length % MapSurfaceRecord::kSize != 0) lump_error(c, kRoutine);
  if (vertex_length % DrawVertex::kSize != 0) lump_error(c, kRoutine);
  if (index_length & 3) lump_error(c, kRoutine);
  const uint32_t vertex_data = lump_bytes(c, vertexes), index_data = lump_bytes(c, indexes);
  const int64_t vertex_count = vertex_length / DrawVertex::kSize, index_count = index_length / 4;

  const uint32_t count = surface_length / MapSurfaceRecord::kSize;
  const uint32_t table = level_memory(c, SurfaceTableEntry::kSize * count);
  w32(c, kWorld + WorldRecord::kSurfaces, table);
  w32(c, kWorld + WorldRecord::kSurfaceCount, count);
  SurfaceCounts counts;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t record = lump_bytes(c, surfaces) + MapSurfaceRecord::kSize * i;
    const uint32_t entry = table + SurfaceTableEntry::kSize * i;
    const int32_t kind = read_little32(c, record + MapSurfaceRecord::kKind);
    if (static_cast<uint32_t>(kind - 1) >= 4) renderer_error(c, kRoutine, 1, kSurfaceKindText);
    const uint32_t block = r32(c, kSurfaceKindJumpTable + 4 * static_cast<uint32_t>(kind - 1));
    if (block == kTriangleSoupBlock || block == kPlanarFaceBlock) {
      // The builders read the ranges the record names; the format does not bound them.
      const int32_t first_vertex = read_little32(c, record + MapSurfaceRecord::kFirstVertex);
      const int32_t vertexes_used = read_little32(c, record + MapSurfaceRecord::kVertexCount);
      const int32_t first_index = read_little32(c, record + MapSurfaceRecord::kFirstIndex);
      const int32_t indexes_used = read_little32(c, record + MapSurfaceRecord::kIndexCount);
      if (!run_inside(first_vertex, vertexes_used, vertex_count) || !run_inside(first_index, indexes_used, index_count))
        refuse_damaged(c, kRoutine, "a surface's vertexes or indexes past their lumps; level refused");
    }
    switch (block) {
      case kTriangleSoupBlock:
        call_c<void, kBuildTriangleSurface>(c, record, vertex_data, entry, index_data);
        ++counts.soups;
        break;
      case kPlanarFaceBlock:
        call_c<void, kBuildFaceSurface>(c, record, vertex_data, entry, index_data);
        ++counts.faces;
        break;
      case kPatchBlock:
        load_patch(c, record, vertex_data, static_cast<uint32_t>(vertex_count), entry, points.address(),
                   scratch.address());
        ++counts.patches;
        break;
      case kFlareBlock:
        load_flare(c, record, entry);
        ++counts.flares;
        break;
      default:
        stop("LoadWorldSurfaces: the kind table names " + std::to_string(block) + ", no block of the loader");
    }
  }

  for (int32_t i = 0; i < world_int(c, WorldRecord::kSurfaceCount); ++i) {
    const uint32_t data =
        r32(c, world_word(c, WorldRecord::kSurfaces) + SurfaceTableEntry::kSize * static_cast<uint32_t>(i) +
                   SurfaceTableEntry::kData);
    if (r32(c, data + GridSurface::kKind) == surface_kind::kGrid && r32(c, data + GridSurface::kEdgeShareState) == 0) {
      w32(c, data + GridSurface::kEdgeShareState, 2);
      call_c<void, kShareGridEdgeErrors>(c, i + 1, data);
    }
  }
  renderer_print(c, 0, kSurfaceCountsText, counts.faces, counts.patches, counts.soups, counts.flares);
}

}  // namespace recomp::engine::world_surfaces

namespace recomp::engine {

std::vector<DispatchEntry> renderer_world_surface_entries() {
  std::vector<DispatchEntry> out = {
      kGridRowHasMergedPoints, kGridColumnHasMergedPoints, kShareGridEdgeErrors, kLoadWorldSurfaces,
      kShaderForSurface,       kBuildFaceSurface,          kBuildTriangleSurface, kLoadSubmodels,
      kLoadNodesAndLeaves,     kSetNodeParent,             kLoadLeafSurfaceList,  kLoadFogVolumes,
  };
  fw::add_raw<kShareGridEdgeErrorsRowsEntry, &world_surfaces::ShareGridEdgeErrorsFromRows>(out);
  return out;
}

}  // namespace recomp::engine
