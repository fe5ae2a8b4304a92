#include "runtime/src/host/user32/minor_dlls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/src/host/mod/import_table.h"
#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

using testing::TestGuest;

uint32_t bound(TestGuest& g, const std::string& dll, const std::string& name) {
  return g.thunk(dll + "!" + name, resolve_import(dll, name));
}

TEST(DirectPlay, EveryLobbyIsNewAndWasNotStartedByALobby) {
  TestGuest g;
  const uint32_t create = bound(g, "dplayx.dll", "#4");
  const uint32_t out = g.alloc(8);
  std::vector<uint32_t> objects;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(g.call_std<uint32_t>(create, 0u, out + 4 * i, 0u, 0u, 0u), 0u);
    objects.push_back(r32(g.c, out + 4 * i));
  }
  ASSERT_NE(objects[0], objects[1]);
  EXPECT_NE(r32(g.c, objects[0]), r32(g.c, objects[1]));  // two method tables
  for (uint32_t object : objects) {
    const uint32_t settings = g.alloc(4);
    w32(g.c, settings, 0x1234);
    EXPECT_EQ(g.call_std<uint32_t>(r32(g.c, r32(g.c, object) + 32), object, 0u, settings, 0u), 0x8877042Eu);
    EXPECT_EQ(r32(g.c, settings), 0x1234u);
    EXPECT_EQ(g.call_std<uint32_t>(r32(g.c, r32(g.c, object) + 4), object), 1u);
    EXPECT_EQ(g.call_std<uint32_t>(r32(g.c, r32(g.c, object) + 8), object), 0u);
  }
  const uint32_t other_slot = r32(g.c, r32(g.c, objects[0]) + 12);
  EXPECT_STOP(g.call_std(other_slot, objects[0]), "the runtime doesn't have IDirectPlayLobby method 0xc yet");

  EXPECT_EQ(g.call_std<uint32_t>(bound(g, "dplayx.dll", "#1"), 0u, 0u, 0u), 0x80004005u);
  EXPECT_EQ(g.call_std<uint32_t>(bound(g, "dplayx.dll", "#2"), 0u, 0u), 0x80004005u);
}

TEST(Winsock, NetworkIsNotReadyAndNothingIsWritten) {
  TestGuest g;
  const uint32_t data = g.alloc(400);
  for (uint32_t k = 0; k < 400; ++k) w8(g.c, data + k, 0xAA);
  EXPECT_EQ(g.call_std<uint32_t>(bound(g, "wsock32.dll", "#115"), 0x0101u, data), 10091u);
  EXPECT_EQ(g.call_std<uint32_t>(bound(g, "wsock32.dll", "#111")), 10091u);
  EXPECT_EQ(g.call_std<uint32_t>(bound(g, "wsock32.dll", "#116")), 0u);
  for (uint32_t k = 0; k < 400; ++k) ASSERT_EQ(r8(g.c, data + k), 0xAAu);
}

TEST(Unserved, NamesOutsideTheListsBindWithoutHandlerAndStopWhenCalled) {
  TestGuest g;
  for (const auto& [dll, name] : {std::pair{"wsock32.dll", "#3"}, {"winmm.dll", "midiOutOpen"},
                                  {"dplayx.dll", "#3"}, {"comctl32.dll", "#18"}}) {
    const uint32_t t = bound(g, dll, name);
    EXPECT_STOP(g.call_std(t), std::string("the runtime doesn't have ") + dll + "!" + name + " yet");
  }
}

struct Dib {
  uint32_t header = 0, bits = 0;
  int calls = 0;
};
Dib* dib = nullptr;

TEST(DrawDib, DrawHandsHeaderAndBitsToTheConverter) {
  TestGuest g;
  const uint32_t open = bound(g, "msvfw32.dll", "DrawDibOpen");
  const uint32_t first = g.call_std<uint32_t>(open);
  EXPECT_EQ(g.call_std<uint32_t>(open), first + 4);

  const uint32_t draw = bound(g, "msvfw32.dll", "DrawDibDraw");
  auto call_draw = [&] {
    return g.call_std<uint32_t>(draw, first, 0u, 1u, 2u, 640u, 480u, 0x1000u, 0x2000u, 3u, 4u, 5u, 6u, 7u);
  };
  EXPECT_EQ(call_draw(), 0u);  // no converter yet: the picture isn't taken
  Dib d;
  dib = &d;
  g.runtime.host.convert_dib = [](CpuContext&, uint32_t header, uint32_t bits) {
    dib->header = header;
    dib->bits = bits;
    return ++dib->calls == 1;
  };
  EXPECT_EQ(call_draw(), 1u);
  EXPECT_EQ(d.header, 0x1000u);
  EXPECT_EQ(d.bits, 0x2000u);
  EXPECT_EQ(call_draw(), 0u);  // the converter's answer
  EXPECT_EQ(g.call_std<uint32_t>(bound(g, "msvfw32.dll", "DrawDibBegin"), 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u), 1u);
  EXPECT_EQ(g.call_std<uint32_t>(bound(g, "msvfw32.dll", "DrawDibClose"), first), 1u);
}

TEST(CommonControls, Answers) {
  TestGuest g;
  EXPECT_EQ(g.call_std<uint32_t>(bound(g, "comctl32.dll", "#17")), 0u);
  EXPECT_EQ(g.call_std<uint32_t>(bound(g, "comctl32.dll", "ImageList_Create"), 0u, 0u, 0u, 0u, 0u), 0x104u);
  EXPECT_EQ(g.call_std<uint32_t>(bound(g, "comctl32.dll", "ImageList_ReplaceIcon"), 0u, 0u, 0u), 0u);
}

}  // namespace
}  // namespace recomp
