#pragma once
// The batch writers' fixture: the display folder's recording guest with a cleared tessellation
// batch, recording stand-ins for starting and flushing batches (a flush clears the counts, as
// the real one does), the back end's view axes and a current entity.
#include <bit>
#include <cstring>
#include <vector>

#include "engine/globals.h"
#include "engine/renderer/backend/backend.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/display/tests/display_guest.h"
#include "engine/renderer/view/records.h"
#include "engine/services.h"

namespace recomp::engine::testing {

class SurfaceGuest : public DisplayGuest {
 public:
  using TB = TessellationBuffer;
  static constexpr uint32_t kShader = 0x5150, kFog = 3;
  static constexpr uint32_t kView = kBackEndStateRecord + BackEndState::kViewParameters;
  uint32_t entity = 0;

  SurfaceGuest() {
    std::memset(guest_span(c, TB::kAddress, TB::kSize), 0, TB::kSize);
    routine(service::kFlushBatch, "FlushBatch", 0, [this](CpuContext&) {
      set_field(TB::kNumVertexes, 0);
      set_field(TB::kNumIndexes, 0);
      return 0u;
    });
    routine(service::kStartBatch, "StartBatch", 2);
    set_field(TB::kShader, static_cast<int32_t>(kShader));
    set_field(TB::kFogNumber, kFog);
    // Looking along +x: forward +x, left +y, up +z, from (0, 0, 0).
    axes({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    entity = g.alloc(SceneEntity::kSize);
    std::memset(guest_span(c, entity, SceneEntity::kSize), 0, SceneEntity::kSize);
    set(kBackEndStateRecord + BackEndState::kCurrentEntity, entity);
  }

  void axes(std::vector<float> forward, std::vector<float> left, std::vector<float> up) {
    const uint32_t axis = kView + ViewRecord::kView + Orientation::kAxis;
    floats(axis, forward);
    floats(axis + 12, left);
    floats(axis + 24, up);
  }

  static constexpr uint32_t at(uint32_t field) { return TB::at(field); }
  int32_t field(uint32_t f) { return static_cast<int32_t>(word(at(f))); }
  void set_field(uint32_t f, int32_t v) { set(at(f), static_cast<uint32_t>(v)); }
  void counts(int32_t vertexes, int32_t indexes) {
    set_field(TB::kNumVertexes, vertexes);
    set_field(TB::kNumIndexes, indexes);
  }

  // Guest floats and vectors.
  float f(uint32_t address) { return std::bit_cast<float>(word(address)); }
  std::vector<float> vec(uint32_t address, uint32_t n = 3) {
    std::vector<float> out;
    for (uint32_t k = 0; k < n; ++k) out.push_back(f(address + 4 * k));
    return out;
  }
  void floats(uint32_t address, const std::vector<float>& v) {
    for (size_t k = 0; k < v.size(); ++k) g.f32(address + 4 * static_cast<uint32_t>(k), v[k]);
  }
  uint32_t vector(const std::vector<float>& v) {
    const uint32_t a = g.alloc(4 * static_cast<uint32_t>(v.size()));
    floats(a, v);
    return a;
  }

  // One batch vertex's fields and the indexes from `first` on.
  std::vector<float> position(int32_t v) { return vec(at(TB::kPositions) + 16 * static_cast<uint32_t>(v)); }
  std::vector<float> normal(int32_t v) { return vec(at(TB::kNormals) + 16 * static_cast<uint32_t>(v)); }
  std::vector<float> coords(int32_t v) { return vec(at(TB::kTexCoords) + 16 * static_cast<uint32_t>(v), 4); }
  uint32_t rgba(int32_t v) { return word(at(TB::kVertexColors) + 4 * static_cast<uint32_t>(v)); }
  std::vector<uint32_t> indexes(int32_t first, int32_t count) {
    std::vector<uint32_t> out;
    for (int32_t k = first; k < first + count; ++k) out.push_back(word(at(TB::kIndexes) + 4 * static_cast<uint32_t>(k)));
    return out;
  }
  // The start-batch calls must restart the same shader and fog.
  bool restarted_same() {
    for (const Call& call : of("StartBatch"))
      if (call.args != std::vector<uint32_t>{kShader, kFog}) return false;
    return true;
  }
};

}  // namespace recomp::engine::testing
