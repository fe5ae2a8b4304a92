#pragma once
// The 2D tests' fixture: the display fixture's one ordered log of GL cells, import slots and
// stand-ins, with every GL function and neighbouring routine the 2D entries reach recorded, the
// immediate batch builders standing in for the batch unit, and shader records with a picture.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/globals.h"
#include "engine/renderer/backend/backend.h"
#include "engine/renderer/backend/draw2d.h"
#include "engine/renderer/display/tests/display_guest.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/images/images.h"
#include "engine/renderer/shaders/shaders.h"
#include "engine/services.h"

namespace recomp::engine::testing {

inline float as_float_word(uint32_t w) { return std::bit_cast<float>(w); }

class Draw2DGuest : public DisplayGuest {
 public:
  std::map<std::string, std::string> files;  // what LoadFile serves, by name
  std::vector<std::string> files_asked;
  std::vector<uint32_t> freed;  // FreeFile's arguments

  Draw2DGuest() {
    struct Gl {
      uint32_t cell;
      const char* name;
      uint32_t words;
    };
    static constexpr Gl kGl[] = {
        {kGlBeginCell, "glBegin", 1},           {kGlColor4ubvCell, "glColor4ubv", 1},
        {kGlDisableCell, "glDisable", 1},       {kGlEnableCell, "glEnable", 1},
        {kGlEndCell, "glEnd", 0},               {kGlLineStippleCell, "glLineStipple", 2},
        {kGlLoadIdentityCell, "glLoadIdentity", 0}, {kGlMatrixModeCell, "glMatrixMode", 1},
        {kGlOrthoCell, "glOrtho", 12},          {kGlScissorCell, "glScissor", 4},
        {kGlTexCoord2fCell, "glTexCoord2f", 2}, {kGlTexImage2DCell, "glTexImage2D", 9},
        {kGlTexParameterfCell, "glTexParameterf", 3}, {kGlTexSubImage2DCell, "glTexSubImage2D", 9},
        {kGlVertex2fCell, "glVertex2f", 2},     {kGlVertex2iCell, "glVertex2i", 2},
        {kGlViewportCell, "glViewport", 4},
    };
    for (const Gl& k : kGl) stdcall(k.cell, k.name, k.words);
    routine(service::kSubmitCommandList, "SubmitCommandList", 0);
    routine(service::kSetRenderState, "SetRenderState", 1);
    routine(service::kBindImage, "BindImage", 1);
    routine(service::kShaderFromHandle, "ShaderFromHandle", 1, [this](CpuContext&) { return handle_shader; });
    routine(service::kStartBatch, "StartBatch", 2, [](CpuContext& cx) {
      w32(cx, TessellationBuffer::at(TessellationBuffer::kNumVertexes), 0);
      w32(cx, TessellationBuffer::at(TessellationBuffer::kNumIndexes), 0);
      return 0u;
    });
    routine(service::kFlushBatch, "FlushBatch", 0);
    routine(service::kEnsureBatchRoom, "EnsureBatchRoom", 2);
    routine(service::kStartImmediateBatch, "StartImmediateBatch", 2);
    routine(service::kFlushBatchAsStrip, "FlushBatchAsStrip", 0);
    routine(service::kAddBatchVertex2, "AddBatchVertex2", 2);
    routine(service::kAddBatchVertex3, "AddBatchVertex3", 3);
    routine(service::kSetBatchColor, "SetBatchColor", 4);
    routine(service::kSetBatchTexCoords, "SetBatchTexCoords", 2);
    import(renderer_import::kGetMilliseconds, [this](CpuContext& cx) {
      calls.push_back({"GetMilliseconds", {}});
      cx.eax = static_cast<uint32_t>(clock);
      ret(cx);
    });
    import(renderer_import::kLoadFile, [this](CpuContext& cx) {
      const std::string name = g.text_at(arg(cx, 1));
      files_asked.push_back(name);
      const auto it = files.find(name);
      if (it == files.end()) {
        w32(cx, arg(cx, 2), 0);
        cx.eax = 0xffffffffu;
      } else {
        const auto size = static_cast<uint32_t>(it->second.size());
        const uint32_t buffer = g.alloc(size + 1);
        std::memcpy(guest_span(cx, buffer, size + 1), it->second.c_str(), size + 1);
        w32(cx, arg(cx, 2), buffer);
        cx.eax = size;
      }
      ret(cx);
    });
    import(renderer_import::kFreeFile, [this](CpuContext& cx) {
      freed.push_back(arg(cx, 1));
      ret(cx);
    });
    g.f32(kFloatZero, 0.0f);
    set(kOverbrightScaleByte, 255);
  }

  int32_t clock = 0;
  uint32_t handle_shader = 0;  // what ShaderFromHandle answers

  // A shader whose first stage's first image is a picture of the given loaded and uploaded sizes.
  uint32_t shader_with_picture(int32_t width, int32_t height, int32_t upload_width, int32_t upload_height) {
    const uint32_t image = cleared(ImageRecord::kSize);
    set(image + ImageRecord::kWidth, static_cast<uint32_t>(width));
    set(image + ImageRecord::kHeight, static_cast<uint32_t>(height));
    set(image + ImageRecord::kTextureWidth, static_cast<uint32_t>(upload_width));
    set(image + ImageRecord::kTextureHeight, static_cast<uint32_t>(upload_height));
    const uint32_t stage = cleared(ShaderStage::kSize);
    set(stage + ShaderStage::kInUse, 1);
    set(stage + ShaderStage::layer(0) + TextureLayer::kImages, image);
    const uint32_t shader = cleared(ShaderRecord::kSize);
    set(shader + ShaderRecord::kNumStages, 1);
    set(shader + ShaderRecord::kStages, stage);
    return shader;
  }

  uint32_t cleared(uint32_t size) {
    const uint32_t block = g.alloc(size);
    std::memset(guest_span(c, block, size), 0, size);
    return block;
  }

  // The recorded float arguments of one call.
  static std::vector<float> floats(const Call& call) {
    std::vector<float> out;
    for (uint32_t w : call.args) out.push_back(as_float_word(w));
    return out;
  }
};

}  // namespace recomp::engine::testing
