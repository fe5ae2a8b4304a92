// The 2D entries against recorded GL and batch builders: the colour bytes, the rectangles' corners
// and texture coordinates, the view's one clock reading per 2D phase, fills, line loops, the raw
// image's upload and the tiled quad.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/globals.h"
#include "engine/renderer/backend/draw2d.h"
#include "engine/renderer/backend/tests/draw2d_guest.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/view/records.h"

namespace recomp::engine::testing {
namespace draw2d_tests {

constexpr uint32_t kProjection2DActive = kBackEndStateRecord + BackEndState::kProjection2D;
constexpr uint32_t kBackEndTimeMs = kBackEndStateRecord + BackEndState::kViewDefinition + SceneDefinition::kTime;

struct Vertex {
  float x, y, s, t;
  bool operator==(const Vertex&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Vertex& v) {
  return os << "(" << v.x << ", " << v.y << " | " << v.s << ", " << v.t << ")";
}

class TwoDDrawing : public ::testing::Test {
 protected:
  TwoDDrawing() {
    default_shader = d.shader_with_picture(16, 8, 32, 16);
    d.set(kDefaultShader, default_shader);
  }

  // The corners handed to the batch builders: each SetBatchTexCoords with the vertex after it.
  std::vector<Vertex> corners() const {
    std::vector<Vertex> out;
    float s = 0, t = 0;
    for (const Call& call : d.calls) {
      if (call.name == "SetBatchTexCoords") {
        s = as_float_word(call.args[0]);
        t = as_float_word(call.args[1]);
      } else if (call.name == "AddBatchVertex2" || call.name == "AddBatchVertex3") {
        out.push_back({as_float_word(call.args[0]), as_float_word(call.args[1]), s, t});
      }
    }
    return out;
  }

  template <class... A>
  void run(const DispatchEntry& entry, A... args) {
    d.calls.clear();
    d.g.call_c<void>(entry.address, args...);
  }

  Draw2DGuest d;
  uint32_t default_shader = 0;
};

TEST_F(TwoDDrawing, DrawColorScalesByTheLightLevelKeepingTheLowByte) {
  struct Case {
    const char* what;
    int32_t light;
    std::vector<float> rgba;  // empty: a null pointer
    uint8_t bytes[4];
  };
  d.g.f32(kDefaultDrawColor, 1.0f);
  d.g.f32(kDefaultDrawColor + 4, 0.5f);
  d.g.f32(kDefaultDrawColor + 8, 0.0f);
  d.g.f32(kDefaultDrawColor + 12, 1.0f);
  const std::vector<Case> cases = {
      {"null: the image's default colour", 255, {}, {255, 127, 0, 255}},
      {"white at light 127", 127, {1, 1, 1, 1}, {127, 127, 127, 255}},
      {"2.0 wraps to 254", 255, {2, 0.25f, 1, 0.5f}, {254, 63, 255, 127}},
      {"alpha takes the full scale, not the light", 64, {0, 0, 0, 2}, {0, 0, 0, 254}},
  };
  for (const Case& k : cases) {
    d.set(kOverbrightScaleByte, static_cast<uint32_t>(k.light));
    uint32_t rgba = 0;
    if (!k.rgba.empty()) {
      rgba = d.g.alloc(16);
      for (uint32_t i = 0; i < 4; ++i) d.g.f32(rgba + 4 * i, k.rgba[i]);
    }
    run(kSetDrawColor, rgba);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(r8(d.c, kDrawColor + i), k.bytes[i]) << k.what << " byte " << i;
    EXPECT_EQ(d.calls, (std::vector<Call>{{"glColor4ubv", {kDrawColor}}})) << k.what;
  }
}

TEST_F(TwoDDrawing, ShaderRectDrawsOneStripBatchAfterTheQueuedCommands) {
  w32(d.c, kDrawColor, 0xff0080ffu);  // red 255, green 128, blue 0, alpha 255
  const uint32_t shader = d.shader_with_picture(64, 32, 128, 64);
  d.handle_shader = shader;
  run(kDrawShaderRect, 10.0f, 20.0f, 30.0f, 40.0f, 0.0f, 0.25f, 1.0f, 0.75f, 7);
  const std::vector<std::string> names = d.names();
  const std::vector<std::string> order = {"SubmitCommandList", "ShaderFromHandle", "SetBatchColor", "StartBatch"};
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4), order);
  EXPECT_EQ(names.back(), "FlushBatchAsStrip");
  EXPECT_EQ(Draw2DGuest::floats(d.of("SetBatchColor")[0]), (std::vector<float>{255, 128, 0, 255}));
  EXPECT_EQ(d.of("StartBatch")[0].args, (std::vector<uint32_t>{shader, 0}));
  EXPECT_EQ(corners(), (std::vector<Vertex>{{10, 20, 0, 0.25f}, {40, 20, 1, 0.25f}, {10, 60, 0, 0.75f}, {40, 60, 1, 0.75f}}));
  for (const Call& v : d.of("AddBatchVertex3")) EXPECT_EQ(v.args[2], fbits(0.0f));
}

TEST_F(TwoDDrawing, ShaderRectAtTheThresholdTakesTheLoadedSizeOfTheDefaultShader) {
  run(kDrawShaderRect, 5.0f, 6.0f, 0.0f, 999.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0);
  EXPECT_TRUE(d.of("ShaderFromHandle").empty());
  EXPECT_EQ(d.of("StartBatch")[0].args[0], default_shader);
  // The loaded size (16 x 8), not the uploaded one, and not the height given.
  EXPECT_EQ(corners(), (std::vector<Vertex>{{5, 6, 0, 0}, {21, 6, 1, 0}, {5, 14, 0, 1}, {21, 14, 1, 1}}));
}

TEST_F(TwoDDrawing, ShaderRectVariantTilesAtTheUploadedSize) {
  // A 32 x 16 upload: the rectangle one tile to the right repeats it from s = 1.
  run(kDrawShaderRectVariant, 32.0f, 0.0f, 32.0f, 16.0f, 0);
  EXPECT_EQ(d.names().front(), "SubmitCommandList");
  EXPECT_EQ(d.of("StartImmediateBatch")[0].args, (std::vector<uint32_t>{default_shader, 0}));
  EXPECT_EQ(d.of("AddBatchVertex2").size(), 4u);
  EXPECT_EQ(corners(), (std::vector<Vertex>{{32, 0, 1, 0}, {64, 0, 2, 0}, {32, 16, 1, 1}, {64, 16, 2, 1}}));
  EXPECT_EQ(d.names().back(), "FlushBatchAsStrip");
}

TEST_F(TwoDDrawing, PictureSizesAnswerTheUploadSizeAndZeroWithoutAPicture) {
  EXPECT_EQ(d.g.call_c<int32_t>(kGetShaderImageWidth.address, 0), 32);
  EXPECT_EQ(d.g.call_c<int32_t>(kGetShaderImageHeight.address, 0), 16);
  d.handle_shader = d.shader_with_picture(1, 2, 256, 128);
  EXPECT_EQ(d.g.call_c<int32_t>(kGetShaderImageWidth.address, 3), 256);
  EXPECT_EQ(d.g.call_c<int32_t>(kGetShaderImageHeight.address, 3), 128);
  EXPECT_TRUE(d.of("SubmitCommandList").empty());

  // No stage, then a stage without an image: the sizes are 0 and nothing is read through 0.
  const uint32_t bare = d.cleared(ShaderRecord::kSize);
  const uint32_t imageless = d.shader_with_picture(1, 1, 1, 1);
  w32(d.c, r32(d.c, imageless + ShaderRecord::kStages) + ShaderStage::layer(0) + TextureLayer::kImages, 0);
  for (const uint32_t shader : {bare, imageless}) {
    d.handle_shader = shader;
    int32_t width = -1;
    const std::string trace = d.g.trace_of([&] { width = d.g.call_c<int32_t>(kGetShaderImageWidth.address, 3); });
    EXPECT_EQ(width, 0);
    EXPECT_NE(trace.find("GetShaderImageWidth: shader without a picture"), std::string::npos) << trace;
    run(kDrawShaderQuad, 1.0f, 2.0f, 0.0f, 0.0f, 3, 0, 0);
    EXPECT_EQ(corners()[3].x, 1.0f);  // the loaded width read as 0
  }
}

TEST_F(TwoDDrawing, TwoDViewReadsTheClockOncePerPhase) {
  d.g.f64(kFreezeSecondsPerMillisecond, 0.001);
  d.clock = 2500;
  run(kSetUp2DView, 0, 0, 640, 480, 0.0f, 640.0f, 480.0f, 0.0f, 0.0f, 1.0f);
  std::vector<uint32_t> ortho;
  for (double v : {0.0, 640.0, 480.0, 0.0, 0.0, 1.0}) {
    const auto bits = std::bit_cast<uint64_t>(v);
    ortho.push_back(static_cast<uint32_t>(bits));
    ortho.push_back(static_cast<uint32_t>(bits >> 32));
  }
  const std::vector<Call> expected = {
      {"SubmitCommandList", {}},       {"glViewport", {0, 0, 640, 480}}, {"glScissor", {0, 0, 640, 480}},
      {"glMatrixMode", {0x1701}},      {"glLoadIdentity", {}},           {"glOrtho", ortho},
      {"glMatrixMode", {0x1700}},      {"glLoadIdentity", {}},           {"SetRenderState", {0x465}},
      {"glEnable", {0xbe2}},           {"glDisable", {0xb44}},           {"glDisable", {0x3000}},
      {"GetMilliseconds", {}},
  };
  EXPECT_EQ(d.calls, expected);
  EXPECT_EQ(d.word(kBackEndTimeMs), 2500u);
  EXPECT_EQ(d.word(kProjection2DActive), 1u);
  EXPECT_EQ(as_float_word(d.word(kShaderTime)), 2.5f);

  d.clock = 9000;
  run(kSetUp2DView, 0, 0, 320, 240, 0.0f, 320.0f, 240.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_TRUE(d.of("GetMilliseconds").empty());
  EXPECT_EQ(d.of("glViewport")[0].args, (std::vector<uint32_t>{0, 0, 320, 240}));
  EXPECT_EQ(d.word(kBackEndTimeMs), 2500u);
  EXPECT_EQ(as_float_word(d.word(kShaderTime)), 2.5f);
}

TEST_F(TwoDDrawing, ScissorTouchesNothingElse) {
  run(kSetScissor, 1, 2, 3, 4);
  EXPECT_EQ(d.calls, (std::vector<Call>{{"glEnable", {0xc11}}, {"glScissor", {1, 2, 3, 4}}}));
}

TEST_F(TwoDDrawing, FillsDrawTheQuadAsPassedInTheirBlendState) {
  struct Case {
    const DispatchEntry* entry;
    uint32_t state;
    float x, y, width, height;
  };
  for (const Case& k : {Case{&kFillRectBlended, 0x465, 10, 20, 30, 40}, Case{&kFillRectAdditive, 0x422, 10, 20, -30, -5},
                        Case{&kFillRectBlended, 0x465, 0.5f, 0.25f, 1e8f, 1.0f}}) {
    run(*k.entry, k.x, k.y, k.width, k.height);
    const float right = k.x + k.width, bottom = k.y + k.height;
    const std::vector<Call> expected = {
        {"SubmitCommandList", {}},
        {"glColor4ubv", {kDrawColor}},
        {"glDisable", {0xde1}},
        {"SetRenderState", {k.state}},
        {"glBegin", {7}},
        {"glVertex2f", {fbits(k.x), fbits(k.y)}},
        {"glVertex2f", {fbits(right), fbits(k.y)}},
        {"glVertex2f", {fbits(right), fbits(bottom)}},
        {"glVertex2f", {fbits(k.x), fbits(bottom)}},
        {"glEnd", {}},
        {"glEnable", {0xde1}},
    };
    EXPECT_EQ(d.calls, expected) << k.width;
  }
}

TEST_F(TwoDDrawing, StippledLoopTruncatesTowardZeroAndStipplesOnlyWithAFactor) {
  const uint32_t points = d.g.alloc(24);
  const float xy[6] = {2.9f, -2.9f, -0.5f, 7.99f, 1e10f, 3.0f};
  for (uint32_t i = 0; i < 6; ++i) d.g.f32(points + 4 * i, xy[i]);
  struct Case {
    int32_t count, factor, pattern;
    std::vector<Call> calls;
  };
  const std::vector<Case> cases = {
      {0, 0, 0xffff,
       {{"SubmitCommandList", {}}, {"glDisable", {0xde1}}, {"glBegin", {2}}, {"glEnd", {}}, {"glEnable", {0xde1}}}},
      {-4, 0, 0, {{"SubmitCommandList", {}}, {"glDisable", {0xde1}}, {"glBegin", {2}}, {"glEnd", {}}, {"glEnable", {0xde1}}}},
      {3, 2, 0x1f0f0,
       {{"SubmitCommandList", {}},
        {"glDisable", {0xde1}},
        {"glEnable", {0xb24}},
        {"glLineStipple", {2, 0xf0f0}},
        {"glBegin", {2}},
        {"glVertex2i", {2, static_cast<uint32_t>(-2)}},
        {"glVertex2i", {0, 7}},
        {"glVertex2i", {0x540be400, 3}},  // the low word of the 64-bit conversion
        {"glEnd", {}},
        {"glEnable", {0xde1}},
        {"glDisable", {0xb24}}}},
  };
  for (const Case& k : cases) {
    run(kDrawStippledLine, points, k.count, k.factor, k.pattern);
    EXPECT_EQ(d.calls, k.calls) << k.count;
  }
}

class TwoDRawImage : public TwoDDrawing {
 protected:
  TwoDRawImage() {
    scratch = d.cleared(ImageRecord::kSize);
    d.set(kScratchImage, scratch);
    d.g.f64(kRoundingAddend, 0.5);
    pixels = d.g.alloc(64 * 32 * 4);
  }
  uint32_t scratch = 0, pixels = 0;
};

TEST_F(TwoDRawImage, ANewSizeRemakesTheTextureAndTheSameSizeOnlyReplacesPixels) {
  run(kDrawRawImage, 10, 20, 100, 50, 64, 32, pixels, 0, 0);
  const std::vector<std::string> first = {"SubmitCommandList", "BindImage", "glTexImage2D", "glTexParameterf",
                                          "glTexParameterf", "glBegin"};
  const std::vector<std::string> names = d.names();
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6), first);
  EXPECT_EQ(d.of("BindImage")[0].args[0], scratch);
  EXPECT_EQ(d.of("glTexImage2D")[0].args, (std::vector<uint32_t>{0xde1, 0, 3, 64, 32, 0, 0x1908, 0x1401, pixels}));
  EXPECT_EQ(d.of("glTexParameterf")[1].args, (std::vector<uint32_t>{0xde1, 0x2800, fbits(9729.0f)}));
  for (uint32_t field : {ImageRecord::kWidth, ImageRecord::kTextureWidth}) EXPECT_EQ(d.word(scratch + field), 64u);
  for (uint32_t field : {ImageRecord::kHeight, ImageRecord::kTextureHeight}) EXPECT_EQ(d.word(scratch + field), 32u);
  std::vector<Vertex> quad;
  const auto coords = d.of("glTexCoord2f");
  const auto vertexes = d.of("glVertex2f");
  ASSERT_EQ(coords.size(), 4u);
  for (size_t i = 0; i < 4; ++i)
    quad.push_back({as_float_word(vertexes[i].args[0]), as_float_word(vertexes[i].args[1]),
                    as_float_word(coords[i].args[0]), as_float_word(coords[i].args[1])});
  const float s0 = 0.5f / 64, s1 = 63.5f / 64, t0 = 0.5f / 32, t1 = 31.5f / 32;
  EXPECT_EQ(quad, (std::vector<Vertex>{{10, 20, s0, t0}, {110, 20, s1, t0}, {110, 70, s1, t1}, {10, 70, s0, t1}}));

  run(kDrawRawImage, 0, 0, 64, 32, 64, 32, pixels, 0, 0);
  EXPECT_TRUE(d.of("glTexImage2D").empty());
  EXPECT_TRUE(d.of("glTexParameterf").empty());
  EXPECT_EQ(d.of("glTexSubImage2D")[0].args, (std::vector<uint32_t>{0xde1, 0, 0, 0, 64, 32, 0x1908, 0x1401, pixels}));
}

TEST_F(TwoDRawImage, SizesThatAreNoPowerOfTwoAreReportedBeforeAnythingIsBound) {
  struct Case {
    int32_t cols, rows;
    bool reported;
  };
  const std::vector<Case> cases = {{1, 1, false},     {48, 32, true},   {64, 0, true},
                                   {-64, 32, true},   {1 << 30, 1, false}, {(1 << 30) + 1, 2, true},
                                   {2, 0x7fffffff, true}};
  for (const Case& k : cases) {
    d.calls.clear();
    if (!k.reported) {
      d.g.call_c<void>(kDrawRawImage.address, 0, 0, 1, 1, k.cols, k.rows, pixels, 0, 0);
      EXPECT_EQ(d.of("BindImage").size(), 1u) << k.cols;
      continue;
    }
    const RendererError e =
        d.error_of([&] { d.g.call_c<void>(kDrawRawImage.address, 0, 0, 1, 1, k.cols, k.rows, pixels, 0, 0); });
    EXPECT_EQ(e.code, 1) << k.cols;
    EXPECT_EQ(e.format, kRawImageSizeFormat);
    EXPECT_EQ(e.arg, static_cast<uint32_t>(k.cols));
    EXPECT_EQ(d.names(), (std::vector<std::string>{"SubmitCommandList"})) << k.cols;
  }
  const std::string trace = d.g.trace_of([&] {
    d.error_of([&] { d.g.call_c<void>(kDrawRawImage.address, 0, 0, 1, 1, (1 << 30) + 1, 1, pixels, 0, 0); });
  });
  EXPECT_NE(trace.find("DrawRawImage: a size above 2^30"), std::string::npos) << trace;
}

TEST_F(TwoDDrawing, ShaderQuadRepeatsFromTheScreenOriginAndOffsetsMoveOnlyTheDrawing) {
  w32(d.c, kDrawColor, 0xff0080ffu);
  d.handle_shader = d.shader_with_picture(10, 10, 64, 32);
  run(kDrawShaderQuad, 32.0f, 16.0f, 64.0f, 32.0f, 4, 100, -8);
  EXPECT_EQ(d.names().front(), "SubmitCommandList");
  EXPECT_EQ(Draw2DGuest::floats(d.of("SetBatchColor")[0]), (std::vector<float>{255, 128, 0, 255}));
  EXPECT_EQ(d.of("StartImmediateBatch")[0].args, (std::vector<uint32_t>{d.handle_shader, 0}));
  EXPECT_EQ(corners(), (std::vector<Vertex>{{132, 8, 0.5f, 0.5f}, {196, 8, 1.5f, 0.5f}, {132, 40, 0.5f, 1.5f},
                                            {196, 40, 1.5f, 1.5f}}));
  EXPECT_EQ(d.names().back(), "FlushBatchAsStrip");

  // A width at the threshold: the picture's own 10 x 10, whatever height was passed.
  run(kDrawShaderQuad, 0.0f, 0.0f, 0.0f, 500.0f, 4, 0, 0);
  EXPECT_EQ(corners()[3], (Vertex{10, 10, 10.0f / 64, 10.0f / 32}));
}

}  // namespace draw2d_tests
}  // namespace recomp::engine::testing
