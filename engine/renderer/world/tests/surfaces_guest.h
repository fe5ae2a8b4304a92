#pragma once
// The surface tests' fixture: the display fixture's guest with the renderer's import copy
// recording prints and reports, level memory from the test heap (cleared, sizes recorded), a
// shader lookup answering one record per test, stand-ins for the lighting colour shift and the
// patch grid builder, the world record at its address with a name and shader entries, and the
// image constants the loaders read.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/globals.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/display/tests/display_guest.h"
#include "engine/renderer/shaders/shaders.h"
#include "engine/renderer/world/surfaces.h"
#include "engine/renderer/world/world.h"
#include "engine/services.h"
#include "engine/utilities/maths/maths.h"
#include "modules/framework/byteorder.h"

namespace recomp::engine::testing::world_surface_tests {

using Bytes = std::vector<uint8_t>;

inline void put32(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  std::memcpy(b.data() + at, &v, 4);
}
inline void putf(Bytes& b, size_t at, float v) { put32(b, at, std::bit_cast<uint32_t>(v)); }

// A map surface record of lump 3.
struct MapSurface {
  int32_t shader = 0, fog = -1, kind = 1, first_vertex = 0, vertex_count = 0, first_index = 0, index_count = 0;
  int32_t lightmap = 0;
  float origin[3] = {}, a[3] = {}, b[3] = {}, c[3] = {0, 0, 1};
  int32_t width = 0, height = 0;
  float subdivision = 0;
  void write(Bytes& out) const {
    const size_t at = out.size();
    out.resize(at + MapSurfaceRecord::kSize, 0);
    const int32_t words[] = {shader, fog, kind, first_vertex, vertex_count, first_index, index_count, lightmap};
    for (size_t k = 0; k < 8; ++k) put32(out, at + 4 * k, static_cast<uint32_t>(words[k]));
    for (size_t k = 0; k < 3; ++k) {
      putf(out, at + MapSurfaceRecord::kOrigin + 4 * k, origin[k]);
      putf(out, at + MapSurfaceRecord::kVectorA + 4 * k, a[k]);
      putf(out, at + MapSurfaceRecord::kVectorB + 4 * k, b[k]);
      putf(out, at + MapSurfaceRecord::kVectorC + 4 * k, c[k]);
    }
    put32(out, at + MapSurfaceRecord::kPatchWidth, static_cast<uint32_t>(width));
    put32(out, at + MapSurfaceRecord::kPatchHeight, static_cast<uint32_t>(height));
    putf(out, at + MapSurfaceRecord::kSubdivision, subdivision);
  }
};

// A map vertex of lump 4.
struct MapVertex {
  float x = 0, y = 0, z = 0;
  uint8_t r = 10, g = 20, b = 30, a = 40;
  void write(Bytes& out) const {
    const size_t at = out.size();
    out.resize(at + DrawVertex::kSize, 0);
    putf(out, at, x);
    putf(out, at + 4, y);
    putf(out, at + 8, z);
    putf(out, at + DrawVertex::kTexCoords, x + 0.5f);
    putf(out, at + DrawVertex::kTexCoords + 4, y + 0.25f);
    putf(out, at + DrawVertex::kLightmapCoords, z + 0.125f);
    putf(out, at + DrawVertex::kNormal + 8, 1.0f);
    out[at + DrawVertex::kColor] = r;
    out[at + DrawVertex::kColor + 1] = g;
    out[at + DrawVertex::kColor + 2] = b;
    out[at + DrawVertex::kColor + 3] = a;
  }
};

class SurfaceGuest : public DisplayGuest {
 public:
  static constexpr uint32_t kWorld = WorldRecord::kAddress;
  static constexpr int32_t kShaderEntryCount = 4;

  SurfaceGuest() {
    g.call_c<void>(static_cast<uint32_t>(fw::kInitByteOrder<EngineFw>.address));
    std::memset(guest_span(c, kWorld, WorldRecord::kSize), 0, WorldRecord::kSize);
    g.text(kWorld, "maps/box.bsp");
    shader_entries = cleared(ShaderEntry::kSize * kShaderEntryCount);
    for (int32_t k = 0; k < kShaderEntryCount; ++k)
      g.text(shader_entries + ShaderEntry::kSize * static_cast<uint32_t>(k), "shader" + std::to_string(k));
    set(kWorld + WorldRecord::kShaderEntries, shader_entries);
    set(kWorld + WorldRecord::kShaderEntryCount, kShaderEntryCount);

    import(renderer_import::kAllocateLevelMemory, [this](CpuContext& cx) {
      const uint32_t size = arg(cx, 1);
      level_sizes.push_back(static_cast<int32_t>(size));
      cx.eax = cleared(static_cast<int32_t>(size) > 0 ? size : 4);
      ret(cx);
    });
    print_words = 4;

    shader = cleared(ShaderRecord::kSize);
    default_shader = cleared(ShaderRecord::kSize);
    set(kDefaultShader, default_shader);
    routine(service::kLookUpShader, "LookUpShader", 5, [this](CpuContext&) { return shader; });
    routine(service::kShiftLightingColor, "ShiftLightingColor", 2, [](CpuContext& cx) {
      for (uint32_t k = 0; k < 4; ++k) w8(cx, arg(cx, 2) + k, static_cast<uint8_t>(r8(cx, arg(cx, 1) + k) + 1));
      return 0u;
    });
    routine(service::kBuildPatchGrid, "BuildPatchGrid", 4, [this](CpuContext& cx) {
      return make_grid(static_cast<int32_t>(arg(cx, 1)), static_cast<int32_t>(arg(cx, 2)));
    });

    for (uint32_t cell : {kVertexLightVariable, kFullbrightVariable, kDefaultShaderOnlyVariable, kMapOverbrightVariable})
      variable(cell, 0);
    variable(kPatchSubdivisionVariable, 4);
    set(kHardwareType, 0);
    set(kLightmapCount, 2);
    set(kOverbrightBits, 0);
    g.f32(kFloatHalf, 0.5f);
    g.f64(kGridPointTolerance, 0.1);
    g.f32(kPatchSubdivisionScale, 0.25f);
    g.words(kSurfaceKindJumpTable, {kPlanarFaceBlock, kPatchBlock, kTriangleSoupBlock, kFlareBlock});
  }

  uint32_t cleared(uint32_t size) {
    const uint32_t at = g.alloc(size);
    std::memset(guest_span(c, at, size), 0, size);
    return at;
  }
  // Bytes in guest memory and the {bytes, length} pair a loader takes.
  uint32_t lump(const Bytes& bytes) {
    const uint32_t data = cleared(static_cast<uint32_t>(bytes.size()) + 4);
    if (!bytes.empty()) std::memcpy(guest_span(c, data, bytes.size()), bytes.data(), bytes.size());
    const uint32_t span = cleared(8);
    g.words(span, {data, static_cast<uint32_t>(bytes.size())});
    return span;
  }
  uint32_t data_of(uint32_t span) { return word(span); }

  // A grid of width x height points, as the grid builder makes it; points at (column, row, 0).
  uint32_t make_grid(int32_t width, int32_t height) {
    const uint32_t n = static_cast<uint32_t>(width * height);
    const uint32_t grid = cleared(GridSurface::kPoints + DrawVertex::kSize * n);
    set(grid + GridSurface::kKind, surface_kind::kGrid);
    set(grid + GridSurface::kWidth, static_cast<uint32_t>(width));
    set(grid + GridSurface::kHeight, static_cast<uint32_t>(height));
    set(grid + GridSurface::kColumnErrors, cleared(4 * static_cast<uint32_t>(width)));
    set(grid + GridSurface::kRowErrors, cleared(4 * static_cast<uint32_t>(height)));
    for (int32_t r = 0; r < height; ++r)
      for (int32_t col = 0; col < width; ++col) point(grid, r * width + col, static_cast<float>(col), static_cast<float>(r), 0);
    return grid;
  }
  void point(uint32_t grid, int32_t index, float x, float y, float z) {
    const uint32_t p = grid + GridSurface::kPoints + DrawVertex::kSize * static_cast<uint32_t>(index);
    g.f32(p, x);
    g.f32(p + 4, y);
    g.f32(p + 8, z);
  }

  float f(uint32_t address) { return std::bit_cast<float>(word(address)); }
  int32_t i(uint32_t address) { return static_cast<int32_t>(word(address)); }
  std::vector<int32_t> lookups() {  // the lightmap index of every shader lookup
    std::vector<int32_t> out;
    for (const Call& call : of("LookUpShader")) out.push_back(static_cast<int32_t>(call.args[1]));
    return out;
  }

  // The mended-fault notes a call leaves and the report that ends it.
  struct Refusal {
    RendererError error;
    std::string trace;
  };
  template <class F>
  Refusal refusal_of(F&& call) {
    Refusal out{{-1, 0, 0}, ""};
    bool reported = false;
    out.trace = g.trace_of([&] {
      try {
        call();
      } catch (const RendererError& e) {
        out.error = e;
        reported = true;
      }
    });
    if (!reported) ADD_FAILURE() << "no report";
    return out;
  }

  uint32_t shader_entries = 0;
  uint32_t shader = 0;
  uint32_t default_shader = 0;
  std::vector<int32_t> level_sizes;
};

}  // namespace recomp::engine::testing::world_surface_tests
