#pragma once
// What the display folder's files share: the renderer's print and error services through its
// import copy, the few GL enum values it passes, and the records of other renderer folders that
// it reaches by offset.
#include <algorithm>
#include <cstdint>

#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/renderer/interface.h"
#include "modules/framework/text.h"
#include "modules/crt/profile.h"
#include "modules/framework/module.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine::display {

// ReportError through the import copy; it does not come back.
// The integer of the console variable whose pointer lies at `pointer`.
inline int32_t variable_integer(CpuContext& c, uint32_t pointer) {
  return static_cast<int32_t>(r32(c, r32(c, pointer) + 32));
}

inline constexpr uint32_t config(uint32_t field) { return kRenderConfigRecord + field; }

inline int32_t word(CpuContext& c, uint32_t address) { return static_cast<int32_t>(r32(c, address)); }

inline uint32_t get_variable(CpuContext& c, uint32_t name, uint32_t text, uint32_t flags) {
  return call_renderer_import<uint32_t>(c, renderer_import::kGetConsoleVariable, name, text, flags);
}

inline void set_variable(CpuContext& c, uint32_t name, uint32_t text) {
  call_renderer_import(c, renderer_import::kSetConsoleVariable, name, text);
}

inline int32_t compare_no_case(CpuContext& c, uint32_t a, uint32_t b) {
  return call_c<int32_t, fw::kCompareTextNoCase<EngineFw>>(c, a, b);
}

inline void zero(CpuContext& c, uint32_t address, uint32_t size) {
  uint8_t* p = guest_span(c, address, size);
  std::fill(p, p + size, uint8_t{0});
}

inline void copy(CpuContext& c, uint32_t to, uint32_t from, uint32_t size) {
  const uint8_t* s = guest_span(c, from, size);
  uint8_t* d = guest_span(c, to, size);
  std::copy(s, s + size, d);
}

namespace gl_enum {
inline constexpr uint32_t kTexture2D = 0x0de1;
inline constexpr uint32_t kTextureEnv = 0x2300;
inline constexpr uint32_t kTextureEnvMode = 0x2200;
inline constexpr uint32_t kTextureWrapS = 0x2802;
inline constexpr uint32_t kTextureWrapT = 0x2803;
inline constexpr uint32_t kClamp = 0x2900;
inline constexpr uint32_t kRepeat = 0x2901;
inline constexpr uint32_t kModulate = 0x2100;
inline constexpr uint32_t kDecal = 0x2101;
inline constexpr uint32_t kAdd = 0x0104;
inline constexpr uint32_t kReplace = 0x1e01;
inline constexpr uint32_t kCombine4 = 0x8503;
inline constexpr uint32_t kCombine = 0x8570;
inline constexpr uint32_t kTexture0 = 0x84c0;
inline constexpr uint32_t kTexture1 = 0x84c1;
inline constexpr uint32_t kCullFace = 0x0b44;
inline constexpr uint32_t kFront = 0x0404;
inline constexpr uint32_t kBack = 0x0405;
inline constexpr uint32_t kFrontAndBack = 0x0408;
inline constexpr uint32_t kBlend = 0x0be2;
inline constexpr uint32_t kDepthTest = 0x0b71;
inline constexpr uint32_t kAlphaTest = 0x0bc0;
inline constexpr uint32_t kFog = 0x0b60;
inline constexpr uint32_t kEqual = 0x0202;
inline constexpr uint32_t kLequal = 0x0203;
inline constexpr uint32_t kGreater = 0x0204;
inline constexpr uint32_t kLess = 0x0201;
inline constexpr uint32_t kGequal = 0x0206;
inline constexpr uint32_t kLine = 0x1b01;
inline constexpr uint32_t kFill = 0x1b02;
inline constexpr uint32_t kProjection = 0x1701;
inline constexpr uint32_t kModelView = 0x1700;
inline constexpr uint32_t kClipPlane0 = 0x3000;
inline constexpr uint32_t kQuads = 0x0007;
inline constexpr uint32_t kColorBufferBit = 0x4000;
inline constexpr uint32_t kDepthBufferBit = 0x0100;
inline constexpr uint32_t kStencilBufferBit = 0x0400;
}  // namespace gl_enum

}  // namespace recomp::engine::display
