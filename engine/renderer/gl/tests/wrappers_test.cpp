#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/renderer/gl/tests/gl_guest.h"

namespace recomp::engine::testing {
namespace {

using Words = std::vector<uint32_t>;

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }
Words words(double d) {
  const auto b = std::bit_cast<uint64_t>(d);
  return {static_cast<uint32_t>(b), static_cast<uint32_t>(b >> 32)};
}

// Formats of the value-logging wrappers, in the tests' words (each within its room in the image).
const std::map<uint32_t, const char*> kValueFormats = {
    {1, "AlphaFunc %x %g\n"},   {4, "Begin %s %d\n"},          {5, "BindTexture %d %d\n"},
    {7, "Blend %s %s\n"},       {8, "CallList %d\n"},          {10, "Clear %x\n"},
    {13, "ClearDepth %g\n"},    {15, "ClearStencil %d\n"},     {37, "C4f %g %g %g %g\n"},
    {38, "C4fv %g %g %g %g\n"}, {51, "ColorPointer %d %s %d\n"}, {57, "CullFace %s\n"},
    {60, "DepthFunc %s\n"},     {61, "DepthMask %s\n"},        {62, "DepthRange %g %g\n"},
    {63, "Disable %s\n"},       {64, "DisableCS %s\n"},        {67, "DrawElements %s %d %s\n"},
    {72, "Enable %s\n"},        {73, "EnableCS %s\n"},         {128, "Hint %x %x\n"},
    {200, "PolygonMode %x %x\n"}, {251, "Scissor %d %d %d %d\n"}, {289, "TexCoordPointer %d %s %d\n"},
    {290, "TexEnvf %x %x %g\n"}, {292, "TexEnvi %x %x %d\n"},   {302, "TexParameterf %x %x %g\n"},
    {304, "TexParameteri %x %x %d\n"}, {334, "VertexPointer %d %s %d\n"}, {335, "Viewport %d %d %d %d\n"},
};

// The wrappers' texts, the conversions' texts and branch tables, one recording real entry in
// every slot's real-entry cell, and the log open with the wrappers installed.
class WrapperGuest : public GlGuest {
 public:
  WrapperGuest() {
    for (uint32_t i = 0; i < kGlSlotCount; ++i) {
      if (kGlSlots[i].log_text == 0) continue;
      const auto format = kValueFormats.find(i);
      text(kGlSlots[i].log_text, format != kValueFormats.end() ? format->second : std::string(kGlSlots[i].name) + "\n");
    }
    const char* modes[10] = {"GL_POINTS",         "GL_LINES",        "GL_LINE_LOOP", "GL_LINE_STRIP", "GL_TRIANGLES",
                             "GL_TRIANGLE_STRIP", "GL_TRIANGLE_FAN", "GL_QUADS",     "GL_QUAD_STRIP", "GL_POLYGON"};
    for (uint32_t m = 0; m < 10; ++m) text(kPrimitiveModeTexts[m].text, modes[m]);
    const std::pair<uint32_t, const char*> factors[] = {
        {0, "GL_ZERO"},        {1, "GL_ONE"},         {0x302, "GL_SRC_ALPHA"}, {0x303, "GL_ONE_MINUS_SRC_ALPHA"},
        {0x304, "GL_DST_ALPHA"}, {0x306, "GL_DST_COLOR"}, {0x307, "GL_ONE_MINUS_DST_COLOR"}};
    for (const auto& [factor, name] : factors)
      for (const FixedText& t : kBlendFactorTexts)
        if (t.value == factor) text(t.text, name);
    for (uint32_t k = 0; k < 8; ++k) text(kTypeBlockTexts[k], "type" + std::to_string(k));
    text(kUnknownValueText, "?type");
    for (uint32_t k = 0; k < 8; ++k) text(kCompareBlockTexts[k], "cmp" + std::to_string(k));
    for (uint32_t k = 0; k < 5; ++k) text(kCapabilityBlockTexts[k], "cap" + std::to_string(k));
    text(kTexture2DText, "TEX2D");
    text(kColorArrayText, "CARRAY");
    text(kClipPlane0Text, "CLIP0");
    text(kVertexArrayText, "VARRAY");
    text(kTexCoordArrayText, "TCARRAY");
    const char* clear_lines[4] = {"  color\n", "  depth\n", "  stencil\n", "  accum\n"};
    for (uint32_t k = 0; k < 4; ++k) text(kClearBitTexts[k].second, clear_lines[k]);
    text(kClearClosingText, "}\n");
    text(kFrontFaceText, "front");
    text(kGlBackFaceText, "back");
    text(kDepthMaskTexts[0], "false");
    text(kDepthMaskTexts[1], "true");
    text(kDepthMaskTexts[2], "other");
    text(kGlLogNumberFormat, "#%d");

    // Branch tables: type k and compare k select block k (types 8-10: the unknown block);
    // capabilities 0xb44, 0xb71, 0xbc0, 0xb60 and 0xbe2 select blocks 0-4, the rest the number.
    for (const auto& [slot, table] : {std::pair{51u, kGlColorPointerTypeJumpTable}, {67u, kGlDrawElementsTypeJumpTable},
                                      {289u, kGlTexCoordPointerTypeJumpTable}, {334u, kGlVertexPointerTypeJumpTable}})
      for (uint32_t k = 0; k < 11; ++k)
        w32(c, table + 4 * k, kGlSlots[slot].wrapper + kTypeBlockFirst + kTypeBlockStep * std::min(k, 8u));
    for (uint32_t k = 0; k < 8; ++k)
      w32(c, kGlDepthFuncJumpTable + 4 * k, kGlSlots[60].wrapper + kCompareBlockFirst + kCompareBlockStep * k);
    for (const auto& [slot, jump, index] :
         {std::tuple{63u, kGlDisableCapabilityJumpTable, kGlDisableCapabilityIndex},
          {64u, kGlDisableClientStateCapabilityJumpTable, kGlDisableClientStateCapabilityIndex},
          {72u, kGlEnableCapabilityJumpTable, kGlEnableCapabilityIndex},
          {73u, kGlEnableClientStateCapabilityJumpTable, kGlEnableClientStateCapabilityIndex}}) {
      for (uint32_t k = 0; k < 5; ++k)
        w32(c, jump + 4 * k, kGlSlots[slot].wrapper + kCapabilityBlockFirst + kCapabilityBlockStep * k);
      w32(c, jump + 20, kGlSlots[slot].wrapper + kCapabilityFormatBlock);
      for (uint32_t i = 0; i < 159; ++i) w8(c, index + i, 5);
      const uint32_t chosen[5] = {0xb44, 0xb71, 0xbc0, 0xb60, 0xbe2};
      for (uint8_t k = 0; k < 5; ++k) w8(c, index + chosen[k] - 0xb44, k);
    }

    // The real entry of every slot: records its words, pops what its slot says, answers a code.
    real = thunk("real entry", [this](CpuContext& g) {
      received.clear();
      for (uint32_t k = 1; k <= expected_words; ++k) received.push_back(arg(g, k));
      g.eax = answer;
      ret(g, 4 * expected_words);
    });
    for (const GlSlot& s : kGlSlots) w32(c, s.real_entry, real);
    set_log_frames(1);
    call_c(kSetGLLogging.address, 1);
  }

  // Calls the slot through its GL pointer cell with the words; the result in EAX.
  uint32_t gl(uint32_t slot, const Words& args) {
    expected_words = kGlSlots[slot].arg_bytes / 4;
    EXPECT_EQ(args.size(), expected_words) << kGlSlots[slot].name;
    const uint32_t esp = c.esp;
    for (auto w = args.rbegin(); w != args.rend(); ++w) push(c, *w);
    push(c, kReturnMarker);
    dispatch_indirect(c, r32(c, kGlSlots[slot].cell));
    EXPECT_EQ(c.esp, esp) << kGlSlots[slot].name;
    return c.eax;
  }
  // The log's lines written by what the statement did.
  template <class F>
  std::string logged(F&& statement) {
    const size_t before = log().size();
    statement();
    return log().substr(before);
  }
  std::string line(uint32_t slot, const Words& args) {
    return logged([&] { gl(slot, args); });
  }

  uint32_t real = 0;
  uint32_t expected_words = 0;
  uint32_t answer = 0;
  Words received;
};

uint32_t slot_of(std::string_view name) {
  for (uint32_t i = 0; i < kGlSlotCount; ++i)
    if (kGlSlots[i].name == name) return i;
  ADD_FAILURE() << name;
  return 0;
}

TEST(GlWrappers, EveryWrapperLogsOnceAndForwardsItsWordsAndResult) {
  WrapperGuest g;
  ASSERT_TRUE(g.cells_hold_wrappers());
  const uint32_t points = g.put_text("");
  g.f32(points, 1.0f);
  for (uint32_t i = 0; i < kGlSlotCount; ++i) {
    Words args;
    for (uint32_t k = 0; k < kGlSlots[i].arg_bytes / 4; ++k) args.push_back(0x10 * i + k + 1);
    if (i == 38) args[0] = points;  // glColor4fv reads through its word
    g.answer = 0xC0DE0000 + i;
    g.c.ebx = 0xB1, g.c.esi = 0x51, g.c.edi = 0xD1, g.c.ebp = 0xBB;
    const uint32_t top = g.c.top & 7;
    std::string lines;
    uint32_t result = 0;
    lines = g.logged([&] { result = g.gl(i, args); });
    EXPECT_EQ(result, 0xC0DE0000 + i) << kGlSlots[i].name;
    EXPECT_EQ(g.received, args) << kGlSlots[i].name;
    EXPECT_EQ(std::vector<uint32_t>({g.c.ebx, g.c.esi, g.c.edi, g.c.ebp}), (Words{0xB1, 0x51, 0xD1, 0xBB}));
    EXPECT_EQ(g.c.top & 7, top);
    const size_t expected_lines = i == 10 ? 2 : 1;  // glClear's closing line; its word has no buffer bit
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), static_cast<long>(expected_lines))
        << kGlSlots[i].name << ": " << lines;
    if (!kValueFormats.contains(i)) {
      EXPECT_EQ(lines, std::string(kGlSlots[i].name) + "\n");
    }
  }
}

TEST(GlWrappers, ValueLogs) {
  WrapperGuest g;
  const uint32_t colour = g.alloc(16);
  g.f32(colour, 1.0f);
  g.f32(colour + 4, 0.5f);
  g.f32(colour + 8, 0.25f);
  g.f32(colour + 12, 0.0f);
  const Words depth = words(0.5);
  Words range = words(0.25);
  for (uint32_t w : words(1.0)) range.push_back(w);
  struct Case {
    const char* function;
    Words args;
    std::string line;
  };
  const Case cases[] = {
      {"glBegin", {4}, "Begin GL_TRIANGLES 4\n"},
      {"glBegin", {10}, "Begin #10 10\n"},
      {"glBegin", {0xFFFFFFFF}, "Begin #-1 -1\n"},
      {"glDrawElements", {4, 6, 0x1405, 0x2000}, "DrawElements GL_TRIANGLES 6 type5\n"},
      {"glDrawElements", {9, 3, 0x13ff, 0}, "DrawElements GL_POLYGON 3 ?type\n"},
      {"glVertexPointer", {3, 0x140b, 16, 0}, "VertexPointer 3 ?type 16\n"},
      {"glColorPointer", {4, 0x1401, 0, 0}, "ColorPointer 4 type1 0\n"},
      {"glTexCoordPointer", {2, 0x1406, 8, 0}, "TexCoordPointer 2 type6 8\n"},
      {"glDepthMask", {0x100}, "DepthMask false\n"},
      {"glDepthMask", {1}, "DepthMask true\n"},
      {"glDepthMask", {0x2ff}, "DepthMask other\n"},
      {"glEnable", {0xb43}, "Enable #2883\n"},
      {"glEnable", {0xbe3}, "Enable #3043\n"},
      {"glEnable", {0xde1}, "Enable TEX2D\n"},
      {"glEnable", {0x8077}, "Enable #32887\n"},
      {"glEnable", {0x8078}, "Enable TCARRAY\n"},
      {"glEnable", {0xb44}, "Enable cap0\n"},
      {"glDisable", {0xbe2}, "Disable cap4\n"},
      {"glDisable", {0xb50}, "Disable #2896\n"},
      {"glDisable", {0x3000}, "Disable CLIP0\n"},
      {"glEnableClientState", {0x8074}, "EnableCS VARRAY\n"},
      {"glDisableClientState", {0x8076}, "DisableCS CARRAY\n"},
      {"glBlendFunc", {0x302, 0x303}, "Blend GL_SRC_ALPHA GL_ONE_MINUS_SRC_ALPHA\n"},
      {"glBlendFunc", {0x300, 0x301}, "Blend #768 #769\n"},
      {"glBlendFunc", {0x305, 0x308}, "Blend #773 #776\n"},
      {"glBlendFunc", {0, 0x307}, "Blend GL_ZERO GL_ONE_MINUS_DST_COLOR\n"},
      {"glClear", {0}, "Clear 0\n}\n"},
      {"glClear", {0x4700}, "Clear 4700\n  color\n  depth\n  stencil\n  accum\n}\n"},
      {"glClearDepth", depth, "ClearDepth 0.5\n"},
      {"glDepthRange", range, "DepthRange 0.25 1\n"},
      {"glColor4fv", {colour}, "C4fv 1 0.5 0.25 0\n"},
      {"glColor4f", {bits(1.0f), bits(0.75f), bits(-2.0f), bits(0.0f)}, "C4f 1 0.75 -2 0\n"},
      {"glAlphaFunc", {0x204, bits(0.5f)}, "AlphaFunc 204 0.5\n"},
      {"glTexEnvf", {0x2300, 0x2200, bits(8448.0f)}, "TexEnvf 2300 2200 8448\n"},
      {"glCullFace", {0x404}, "CullFace front\n"},
      {"glCullFace", {0x405}, "CullFace back\n"},
      {"glDepthFunc", {0x203}, "DepthFunc cmp3\n"},
      {"glDepthFunc", {0x208}, "DepthFunc ?type\n"},
      {"glDepthFunc", {0x1ff}, "DepthFunc ?type\n"},
      {"glViewport", {1, 2, 640, 480}, "Viewport 1 2 640 480\n"},
      {"glColor4ub", {1, 2, 3, 4}, "glColor4ub\n"},
      {"glRasterPos2fv", {colour}, "glRasterPos2fv\n"},
  };
  for (const Case& k : cases) {
    const uint32_t slot = slot_of(k.function);
    EXPECT_EQ(g.line(slot, k.args), k.line) << k.function;
    EXPECT_EQ(g.received, k.args) << k.function;  // forwarded unchanged, doubles included
  }
  // glBegin's mode text stays in the buffer until the next call.
  EXPECT_EQ(g.text_at(kPrimitiveModeNameBuffer), "GL_POLYGON");
}

TEST(GlWrappers, GetErrorEndsInAJumpAndAnswersTheRealCode) {
  WrapperGuest g;
  g.answer = 0x502;
  EXPECT_EQ(g.call_std<uint32_t>(r32(g.c, kGlGetErrorCell)), 0x502u);
  EXPECT_TRUE(g.log().ends_with("glGetError\n"));
}

TEST(GlWrappers, AClosedLogIsNotWrittenAndTheCallStillGoesThrough) {
  WrapperGuest g;
  crt::api<crt::EngineCrt>::fclose(g.c, r32(g.c, kGlLogFile));
  w32(g.c, kGlLogFile, 0);
  const std::string trace = g.trace_of([&] { g.gl(slot_of("glViewport"), {0, 0, 8, 8}); });
  EXPECT_NE(trace.find("glViewport: no GL log is open"), std::string::npos) << trace;
  EXPECT_EQ(g.received, (Words{0, 0, 8, 8}));
}

TEST(GlWrappers, ABranchTableNamingNoBlockStops) {
  WrapperGuest g;
  w32(g.c, kGlDepthFuncJumpTable, 0x46a231);
  EXPECT_STOP(g.gl(60, {0x200}),
              "the glDepthFunc log wrapper's branch table names 0x0046a231, which is none of its selection blocks");
}

TEST(GetPrimitiveModeName, CopiesTheModeTextOrFormatsTheNumber) {
  WrapperGuest g;
  w32(g.c, kPrimitiveModeNameBuffer + 8, 0x41414141);
  EXPECT_EQ(g.call_c<uint32_t>(kGetPrimitiveModeName.address, 1), kPrimitiveModeNameBuffer);
  EXPECT_EQ(g.text_at(kPrimitiveModeNameBuffer), "GL_LINES");
  EXPECT_EQ(g.call_c<uint32_t>(kGetPrimitiveModeName.address, 0x80000000u), kPrimitiveModeNameBuffer);
  EXPECT_EQ(g.text_at(kPrimitiveModeNameBuffer), "#-2147483648");
}

}  // namespace
}  // namespace recomp::engine::testing
