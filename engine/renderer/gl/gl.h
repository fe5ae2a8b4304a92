#pragma once
// The OpenGL library binding and the GL call log. LoadGLFunctions fills the cells of cells.h by
// name; SetGLLogging points every GL pointer cell at its slot's logging wrapper, which writes a
// line about the call to the GL log and forwards it to the real entry, and back again.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/renderer/gl/cells.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

uint32_t LoadGLFunctions(CpuContext& c, uint32_t name);
void SetGLLogging(CpuContext& c, int32_t count);
void WriteGLLog(CpuContext& c, uint32_t text);
uint32_t GetPrimitiveModeName(CpuContext& c, uint32_t mode);

inline constexpr DispatchEntry kLoadGLFunctions = c_entry<0x465080, &LoadGLFunctions>;
inline constexpr DispatchEntry kSetGLLogging = c_entry<0x467270, &SetGLLogging>;
inline constexpr DispatchEntry kGetPrimitiveModeName = c_entry<0x4690b0, &GetPrimitiveModeName>;
inline constexpr DispatchEntry kWriteGLLog = c_entry<0x473b90, &WriteGLLog>;

// ---- what the logging wrappers log besides their text ----

// A value handed to fprintf after the log text, made from argument word `word` (1-based).
enum class Logged : uint8_t {
  kNone,
  kWord,            // the word as it is
  kFloat,           // a float word, widened to a double
  kDouble,          // words word and word + 1: one double
  kFloatsAt,        // the four floats at the address in the word, each widened
  kModeName,        // GetPrimitiveModeName of the word
  kTypeName,        // a vertex-array type's text
  kCompareName,     // a depth-compare function's text
  kCapabilityName,  // an enable/disable capability's text
  kCullName,        // the front face's text, or the back face's
  kDepthMaskName,   // the low byte's text: false, true or other
  kBlendName,       // a blend factor's text, copied or formatted into the wrapper's frame
  kClearLines,      // glClear: the mask, then a line per buffer bit and a closing line
};
struct LoggedValue {
  Logged form = Logged::kNone;
  uint8_t word = 0;
};
struct ValueLog {
  uint32_t slot;
  std::array<LoggedValue, 4> values;
};

inline constexpr LoggedValue word(uint8_t k) { return {Logged::kWord, k}; }
inline constexpr LoggedValue float_word(uint8_t k) { return {Logged::kFloat, k}; }
inline constexpr LoggedValue double_words(uint8_t k) { return {Logged::kDouble, k}; }
inline constexpr LoggedValue named(Logged form, uint8_t k) { return {form, k}; }

// The 30 wrappers that log values; the other 306 pass fprintf only their text.
inline constexpr ValueLog kValueLogs[] = {
    {1, {word(1), float_word(2)}},                                                // glAlphaFunc
    {4, {named(Logged::kModeName, 1), word(1)}},                                  // glBegin
    {5, {word(1), word(2)}},                                                      // glBindTexture
    {7, {named(Logged::kBlendName, 1), named(Logged::kBlendName, 2)}},            // glBlendFunc
    {8, {word(1)}},                                                               // glCallList
    {10, {named(Logged::kClearLines, 1)}},                                        // glClear
    {13, {double_words(1)}},                                                      // glClearDepth
    {15, {word(1)}},                                                              // glClearStencil
    {37, {float_word(1), float_word(2), float_word(3), float_word(4)}},           // glColor4f
    {38, {named(Logged::kFloatsAt, 1)}},                                          // glColor4fv
    {51, {word(1), named(Logged::kTypeName, 2), word(3)}},                        // glColorPointer
    {57, {named(Logged::kCullName, 1)}},                                          // glCullFace
    {60, {named(Logged::kCompareName, 1)}},                                       // glDepthFunc
    {61, {named(Logged::kDepthMaskName, 1)}},                                     // glDepthMask
    {62, {double_words(1), double_words(3)}},                                     // glDepthRange
    {63, {named(Logged::kCapabilityName, 1)}},                                    // glDisable
    {64, {named(Logged::kCapabilityName, 1)}},                                    // glDisableClientState
    {67, {named(Logged::kModeName, 1), word(2), named(Logged::kTypeName, 3)}},    // glDrawElements
    {72, {named(Logged::kCapabilityName, 1)}},                                    // glEnable
    {73, {named(Logged::kCapabilityName, 1)}},                                    // glEnableClientState
    {128, {word(1), word(2)}},                                                    // glHint
    {200, {word(1), word(2)}},                                                    // glPolygonMode
    {251, {word(1), word(2), word(3), word(4)}},                                  // glScissor
    {289, {word(1), named(Logged::kTypeName, 2), word(3)}},                       // glTexCoordPointer
    {290, {word(1), word(2), float_word(3)}},                                     // glTexEnvf
    {292, {word(1), word(2), word(3)}},                                           // glTexEnvi
    {302, {word(1), word(2), float_word(3)}},                                     // glTexParameterf
    {304, {word(1), word(2), word(3)}},                                           // glTexParameteri
    {334, {word(1), named(Logged::kTypeName, 2), word(3)}},                       // glVertexPointer
    {335, {word(1), word(2), word(3), word(4)}},                                  // glViewport
};

// ---- the texts the conversions choose from (engine data) ----

struct FixedText {
  uint32_t value;
  uint32_t text;
  uint32_t bytes;  // copied with the terminator
};
// GetPrimitiveModeName: modes 0-9.
inline constexpr FixedText kPrimitiveModeTexts[10] = {
    {0, 0x4f5728, 10}, {1, 0x4f571c, 9},  {2, 0x4f56fc, 13}, {3, 0x4f570c, 14}, {4, 0x4f5780, 13},
    {5, 0x4f576c, 18}, {6, 0x4f575c, 16}, {7, 0x4f5750, 9},  {8, 0x4f5740, 14}, {9, 0x4f5734, 11}};
// The glBlendFunc wrapper's known factors.
inline constexpr FixedText kBlendFactorTexts[7] = {{0, 0x4f5820, 8},      {1, 0x4f5828, 7},      {0x302, 0x4f5830, 13},
                                                   {0x303, 0x4f5808, 23}, {0x304, 0x4f57d0, 13}, {0x306, 0x4f57e0, 13},
                                                   {0x307, 0x4f57f0, 23}};

// The type conversion: the text of each selection block, by its offset in the wrapper; the
// last one is also the text of a type outside 0x1400-0x140a.
inline constexpr uint32_t kTypeBlockFirst = 0x19, kTypeBlockStep = 7;
inline constexpr uint32_t kTypeBlockTexts[9] = {0x4f5bb0, 0x4f5b9c, 0x4f5b90, 0x4f5b7c, 0x4f5b74,
                                                0x4f5b64, 0x4f5b58, 0x4f5b4c, 0x4f5b3c};
inline constexpr uint32_t kUnknownValueText = 0x4f5b3c;
// The compare conversion (glDepthFunc), likewise.
inline constexpr uint32_t kCompareBlockFirst = 0x17, kCompareBlockStep = 7;
inline constexpr uint32_t kCompareBlockTexts[9] = {0x4f5cc8, 0x4f5cbc, 0x4f5cb0, 0x4f5ca8, 0x4f5c9c,
                                                   0x4f5c90, 0x4f5c84, 0x4f5c78, 0x4f5b3c};
// The capability conversion: blocks +0x2b to +0x4e in steps of 7; +0x8c formats the number.
inline constexpr uint32_t kCapabilityBlockFirst = 0x2b, kCapabilityBlockStep = 7, kCapabilityFormatBlock = 0x8c;
inline constexpr uint32_t kCapabilityBlockTexts[6] = {0x4f5ddc, 0x4f5dcc, 0x4f5dbc, 0x4f5dac, 0x4f5d9c, 0x4f5d8c};
inline constexpr uint32_t kTexture2DText = 0x4f5d8c;      // 0xde1
inline constexpr uint32_t kColorArrayText = 0x4f5d5c;     // 0x8076
inline constexpr uint32_t kClipPlane0Text = 0x4f5d6c;     // 0x3000
inline constexpr uint32_t kVertexArrayText = 0x4f5d7c;    // 0x8074
inline constexpr uint32_t kTexCoordArrayText = 0x4f5d44;  // 0x8078
// glClear's lines after its first: one per buffer bit, in this order, then the closing one.
inline constexpr std::array<std::pair<uint32_t, uint32_t>, 4> kClearBitTexts = {
    {{0x4000, 0x4f58b0}, {0x100, 0x4f5898}, {0x400, 0x4f5880}, {0x200, 0x4f5868}}};
inline constexpr uint32_t kClearClosingText = 0x4f5864;
// glCullFace: GL_FRONT's text (also the draw-buffer variable's front text); others kGlBackFaceText.
inline constexpr uint32_t kFrontFaceText = 0x4f5c34;
// glDepthMask by the low byte: 0, 1, anything else.
inline constexpr uint32_t kDepthMaskTexts[3] = {0x4f5d0c, 0x4f5d04, 0x4f5ce8};

// The 336 wrappers, one entry each at its address.
std::vector<DispatchEntry> gl_wrapper_entries();

std::vector<DispatchEntry> renderer_gl_entries();

}  // namespace recomp::engine
