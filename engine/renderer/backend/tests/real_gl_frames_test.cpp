// Whole frames of the back end on a real GL context (the runtime's served Windows and GL functions
// on a window, Mesa's software GL): pictures from TGA files that ImageMagick writes, drawn through
// the real batch and stage functions, text in a font whose glyph sheet ImageMagick draws, a
// two-stage batch over a lightmap, and an effect texture animated for ten frames; each frame
// presented by FinishFrame and read back from the window.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "disc/testing/fixture_tools.h"
#include "engine/globals.h"
#include "engine/renderer/backend/backend.h"
#include "engine/renderer/backend/batches.h"
#include "engine/renderer/backend/draw2d.h"
#include "engine/renderer/backend/effects.h"
#include "engine/renderer/backend/stages.h"
#include "engine/renderer/backend/tests/effect_guest.h"
#include "engine/renderer/backend/tests/stages_guest.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/display/tests/frame_guest.h"
#include "engine/renderer/display/tests/gl_window_test.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/scene/scene.h"
#include "engine/renderer/shaders/shaders.h"
#include "engine/services.h"
#include "runtime/src/host/kernel32/hooks.h"
#include "runtime/src/host/opengl/opengl32.h"
#include "runtime/src/host/video/tests/video_fixture.h"
#include "runtime/src/host/video/window_connect.h"

namespace recomp::engine::testing {
namespace frames_gl {

namespace rt = recomp::testing;

constexpr int kScreenWidth = 640, kScreenHeight = 480;
constexpr uint32_t kBlended = 0x465;      // source alpha over the rest
constexpr uint32_t kOpaque = 0x000;       // no blending
constexpr uint32_t kModulating = 0x13;    // destination colour times the texel
constexpr int32_t kTwoSided = 2;
constexpr int32_t kWhiteColors = 1, kDrawColors = 15;
constexpr int32_t kLightmapCoords = 2, kTextureCoords = 3;

// The picture: four flat 32 x 32 quarters, top left, top right, bottom left, bottom right.
constexpr std::array<std::array<int, 3>, 4> kQuarters = {{{200, 30, 50}, {40, 180, 90}, {30, 60, 220}, {240, 210, 20}}};
constexpr std::array<int, 3> kLight = {128, 192, 64};

std::string rgb(const std::array<int, 3>& c) {
  return "'rgb(" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + ")'";
}

// Runs ImageMagick's convert with the arguments, writing an uncompressed true-colour TGA; its bytes.
// ImageMagick stores the rows top first while the header marks them bottom first (as the loader
// reads every TGA); the flip stores them as the header says.
std::string convert_tga(const std::filesystem::path& folder, const std::string& name, const std::string& arguments) {
  const std::filesystem::path out = folder / name;
  const std::string command = "convert " + arguments + " -flip -type TrueColor -compress none '" + out.string() + "'";
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "convert failed: " << command;
    return {};
  }
  const std::vector<uint8_t> bytes = rt::read_file(out);
  return std::string(bytes.begin(), bytes.end());
}

std::string char_map(const std::map<int, int>& entries) {
  std::string out = "charmap {\n";
  for (int k = 0; k < 256; ++k) {
    const auto it = entries.find(k);
    out += std::to_string(it == entries.end() ? -1 : it->second) + (k % 16 == 15 ? "\n" : " ");
  }
  return out + "}\n";
}

std::string glyph_table(const std::map<int, std::array<int, 4>>& entries) {
  std::string out = "glyphs {\n";
  for (int k = 0; k < 256; ++k) {
    const auto it = entries.find(k);
    const std::array<int, 4> v = it == entries.end() ? std::array<int, 4>{0, 0, 0, 0} : it->second;
    out += "{ " + std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]) + " " +
           std::to_string(v[3]) + " }\n";
  }
  return out + "}\n";
}

// Ten frames of an emitter and a bolt from one seed, on whichever guest runs them.
constexpr const char* kEffectName = "fx/spray.fxt";
constexpr int32_t kEffectSize = 32;
constexpr uint32_t kEffectSeed = 1234;
const std::string kEffectFile =
    "fx 32 32 2 0 0 1 8\n"
    "16 16 0 16777215 255 1 9 0.05 0.1 1 2 0 180 90 10 5 20 1 3 0.5 1.5 1 1 0 2.5 0 0 0 0 0 1 3 1\n"
    "5 5 0 65280 0 1 9 0 0 0 0 45 30 0 0 1 1 0 0 0 0 0 0 0 2.5 1 3 10 30 3 0 0 0\n";

void effect_constants(EngineGuest& g) {
  g.f32(kRandomPhaseScale, 1.0f / 32768.0f);
  g.f32(kFloatHalf, 0.5f);
  g.f64(kRoundingAddend, 0.5);
  g.f64(kParticleSideTurn, std::numbers::pi / 2);
  g.f32(kMillisecondsToSeconds, 0.001f);
  g.f64(kDegreesToRadians, std::numbers::pi / 180);
  g.f64(kRampColumnScale, 0.0);
}

void animate_effects(EngineGuest& g) {
  crt::api<crt::EngineCrt>::srand(g.c, kEffectSeed);
  for (int32_t frame = 1; frame <= 10; ++frame) {
    w32(g.c, kSceneTime, static_cast<uint32_t>(50 * frame));
    g.call_c(kUpdateEffectTextures.address, 50 * frame);
  }
}

// The pixels after ten frames, run headless with recorded GL.
std::vector<uint32_t> headless_effect_pixels() {
  EffectGuest t;
  effect_constants(t.g);
  t.files[kEffectName] = kEffectFile;
  const uint32_t out = t.g.alloc(12);
  t.g.call_c(kLoadEffectTextureFile.address, t.g.put_text(kEffectName), out, out + 4, out + 8);
  const uint32_t texture = t.listed(1);
  t.image(texture, 0x500);
  animate_effects(t.g);
  std::vector<uint32_t> pixels;
  for (int32_t y = 0; y < kEffectSize; ++y)
    for (int32_t x = 0; x < kEffectSize; ++x) pixels.push_back(t.pixel(texture, x, y));
  return pixels;
}

class RealGlFrames : public GlWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(open_gl_window());
    guest_.emplace();
    folder_ = connect(g());
    surroundings();
  }
  void TearDown() override {
    guest_.reset();
    GlWindowTest::TearDown();
  }

  FrameGuest& g() { return *guest_; }
  CpuContext& c() { return g().c; }

  // The batch and stage functions real; the routines of the scene-building folders that they
  // reach stand in at their addresses.
  void surroundings() {
    g().install({kStartBatch, kFlushBatch, kAttachEffectTextureImage, kLoadEffectTextureFile});
    for (uint32_t k = 0; k < 16; ++k) w32(c(), 0x47d9f0 + 4 * k, kColorBlocks[k]);
    for (uint32_t k = 0; k < 21; ++k) w32(c(), 0x47da30 + 4 * k, kAlphaBlocks[k]);
    for (uint32_t k = 0; k < 6; ++k) w32(c(), 0x47dcc4 + 4 * k, kCoordBlocks[k]);
    for (uint32_t k = 0; k < 12; ++k) w32(c(), 0x47dcdc + 4 * k, kModifierBlocks[k]);
    g().stub_at(service::kEnsureBatchRoom, [this](CpuContext& x) {
      ++room_asked;
      ret(x);
    });
    g().stub_at(service::kDeformBatchGeometry, [](CpuContext& x) { ret(x); });
    // The widget folder's ObjectArray::ClearStorage, which the effect list's records reach.
    g().stub_at(service::kObjectArrayClearStorage, [](CpuContext& x) {
      fw::zero_array(x, x.ecx);
      ret(x);
    });
    // (colours, word address): every vertex's colour word from the address.
    g().stub_at(service::kFillWordColors, [](CpuContext& x) {
      const uint32_t n = r32(x, TessellationBuffer::at(TessellationBuffer::kNumVertexes));
      for (uint32_t i = 0; i < n; ++i) w32(x, arg(x, 1) + 4 * i, r32(x, arg(x, 2)));
      ret(x);
    });
    // (colours, byte): every vertex's alpha.
    g().stub_at(service::kFillAlpha, [](CpuContext& x) {
      const uint32_t n = r32(x, TessellationBuffer::at(TessellationBuffer::kNumVertexes));
      for (uint32_t i = 0; i < n; ++i) w8(x, arg(x, 1) + 4 * i + 3, static_cast<uint8_t>(arg(x, 2)));
      ret(x);
    });
    for (uint32_t cell : {kGlLogFramesVariable, kDetailVariable, kLightmapDisplayVariable, kVertexLightVariable,
                          kPolygonOffsetFactorVariable, kPolygonOffsetUnitsVariable, kDebugSortLimitVariable,
                          kDebugOutlineVariable, kPrimitiveModeVariable, kDebugNormalsVariable,
                          kGlFogEntityLitVariable, kSkipBackEndVariable, kFrameRateVariable, kCounterReportVariable,
                          kHandOverTraceVariable})
      g().set_int(cell, 0);
    g().f32(kRampColumns, 128.0f);  // a glyph's width in pixels per unit of s
    g().f32(kTextHeightScale, 1.0f);
    g().f32(kTextScale, 1.0f);
    g().f32(kTextDepth, 0.0f);
    w32(c(), kOverbrightScaleByte, 255);

    // One frame record for the front end's commands.
    const uint32_t frame = g().alloc(RenderFrameRecord::kSize);
    w32(c(), frame + RenderFrameRecord::kCommandBytesUsed, 0);
    w32(c(), kBackEndData, frame);
    w32(c(), kBackEndDataIndex, 0);
    w32(c(), kRendererRegistered, 1);
  }

  void start() {
    g().call_c<void>(kInitGL.address);
    rt::sdl<decltype(SDL_SyncWindow)>("SDL_SyncWindow")(video_->window);
    ASSERT_NE(r32(c(), kGlRenderContext), 0u);
    // What the renderer's default state adds after InitGL: textures on, and batches drawn from
    // the vertex array.
    call_gl(c(), kGlEnableCell, 0x0de1u);
    call_gl(c(), kGlEnableClientStateCell, 0x8074u);
    const uint32_t scratch = g().create("*scratch", std::vector<uint8_t>(8 * 8 * 4, 128), 8, 8);
    w32(c(), kScratchImage, scratch);
    const uint32_t white = g().create("*white", std::vector<uint8_t>(8 * 8 * 4, 255), 8, 8);
    w32(c(), kWhiteImage, white);
  }

  void screen_2d() {
    g().call_c<void>(kSetUp2DView.address, 0, 0, kScreenWidth, kScreenHeight, 0.0f, static_cast<float>(kScreenWidth),
                     static_cast<float>(kScreenHeight), 0.0f, 0.0f, 1.0f);
    call_gl(c(), kGlClearColorCell, 0.0f, 0.0f, 0.25f, 1.0f);
    call_gl(c(), kGlClearCell, 0x4000u);
  }

  void present() {
    const int presents = rt::g_presented.presents;
    g().call_c<void>(kFinishFrame.address, 0u, 0u);
    ASSERT_EQ(rt::g_presented.presents, presents + 1);
    ASSERT_EQ(rt::g_presented.picture.width, kScreenWidth);
    ASSERT_EQ(rt::g_presented.picture.height, kScreenHeight);
    w32(c(), kBackEndStateRecord + BackEndState::kProjection2D, 0);
  }

  void colour(float r, float gr, float b, float a) {
    const uint32_t rgba = g().alloc(16);
    for (uint32_t k = 0; k < 4; ++k) g().f32(rgba + 4 * k, std::array<float, 4>{r, gr, b, a}[k]);
    g().call_c<void>(kSetDrawColor.address, rgba);
  }

  uint32_t zeroed(uint32_t size) {
    const uint32_t at = g().alloc(size);
    std::memset(guest_span(c(), at, size), 0, size);
    return at;
  }
  uint32_t stage(uint32_t image, int32_t coords, int32_t colours, uint32_t state) {
    const uint32_t s = zeroed(ShaderStage::kSize);
    w32(c(), s + ShaderStage::kInUse, 1);
    w32(c(), s + ShaderStage::layer(0) + TextureLayer::kImages, image);
    w32(c(), s + ShaderStage::layer(0) + TextureLayer::kCoordSource, static_cast<uint32_t>(coords));
    w32(c(), s + ShaderStage::kColorSource, static_cast<uint32_t>(colours));
    w32(c(), s + ShaderStage::kGlStateWord, state);
    return s;
  }
  // A two-sided shader drawn by the generic stage function.
  uint32_t shader(const std::string& name, const std::vector<uint32_t>& stages) {
    const uint32_t s = zeroed(ShaderRecord::kSize);
    g().text(s + ShaderRecord::kName, name);
    g().f32(s + ShaderRecord::kSort, 3.0f);
    w32(c(), s + ShaderRecord::kCullMode, kTwoSided);
    w32(c(), s + ShaderRecord::kStageFunction, static_cast<uint32_t>(kDrawStagesGeneric.address));
    w32(c(), s + ShaderRecord::kNumStages, static_cast<uint32_t>(stages.size()));
    for (size_t k = 0; k < stages.size(); ++k)
      w32(c(), s + ShaderRecord::kStages + 4 * static_cast<uint32_t>(k), stages[k]);
    return s;
  }
  // The shader's handle in the shader table.
  int32_t handle_of(uint32_t s) {
    const auto handle = static_cast<int32_t>(r32(c(), kShaderCount)) + 1;
    w32(c(), kShaderTable + 4 * static_cast<uint32_t>(handle), s);
    w32(c(), kShaderCount, static_cast<uint32_t>(handle + 1));
    return handle;
  }

  // The quarters picture as ImageMagick writes it, loaded by the image code.
  uint32_t quarters_image(const std::string& name) {
    g().files[name] = convert_tga(folder_, "quarters.tga",
                                  "-size 32x32 xc:" + rgb(kQuarters[0]) + " xc:" + rgb(kQuarters[1]) +
                                      " +append \\( -size 32x32 xc:" + rgb(kQuarters[2]) + " xc:" + rgb(kQuarters[3]) +
                                      " +append \\) -append");
    return g().find(name);
  }

  // The font code's texts, worded short.
  void text_texts() {
    const std::pair<uint32_t, const char*> texts[] = {
        {kFontHeightKeyword, "height"},     {kBlockOpenText, "{"},          {kBlockCloseText, "}"},
        {kFontLoadFailedFormat, "font %s failed"}, {kFontUnknownTokenFormat, "unknown %s in %s"},
        {kFontGlyphsBeforeScaleFormat, "early %s"}, {kFontTScaleKeyword, "tscale"}, {kFontGlyphsKeyword, "glyphs"},
        {kFontCharMapKeyword, "charmap"},   {kFontIgnoredKeyword, "ignore"}, {kFontMissingFormat, "no font %s"},
        {kFontFileFormat, "fonts/%s.fnt"},  {kFontTableFullFormat, "full: %s"}, {kFontShaderMissingFormat, "no %s"},
        {kFontShaderNameFormat, "fonts/%s"},
    };
    for (const auto& [address, words] : texts) g().text(address, words);
  }

  static std::array<int, 3> at(int x, int y) { return rt::g_presented.at(x, y); }

  std::optional<FrameGuest> guest_;
  std::filesystem::path folder_;
  int32_t room_asked = 0;
};

TEST_F(RealGlFrames, ShaderRectangleAndTextThenTwoStagesOverALightmap) {
  start();
  const uint32_t picture = quarters_image("pics/quarters.tga");
  ASSERT_NE(picture, 0u);
  EXPECT_EQ(g().field(picture, ImageRecord::kWidth), 64);
  const int32_t handle = handle_of(shader("pics/quarters", {stage(picture, kTextureCoords, kDrawColors, kBlended)}));

  // The glyph sheet: cell 0 all white, cell 1 black with a white square in its middle.
  text_texts();
  g().files["fonts/sheet.tga"] = convert_tga(
      folder_, "sheet.tga", "-size 64x32 xc:black -fill white -draw 'rectangle 0,0 31,31' -draw 'rectangle 40,8 55,23'");
  const uint32_t sheet = g().find("fonts/sheet.tga");
  ASSERT_NE(sheet, 0u);
  // The registry's lookup stands in: the font code puts the 2D colour into the stage itself.
  const uint32_t font_shader = shader("fonts/plain", {stage(sheet, kTextureCoords, kWhiteColors, kBlended)});
  std::vector<std::string> looked_up;
  g().stub_at(service::kLookUpShader, [&](CpuContext& x) {
    looked_up.push_back(g().text_at(arg(x, 1)));
    x.eax = font_shader;
    ret(x);
  });
  // Glyph values in texels of the 64 x 32 sheet: s in 64ths, t doubled by the t scale.
  g().f64(kRampColumnScale, 1.0 / 64);
  g().files["fonts/plain.fnt"] = "height 64\ntscale 2\n" + char_map({{'A', 0}, {'B', 1}}) +
                                 glyph_table({{0, {0, 0, 32, 32}}, {1, {32, 0, 32, 32}}});
  const uint32_t font = g().call_c<uint32_t>(kLoadFont.address, g().put_text("plain"));
  ASSERT_NE(font, 0u);
  EXPECT_EQ(looked_up, std::vector<std::string>{"fonts/plain"});

  screen_2d();
  colour(1, 1, 1, 1);
  // The 64 x 64 picture twice as large: every quarter's middle lies far from any filtered edge.
  g().call_c<void>(kDrawShaderRect.address, 100.0f, 100.0f, 128.0f, 128.0f, 0.0f, 0.0f, 1.0f, 1.0f, handle);
  // The loaded size when none is given.
  g().call_c<void>(kDrawShaderRect.address, 300.0f, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, handle);
  colour(1, 1, 0, 1);
  g().call_c<void>(kDrawText.address, font, g().put_text("AB"), 100.0f, 300.0f, -1);
  EXPECT_EQ(room_asked, 2);
  present();

  for (int q = 0; q < 4; ++q) {
    SCOPED_TRACE("quarter " + std::to_string(q));
    const auto& want = kQuarters[static_cast<size_t>(q)];
    EXPECT_RGB_NEAR(at(100 + 32 + 64 * (q % 2), 100 + 32 + 64 * (q / 2)), want[0], want[1], want[2], 0);
    EXPECT_RGB_NEAR(at(300 + 16 + 32 * (q % 2), 100 + 16 + 32 * (q / 2)), want[0], want[1], want[2], 0);
  }
  EXPECT_RGB_NEAR(at(90, 132), 0, 0, 64, 1);   // left of the picture
  EXPECT_RGB_NEAR(at(380, 132), 0, 0, 64, 1);  // right of the one at its loaded size

  // Glyph cells 64 pixels wide and high, the sheet's white in the draw colour.
  EXPECT_RGB_NEAR(at(132, 332), 255, 255, 0, 0);  // A: all lit
  EXPECT_RGB_NEAR(at(104, 304), 255, 255, 0, 0);
  EXPECT_RGB_NEAR(at(196, 332), 255, 255, 0, 0);  // B: its middle square
  EXPECT_RGB_NEAR(at(170, 306), 0, 0, 0, 0);      // B: its opaque black border
  EXPECT_RGB_NEAR(at(222, 358), 0, 0, 0, 0);
  EXPECT_RGB_NEAR(at(240, 332), 0, 0, 64, 1);     // after the text
  EXPECT_RGB_NEAR(at(132, 372), 0, 0, 64, 1);     // below the line

  // The second frame: one batch of two stages, the lightmap first and the picture modulating it.
  std::vector<uint8_t> light;
  for (int k = 0; k < 4; ++k)
    for (int channel : {kLight[0], kLight[1], kLight[2], 255}) light.push_back(static_cast<uint8_t>(channel));
  const uint32_t lightmap = g().create("*lightmap0", light, 2, 2, 0, 0, 0, 0, 0x812f);  // clamped
  const uint32_t lit = shader("walls/lit", {stage(lightmap, kLightmapCoords, kWhiteColors, kOpaque),
                                            stage(picture, kTextureCoords, kWhiteColors, kModulating)});
  screen_2d();
  using TB = TessellationBuffer;
  g().call_c<void>(kStartBatch.address, lit, 0);
  EXPECT_EQ(r32(c(), TB::at(TB::kStageFunction)), static_cast<uint32_t>(kDrawStagesGeneric.address));
  const float corners[4][2] = {{200, 150}, {328, 150}, {200, 278}, {328, 278}};
  for (uint32_t i = 0; i < 4; ++i) {
    g().f32(TB::at(TB::kPositions) + 16 * i, corners[i][0]);
    g().f32(TB::at(TB::kPositions) + 16 * i + 4, corners[i][1]);
    g().f32(TB::at(TB::kPositions) + 16 * i + 8, 0.0f);
    const float s = static_cast<float>(i % 2), t = static_cast<float>(i / 2);
    for (uint32_t unit = 0; unit < 2; ++unit) {
      g().f32(TB::at(TB::kTexCoords) + 16 * i + 8 * unit, s);
      g().f32(TB::at(TB::kTexCoords) + 16 * i + 8 * unit + 4, t);
    }
  }
  g().words(TB::at(TB::kIndexes), {0, 1, 2, 1, 3, 2});
  w32(c(), TB::at(TB::kNumVertexes), 4);
  w32(c(), TB::at(TB::kNumIndexes), 6);
  g().call_c<void>(kFlushBatch.address);
  EXPECT_EQ(r32(c(), TB::at(TB::kNumIndexes)), 0u);
  present();

  for (int q = 0; q < 4; ++q) {
    SCOPED_TRACE("quarter " + std::to_string(q));
    const auto& texel = kQuarters[static_cast<size_t>(q)];
    EXPECT_RGB_NEAR(at(200 + 32 + 64 * (q % 2), 150 + 32 + 64 * (q / 2)), texel[0] * kLight[0] / 255,
                    texel[1] * kLight[1] / 255, texel[2] * kLight[2] / 255, 1);
  }
  EXPECT_RGB_NEAR(at(100 + 32, 100 + 32), 0, 0, 64, 1);  // the first frame's picture is gone

  g().call_c<void>(kShutdownGL.address);
}

// The effect pixels computed once headless before the window's guest is made.
class RealGlEffect : public RealGlFrames {
 protected:
  void SetUp() override {
    golden_ = headless_effect_pixels();
    RealGlFrames::SetUp();
  }
  std::vector<uint32_t> golden_;
};

TEST_F(RealGlEffect, TenAnimatedFramesShowTheHeadlessPixels) {
  int32_t lit = 0;
  for (uint32_t p : golden_) lit += (p & 0xffffff) != 0 ? 1 : 0;
  ASSERT_GT(lit, 10);

  start();
  effect_constants(g());
  g().files[kEffectName] = kEffectFile;
  const uint32_t out = g().alloc(12);
  g().call_c(kLoadEffectTextureFile.address, g().put_text(kEffectName), out, out + 4, out + 8);
  ASSERT_EQ(r32(c(), out + 4), static_cast<uint32_t>(kEffectSize));
  const uint32_t image = g().create(kEffectName, std::vector<uint8_t>(kEffectSize * kEffectSize * 4, 0), kEffectSize,
                                    kEffectSize);
  g().call_c(kAttachEffectTextureImage.address, g().put_text(kEffectName), image);
  animate_effects(g());

  const int32_t handle = handle_of(shader("fx/spray", {stage(image, kTextureCoords, kDrawColors, kOpaque)}));
  screen_2d();
  colour(1, 1, 1, 1);
  // One screen pixel per texel: every pixel's centre samples its texel's centre, unfiltered.
  g().call_c<void>(kDrawShaderRect.address, 400.0f, 300.0f, static_cast<float>(kEffectSize),
                   static_cast<float>(kEffectSize), 0.0f, 0.0f, 1.0f, 1.0f, handle);
  present();

  int32_t differing = 0;
  for (int32_t y = 0; y < kEffectSize; ++y)
    for (int32_t x = 0; x < kEffectSize; ++x) {
      const uint32_t p = golden_[static_cast<size_t>(y * kEffectSize + x)];
      const std::array<int, 3> want = {static_cast<int>(p & 0xff), static_cast<int>((p >> 8) & 0xff),
                                       static_cast<int>((p >> 16) & 0xff)};
      if (at(400 + x, 300 + y) != want && ++differing <= 5)
        ADD_FAILURE() << "texel " << x << "," << y << ": " << at(400 + x, 300 + y)[0] << " " << at(400 + x, 300 + y)[1]
                      << " " << at(400 + x, 300 + y)[2] << " instead of " << want[0] << " " << want[1] << " "
                      << want[2];
    }
  EXPECT_EQ(differing, 0);

  g().call_c<void>(kShutdownGL.address);
}

}  // namespace frames_gl
}  // namespace recomp::engine::testing
