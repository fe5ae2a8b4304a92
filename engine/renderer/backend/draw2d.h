#pragma once
// The back end's 2D entries: the current 2D colour, shader rectangles and their picture sizes,
// the 2D view and scissor, filled rectangles, stippled line loops, the raw image and the tiled
// shader quad; fonts (files, records, their shader) and text drawing and measurement. Every entry
// that draws first runs the commands queued so far, so that it lies above them.
#include <cstdint>

#include "engine/globals.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// One glyph of a font: its top-left corner and size in texture coordinates (floats).
struct FontGlyph {
  static constexpr uint32_t kS = 0;
  static constexpr uint32_t kT = 4;
  static constexpr uint32_t kDs = 8;
  static constexpr uint32_t kDt = 12;
  static constexpr uint32_t kSize = 16;
};

// A loaded font (5,392 bytes, slots of kFontTable); a font handle is the address of its record.
struct FontRecord {
  static constexpr uint32_t kCharMap = 0;             // int32[256]: glyph of each byte, -1 none
  static constexpr uint32_t kGlyphs = 1024;           // FontGlyph[256]
  static constexpr uint32_t kName = 5120;             // char[256]
  static constexpr uint32_t kHeight = 5376;           // float: line height in font units
  static constexpr uint32_t kTScale = 5380;           // float: applied to the t values as they are read
  static constexpr uint32_t kShader = 5384;           // ShaderRecord*: 0 not registered
  static constexpr uint32_t kRegistrationStamp = 5388;  // int32: kRegistrationSequence when kShader was set
  static constexpr uint32_t kSize = 5392;
  static constexpr uint32_t kNameSize = 256;
  static constexpr int32_t kGlyphCount = 256;
  static constexpr uint32_t glyph(int32_t g) { return kGlyphs + FontGlyph::kSize * static_cast<uint32_t>(g); }
  static constexpr uint32_t slot(int32_t i) { return kFontTable + kSize * static_cast<uint32_t>(i); }
};
inline constexpr int32_t kMaxFonts = 255;

// The current 2D colour (kDrawColor): red, green, blue, alpha bytes, written by SetDrawColor only;
// the 2D entries hand it on and the stage colours of 2D pictures and fonts read it.

// Colour and shader rectangles.
void SetDrawColor(CpuContext& c, uint32_t rgba);
void DrawShaderRect(CpuContext& c, float x, float y, float width, float height, float s1, float t1, float s2, float t2,
                    int32_t handle);
void DrawShaderRectVariant(CpuContext& c, float x, float y, float width, float height, int32_t handle);
int32_t GetShaderImageWidth(CpuContext& c, int32_t handle);
int32_t GetShaderImageHeight(CpuContext& c, int32_t handle);

inline constexpr DispatchEntry kGetShaderImageWidth = c_entry<0x480e50, &GetShaderImageWidth>;    // export +0xc0
inline constexpr DispatchEntry kGetShaderImageHeight = c_entry<0x480e80, &GetShaderImageHeight>;  // export +0xc4
inline constexpr DispatchEntry kSetDrawColor = c_entry<0x481ac0, &SetDrawColor>;                  // export +0x48
inline constexpr DispatchEntry kDrawShaderRect = c_entry<0x481b20, &DrawShaderRect>;              // export +0x50
inline constexpr DispatchEntry kDrawShaderRectVariant = c_entry<0x481c60, &DrawShaderRectVariant>;  // export +0x54

// Fonts and text.
uint32_t LoadFont(CpuContext& c, uint32_t name);
void RegisterFontShader(CpuContext& c, uint32_t font);
void DrawText(CpuContext& c, uint32_t font, uint32_t text, float x, float y, int32_t maximum);
double GetFontHeight(CpuContext& c, uint32_t font);
double MeasureTextWidth(CpuContext& c, uint32_t font, uint32_t text);

inline constexpr DispatchEntry kLoadFont = c_entry<0x481190, &LoadFont>;  // export +0xa0
inline constexpr DispatchEntry kRegisterFontShader = c_entry<0x4815b0, &RegisterFontShader>;
inline constexpr DispatchEntry kDrawText = c_entry<0x481690, &DrawText>;                  // export +0x94
inline constexpr DispatchEntry kGetFontHeight = c_entry<0x481a10, &GetFontHeight>;        // export +0x98
inline constexpr DispatchEntry kMeasureTextWidth = c_entry<0x481a40, &MeasureTextWidth>;  // export +0x9c

// 2D view, scissor, fills, line loops, raw image and tiled shader quad.
void SetUp2DView(CpuContext& c, int32_t x, int32_t y, int32_t width, int32_t height, float left, float right,
                 float bottom, float top, float near_plane, float far_plane);
void SetScissor(CpuContext& c, int32_t x, int32_t y, int32_t width, int32_t height);
void FillRectAdditive(CpuContext& c, float x, float y, float width, float height);
void FillRectBlended(CpuContext& c, float x, float y, float width, float height);
void DrawStippledLine(CpuContext& c, uint32_t points, int32_t count, int32_t factor, int32_t pattern);
void DrawRawImage(CpuContext& c, int32_t x, int32_t y, int32_t width, int32_t height, int32_t cols, int32_t rows,
                  uint32_t pixels, uint32_t unused_a, uint32_t unused_b);
void DrawShaderQuad(CpuContext& c, float x, float y, float width, float height, int32_t handle, int32_t x_offset,
                    int32_t y_offset);

inline constexpr DispatchEntry kDrawShaderQuad = c_entry<0x481dd0, &DrawShaderQuad>;      // export +0x58
inline constexpr DispatchEntry kDrawRawImage = c_entry<0x481f70, &DrawRawImage>;          // export +0x5c
inline constexpr DispatchEntry kFillRectAdditive = c_entry<0x482190, &FillRectAdditive>;  // export +0x68
inline constexpr DispatchEntry kFillRectBlended = c_entry<0x482220, &FillRectBlended>;    // export +0x64
inline constexpr DispatchEntry kDrawStippledLine = c_entry<0x4822b0, &DrawStippledLine>;  // export +0x74
inline constexpr DispatchEntry kSetUp2DView = c_entry<0x482340, &SetUp2DView>;            // export +0x4c
inline constexpr DispatchEntry kSetScissor = c_entry<0x482440, &SetScissor>;              // export +0x70

}  // namespace recomp::engine
