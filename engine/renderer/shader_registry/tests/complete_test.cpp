// Finishing and registration: sort values, fog adjustment, the two reductions, the fog lists,
// the stage function, the sort order and the full table.
#include <gtest/gtest.h>

#include <string>

#include "engine/globals.h"
#include "engine/renderer/shader_registry/shader_registry.h"
#include "engine/renderer/shader_registry/tests/registry_guest.h"

namespace recomp::engine::testing {
namespace {

using namespace shader_registry;
using S = Shader;
using St = Stage;

// The build area as LookUpShader leaves it for a new name, then the test's stages.
struct Build {
  RegistryGuest& g;
  Build(RegistryGuest& guest, const std::string& name, int32_t lightmap = -1) : g(guest) {
    clear_bytes(g.c, kBuildShader, S::kSize);
    for (uint32_t list : {kBuildStages, kBuildFogStages, kBuildGlobalFogStages}) clear_bytes(g.c, list, kStageListBytes);
    g.text(kBuildShader + S::kName, name);
    w32(g.c, kBuildShader + S::kLightmapNumber, static_cast<uint32_t>(lightmap));
    w32(g.c, kCurrentNameEntry, 0);
  }
  uint32_t stage(uint32_t index, uint32_t state, int32_t colour = 1, int32_t alpha = 0) {
    const uint32_t s = g.build_stage(index);
    w32(g.c, s + St::kInUse, 1);
    w32(g.c, layer_at(s, 0) + Layer::kImages, g.image("img" + std::to_string(index)));
    w32(g.c, s + St::kGlStateWord, state);
    w32(g.c, s + St::kColorSource, static_cast<uint32_t>(colour));
    w32(g.c, s + St::kAlphaSource, static_cast<uint32_t>(alpha));
    return s;
  }
  uint32_t complete() { return g.call_c<uint32_t>(static_cast<uint32_t>(kCompleteShader.address)); }
};

TEST(CompleteShader, LightmappedImageBecomesOneTwoTextureStage) {
  StartedGuest g;
  g.files["wall.tga"] = tga_file();
  const uint32_t lightmap = g.image("*lightmap0");
  w32(g.c, kLightmapCount, 1);
  w32(g.c, kLightmapImages, lightmap);
  const uint32_t shader = g.look_up("wall", 0);
  ASSERT_EQ(g.at(shader, S::kNumStages), 1);
  const uint32_t stage = g.stage(shader, 0);
  EXPECT_EQ(g.text_at(r32(g.c, layer_at(stage, 0))), "wall.tga");
  EXPECT_EQ(r32(g.c, layer_at(stage, 1)), lightmap);
  EXPECT_EQ(g.at(stage, St::kMultitextureMode), 1);
  EXPECT_EQ(g.at(shader, S::kLightmapNumber), 0);
  EXPECT_EQ(r32(g.c, shader + S::kStageFunction), kDrawLightmappedStage);
  EXPECT_EQ(g.float_of(shader, S::kSort), 4.0f);
  EXPECT_EQ(g.prints, (std::vector<ImagesGuest::Print>{}));

  // With vertex lighting only the image stage is kept, lit by the vertexes, and the shader
  // stops counting as lightmapped.
  g.set_int(kVertexLightVariable, 1);
  g.files["floor.tga"] = tga_file();
  const uint32_t lit = g.look_up("floor", 0);
  ASSERT_EQ(g.at(lit, S::kNumStages), 1);
  const uint32_t only = g.stage(lit, 0);
  EXPECT_EQ(g.text_at(r32(g.c, layer_at(only, 0))), "floor.tga");
  EXPECT_EQ(r32(g.c, layer_at(only, 1)), 0u);
  EXPECT_EQ(g.at(only, St::kColorSource), 5);
  EXPECT_EQ(g.at(only, St::kAlphaSource), 1);
  EXPECT_EQ(g.at(lit, S::kLightmapNumber), -1);
  EXPECT_EQ(g.prints_of(kNoLightmapStageMessage), 1);
}

TEST(CompleteShader, BlendedStagesSortAndAdjustFog) {
  struct Case {
    uint32_t state;
    float sort;
    int32_t fog_adjust;
  };
  for (const Case& k : {Case{0x65, 10.0f, 3}, Case{0x165, 6.0f, 3}, Case{0x22, 10.0f, 1}, Case{0x41, 10.0f, 1},
                        Case{0x62, 10.0f, 2}, Case{0x13, 10.0f, 0}, Case{0x100, 4.0f, 0}}) {
    StartedGuest g;
    Build b(g, "blend");
    b.stage(0, k.state);
    const uint32_t shader = b.complete();
    SCOPED_TRACE(k.state);
    EXPECT_EQ(g.float_of(shader, S::kSort), k.sort);
    EXPECT_EQ(g.at(g.stage(shader, 0), St::kFogAdjust), 0) << "the plain list never adjusts";
    const uint32_t fog = g.stage(shader, 0, S::kFogStages);
    EXPECT_EQ(g.at(fog, St::kFogAdjust), k.fog_adjust);
    // An adjusted blend needs no fog pass: the fog list is the stage list itself.
    const bool whole = k.fog_adjust != 0;
    EXPECT_EQ(g.at(shader, S::kNumFogStages), whole ? 1 : 2);
    EXPECT_EQ(g.at(fog, St::kFogListStage), whole ? 1 : 0);
    EXPECT_EQ(r32(g.c, shader + S::kFogListFlags), whole ? 6u : 4u);
  }
}

TEST(CompleteShader, PairsCollapseOnlyWhenAlike) {
  struct Case {
    const char* what;
    int32_t alpha_two;
    uint32_t state_two;
    int32_t stages;
  };
  for (const Case& k : {Case{"alike", 0, 0x13, 1}, Case{"alpha differs", 1, 0x13, 2},
                        Case{"not in the table", 0, 0x31, 2}, Case{"depth bit above the blend", 0, 0x413, 2}}) {
    StartedGuest g;
    Build b(g, "pair");
    b.stage(0, 0x100);
    b.stage(1, k.state_two, 1, k.alpha_two);
    const uint32_t shader = b.complete();
    EXPECT_EQ(g.at(shader, S::kNumStages), k.stages) << k.what;
  }
}

TEST(CompleteShader, CollapsedColoursMultiplyOrAddWithTheBound) {
  StartedGuest g;
  g.collapse_table({{0x13, 1}, {0x22, 2}, {0x31, 7}});
  struct Case {
    uint32_t state;
    uint8_t one, two, expected;
  };
  for (const Case& k : {Case{0x13, 255, 128, 128}, Case{0x22, 10, 20, 255}, Case{0x31, 200, 9, 200}}) {
    Build b(g, "mix" + std::to_string(k.state));
    const uint32_t a = b.stage(0, 0x100), c2 = b.stage(1, k.state);
    w8(g.c, a + St::kFixedColor, k.one);
    w8(g.c, c2 + St::kFixedColor, k.two);
    const uint32_t shader = b.complete();
    ASSERT_EQ(g.at(shader, S::kNumStages), 1);
    // The sum is raised to the bound of 1.0, so an added colour is always full.
    const uint8_t got = r8(g.c, g.stage(shader, 0) + St::kFixedColor);
    EXPECT_NEAR(got, k.expected, 1) << std::hex << k.state;
  }
  EXPECT_EQ(g.prints_of(kUnknownCollapseModeMessage), 1);
}

TEST(CompleteShader, StageFunctionsAndEntityLighting) {
  StartedGuest g;
  g.files["a.tga"] = g.files["b.tga"] = tga_file();
  const uint32_t lit = g.look_up("a", -1);
  EXPECT_EQ(r32(g.c, lit + S::kStageFunction), kDrawVertexLitStage);
  EXPECT_EQ(g.at(lit, S::kSingleEntityLitStage), 1);
  EXPECT_EQ(g.at(lit, S::kHasEntityLitStage), 1);
  EXPECT_EQ(g.at(lit, S::kNumFogStages), 2) << "opaque: the fog pass stays";
  EXPECT_EQ(r32(g.c, lit + S::kFogListFlags), 4u);
  EXPECT_EQ(g.at(g.stage(lit, 1, S::kFogStages), St::kIsFogPass), 1);
  EXPECT_EQ(r32(g.c, layer_at(g.stage(lit, 1, S::kFogStages), 0)), r32(g.c, kRampImage));
  EXPECT_EQ(g.at(g.stage(lit, 1, S::kGlobalFogStages), St::kColorSource), 16);

  Build b(g, "offset");
  b.stage(0, 0x100, 10);
  w32(g.c, kBuildShader + S::kUsesPolygonOffset, 1);
  const uint32_t offset = b.complete();
  EXPECT_EQ(r32(g.c, offset + S::kStageFunction), kDrawStagesGeneric);
  EXPECT_EQ(g.at(offset, S::kSingleEntityLitStage), 1);
  EXPECT_EQ(g.float_of(offset, S::kSort), 5.0f);

  Build sky(g, "sky");
  sky.stage(0, 0x100, 10);
  w32(g.c, kBuildShader + S::kDrawsSky, 1);
  const uint32_t drawn = sky.complete();
  EXPECT_EQ(r32(g.c, drawn + S::kStageFunction), kDrawSky);
  EXPECT_EQ(g.float_of(drawn, S::kSort), 3.0f);

  g.set_int(kPlainStageFunctionVariable, 1);
  EXPECT_EQ(r32(g.c, g.look_up("b", -1) + S::kStageFunction), kDrawStagesGeneric);
}

TEST(CompleteShader, EqualSortsKeepRegistrationOrder) {
  StartedGuest g;
  const int32_t before = g.count();
  uint32_t made[3];
  const float sorts[3] = {4.0f, 10.0f, 4.0f};
  for (int i = 0; i < 3; ++i) {
    Build b(g, "s" + std::to_string(i));
    b.stage(0, 0x100);
    w32(g.c, kBuildShader + S::kSort, std::bit_cast<uint32_t>(sorts[i]));
    made[i] = b.complete();
  }
  // The built-ins sort at 4.0 (two) and 15.0 (the shadow shader) ahead of these.
  EXPECT_EQ(g.at(made[0], S::kHandle), before);
  EXPECT_EQ(g.at(made[0], S::kSortRank) + 1, g.at(made[2], S::kSortRank));
  EXPECT_EQ(g.at(made[2], S::kSortRank) + 1, g.at(made[1], S::kSortRank));
  for (int32_t i = 0; i < g.count(); ++i) EXPECT_EQ(g.at(g.sorted(i), S::kSortRank), i);
  for (int32_t i = 1; i < g.count(); ++i)
    EXPECT_LE(g.float_of(g.sorted(i - 1), S::kSort), g.float_of(g.sorted(i), S::kSort));
}

TEST(CompleteShader, MissingImageEndsTheRegisteredList) {
  StartedGuest g;
  Build b(g, "gap");
  b.stage(0, 0x100);
  b.stage(1, 0x31);
  w32(g.c, layer_at(b.stage(1, 0x31), 0), 0);
  b.stage(2, 0x31);
  const uint32_t shader = b.complete();
  EXPECT_EQ(g.prints_of(kMissingStageImageMessage), 1);
  EXPECT_EQ(g.at(shader, S::kNumStages), 1);
  EXPECT_EQ(g.stage(shader, 1), 0u);
}

TEST(CompleteShader, FailedBuildsAndAFullTableGiveTheDefault) {
  StartedGuest g;
  const uint32_t fallback = r32(g.c, kDefaultShader);
  EXPECT_EQ(g.look_up("gone", 0), fallback);
  EXPECT_EQ(g.prints_of(kShaderImageMissingMessage), 1);
  EXPECT_EQ(g.look_up("gone", -1), fallback);
  EXPECT_EQ(g.look_up("gone", -4), fallback);
  EXPECT_EQ(g.prints_of(kShaderImageMissingMessage), 1) << "the name is bound to the default";

  g.files["late.tga"] = tga_file();
  w32(g.c, kShaderCount, 1024);
  EXPECT_EQ(g.look_up("late", -1), fallback);
  EXPECT_EQ(g.prints_of(kShaderTableFullMessage), 1);
  w32(g.c, kShaderCount, 3);
  EXPECT_EQ(g.look_up("late", -1), fallback) << "bound to the default from then on";
  EXPECT_EQ(g.count(), 3);
}

TEST(CompleteShader, EightStagesLeftAreAnError) {
  StartedGuest g;
  g.collapse_table({});
  Build b(g, "many");
  for (uint32_t s = 0; s < 8; ++s) b.stage(s, 0x100);
  EXPECT_EQ(g.report_of([&] { b.complete(); }).text, "stages many");
}

}  // namespace
}  // namespace recomp::engine::testing
