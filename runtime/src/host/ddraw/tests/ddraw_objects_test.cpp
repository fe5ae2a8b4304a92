#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/src/host/ddraw/ddraw_objects.h"
#include "runtime/src/host/ddraw/ddraw_pixels.h"
#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

using testing::TestGuest;

std::vector<const char*> g_calls;
void record_pace(RuntimeState&) { g_calls.push_back("pace"); }
void record_pump(RuntimeState&) { g_calls.push_back("pump"); }

class DdrawObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    const uint32_t create = g.thunk("ddraw.dll!DirectDrawCreate", resolve_ddraw("DirectDrawCreate"));
    out = g.alloc(16);
    ASSERT_EQ(g.call_std<uint32_t>(create, 0u, out, 0u), 0u);
    ddraw = r32(g.c, out);
  }
  // Calls slot `offset` of the object's table with the object first.
  template <class... A>
  uint32_t call(uint32_t object, uint32_t offset, const A&... args) {
    return g.call_std<uint32_t>(r32(g.c, r32(g.c, object) + offset), object, args...);
  }
  uint32_t surface(uint32_t width, uint32_t height, uint32_t flags = 0, uint32_t caps = 0) {
    const uint32_t desc = g.alloc(108);
    std::memset(g.c.memory + desc, 0, 108);
    g.words(desc, {108, flags, height, width});
    w32(g.c, desc + 104, caps);
    EXPECT_EQ(call(ddraw, 24, desc, out, 0u), 0u);
    return r32(g.c, out);
  }
  TestGuest g;
  uint32_t out = 0;
  uint32_t ddraw = 0;
};

TEST_F(DdrawObjects, CreateAndUnknownSlots) {
  DirectDrawState& dd = g.runtime.ddraw;
  EXPECT_EQ(r32(g.c, ddraw), dd.table_ddraw);
  EXPECT_NE(dd.table_ddraw2, 0u);
  const size_t thunks = g.c.thunks.size();
  const uint32_t create = g.thunk("ddraw.dll!DirectDrawCreate", resolve_ddraw("DirectDrawCreate"));
  g.call_std<uint32_t>(create, 0u, out, 0u);
  EXPECT_EQ(g.c.thunks.size(), thunks + 1);  // tables built once
  EXPECT_NE(r32(g.c, out), ddraw);
  w32(g.c, out, 0);
  EXPECT_EQ(call(ddraw, 0, 0x1234u, out), 0u);
  EXPECT_EQ(r32(g.c, out), ddraw);
  EXPECT_EQ(call(ddraw, 4), 1u);
  EXPECT_EQ(call(ddraw, 8), 0u);
  EXPECT_STOP(call(ddraw, 12), "the runtime doesn't have IDirectDraw method 0xc yet");
}

TEST_F(DdrawObjects, DisplayModeSizesSurfaces) {
  EXPECT_EQ(call(ddraw, 84, 800u, 600u, 8u, 0u, 0u), 0u);
  const uint32_t primary = surface(0, 0, 0, 0x200);
  const SurfaceRecord& p = g.runtime.ddraw.surfaces.at(primary);
  EXPECT_EQ(p.width, 800u);
  EXPECT_EQ(p.height, 600u);
  EXPECT_EQ(p.bytes_per_pixel, 1u);
  EXPECT_EQ(g.runtime.ddraw.primary, primary);
  const SurfaceRecord& off = g.runtime.ddraw.surfaces.at(surface(64, 64));
  EXPECT_EQ(r32(g.c, off.pixels - 12), 4096u);  // the heap's requested size
  call(ddraw, 84, 640u, 480u, 32u, 0u, 0u);
  EXPECT_EQ(g.runtime.ddraw.depth, 16u);
}

TEST_F(DdrawObjects, BackBufferAndAttachedSurface) {
  const uint32_t primary = surface(0, 0, 0x20, 0x200);
  const uint32_t back = g.runtime.ddraw.surfaces.at(primary).attached;
  ASSERT_NE(back, 0u);
  EXPECT_EQ(g.runtime.ddraw.surfaces.at(back).width, 640u);
  EXPECT_EQ(call(primary, 48, 0u, out), 0u);
  EXPECT_EQ(r32(g.c, out), back);
  const uint32_t off = surface(8, 8);
  w32(g.c, out, 99);
  EXPECT_EQ(call(off, 48, 0u, out), 0x80004005u);
  EXPECT_EQ(r32(g.c, out), 0u);
}

TEST_F(DdrawObjects, LockAndDescription) {
  call(ddraw, 84, 640u, 480u, 8u, 0u, 0u);
  const uint32_t s8 = surface(10, 4);
  call(ddraw, 84, 640u, 480u, 16u, 0u, 0u);
  const uint32_t s16 = surface(10, 4);
  const uint32_t desc = g.alloc(108);
  std::memset(g.c.memory + desc, 0xCC, 108);
  EXPECT_EQ(call(s8, 100, 0x1234u, desc, 0xFFFFu, 0u), 0u);
  EXPECT_EQ(r32(g.c, desc), 108u);
  EXPECT_EQ(r32(g.c, desc + 4), 0x100Fu);
  EXPECT_EQ(r32(g.c, desc + 8), 4u);
  EXPECT_EQ(r32(g.c, desc + 12), 10u);
  EXPECT_EQ(r32(g.c, desc + 16), 10u);
  EXPECT_EQ(r32(g.c, desc + 36), g.runtime.ddraw.surfaces.at(s8).pixels);
  EXPECT_EQ(r32(g.c, desc + 72), 32u);
  EXPECT_EQ(r32(g.c, desc + 76), 0x60u);
  EXPECT_EQ(r32(g.c, desc + 84), 8u);
  EXPECT_EQ(r32(g.c, desc + 104), 0u);
  EXPECT_EQ(call(s16, 88, desc), 0u);
  EXPECT_EQ(r32(g.c, desc + 16), 20u);
  EXPECT_EQ(r32(g.c, desc + 76), 0x40u);
  EXPECT_EQ(r32(g.c, desc + 84), 16u);
  EXPECT_EQ(r32(g.c, desc + 88), 0xF800u);
  EXPECT_EQ(r32(g.c, desc + 92), 0x07E0u);
  EXPECT_EQ(r32(g.c, desc + 96), 0x001Fu);
}

TEST_F(DdrawObjects, GetCapsZeroesOnlyARealSize) {
  const uint32_t caps = g.alloc(64);
  for (uint32_t size : {0u, 2u, 40u}) {
    std::memset(g.c.memory + caps, 0xAB, 64);
    w32(g.c, caps, size);
    EXPECT_EQ(call(ddraw, 44, caps, 0u), 0u);
    EXPECT_EQ(r32(g.c, caps), size);
    EXPECT_EQ(r32(g.c, caps + 4), 0x04000040u);
    EXPECT_EQ(r8(g.c, caps + 8), size == 40 ? 0 : 0xAB) << size;
    EXPECT_EQ(r8(g.c, caps + 39), size == 40 ? 0 : 0xAB);
    EXPECT_EQ(r8(g.c, caps + 40), 0xAB);
  }
}

TEST_F(DdrawObjects, EnumDisplayModesCallback) {
  std::vector<uint32_t> depths;
  uint32_t answer = 1;
  uint32_t seen_desc = 0;
  const uint32_t callback = g.stub([&](CpuContext& c) {
    seen_desc = arg(c, 1);
    depths.push_back(r32(c, arg(c, 1) + 84));
    EXPECT_EQ(arg(c, 2), 0x77u);
    EXPECT_EQ(r32(c, c.esp), 0u);  // return address 0
    c.ebx = c.ebp = c.esi = c.edi = 0xDEAD;
    c.eax = answer;
    ret(c, 8);
  });
  g.c.ebx = 1;
  g.c.ebp = 2;
  g.c.esi = 3;
  g.c.edi = 4;
  EXPECT_EQ(call(ddraw, 32, 0u, 0u, 0x77u, callback), 0u);
  EXPECT_EQ(depths, (std::vector<uint32_t>{8, 16}));
  EXPECT_EQ(g.c.ebx, 1u);
  EXPECT_EQ(g.c.ebp, 2u);
  EXPECT_EQ(g.c.esi, 3u);
  EXPECT_EQ(g.c.edi, 4u);
  const auto& freed = g.runtime.heap.freed_blocks;  // the block went back to the heap
  EXPECT_NE(std::find(freed.begin(), freed.end(), seen_desc), freed.end());
  answer = 0;
  depths.clear();
  call(ddraw, 32, 0u, 0u, 0x77u, callback);
  EXPECT_EQ(depths, (std::vector<uint32_t>{8}));
}

TEST_F(DdrawObjects, FlipExchangesAndPresents) {
  ddraw_frame_hooks() = {&record_pace, &record_pump};
  g_calls.clear();
  const uint32_t primary = surface(0, 0, 0x20, 0x200);
  DirectDrawState& dd = g.runtime.ddraw;
  const uint32_t back = dd.surfaces.at(primary).attached;
  const uint32_t a = dd.surfaces.at(primary).pixels, b = dd.surfaces.at(back).pixels;
  dd.drawdib = std::make_unique<DrawDibPicture>();
  EXPECT_EQ(call(primary, 44, 0u, 0u), 0u);
  EXPECT_EQ(dd.surfaces.at(primary).pixels, b);
  EXPECT_EQ(dd.surfaces.at(back).pixels, a);
  EXPECT_EQ(dd.frame_counter, 1u);
  EXPECT_FALSE(dd.drawdib);
  EXPECT_EQ(g_calls, (std::vector<const char*>{"pace", "pump"}));
  ddraw_frame_hooks() = {};
}

TEST_F(DdrawObjects, ColourKeyPaletteAndMissingSurface) {
  const uint32_t s = surface(4, 4);
  const uint32_t key = g.alloc(8);
  g.words(key, {0x1234F81F, 0});
  EXPECT_EQ(call(s, 116, 8u, key), 0u);
  EXPECT_EQ(g.runtime.ddraw.surfaces.at(s).colour_key, 0xF81Fu);
  EXPECT_EQ(call(s, 116, 8u, 0u), 0u);
  EXPECT_EQ(g.runtime.ddraw.surfaces.at(s).colour_key, 0xF81Fu);

  const uint32_t table = g.alloc(1024);
  for (uint32_t i = 0; i < 256; ++i) w32(g.c, table + 4 * i, i | 0x10 << 8 | 0x20 << 16);
  EXPECT_EQ(call(ddraw, 20, 0x44u, table, out, 0u), 0u);
  const uint32_t palette = r32(g.c, out);
  EXPECT_EQ(g.runtime.ddraw.palettes.at(palette)[255 * 3], 255);
  EXPECT_EQ(call(s, 124, palette), 0u);
  EXPECT_EQ(g.runtime.ddraw.attached_palette, palette);
  const uint32_t entries = g.alloc(16);
  std::memset(g.c.memory + entries, 0xCC, 16);
  EXPECT_EQ(call(palette, 16, 0u, 254u, 4u, entries), 0u);
  EXPECT_EQ(r32(g.c, entries), 254u | 0x10 << 8 | 0x20 << 16);
  EXPECT_EQ(r32(g.c, entries + 4), 255u | 0x10 << 8 | 0x20 << 16);
  EXPECT_EQ(r32(g.c, entries + 8), 0xCCCCCCCCu);
  call(ddraw, 20, 0x44u, 0u, out, 0u);
  EXPECT_EQ(g.runtime.ddraw.palettes.at(r32(g.c, out))[255 * 3], 0);

  const uint32_t lock = r32(g.c, g.runtime.ddraw.table_surface + 100);
  EXPECT_STOP(g.call_std<uint32_t>(lock, ddraw, 0u, out, 0u, 0u), "no surface at 0x" + [&] {
    char t[16];
    std::snprintf(t, sizeof t, "%x", ddraw);
    return std::string(t);
  }());
}

TEST_F(DdrawObjects, BltFillAndSource) {
  call(ddraw, 84, 640u, 480u, 16u, 0u, 0u);
  const uint32_t dst = surface(8, 4);
  const uint32_t src = surface(2, 2);
  const SurfaceRecord d = g.runtime.ddraw.surfaces.at(dst);
  const SurfaceRecord s = g.runtime.ddraw.surfaces.at(src);
  const uint32_t fx = g.alloc(100);
  w32(g.c, fx + 80, 0xABCD1234);
  EXPECT_EQ(call(dst, 20, 0u, 0u, 0u, 0x400u, fx), 0u);
  EXPECT_EQ(r16(g.c, d.pixels + 2 * 31), 0x1234u);
  for (uint32_t i = 0; i < 4; ++i) w16(g.c, s.pixels + 2 * i, 0x0101);
  const uint32_t rect = g.alloc(16);
  g.words(rect, {4, 1, 8, 4});  // larger than the source: no stretching
  EXPECT_EQ(call(dst, 20, rect, src, 0u, 0u, 0u), 0u);
  EXPECT_EQ(r16(g.c, d.pixels + 2 * (4 + 8)), 0x0101u);
  EXPECT_EQ(r16(g.c, d.pixels + 2 * (5 + 16)), 0x0101u);
  EXPECT_EQ(r16(g.c, d.pixels + 2 * (6 + 8)), 0x1234u);
  EXPECT_EQ(r16(g.c, d.pixels + 2 * (4 + 24)), 0x1234u);
  EXPECT_EQ(call(dst, 20, 0u, 0u, 0u, 0u, 0u), 0u);  // neither fill nor source
  EXPECT_EQ(call(dst, 28, 0u, 0u, src, 0u, 0u), 0u);
  EXPECT_EQ(r16(g.c, d.pixels), 0x0101u);
}

}  // namespace
}  // namespace recomp
