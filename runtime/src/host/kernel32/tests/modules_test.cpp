#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/src/host/kernel32/hooks.h"
#include "runtime/src/host/kernel32/tests/kernel32_fixture.h"
#include "runtime/src/pe/pe_image.h"
#include "runtime/testing/fixture_game.h"

namespace recomp {
namespace {

using testing::capture_stdout;
using testing::Kernel32Test;
using testing::Stopped;

constexpr uint32_t kExeBase = 0x400000, kGameBase = 0x11000000, kClientBase = 0x12000000;

struct DllMainCall {
  uint32_t instance, reason, reserved, return_address;
};
std::vector<DllMainCall> dll_main_calls;

// Stands in for the fixture DLL's DllMain: records its arguments and pops them, as stdcall does.
void record_dll_main(CpuContext& c) {
  dll_main_calls.push_back({arg(c, 1), arg(c, 2), arg(c, 3), r32(c, c.esp)});
  c.eax = 1;
  ret(c, 12);
}

// A DllMain declared without its arguments: pops only the return address.
void unbalanced_dll_main(CpuContext& c) { ret(c); }

bool test_opengl_name(std::string_view name) { return name == "OPENGL32.DLL" || name == "opengl32"; }
bool test_sound_name(std::string_view name) { return name == "mss32"; }
uint32_t test_gl_resolver(CpuContext&, const std::string& name) { return name == "glBegin" ? 0xF0000123u : 0; }

class ModuleTest : public Kernel32Test {
 protected:
  ModuleTest() {
    dll_main_calls.clear();
    ParsedImage alpha = *parse_pe(testing::read_fixture_file("sub/alpha.dll"));
    rebase_image(alpha, kGameBase);
    std::memcpy(guest_span(g.c, kGameBase, alpha.image.size()), alpha.image.data(), alpha.image.size());
    for (const ImageExport& e : alpha.exports) {
      if (e.name == "alpha_add") add = e.address;
      if (e.ordinal == 5) secret = e.address;
      if (e.name == "alpha_counter_pointer") counter = r32(g.c, e.address);
    }

    GuestModuleRecord exe;
    exe.name = "vorn2.exe";
    exe.base = kExeBase;
    exe.attached = true;
    GuestModuleRecord game;
    game.name = "gamex86.dll";
    game.exports = alpha.exports;
    game.base = kGameBase;
    game.entry = alpha.entry;
    game.image_size = static_cast<uint32_t>(alpha.image.size());
    game.saved_image = alpha.image;
    GuestModuleRecord client;
    client.name = "cgamex86.dll";
    client.base = kClientBase;
    client.entry = kClientBase + 0x1000;
    client.saved_image.emplace(16, 0);
    g.runtime.modules = {exe, game, client};
    g.install({DispatchEntry{alpha.entry, &record_dll_main}, DispatchEntry{client.entry, &unbalanced_dll_main}});
  }

  uint32_t add = 0, secret = 0, counter = 0;
};

TEST_F(ModuleTest, LoadFreeAndLoadAgainFromTheSavedImage) {
  for (const char* name : {"VORN\\GAMEX86.DLL", "gamex86.dll", "gamex86", "c:/game/vorn/GameX86.dll"})
    EXPECT_EQ(call("LoadLibraryA", text(name)), kGameBase) << name;
  ASSERT_EQ(dll_main_calls.size(), 1u);
  EXPECT_EQ(dll_main_calls[0].instance, kGameBase);
  EXPECT_EQ(dll_main_calls[0].reason, 1u);
  EXPECT_EQ(dll_main_calls[0].reserved, 0u);
  EXPECT_EQ(dll_main_calls[0].return_address, 0u);

  ASSERT_EQ(r32(g.c, counter), 7u);
  w32(g.c, counter, 99);
  EXPECT_EQ(call("FreeLibrary", kGameBase), 1u);
  ASSERT_EQ(dll_main_calls.size(), 2u);
  EXPECT_EQ(dll_main_calls[1].reason, 0u);
  EXPECT_EQ(call("FreeLibrary", kGameBase), 0u);
  EXPECT_EQ(dll_main_calls.size(), 2u);
  EXPECT_EQ(r32(g.c, counter), 99u);  // a freed module stays in memory

  EXPECT_EQ(call("LoadLibraryA", text("gamex86")), kGameBase);
  EXPECT_EQ(r32(g.c, counter), 7u);
  ASSERT_EQ(dll_main_calls.size(), 3u);
  EXPECT_EQ(dll_main_calls[2].reason, 1u);

  EXPECT_EQ(call("FreeLibrary", kExeBase), 1u);  // not a DLL: nothing happens
  EXPECT_EQ(call("FreeLibrary", 0x1234), 1u);
  EXPECT_EQ(dll_main_calls.size(), 3u);
}

TEST_F(ModuleTest, AnEntryPointThatLeavesItsArgumentsStops) {
  try {
    call("LoadLibraryA", text("cgamex86"));
    ADD_FAILURE() << "expected a stop";
  } catch (const Stopped& stopped) {
    EXPECT_NE(stopped.message.find("unbalanced call of 0x12001000"), std::string::npos) << stopped.message;
  }
}

TEST_F(ModuleTest, ServedLibrariesAndMissingOnes) {
  const ServedLibrary gl = serve_opengl_library({&test_opengl_name, &test_gl_resolver});
  const ServedLibrary sound = serve_sound_library({&test_sound_name, nullptr});
  EXPECT_EQ(call("LoadLibraryA", text("OPENGL32.DLL")), 0x7E000000u);
  EXPECT_EQ(call("LoadLibraryA", text("mss32")), 0x7E100000u);
  EXPECT_EQ(call("FreeLibrary", 0x7E000000u), 1u);
  EXPECT_EQ(call("FreeLibrary", 0x7E100000u), 1u);
  EXPECT_EQ(call("GetProcAddress", 0x7E000000u, text("glBegin")), 0xF0000123u);
  EXPECT_EQ(call("GetProcAddress", 0x7E100000u, text("AIL_startup")), 0u);
  EXPECT_EQ(call("GetModuleHandleA", text("opengl32.dll")), 0u);
  serve_opengl_library(gl);
  serve_sound_library(sound);

  const std::string out = capture_stdout([&] { EXPECT_EQ(call("LoadLibraryA", text("Vorn\\Missing.DLL")), 0u); });
  EXPECT_EQ(out, "LoadLibrary: no Vorn\\Missing.DLL\n");
  EXPECT_TRUE(dll_main_calls.empty());
}

TEST_F(ModuleTest, ExportsAndNames) {
  EXPECT_EQ(call("GetProcAddress", kGameBase, 5), secret);
  EXPECT_EQ(call("GetProcAddress", kGameBase, text("alpha_add")), add);
  EXPECT_EQ(call("GetProcAddress", kGameBase, text("ALPHA_ADD")), 0u);
  EXPECT_EQ(call("GetProcAddress", kGameBase, 77), 0u);
  EXPECT_EQ(call("GetProcAddress", 0x1234, text("alpha_add")), 0u);

  EXPECT_EQ(call("GetModuleHandleA", 0), kExeBase);
  EXPECT_EQ(call("GetModuleHandleA", text("CGAMEX86.DLL")), kClientBase);

  const uint32_t buffer = g.alloc(64);
  EXPECT_EQ(call("GetModuleFileNameA", 0, buffer, 64), 22u);
  EXPECT_EQ(guest_text(buffer), "C:\\GAME\\marvelundo.exe");
  EXPECT_EQ(call("GetModuleFileNameA", kGameBase, buffer, 64), 19u);
  EXPECT_EQ(guest_text(buffer), "C:\\GAME\\gamex86.dll");
}

}  // namespace
}  // namespace recomp
