#include "runtime/src/host/glide/glide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "runtime/src/host/mod/import_table.h"
#include "runtime/testing/fake_clock.h"
#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

using testing::TestGuest;

class Glide : public ::testing::Test {
 protected:
  Glide() {
    g.runtime.clock = std::make_shared<testing::FakeClock>();
    setenv("RECOMP_SCALE", "1", 1);
    setenv("RECOMP_THREADS", "1", 1);
  }
  ~Glide() override {
    unsetenv("RECOMP_SCALE");
    unsetenv("RECOMP_THREADS");
  }
  uint32_t fn(const std::string& name) {
    GuestApiHandler h = resolve_import("glide2x.dll", name);
    EXPECT_NE(h, nullptr) << name;
    return g.thunk("glide2x.dll!" + name, h);
  }
  void open() { g.call_std<uint32_t>(fn("_grSstWinOpen@28"), 0u, 7u, 0u, 0u, 0u, 2u, 1u); }
  GlideState& state() { return *g.runtime.glide; }
  // A 60-byte guest vertex.
  void vertex(uint32_t at, float x, float y, float colour = 255) {
    const float fields[15] = {x, y, 0, colour, colour, colour, 0, 255, 1, 0, 0, 0, 0, 0, 0};
    for (uint32_t i = 0; i < 15; ++i) g.f32(at + 4 * i, fields[i]);
  }

  TestGuest g;
};

TEST_F(Glide, ResolverNamesAndSharedHandlers) {
  const char* names[] = {
      "_grSstQueryHardware@4", "_grSstQueryBoards@4", "_grSstScreenWidth@0", "_grSstScreenHeight@0",
      "_grSstWinOpen@28", "_grBufferSwap@4", "_grBufferClear@12", "_grClipWindow@16", "_grCullMode@4",
      "_grColorMask@8", "_grDepthMask@4", "_grDepthBufferMode@4", "_grDepthBufferFunction@4",
      "_grAlphaBlendFunction@16", "_grAlphaTestFunction@4", "_grAlphaTestReferenceValue@4", "_grColorCombine@20",
      "_grAlphaCombine@20", "_guColorCombineFunction@4", "_grConstantColorValue@4", "_grChromakeyMode@4",
      "_grChromakeyValue@4", "_grFogMode@4", "_grFogColorValue@4", "_grFogTable@4", "_guFogGenerateLinear@12",
      "_grTexClampMode@12", "_grTexFilterMode@12", "_grTexSource@16", "_guTexSource@4", "_grTexDownloadMipMap@16",
      "_guTexDownloadMipMap@12", "_guTexAllocateMemory@60", "_guTexMemReset@0", "_grTexDownloadTable@12",
      "_grTexMaxAddress@4", "_guTexMemQueryAvail@4", "_grTexTextureMemRequired@8", "_grTexCalcMemRequired@16",
      "_grDrawTriangle@12", "_grAADrawTriangle@24", "_grDrawPolygon@12", "_grDrawPlanarPolygon@12",
      "_grAADrawPolygon@12", "_grDrawPolygonVertexList@8", "_grDrawPlanarPolygonVertexList@8",
      "_grAADrawPolygonVertexList@8", "_grLfbLock@24", "_grLfbUnlock@8"};
  for (const char* n : names) {
    GuestApiHandler h = resolve_glide2x(n);
    EXPECT_NE(h, nullptr) << n;
    const std::string_view name(n);
    EXPECT_NE(h, glide_generic_stub(name)) << n;
  }
  EXPECT_EQ(resolve_glide2x("_grTexMinAddress@4"), glide_generic_stub("x@4"));
  EXPECT_EQ(resolve_glide2x("_grTexMaxAddress@4"), resolve_glide2x("_guTexMemQueryAvail@4"));
  EXPECT_EQ(resolve_glide2x("_grDrawPolygon@12"), resolve_glide2x("_grAADrawPolygon@12"));
  EXPECT_EQ(resolve_glide2x("_grDrawPolygon@12"), resolve_glide2x("_grDrawPlanarPolygon@12"));
  EXPECT_EQ(resolve_glide2x("_grDrawPolygonVertexList@8"), resolve_glide2x("_grAADrawPolygonVertexList@8"));
  EXPECT_NE(resolve_glide2x("_grDrawTriangle@12"), resolve_glide2x("_grDrawPolygon@12"));
  // Another spelling is not the handler, only the generic stub of its suffix (or none).
  EXPECT_EQ(resolve_glide2x("_GRSSTWINOPEN@28"), glide_generic_stub("@28"));
  EXPECT_EQ(resolve_glide2x("grSstWinOpen"), nullptr);
}

TEST_F(Glide, GenericStubs) {
  struct Case {
    const char* name;
    bool exists;
    uint32_t pops;
  };
  const Case cases[] = {{"_grGlideInit@0", true, 0},  {"_grSstWinClose@12", true, 12}, {"_x@+8", true, 8},
                        {"_x@64", true, 64},           {"_x@6", false, 0},             {"_x@68", false, 0},
                        {"_x@", false, 0},             {"_x@4294967300", false, 0},    {"_grGlideInit", false, 0},
                        {"_x@++8", false, 0},          {"_x@-4", false, 0},            {"_x@8 ", false, 0}};
  for (const Case& k : cases) {
    GuestApiHandler h = resolve_glide2x(k.name);
    ASSERT_EQ(h != nullptr, k.exists) << k.name;
    if (!h) continue;
    g.c.esp = 0x10000;
    g.c.eax = 77;
    h(g.c);
    EXPECT_EQ(g.c.esp, 0x10000u + 4 + k.pops) << k.name;
    EXPECT_EQ(g.c.eax, 0u);
  }
  EXPECT_EQ(glide_generic_stub("a@+8"), glide_generic_stub("b@8"));
}

TEST_F(Glide, SettersBeforeOpenChangeNothing) {
  EXPECT_EQ(g.call_std<uint32_t>(fn("_grCullMode@4"), 1u), 0u);
  EXPECT_EQ(g.call_std<uint32_t>(fn("_guTexAllocateMemory@60"), 0u, 0u, 0u, 0u, 3u, 0u, 8u, 0u, 3u, 0u, 0u, 0u, 0u,
                                 0u, 0u),
            0u);
  const uint32_t v = g.alloc(60);
  vertex(v, 0, 0);
  g.call_std<uint32_t>(fn("_grDrawTriangle@12"), v, v, v);
  g.call_std<uint32_t>(fn("_grBufferClear@12"), 0u, 0u, 0u);
  g.call_std<uint32_t>(fn("_grBufferSwap@4"), 1u);  // paces and presents only
  EXPECT_EQ(g.runtime.glide, nullptr);
}

TEST_F(Glide, SettersStore) {
  open();
  g.call_std<uint32_t>(fn("_grClipWindow@16"), static_cast<uint32_t>(-5), static_cast<uint32_t>(-5), 700u, 500u);
  g.call_std<uint32_t>(fn("_grAlphaTestReferenceValue@4"), 0x1234u);
  g.call_std<uint32_t>(fn("_guColorCombineFunction@4"), 9u);
  g.call_std<uint32_t>(fn("_grColorMask@8"), 0u, 1u);
  g.call_std<uint32_t>(fn("_grAlphaCombine@20"), 4u, 3u, 1u, 2u, 5u);
  g.call_std<uint32_t>(fn("_grTexFilterMode@12"), 0u, 0u, 0u);
  const GlideSettings& s = state().settings;
  EXPECT_EQ(s.clip_min_x, 0);
  EXPECT_EQ(s.clip_min_y, 0);
  EXPECT_EQ(s.clip_max_x, 640);
  EXPECT_EQ(s.clip_max_y, 480);
  EXPECT_EQ(s.alpha_reference, 52.0f);
  EXPECT_EQ(s.colour_combine.function, 3u);
  EXPECT_EQ(s.colour_combine.factor, 8u);
  EXPECT_EQ(s.colour_combine.local, 0u);
  EXPECT_EQ(s.colour_combine.other, 1u);
  EXPECT_FALSE(s.colour_write);
  EXPECT_EQ(s.alpha_combine.other, 2u);
  EXPECT_TRUE(s.alpha_combine.invert);
  EXPECT_FALSE(s.bilinear);
  g.call_std<uint32_t>(fn("_guColorCombineFunction@4"), 5u);
  EXPECT_EQ(s.colour_combine.local, 1u);
  EXPECT_EQ(s.colour_combine.factor, 1u);
}

TEST_F(Glide, ScaleFromTheEnvironment) {
  EXPECT_EQ(glide_scale_from("0"), 1u);
  EXPECT_EQ(glide_scale_from("7"), 6u);
  EXPECT_EQ(glide_scale_from("+2"), 2u);
  EXPECT_EQ(glide_scale_from("two"), 3u);
  EXPECT_EQ(glide_scale_from(std::nullopt), 3u);
  EXPECT_EQ(glide_scale_from("4294967300"), 3u);
  setenv("RECOMP_SCALE", "+2", 1);
  const std::string out = testing::capture_stdout([&] { open(); });
  EXPECT_EQ(out, "Glide at 1280x960, drawn by the processor\n");
  EXPECT_EQ(state().colour[0].size(), size_t{1280} * 960);
}

size_t task_count() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST_F(Glide, ReopenDiscardsStateButKeepsPoolAndLfbBlock) {
  setenv("RECOMP_THREADS", "3", 1);
  const size_t before = task_count();
  open();
  const uint32_t first_lfb = state().lfb_picture;
  g.call_std<uint32_t>(fn("_guTexAllocateMemory@60"), 0u, 0u, 0u, 0u, 3u, 0u, 8u, 8u, 3u, 0u, 0u, 0u, 0u, 0u, 0u);
  g.call_std<uint32_t>(fn("_grTexSource@16"), 0u, 0x40u, 0u, 0u);
  const uint32_t v = g.alloc(180);
  vertex(v, 0, 0);
  vertex(v + 60, 10, 0);
  vertex(v + 120, 0, 10);
  g.call_std<uint32_t>(fn("_grDrawTriangle@12"), v, v + 60, v + 120);
  EXPECT_EQ(state().batch.triangles.size(), 1u);
  for (int i = 0; i < 4; ++i) open();
  EXPECT_EQ(task_count(), before + 2);
  EXPECT_TRUE(state().textures.allocations.empty());
  EXPECT_FALSE(state().textures.source);
  EXPECT_TRUE(state().batch.triangles.empty());
  EXPECT_NE(state().lfb_picture, first_lfb);
  EXPECT_NE(state().lfb_picture, 0u);
}

TEST_F(Glide, Queries) {
  const uint32_t at = g.alloc(32);
  EXPECT_EQ(g.call_std<uint32_t>(fn("_grSstQueryHardware@4"), at), 1u);
  const uint32_t expected[] = {1, 0, 4, 2, 1, 0, 1, 4};
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(r32(g.c, at + 4 * i), expected[i]);
  EXPECT_EQ(g.call_std<uint32_t>(fn("_grSstQueryBoards@4"), at), 1u);
  EXPECT_EQ(r32(g.c, at), 1u);
  EXPECT_EQ(g.call_std<uint32_t>(fn("_grSstScreenWidth@0")), 640u);
  EXPECT_EQ(g.call_std<uint32_t>(fn("_grSstScreenHeight@0")), 480u);
  EXPECT_EQ(g.call_std<uint32_t>(fn("_grTexMaxAddress@4"), 0u), 0x400000u);
  EXPECT_EQ(g.call_std<uint32_t>(fn("_guTexMemQueryAvail@4"), 0u), 0x400000u);
  EXPECT_EQ(g.call_std<uint32_t>(fn("_grTexMinAddress@4"), 0u), 0u);
  EXPECT_EQ(g.call_std<uint32_t>(fn("_grTexCalcMemRequired@16"), 0u, 0u, 3u, 10u), 131072u);
  g.words(at, {8, 0, 3, 3});
  EXPECT_EQ(g.call_std<uint32_t>(fn("_grTexTextureMemRequired@8"), 0u, at), 87384u);
}

TEST_F(Glide, SwapAndClear) {
  open();
  GlideState& s = state();
  g.call_std<uint32_t>(fn("_grDepthMask@4"), 1u);
  g.call_std<uint32_t>(fn("_grBufferClear@12"), 0xAB123456u, 0u, 0xFFFFu);
  EXPECT_EQ(s.colour[0][0], 0x123456u);
  EXPECT_EQ(s.colour[0].back(), 0x123456u);
  EXPECT_TRUE(std::isinf(s.depth[5]));
  EXPECT_TRUE(s.drew_3d);
  g.call_std<uint32_t>(fn("_grClipWindow@16"), 10u, 10u, 20u, 20u);  // a clear ignores the clip window
  g.call_std<uint32_t>(fn("_grBufferClear@12"), 0x000001u, 0u, 100u);
  EXPECT_EQ(s.depth[0], 100.0f);
  EXPECT_EQ(s.colour[0][0], 1u);
  EXPECT_EQ(s.colour[1][0], 0u);
  g.call_std<uint32_t>(fn("_grBufferSwap@4"), 1u);
  EXPECT_EQ(s.back, 1u);
  EXPECT_EQ(s.frames_drawn, 1u);
  EXPECT_EQ(s.frame_number, 1u);
  EXPECT_FALSE(s.drew_3d);
  g.call_std<uint32_t>(fn("_grColorMask@8"), 0u, 0u);
  g.call_std<uint32_t>(fn("_grBufferClear@12"), 0x777777u, 0u, 5u);
  EXPECT_EQ(s.colour[1][0], 0u);
  EXPECT_EQ(s.depth[0], 5.0f);
}

TEST_F(Glide, PolygonFans) {
  open();
  const uint32_t v = g.alloc(60 * 5);
  for (uint32_t i = 0; i < 5; ++i) vertex(v + 60 * i, static_cast<float>(i), 786432.0f + static_cast<float>(i));
  g.call_std<uint32_t>(fn("_grDrawPolygonVertexList@8"), 5u, v);
  const auto& t = state().batch.triangles;
  ASSERT_EQ(t.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(t[i].v[0].x, 0.0f);
    EXPECT_EQ(t[i].v[1].x, static_cast<float>(i + 1));
    EXPECT_EQ(t[i].v[2].x, static_cast<float>(i + 2));
    EXPECT_EQ(t[i].v[2].y, static_cast<float>(i + 2));  // snap bias removed
  }
  g.call_std<uint32_t>(fn("_grDrawPolygonVertexList@8"), 2u, v);
  EXPECT_EQ(t.size(), 3u);
  const uint32_t idx = g.alloc(16);
  g.words(idx, {4, 2, 0, 3});
  g.call_std<uint32_t>(fn("_grDrawPolygon@12"), 4u, idx, v);
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[3].v[0].x, 4.0f);
  EXPECT_EQ(t[3].v[1].x, 2.0f);
  EXPECT_EQ(t[3].v[2].x, 0.0f);
  EXPECT_EQ(t[4].v[2].x, 3.0f);
  const std::string out = testing::capture_stdout([&] {
    g.call_std<uint32_t>(fn("_grDrawPolygon@12"), 0xFFFFFFFFu, idx, v);
    g.call_std<uint32_t>(fn("_grDrawPolygonVertexList@8"), 65537u, v);
  });
  EXPECT_EQ(t.size(), 5u);
  EXPECT_LE(std::count(out.begin(), out.end(), '\n'), 1);
}

TEST_F(Glide, LinearFog) {
  const uint32_t at = g.alloc(64);
  g.call_std<uint32_t>(fn("_guFogGenerateLinear@12"), at, std::bit_cast<uint32_t>(1.0f), std::bit_cast<uint32_t>(2.0f));
  // W = 1, 8/7, 8/6, 8/5, 2, ...: (W - 1) x 255.
  const uint8_t expected[] = {0, 36, 85, 153, 255, 255};
  for (uint32_t j = 0; j < 6; ++j) EXPECT_EQ(r8(g.c, at + j), expected[j]) << j;
  EXPECT_EQ(r8(g.c, at + 63), 255);
  g.call_std<uint32_t>(fn("_guFogGenerateLinear@12"), at, std::bit_cast<uint32_t>(0.0f), std::bit_cast<uint32_t>(64.0f));
  // W(16) = 2^7 / 8 = 16: 16/64 x 255 = 63.75; W(63) = 2^18 / 5: past far.
  EXPECT_EQ(r8(g.c, at + 16), 63);
  EXPECT_EQ(r8(g.c, at + 63), 255);
  EXPECT_EQ(r8(g.c, at + 0), 3);  // 1/64 x 255 = 3.98
}

TEST_F(Glide, TextureHandlers) {
  open();
  GlideState& s = state();
  const uint32_t table = g.alloc(1024);
  g.words(table + 4, {0x12345678});
  g.call_std<uint32_t>(fn("_grTexDownloadTable@12"), 0u, 2u, table);
  EXPECT_EQ(s.textures.palette[1], 0x00345678u);
  g.call_std<uint32_t>(fn("_grTexDownloadTable@12"), 0u, 0u, g.alloc(1024));  // NCC: ignored
  EXPECT_EQ(s.textures.palette[1], 0x00345678u);

  // A 1 x 1 palette-8 texture under start address 0x100, then replaced.
  const uint32_t info = g.alloc(20), data = g.alloc(8);
  g.words(info, {8, 8, 3, 5, data});
  g.words(data, {1});
  g.call_std<uint32_t>(fn("_grTexDownloadMipMap@16"), 0u, 0x100u, 0u, info);
  g.call_std<uint32_t>(fn("_grTexSource@16"), 0u, 0x100u, 0u, info);
  const auto first = s.textures.cache.at(0x100);
  EXPECT_EQ(first->levels[0].pixels[0], 0xFF345678u);
  g.words(info + 12, {3});
  g.call_std<uint32_t>(fn("_grTexDownloadMipMap@16"), 0u, 0x100u, 0u, info);
  EXPECT_EQ(s.textures.cache.at(0x100)->levels[0].pixels[0], 0xFF010101u);

  // Allocation ids start again after a reset and their downloads replace the old texture.
  const uint32_t alloc = fn("_guTexAllocateMemory@60");
  EXPECT_EQ(g.call_std<uint32_t>(alloc, 0u, 0u, 0u, 0u, 3u, 0u, 8u, 8u, 3u, 1u, 0u, 0u, 0u, 0u, 0u), 0u);
  EXPECT_EQ(g.call_std<uint32_t>(alloc, 0u, 0u, 0u, 0u, 3u, 0u, 8u, 8u, 3u, 0u, 1u, 1u, 0u, 0u, 0u), 1u);
  g.call_std<uint32_t>(fn("_guTexDownloadMipMap@12"), 0u, data, 0u);
  const auto old_zero = s.textures.cache.at(0x80000000u);
  g.call_std<uint32_t>(fn("_guTexMemReset@0"));
  EXPECT_EQ(g.call_std<uint32_t>(alloc, 0u, 0u, 0u, 0u, 2u, 0u, 8u, 8u, 3u, 0u, 0u, 0u, 0u, 0u, 0u), 0u);
  g.call_std<uint32_t>(fn("_guTexDownloadMipMap@12"), 0u, data, 0u);
  EXPECT_NE(s.textures.cache.at(0x80000000u), old_zero);
  EXPECT_EQ(s.textures.cache.at(0x80000000u)->levels[0].pixels[0], 0x01000000u);

  g.call_std<uint32_t>(fn("_guTexSource@4"), 5u);  // past the list: nothing
  EXPECT_EQ(*s.textures.source, 0x100u);
  g.call_std<uint32_t>(fn("_guTexMemReset@0"));
  g.call_std<uint32_t>(alloc, 0u, 0u, 0u, 0u, 3u, 0u, 8u, 8u, 3u, 0u, 1u, 1u, 0u, 0u, 0u);
  g.call_std<uint32_t>(fn("_guTexSource@4"), 0u);
  EXPECT_EQ(*s.textures.source, 0x80000000u);
  EXPECT_FALSE(s.settings.clamp_s);
  EXPECT_TRUE(s.settings.clamp_t);
  EXPECT_TRUE(s.settings.bilinear);
}

TEST_F(Glide, DrawnTriangleReachesTheBackBufferAtSwap) {
  open();
  const uint32_t v = g.alloc(180);
  vertex(v, 0, 0, 255);
  vertex(v + 60, 640, 0, 255);
  vertex(v + 120, 0, 480, 255);
  g.call_std<uint32_t>(fn("_grDrawTriangle@12"), v, v + 60, v + 120);
  g.call_std<uint32_t>(fn("_grBufferSwap@4"), 1u);
  GlideState& s = state();
  EXPECT_EQ(s.colour[0][0], 0xFFFFFFu);  // drawn, now the front buffer
  EXPECT_EQ(s.colour[0].back(), 0u);
  EXPECT_TRUE(s.batch.triangles.empty());
}

// The linear frame buffer on the processor road.
class GlideLfb : public Glide {
 protected:
  void open_at(const char* scale) {
    setenv("RECOMP_SCALE", scale, 1);
    setenv("RECOMP_THREADS", "4", 1);  // the write-back runs on the pool
    open();
    info = g.alloc(20);
  }
  uint32_t lock(uint32_t type, uint32_t buffer) {
    return g.call_std<uint32_t>(fn("_grLfbLock@24"), type, buffer, 0u, 0u, 0u, info);
  }
  uint32_t unlock(uint32_t type, uint32_t buffer) { return g.call_std<uint32_t>(fn("_grLfbUnlock@8"), type, buffer); }
  uint32_t picture() { return r32(g.c, info + 4); }
  void put(uint32_t x, uint32_t y, uint16_t v) { w16(g.c, picture() + 2 * (y * 640 + x), v); }
  uint16_t get(uint32_t x, uint32_t y) { return r16(g.c, picture() + 2 * (y * 640 + x)); }
  // A back buffer drawn with 3D: a pattern no two pixels of which are equal.
  void fill_back_with_pattern() {
    std::vector<uint32_t>& back = state().colour[state().back];
    for (size_t i = 0; i < back.size(); ++i) back[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  }
  uint32_t info = 0;
};

TEST_F(GlideLfb, WriteLockScalesWrittenPixelsAndSkipsTheKey) {
  open_at("3");
  GlideState& s = state();
  s.drew_3d = true;  // no snapshot in a 3D frame
  fill_back_with_pattern();
  const std::vector<uint32_t> before = s.colour[s.back];
  EXPECT_EQ(lock(1, 1), 1u);
  EXPECT_EQ(picture(), s.lfb_picture);
  EXPECT_EQ(r32(g.c, info + 8), 1280u);
  EXPECT_EQ(r32(g.c, info + 12), 0u);
  EXPECT_EQ(r32(g.c, info + 16), 0u);
  EXPECT_EQ(get(0, 0), 0xF81F);
  EXPECT_EQ(get(639, 479), 0xF81F);
  // Nothing written: nothing changes.
  EXPECT_EQ(unlock(1, 1), 1u);
  EXPECT_EQ(s.colour[s.back], before);

  lock(1, 1);
  put(10, 20, 0xFFFF);
  put(11, 20, 0x0841);  // r 1, g 2, b 1
  unlock(1, 1);
  const std::vector<uint32_t>& after = s.colour[s.back];
  for (uint32_t y = 0; y < s.height; ++y) {
    for (uint32_t x = 0; x < s.width; ++x) {
      const size_t i = size_t{y} * s.width + x;
      uint32_t expected = before[i];
      if (y >= 60 && y <= 62 && x >= 30 && x <= 32) expected = 0x00FFFFFF;
      if (y >= 60 && y <= 62 && x >= 33 && x <= 35) expected = 0x00080808;  // floor(v x 255 / 31 or 63)
      ASSERT_EQ(after[i], expected) << x << "," << y;
    }
  }
}

TEST_F(GlideLfb, ReadLockTakesTheTopLeftPixelOfEachBlock) {
  open_at("2");
  GlideState& s = state();
  fill_back_with_pattern();
  lock(0, 1);
  for (uint32_t y : {0u, 1u, 239u, 479u}) {
    for (uint32_t x : {0u, 1u, 320u, 639u}) {
      const uint32_t p = s.colour[s.back][size_t{2 * y} * s.width + 2 * x];
      const uint16_t expected = static_cast<uint16_t>(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x1F));
      EXPECT_EQ(get(x, y), expected) << x << "," << y;
    }
  }
  // The front buffer for buffer 0; a read unlock does nothing.
  s.colour[1 - s.back][0] = 0xFF0000;
  lock(0, 0);
  EXPECT_EQ(get(0, 0), 0xF800);
  const uint64_t frame = s.frame_number;
  EXPECT_EQ(unlock(0, 0), 1u);
  EXPECT_EQ(s.frame_number, frame);
}

TEST_F(GlideLfb, CursorBoxes) {
  struct Case {
    uint32_t cx, cy, scale;
    CursorBox box;
  } cases[] = {
      {5, 5, 1, {0, 0, 37, 53}},
      {630, 470, 1, {614, 454, 26, 26}},
      {100, 100, 3, {252, 252, 144, 192}},
      {700, 500, 1, {640, 480, 0, 0}},
  };
  for (const Case& k : cases) {
    const CursorBox b = cursor_box(k.cx, k.cy, k.scale, 640 * k.scale, 480 * k.scale);
    EXPECT_EQ(b.x, k.box.x) << k.cx;
    EXPECT_EQ(b.y, k.box.y) << k.cx;
    EXPECT_EQ(b.width, k.box.width) << k.cx;
    EXPECT_EQ(b.height, k.box.height) << k.cx;
  }
}

TEST_F(GlideLfb, SnapshotRestoresTheCursorAreaOnceA2dFrame) {
  open_at("1");
  GlideState& s = state();
  // A 3D frame: the back buffer holds the picture, the cursor at (100, 100) draws over it.
  std::fill(s.colour[s.back].begin(), s.colour[s.back].end(), 0x000080u);
  s.drew_3d = true;
  g.runtime.cursor = {100, 100};
  lock(1, 1);
  for (uint32_t y = 100; y < 110; ++y)
    for (uint32_t x = 100; x < 110; ++x) put(x, y, 0xFFFF);  // the cursor
  unlock(1, 1);
  EXPECT_EQ(s.colour[s.back][size_t{100} * 640 + 100], 0xFFFFFFu);
  EXPECT_EQ(s.cursor_region.x, 84u);
  EXPECT_EQ(s.cursor_region.pixels.size(), size_t{48} * 64);
  g.call_std<uint32_t>(fn("_grBufferSwap@4"), 1u);

  // A 2D-only frame: the first write lock puts the last 3D picture without the cursor into the back buffer.
  lock(1, 1);
  EXPECT_EQ(s.colour[s.back][size_t{100} * 640 + 100], 0x000080u);
  put(0, 0, 0x001F);
  unlock(1, 1);
  lock(1, 1);  // the second lock of the frame keeps what the first wrote
  unlock(1, 1);
  EXPECT_EQ(s.colour[s.back][0], 0x0000FFu);
  EXPECT_EQ(s.colour[s.back][size_t{100} * 640 + 100], 0x000080u);

  // A front-buffer unlock shows the front buffer again.
  const uint64_t frame = s.frame_number;
  lock(1, 0);
  unlock(1, 0);
  EXPECT_EQ(s.frame_number, frame + 1);
  EXPECT_EQ(s.frames_drawn, 1u);
}

TEST_F(GlideLfb, TraceLines) {
  setenv("RECOMP_TRACE", "lfb", 1);
  open_at("1");
  const std::string empty = testing::capture_stdout([&] {
    lock(1, 1);
    unlock(1, 1);
  });
  EXPECT_EQ(empty,
            "lfb lock kind 1 buffer 1 mode 0 origin 0 frame 0 3d false queued false\n"
            "lfb unlock buffer 1: 0 pixels written, x 0-0, y 0-0\n");
  const std::string some = testing::capture_stdout([&] {
    lock(1, 1);
    put(3, 7, 0);
    put(600, 2, 0x1234);
    unlock(1, 1);
  });
  EXPECT_NE(some.find("lfb unlock buffer 1: 2 pixels written, x 3-600, y 2-7\n"), std::string::npos) << some;
  unsetenv("RECOMP_TRACE");
  EXPECT_EQ(testing::capture_stdout([&] { lock(0, 0); }), "");
}

TEST_F(GlideLfb, LockBeforeOpenStops) {
  info = g.alloc(20);
  EXPECT_STOP(lock(1, 1), "Glide isn't open");
  EXPECT_STOP(unlock(1, 1), "Glide isn't open");
  EXPECT_EQ(unlock(0, 1), 1u);  // a read unlock needs nothing
}

}  // namespace
}  // namespace recomp
