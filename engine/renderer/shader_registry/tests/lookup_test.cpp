// Lookup by name and lightmap kind, the three handle entries and the listing.
#include <gtest/gtest.h>

#include <string>

#include "disc/testing/fixture_tools.h"
#include "engine/globals.h"
#include "engine/renderer/shader_registry/shader_registry.h"
#include "engine/renderer/shader_registry/tests/registry_guest.h"

namespace recomp::engine::testing {
namespace {

using namespace shader_registry;
using S = Shader;
using St = Stage;

TEST(LookUpShader, ExtensionsAndLightmapKinds) {
  StartedGuest g;
  g.files["wall.tga"] = tga_file();
  w32(g.c, kLightmapCount, 1);
  w32(g.c, kLightmapImages, g.image("*lightmap0"));
  const int32_t submits = g.submits;
  const uint32_t plain = g.look_up("wall", -1);
  EXPECT_EQ(g.look_up("WALL.tga", -1), plain);
  EXPECT_EQ(g.submits, submits + 1) << "built once";

  const uint32_t vertex = g.look_up("wall", -3);
  EXPECT_NE(vertex, plain);
  EXPECT_EQ(g.look_up("wall", 1), vertex) << "past the lightmaps counts as -3";
  EXPECT_EQ(g.at(vertex, S::kLightmapNumber), -3);
  const uint32_t entry = find_name_entry(g.c, g.put_text("wall"), name_hash(g.c, g.put_text("wall")), false);
  EXPECT_EQ(r32(g.c, entry + NameEntry::kFirstShader), vertex) << "the newest first";
  EXPECT_EQ(r32(g.c, vertex + S::kNextVariant), plain);
  EXPECT_EQ(g.look_up("", -1), r32(g.c, kDefaultShader));
}

TEST(LookUpShader, DefaultStagesFromAnImage) {
  struct Case {
    int32_t lightmap;
    int32_t colour, alpha;
    uint32_t state;
    int32_t image_flag, stages;
  };
  for (const Case& k : {Case{-1, 10, 0, 0x100, 0, 1}, Case{-3, 5, 1, 0x100, 0, 1}, Case{-4, 15, 16, 0x465, 1, 1},
                        Case{-2, 2, 0, 0x100, 0, 2}}) {
    StartedGuest g;
    g.files["pic.tga"] = tga_file();
    const uint32_t shader = g.look_up("pic", k.lightmap);
    SCOPED_TRACE(k.lightmap);
    ASSERT_EQ(g.at(shader, S::kNumStages), k.stages);
    const uint32_t first = g.stage(shader, 0);
    EXPECT_EQ(g.at(first, St::kColorSource), k.colour);
    EXPECT_EQ(g.at(first, St::kAlphaSource), k.alpha);
    EXPECT_EQ(r32(g.c, first + St::kGlStateWord), k.state);
    EXPECT_EQ(g.at(first, St::kImageFlag), k.image_flag);
    if (k.stages == 2) {
      EXPECT_EQ(r32(g.c, layer_at(first, 0)), r32(g.c, kWhiteImage));
      EXPECT_EQ(r32(g.c, g.stage(shader, 1) + St::kGlStateWord), 0x13u);
    }
  }
}

TEST(LookUpShader, ScriptDefinitionsAreParsedFromACopy) {
  StartedGuest g(ScriptFiles{{"a.shd", "glow { x }\n"}});
  g.parse = [](CpuContext& c) {
    w32(c, kBuildStages + St::kColorSource, 7);
    w32(c, kBuildShader + S::kSurfaceBitsA, 0x400);
    return 1;
  };
  g.set_int(kShaderMessagesVariable, 1);
  const uint32_t shader = g.look_up("glow", -3);
  ASSERT_EQ(g.parsed, (std::vector<std::string>{" { x }"}));
  EXPECT_EQ(g.prints_of(kParsingShaderMessage), 1);
  EXPECT_EQ(g.at(shader, S::kNumStages), 0) << "the stand-in filled no image";
  EXPECT_EQ(g.at(shader, S::kIsDefault), 0);

  g.parse = [](CpuContext&) { return 0; };
  EXPECT_EQ(g.look_up("glow", -1), r32(g.c, kDefaultShader));
  EXPECT_EQ(g.parsed.size(), 2u) << "the entry keeps its text for the next build";
}

TEST(LookUpShader, LongNamesAreCutInTheirBuffer) {
  StartedGuest g;
  const std::string name(70, 'n');
  std::string trace;
  uint32_t shader = 0;
  trace = g.trace_of([&] { shader = g.look_up(name, -1); });
  EXPECT_NE(trace.find("cut to 63"), std::string::npos);
  EXPECT_EQ(shader, r32(g.c, kDefaultShader));
  const uint32_t entry = FindOrCreateNameEntry(g.c, g.put_text(std::string(63, 'n')));
  EXPECT_EQ(r32(g.c, entry + NameEntry::kFirstShader), r32(g.c, kDefaultShader)) << "registered under the cut name";
}

TEST(LookUpShader, AConvertWrittenPictureReachesItsStage) {
  recomp::testing::TempDir dir;
  recomp::testing::must_run(dir.path(), "convert -size 4x4 'xc:#336699' -alpha off -depth 8 -compress None p.tga");
  const auto bytes = recomp::testing::read_file(dir.path() / "p.tga");
  StartedGuest g;
  g.files["gfx/p.tga"] = std::string(bytes.begin(), bytes.end());
  w32(g.c, kRegistrationSequence, 6);
  w32(g.c, kRegistrationActive, 1);
  const int32_t handle = g.entry(static_cast<uint32_t>(kRegisterShaderMipmapped.address), "gfx/p");
  ASSERT_GT(handle, 0);
  const uint32_t image = r32(g.c, layer_at(g.stage(g.shader(handle), 0), 0));
  EXPECT_EQ(g.text_at(image), "gfx/p.tga");
  EXPECT_EQ(g.at(image, ImageRecord::kWidth), 4);
  EXPECT_EQ(g.at(image, ImageRecord::kSequence), 6);
  ASSERT_FALSE(g.uploads.empty());
  EXPECT_EQ(g.uploads.back()[0], 0x33);
}

TEST(RegisterShader, NameLengthsAndHandles) {
  const std::string fits(63, 'a'), too_long(64, 'a');
  StartedGuest g(ScriptFiles{{"a.shd", fits + " { }\n"}});
  g.files["ui.tga"] = tga_file();
  for (uint32_t address : {static_cast<uint32_t>(kRegisterShaderMipmapped.address),
                           static_cast<uint32_t>(kRegisterShaderUnmipped.address),
                           static_cast<uint32_t>(kRegisterShaderVariant.address)}) {
    SCOPED_TRACE(address);
    EXPECT_EQ(g.entry(address, too_long), 0);
    EXPECT_EQ(g.printed_on(kConsole).back(), "too long");
  }
  const int32_t handle = g.entry(static_cast<uint32_t>(kRegisterShaderMipmapped.address), fits);
  EXPECT_GT(handle, 0);
  EXPECT_EQ(g.entry(static_cast<uint32_t>(kRegisterShaderUnmipped.address), fits), handle);
  EXPECT_EQ(g.entry(static_cast<uint32_t>(kRegisterShaderUnmipped.address), "nothing"), 0);
  EXPECT_EQ(g.entry(static_cast<uint32_t>(kRegisterShaderVariant.address), ""), 0);
}

TEST(RegisterShaderVariant, ReloadsTheImageOfARegisteredName) {
  StartedGuest g;
  g.files["ui.tga"] = tga_file();
  const int32_t handle = g.entry(static_cast<uint32_t>(kRegisterShaderMipmapped.address), "ui");
  ASSERT_GT(handle, 0);
  const int32_t count = g.count();
  g.gl.clear();
  EXPECT_EQ(g.entry(static_cast<uint32_t>(kRegisterShaderVariant.address), "ui.tga"), handle);
  EXPECT_EQ(g.count(), count) << "nothing new registered";
  ASSERT_FALSE(g.gl.empty());
  EXPECT_EQ(g.gl.front().rfind("Delete", 0), 0u);
  const uint32_t image = r32(g.c, layer_at(g.stage(g.shader(handle), 0), 0));
  EXPECT_EQ(g.text_at(image), "ui.tga");
  EXPECT_EQ(g.at(image, ImageRecord::kMipmap), 1) << "its own creation flags";
}

TEST(RegisterShaderVariant, AScriptNameWithoutAShaderIsMade) {
  StartedGuest g(ScriptFiles{{"a.shd", "menu/x { }\n"}});
  std::string trace;
  int32_t handle = 0;
  trace = g.trace_of([&] { handle = g.entry(static_cast<uint32_t>(kRegisterShaderVariant.address), "menu/x"); });
  EXPECT_NE(trace.find("without a shader"), std::string::npos);
  EXPECT_GT(handle, 0);
  EXPECT_EQ(g.at(g.shader(handle), S::kLightmapNumber), -4);
}

TEST(ListShadersCommand, RegistrationOrSortOrder) {
  StartedGuest g;
  g.files["a.tga"] = g.files["b.tga"] = tga_file();
  g.look_up("a", -1);
  auto names = [&](int32_t arguments) {
    g.argument_count = arguments;
    g.prints.clear();
    g.call_c(static_cast<uint32_t>(kListShadersCommand.address));
    std::vector<std::string> out;
    for (const auto& p : g.prints)
      if (p.format == kListShaderNameFormat || p.format == kListDefaultNameFormat) out.push_back(g.text_at(p.argument));
    return out;
  };
  // Registration order: the built-ins, the start-up names (defaults), then "a"; in sort order
  // the 15.0 shadow shader goes last.
  const auto listed = names(1);
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[0], "<def>");
  EXPECT_EQ(listed[2], "<shadow>");
  EXPECT_EQ(listed[3], "a");
  const auto sorted = names(2);
  EXPECT_EQ(sorted.back(), "<shadow>");
  EXPECT_EQ(g.prints.back().format, kSeparatorLine);
  EXPECT_EQ(g.prints[g.prints.size() - 2].argument, 4u);
  EXPECT_EQ(g.prints_of(kListVertexLitLabel), 1);
}

}  // namespace
}  // namespace recomp::engine::testing
