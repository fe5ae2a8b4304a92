// The renderer's entry, shut-down, time step, variables and start-up, on recording stand-ins.
#include "engine/renderer/entry/entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/supplied.h"
#include "engine/globals.h"
#include "engine/platform/imports.h"
#include "engine/renderer/entry/tests/renderer_guest.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/interface.h"
#include "engine/services.h"

namespace recomp::engine::testing {
namespace {

std::string fbits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return hex(u);
}

uint32_t enter(RendererGuest& g, int32_t version) {
  return g.call_c<uint32_t>(kRendererEntry.address, version, g.imports);
}

TEST(RendererEntry, WrongVersionCopiesImportsOnly) {
  for (const int32_t version : {7, 9}) {
    RendererGuest g;
    w32(g.c, kRendererExportTable + 4 * 3, 0x1234);
    EXPECT_EQ(enter(g, version), 0u);
    ASSERT_EQ(g.prints.size(), 1u);
    EXPECT_EQ(g.prints[0].second, "RendererEntry: interface version 8 wanted, " + std::to_string(version) + " given\n");
    for (uint32_t i = 0; i < kRendererExportSlots; ++i) EXPECT_EQ(r32(g.c, kRendererExportTable + 4 * i), 0u) << i;
    for (uint32_t i = 0; i < kRendererImportSlots; ++i)
      EXPECT_EQ(r32(g.c, kRendererImportCopy + 4 * i), r32(g.c, g.imports + 4 * i)) << i;
    EXPECT_TRUE(g.calls_named("InitGL").empty());
  }
}

TEST(RendererEntry, VersionEightStartsAndFillsEverySlot) {
  RendererGuest g;
  ASSERT_EQ(enter(g, 8), kRendererExportTable);
  for (uint32_t i = 0; i < kRendererExportSlots; ++i) EXPECT_NE(r32(g.c, kRendererExportTable + 4 * i), 0u) << i;
  EXPECT_EQ(r32(g.c, kRendererExportTable + 4 * 43), 0x4392c0u);
  EXPECT_EQ(r32(g.c, kRendererExportTable + 4 * 44), 0x461d40u);
  EXPECT_EQ(r32(g.c, kRendererExportTable + 4 * 24), 0x461fb0u);
  // Slot 50 answers the info text, which start-up built and published.
  const uint32_t info = g.call_c<uint32_t>(r32(g.c, kRendererExportTable + 4 * 50));
  EXPECT_EQ(info, g.supplied(Supplied::RendererInfoText));
  EXPECT_NE(g.text_at(info).find("largest texture: 2048"), std::string::npos);
  const auto published = recomp::call_c<uint32_t>(g.c, service::kGetConsoleVariable,
                                                  g.supplied(Supplied::RendererInfoVariableName), g.put_text(""), 0u);
  EXPECT_EQ(g.text_at(r32(g.c, published + 4)), g.text_at(info));

  // The steps in their order, as the stand-ins saw them.
  std::vector<std::string> steps;
  for (const std::string& l : g.log)
    for (const char* name : {"BuildRampCurve", "BuildNoiseTables", "AllocateRendererMemory", "ToggleFrameData", "InitGL",
                             "glGetIntegerv", "StartRenderThread", "glClearDepth", "InitImages", "BuildShaderTextIndex",
                             "InitSurfaceShaderLists", "InitRenderModels", "glGetError"})
      if (l.starts_with(name)) steps.push_back(name);
  EXPECT_EQ(steps, (std::vector<std::string>{"BuildRampCurve", "BuildNoiseTables", "AllocateRendererMemory",
                                             "ToggleFrameData", "InitGL", "glGetIntegerv", "StartRenderThread",
                                             "glClearDepth", "InitImages", "BuildShaderTextIndex",
                                             "InitSurfaceShaderLists", "InitRenderModels", "glGetError"}));
  EXPECT_EQ(g.word(kBackEndData + 4), 0);  // no render thread asked for
  EXPECT_EQ(g.asked.size(), 118u);         // 117 rows and the info text's source

  // The commands in order, the two stored handlers at their assigned addresses.
  std::vector<std::string> names;
  uint32_t modes = 0, info_command = 0;
  for (const auto& command : g.registered_commands()) {
    if (command.handler == kListVideoModesCommandRoutine) modes = 1;
    if (command.handler == kRendererInfoCommandRoutine) info_command = 1;
  }
  EXPECT_EQ(modes + info_command, 2u);
  g.prints.clear();
  g.call_c(kListVideoModesCommandRoutine);
  EXPECT_EQ(g.prints.size(), 4u);
  EXPECT_EQ(g.prints[1].second, "mode 0: 320 x 240\n");
  g.prints.clear();
  g.call_c(kRendererInfoCommandRoutine);
  ASSERT_EQ(g.prints.size(), 1u);
  EXPECT_EQ(g.prints[0].second, g.text_at(info));
}

TEST(RendererEntry, RestartKeepsTheWindowAndRegistersCommandsAgain) {
  RendererGuest g;
  ASSERT_EQ(enter(g, 8), kRendererExportTable);
  const size_t console = g.printed_on(kConsole).size();
  const size_t commands = g.registered_commands().size();
  g.log.clear();
  g.call_c(kShutdownRenderer.address, int32_t{0});
  // Before any level registration: no submission or image deletion, the buffers freed, the level
  // memory last; the commands removed in their order.
  EXPECT_EQ(g.log, (std::vector<std::string>{"RemoveCommand models", "RemoveCommand screenshot", "RemoveCommand imagelist",
                                             "RemoveCommand shaders", "RemoveCommand skinlist", "RemoveCommand gfxinfo",
                                             "RemoveCommand modelist", "FreeShaderNames", "FreeMemory",
                                             "ClearRenderModels", "FreeLevelMemory"}));
  EXPECT_EQ(g.word(kBackEndData), 0);
  g.log.clear();
  ASSERT_EQ(enter(g, 8), kRendererExportTable);
  EXPECT_TRUE(g.calls_named("InitGL").empty());
  EXPECT_TRUE(g.calls_named("glGetIntegerv").empty());
  EXPECT_EQ(g.registered_commands().size(), commands);
  EXPECT_EQ(g.printed_on(kConsole).size(), console);  // no duplicate-command message

  // After a level's registration began, shut-down submits, stops the thread and deletes the
  // images, and with the window.
  w32(g.c, kRendererRegistered, 1);
  g.log.clear();
  g.call_c(kShutdownRenderer.address, int32_t{1});
  EXPECT_EQ(g.calls_named("SubmitCommandList").size(), 1u);
  EXPECT_EQ(g.calls_named("StopRenderThread").size(), 1u);
  EXPECT_EQ(g.calls_named("DeleteAllImages").size(), 1u);
  EXPECT_EQ(g.calls_named("ShutdownGL").size(), 1u);
  EXPECT_EQ(g.word(kRendererRegistered), 0);
  EXPECT_EQ(g.log.back(), "FreeLevelMemory");
}

TEST(RendererEntry, InitRendererCopiesTheWholeConfiguration) {
  RendererGuest g;
  for (uint32_t i = 0; i < RenderConfig::kSize; ++i) w8(g.c, kRenderConfigRecord + i, static_cast<uint8_t>(i * 31 + 1));
  const uint32_t out = g.alloc(RenderConfig::kSize + 4);
  w32(g.c, out + RenderConfig::kSize, 0xdeadbeef);
  EXPECT_EQ(g.call_c<int32_t>(kInitRenderer.address, int32_t{3}, out), 7);
  EXPECT_EQ(g.log, (std::vector<std::string>{"ApplyVideoMode(3)"}));
  for (uint32_t i = 0; i < RenderConfig::kSize; ++i) ASSERT_EQ(r8(g.c, out + i), static_cast<uint8_t>(i * 31 + 1)) << i;
  EXPECT_EQ(r32(g.c, out + RenderConfig::kSize), 0xdeadbeefu);
}

// ---- variables ----

TEST(RendererVariables, RegistrationOrderFlagsAndDefaults) {
  RendererGuest g;
  g.use_imports();
  g.call_c(kRegisterRendererVariables.address);
  ASSERT_EQ(g.asked.size(), 117u);
  const uint32_t flags[117] = {33,  33,  33,  33,  33,  33,  33,  1,   33,  33,  32,  1,   33,  33,  33,  33,  33,
                               33,  33,  33,  33,  33,  33,  33,  33,  33,  33,  33,  33,  32,  544, 32,  32,  32,
                               544, 0,   1,   1,   1,   512, 1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,
                               1,   1,   1,   1,   512, 512, 256, 256, 256, 512, 0,   512, 512, 0,   512, 512, 512,
                               512, 512, 512, 0,   512, 512, 512, 512, 512, 512, 512, 512, 512, 512, 512, 512, 512,
                               512, 512, 512, 512, 512, 512, 0,   512, 512, 0,   1,   1,   1,   1,   0,   0,   1,
                               0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   1,   1,   1,   0};
  for (uint32_t row = 1; row <= 117; ++row) EXPECT_EQ(g.asked[row - 1].flags, flags[row - 1]) << row;
  EXPECT_EQ(g.asked[0].name, "r1");
  EXPECT_EQ(g.asked[0].default_text, "7");
  EXPECT_EQ(g.asked[1].default_text, "1");
  EXPECT_EQ(g.asked[2].default_text, "0");
  EXPECT_EQ(g.asked[28].default_text, "4");  // the number 4 in the integer format
  EXPECT_EQ(g.asked[25].name, "r_vertexLight");
  // Rows 103 and 104 again as 109 and 110: the same variables.
  EXPECT_EQ(g.asked[108].name, g.asked[102].name);
  EXPECT_EQ(g.asked[109].name, g.asked[103].name);
  EXPECT_EQ(g.variable(109), g.variable(103));
  // The engine-wide slots.
  EXPECT_EQ(r32(g.c, kFullScreenVariable), g.variable(21));
  EXPECT_EQ(r32(g.c, kTimingVariable), g.variable(117));
  EXPECT_NE(g.variable(34), 0u);
  EXPECT_EQ(r32(g.c, 0xd3e520), g.variable(34));
}

// The whole-number test compares the truncated float value with the integer value: "2.5" passes
// (both 2), "1e1" (10 against 1) is set to its integer value.
TEST(RendererVariables, RangesCorrectedAtRegistration) {
  struct Case {
    uint32_t row;
    const char* name;
    const char* before;
    const char* after;
    bool warned;
  };
  for (const Case& k : {Case{9, "r9", "1e1", "1", true},           Case{9, "r9", "2.5", "2.5", false},
                        Case{9, "r9", "20", "16.000000", true},    Case{9, "r9", "16", "16", false},
                        Case{30, "r30", "-3", "0.000000", true},
                        Case{40, "r_setting40", "0", "0.001000", true}, Case{40, "r_setting40", "200", "200", false},
                        Case{40, "r_setting40", "250", "200.000000", true}}) {
    RendererGuest g;
    g.use_imports();
    g.set_variable(k.name, k.before);
    g.call_c(kRegisterRendererVariables.address);
    EXPECT_EQ(g.variable_text(k.row), k.after) << k.row << " " << k.before;
    const bool warned = std::any_of(g.prints.begin(), g.prints.end(), [&](const auto& p) {
      return p.first == 3 && p.second.find(std::string(k.name) + ":") != std::string::npos;
    });
    EXPECT_EQ(warned, k.warned) << k.row << " " << k.before;
  }
}

TEST(RendererVariables, SecondRegistrationKeepsCorrectedValues) {
  RendererGuest g;
  g.use_imports();
  g.set_variable("r_setting40", "0");
  g.call_c(kRegisterRendererVariables.address);
  g.call_c(kShutdownRenderer.address, int32_t{0});
  const uint32_t first = g.variable(40);
  g.prints.clear();
  g.call_c(kRegisterRendererVariables.address);
  EXPECT_EQ(g.variable(40), first);
  EXPECT_EQ(g.variable_text(40), "0.001000");
  EXPECT_TRUE(g.prints.empty());
}

// ---- start-up ----

TEST(RendererStartup, WaveTables) {
  RendererGuest g;
  ASSERT_EQ(enter(g, 8), kRendererExportTable);
  const uint32_t sine = g.supplied(Supplied::RendererWaveTables);
  auto at = [&](uint32_t table, uint32_t i) { return load<float>(g.c, sine + 4096 * table + 4 * i); };
  for (const uint32_t i : {0u, 1u, 255u, 256u, 257u, 511u, 512u, 700u, 1023u}) {
    EXPECT_EQ(at(0, i), static_cast<float>(std::sin(i * (1.0 / 1024) * 3.141592653589793 * 2.0))) << i;
    EXPECT_EQ(at(1, i), i < 512 ? 1.0f : -1.0f) << i;
    const float ramp = static_cast<float>(i / 1024.0);
    EXPECT_EQ(at(3, i), ramp) << i;
    EXPECT_EQ(at(4, i), static_cast<float>(1.0 - ramp)) << i;
    const float up = static_cast<float>((i % 256) / 256.0);
    const float triangle = i < 256 ? up : i < 512 ? static_cast<float>(1.0 - up) : -at(2, i - 512);
    EXPECT_EQ(at(2, i), triangle) << i;
  }
}

TEST(RendererStartup, LimitsAndInfoText) {
  RendererGuest g;
  g.max_texture_size = -5;
  const std::string extensions = "GL_one  x GL_two";
  for (size_t i = 0; i <= extensions.size(); ++i)
    w8(g.c, kRenderConfigRecord + RenderConfig::kExtensions + static_cast<uint32_t>(i),
       i < extensions.size() ? static_cast<uint8_t>(extensions[i]) : 0);
  ASSERT_EQ(enter(g, 8), kRendererExportTable);
  EXPECT_EQ(g.word(kRenderConfigRecord + RenderConfig::kMaxTextureSize), 0);
  const std::string info = g.text_at(g.supplied(Supplied::RendererInfoText));
  EXPECT_NE(info.find(" GL_one GL_two\n"), std::string::npos) << info;
  // The blanks are put back.
  EXPECT_EQ(g.text_at(kRenderConfigRecord + RenderConfig::kExtensions), extensions);
}

TEST(RendererStartup, AppendDropsWhatDoesNotFit) {
  RendererGuest g;
  const uint32_t text = g.put_text("abcdef");
  const uint32_t piece = g.put_text("%s");
  recomp::call_c<void, kAppendFormattedText>(g.c, text, int32_t{10}, piece, g.put_text("xy"));
  EXPECT_EQ(g.text_at(text), "abcdefxy");  // 8 < 9
  recomp::call_c<void, kAppendFormattedText>(g.c, text, int32_t{10}, piece, g.put_text("z"));
  EXPECT_EQ(g.text_at(text), "abcdefxy");  // 9 is not below 9
}

TEST(RendererStartup, GetVideoModeSize) {
  RendererGuest g;
  g.use_imports();
  g.call_c(kRegisterRendererVariables.address);
  g.seed_video_modes({{"a", 320, 240, 1.0f}, {"b", 720, 576, 1.25f}});
  const uint32_t out = g.alloc(12);
  auto size = [&](int32_t mode) {
    g.words(out, {111, 222, 333});
    return g.call_c<int32_t>(kGetVideoModeSize.address, out, out + 4, out + 8, mode);
  };
  for (const int32_t mode : {-2, 2}) {
    EXPECT_EQ(size(mode), 0);
    EXPECT_EQ(g.word(out), 111);
    EXPECT_EQ(g.word(out + 8), 333);
  }
  g.set_variable("r22", "0");
  g.set_variable("r23", "0");
  g.set_variable("r24", "0");
  EXPECT_EQ(size(-1), 1);
  EXPECT_EQ(g.word(out), 0);
  EXPECT_EQ(load<float>(g.c, out + 8), 0.0f);
  EXPECT_EQ(size(1), 1);
  EXPECT_EQ(g.word(out), 720);
  EXPECT_EQ(g.word(out + 4), 576);
  EXPECT_EQ(load<float>(g.c, out + 8), static_cast<float>(720.0 / (576.0 * 1.25)));
}

TEST(RendererStartup, CheckGLErrors) {
  RendererGuest g;
  g.use_imports();
  g.call_c(kRegisterRendererVariables.address);
  g.set_variable("r41", "0");  // its default lets errors pass
  g.gl_errors = {0x502};
  Reported r = g.report_of([&] { g.call_c(kCheckGLErrors.address); });
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.text.find("GL error GL_INVALID_OPERATION"), std::string::npos) << r.text;
  g.gl_errors = {0x506};
  r = g.report_of([&] { g.call_c(kCheckGLErrors.address); });
  EXPECT_NE(r.text.find("GL error 1286"), std::string::npos) << r.text;
  g.set_variable("r41", "1");
  g.gl_errors = {0x502};
  g.call_c(kCheckGLErrors.address);  // ignored: returns
  g.gl_errors = {};
  g.set_variable("r41", "0");
  g.call_c(kCheckGLErrors.address);  // no error: returns
}

TEST(RendererStartup, DefaultGLStateSequence) {
  for (const bool multitexture : {false, true}) {
    RendererGuest g;
    g.use_imports();
    g.call_c(kRegisterRendererVariables.address);
    const uint32_t filter = r32(g.c, r32(g.c, kTextureModeVariable) + 4);
    w32(g.c, kGlActiveTextureARBCell, multitexture ? 0x1234 : 0);
    g.log.clear();
    g.call_c(kSetDefaultGLState.address);
    std::vector<std::string> want = {"glClearDepth(0,3ff00000)", "glCullFace(404)",
                                     "glColor4f(" + fbits(1) + "," + fbits(1) + "," + fbits(1) + "," + fbits(1) + ")"};
    if (multitexture)
      want.insert(want.end(), {"SelectTextureUnit(1)", "SetTextureFilterMode(" + hex(filter) + ")",
                               "SetTextureEnvMode(2100)", "glDisable(de1)", "SelectTextureUnit(0)"});
    want.insert(want.end(), {"glEnable(de1)", "SetTextureFilterMode(" + hex(filter) + ")", "SetTextureEnvMode(2100)",
                             "glShadeModel(1d01)", "glDepthFunc(203)", "glEnableClientState(8074)",
                             "glPolygonMode(408,1b02)", "glDepthMask(1)", "glDisable(b71)", "glEnable(c11)",
                             "glDisable(b44)", "glDisable(be2)", "glFogf(b65," + fbits(9729.0f) + ")"});
    EXPECT_EQ(g.log, want) << multitexture;
    EXPECT_EQ(g.word(kGlStateWord), 0x500);
  }
}

TEST(RendererStartup, CombinerSetUpWhenAvailable) {
  RendererGuest g;
  w32(g.c, kTextureCombineAvailable, 1);
  w32(g.c, kGlCombinerSetup, 0x2000);
  ASSERT_EQ(enter(g, 8), kRendererExportTable);
  EXPECT_EQ(g.word(kGlCombinerSetup), 0);
  const auto env = g.calls_named("glTexEnvf");
  ASSERT_EQ(env.size(), 8u);
  EXPECT_EQ(env[0], "glTexEnvf(2300,8571," + fbits(static_cast<float>(0x8575)) + ")");
  EXPECT_EQ(env[7], "glTexEnvf(2300,8592," + fbits(static_cast<float>(0x302)) + ")");
}

TEST(RendererUnbind, ClearsEveryCell) {
  for (const bool loaded : {false, true}) {
    RendererGuest g;
    g.use_imports();
    std::vector<std::string> released;
    w32(g.c, import_slot::kFreeLibrary, g.thunk("FreeLibrary", [&](CpuContext& c) {
          released.push_back(hex(arg(c, 1)));
          c.eax = 1;
          ret(c, 4);
        }));
    w32(g.c, kGlLibraryHandle, loaded ? 0x10000000 : 0);
    // A partial load: some cells filled.
    for (uint32_t i = 0; i < kGlSlotCount; i += 3) w32(g.c, kGlSlots[i].cell, 0x4000 + i);
    w32(g.c, kWglMakeCurrentCell, 0x5000);
    w32(g.c, kGlActiveTextureARBCell, 0x6000);
    g.call_c(kUnbindGLFunctions.address);
    for (const GlSlot& s : kGlSlots) ASSERT_EQ(r32(g.c, s.cell), 0u) << s.name;
    for (const auto& s : kWglCells) ASSERT_EQ(r32(g.c, s.cell), 0u) << s.name;
    EXPECT_EQ(r32(g.c, kGlActiveTextureARBCell), 0x6000u);  // extensions are left alone
    EXPECT_EQ(g.word(kGlLibraryHandle), 0);
    EXPECT_EQ(g.prints.size(), loaded ? 2u : 1u);
    EXPECT_EQ(released, loaded ? std::vector<std::string>{"10000000"} : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace recomp::engine::testing
