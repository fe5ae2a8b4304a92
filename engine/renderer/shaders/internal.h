#pragma once
// What the shader files share: reading words of a script, comparing them with the engine's
// keyword texts and warning with the name of the shader being built.
#include <bit>
#include <cstdint>

#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/shaders/shaders.h"
#include "modules/crt/api.h"
#include "modules/framework/text.h"
#include "modules/framework/tokenizer.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine::shaders {

using Crt = crt::api<crt::EngineCrt>;

inline constexpr int32_t kWarningLevel = 3;
inline constexpr int32_t kGlRepeat = 0x2901;
inline constexpr int32_t kGlClamp = 0x2900;

// The next word of the text: with line_breaks 0 an argument missing at the line's end reads as
// the empty word instead of the next line's keyword. The word lives in the reader's one buffer.
inline uint32_t next_word(CpuContext& c, uint32_t position, int32_t line_breaks) {
  return call_c<uint32_t, fw::kParseTextToken<EngineFw>>(c, position, line_breaks);
}
inline bool empty(const CpuContext& c, uint32_t word) { return r8(c, word) == 0; }

inline bool is(CpuContext& c, uint32_t word, uint32_t keyword) {
  return call_c<int32_t, fw::kCompareTextNoCase<EngineFw>>(c, word, keyword) == 0;
}
inline bool starts_as(CpuContext& c, uint32_t word, uint32_t keyword, int32_t count) {
  return call_c<int32_t, fw::kCompareTextNoCaseN<EngineFw>>(c, word, keyword, count) == 0;
}

inline float number(CpuContext& c, uint32_t word) { return static_cast<float>(Crt::atof(c, word)); }
// A number, or the mark of a value supplied at draw time.
inline float number_or_mark(CpuContext& c, uint32_t word) {
  return Crt::stricmp(c, word, kVariableParameterWord) == 0 ? kVariableParameterMark : number(c, word);
}
inline void put_float(CpuContext& c, uint32_t address, float v) { w32(c, address, std::bit_cast<uint32_t>(v)); }
inline float get_float(const CpuContext& c, uint32_t address) { return std::bit_cast<float>(r32(c, address)); }
inline double image_double(const CpuContext& c, uint32_t address) { return std::bit_cast<double>(r64(c, address)); }

// A level-3 warning; the shader's name is always the last argument.
template <class... A>
void warn(CpuContext& c, uint32_t format, const A&... args) {
  call_renderer_import(c, renderer_import::kPrint, kWarningLevel, format, args..., kBuildShader);
}

inline uint32_t built(uint32_t field) { return kBuildShader + field; }

}  // namespace recomp::engine::shaders
