#pragma once
// What the model folder's files share: the renderer's services through its import copy, the byte
// order conversions in place, the table's records and the range checks of the file readers.
#include <bit>
#include <cstdint>

#include "engine/data/supplied.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/models/models.h"
#include "engine/renderer/shaders/shaders.h"
#include "engine/services.h"
#include "modules/crt/profile.h"
#include "modules/framework/byteorder.h"
#include "modules/framework/module.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine::models {

// ShaderRecord fields a model surface takes.
inline constexpr uint32_t kShaderHandle = ShaderRecord::kHandle;
inline constexpr uint32_t kShaderIsDefault = ShaderRecord::kIsDefault;

// ReportError through the import copy; it does not come back.
inline int32_t word(CpuContext& c, uint32_t address) { return static_cast<int32_t>(r32(c, address)); }

inline uint32_t record_of(uint32_t index) { return kRenderModels + RenderModel::kSize * index; }

inline void release(CpuContext& c, uint32_t record) {
  uint8_t* p = guest_span(c, record, RenderModel::kSize);
  std::fill(p, p + RenderModel::kSize, uint8_t{0});
}

inline void submit_command_list(CpuContext& c) { call_c(c, service::kSubmitCommandList); }

inline uint32_t look_up_shader(CpuContext& c, uint32_t name, int32_t mipmap, int32_t picmip) {
  return call_c<uint32_t>(c, service::kLookUpShader, name, -1, mipmap, picmip, 1);
}

// In-place byte order conversions through the engine's table.
inline uint32_t little32(CpuContext& c, uint32_t value) {
  return call_c<uint32_t, fw::kToLittleEndian32<EngineFw>>(c, value);
}
inline int32_t convert32(CpuContext& c, uint32_t at) {
  const uint32_t v = little32(c, r32(c, at));
  w32(c, at, v);
  return static_cast<int32_t>(v);
}
inline void convert_float(CpuContext& c, uint32_t at) {
  stf(c, at, call_c<double, fw::kToLittleEndianFloat<EngineFw>>(c, r32(c, at)));
}
inline void convert16(CpuContext& c, uint32_t at) {
  const uint32_t v = call_c<uint32_t, fw::kToLittleEndian16<EngineFw>>(c, static_cast<uint32_t>(r16(c, at)));
  w16(c, at, static_cast<uint16_t>(v));
}

// A file copy of `size` bytes at `base`: whether `count` items of `each` bytes from `offset` lie
// inside it, computed wide so no product or sum wraps.
struct FileBounds {
  uint32_t base;
  uint32_t size;
  bool holds(int64_t offset, int64_t count, int64_t each) const {
    if (offset < 0 || count < 0) return false;
    return offset + count * each <= static_cast<int64_t>(size);
  }
};

// A damaged model file: the level is refused as a reader refuses it.
inline int32_t refuse_file(CpuContext& c, const char* routine, uint32_t name) {
  note_mended(routine, "a model file's offsets or counts leave the file; level refused");
  renderer_print(c, 3, supplied(c, Supplied::ModelFileDamaged), name);
  return 0;
}

// The copy that a reader works on: ofsEnd bytes of the file in level memory.
inline uint32_t copy_file(CpuContext& c, uint32_t data, uint32_t size) {
  const uint32_t copy = call_renderer_import<uint32_t>(c, renderer_import::kAllocateLevelMemory, size);
  const uint8_t* from = guest_span(c, data, size);
  uint8_t* to = guest_span(c, copy, size);
  std::copy(from, from + size, to);
  return copy;
}

// The bone-mesh reader inside LoadRenderModel, from a frame's bone matrices on: where it stands.
struct BoneReader {
  uint32_t model;
  uint32_t name;
  uint32_t copy;
  int32_t frame;         // counter of the frame whose bones come next
  uint32_t frame_offset;  // its offset in the copy
  uint32_t frame_size;
};
// Steps 6.3 onward; 1 when the level loaded.
int32_t continue_bone_reader(CpuContext& c, const BoneReader& r);
// The whole bone-mesh reader of one file; 1 when the level loaded.
int32_t read_bone_mesh(CpuContext& c, uint32_t model, uint32_t data, uint32_t name);

}  // namespace recomp::engine::models
