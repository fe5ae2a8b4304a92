#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/renderer/gl/cells.h"
#include "engine/renderer/shaders/shaders.h"
#include "engine/renderer/shaders/tests/shaders_guest.h"
#include "modules/crt/api.h"

namespace recomp::engine::testing {
namespace {

using S = ShaderStage;
using L = TextureLayer;
using Sh = ShaderRecord;

class Shaders : public ShadersGuest {
 protected:
  Shaders() { clear_build(); }

  void clear_build() {
    std::memset(c.memory + kBuildShader, 0, Sh::kSize);
    std::memset(c.memory + kBuildStages, 0, 8 * S::kSize);
    for (const uint32_t at : {kDefaultNoMipmaps, kDefaultNoPicmip, kDefaultImageFlag, kSeparateFogStage}) w32(c, at, 0);
    std::memcpy(c.memory + kBuildShader, "shd", 4);
    for (uint32_t j = 0; j < 8; ++j) {
      for (uint32_t layer = 0; layer < 2; ++layer) {
        w32(c, build_stage(j) + S::layer(layer) + L::kCoordModifiers, build_modifiers(j, layer));
      }
    }
  }
  int32_t parse(const std::string& text) {
    warnings.clear();
    return call_c<int32_t>(static_cast<uint32_t>(kParseShaderScript.address), cursor(text));
  }
  uint32_t stage_word(uint32_t j, uint32_t field) { return r32(c, build_stage(j) + field); }
  std::string stage(const std::string& body) { return "{\n" + body + "\n}\n"; }
  std::string image() { return w(kStageImageKeyword) + " " + w(kWhiteImageWord); }
};

TEST_F(Shaders, NameHashIgnoresCaseExtensionAndSlashKind) {
  auto hash = [&](const std::string& name) { return call_c<uint32_t>(kComputeNameHash.address, put_text(name)); };
  EXPECT_EQ(hash("Tex\\Wall.TGA"), hash("tex/wall"));
  EXPECT_EQ(hash(""), 0u);
  EXPECT_EQ(hash("ab"), static_cast<uint32_t>('a' * 119 + 'b' * 120) & 1023);
  // A byte above 0x7f counts as negative.
  EXPECT_EQ(hash("a\xe0"), static_cast<uint32_t>('a' * 119 - 32 * 120) & 1023);
}

TEST_F(Shaders, BadHandlesGiveTheDefaultShaderWithTheirNumber) {
  w32(c, kShaderCount, 2);
  w32(c, kShaderTable + 4, 0x1234);
  w32(c, kDefaultShader, 0x999);
  EXPECT_EQ(call_c<uint32_t>(kShaderFromHandle.address, 1), 0x1234u);
  EXPECT_TRUE(warnings.empty());
  for (const int32_t bad : {2, -1}) {
    warnings.clear();
    EXPECT_EQ(call_c<uint32_t>(kShaderFromHandle.address, bad), 0x999u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], (Warning{kBadShaderHandleText, static_cast<uint32_t>(bad)}));
  }
}

TEST_F(Shaders, SortKeyTakesWordsNumbersAndKeepsTheSortWithoutAWord) {
  const uint32_t sort = kBuildShader + Sh::kSort;
  call_c(kParseSortKey.address, cursor(w(kSortWord17)));
  EXPECT_EQ(f(sort), 17.0f);
  call_c(kParseSortKey.address, cursor("12.5"));
  EXPECT_EQ(f(sort), 12.5f);
  call_c(kParseSortKey.address, cursor("\n" + w(kSortWord3)));
  EXPECT_EQ(f(sort), 12.5f);
  EXPECT_EQ(formats(), std::vector<uint32_t>{kSortMissingText});
  call_c(kParseSortKey.address, cursor("nothing"));
  EXPECT_EQ(f(sort), 0.0f);
}

TEST_F(Shaders, ShortNumberListKeepsWhatItReadAndFails) {
  const uint32_t out = alloc(12);
  f32(out + 8, 7.0f);
  EXPECT_EQ(call_c<int32_t>(kParseNumberList.address, cursor("1 2\n3"), 3, out), 0);
  EXPECT_EQ(f(out), 1.0f);
  EXPECT_EQ(f(out + 4), 2.0f);
  EXPECT_EQ(f(out + 8), 7.0f);
  EXPECT_EQ(formats(), std::vector<uint32_t>{kNumbersMissingText});
  EXPECT_EQ(call_c<int32_t>(kParseNumberList.address, cursor(""), 0, out), 1);
}

TEST_F(Shaders, BlendWordsOfTheOtherSideWarnAndGiveOne) {
  struct Row {
    uint32_t routine, word;
    int32_t value;
    bool warns;
  } rows[] = {
      {kParseSourceBlendFactor.address, kBlendWordSrcAlphaSaturate, 9, false},
      {kParseSourceBlendFactor.address, kBlendWordSrcColor, 2, true},
      {kParseDestBlendFactor.address, kBlendWordOneMinusSrcColor, 0x40, false},
      {kParseDestBlendFactor.address, kBlendWordDstColor, 0x20, true},
  };
  for (const Row& r : rows) {
    warnings.clear();
    EXPECT_EQ(call_c<int32_t>(r.routine, put_text(w(r.word))), r.value) << w(r.word);
    EXPECT_EQ(warnings.size(), r.warns ? 1u : 0u);
  }
}

TEST_F(Shaders, WaveformStopsAtTheFirstMissingWordAndStoresTheMarkExactly) {
  const uint32_t wave = alloc(20);
  f32(wave + 4, 9.0f);
  call_c(kParseWaveformSpec.address, cursor(w(kWaveKindWord3)), wave);
  EXPECT_EQ(r32(c, wave), 3u);
  EXPECT_EQ(f(wave + 4), 9.0f);
  EXPECT_EQ(formats(), std::vector<uint32_t>{kWaveBaseMissingText});
  call_c(kParseWaveformSpec.address, cursor("odd " + w(kVariableParameterWord) + " 2 3 4"), wave);
  EXPECT_EQ(r32(c, wave), 1u);
  EXPECT_EQ(r32(c, wave + 4), 0x4996b438u);
  EXPECT_EQ(f(wave + 16), 4.0f);
  EXPECT_EQ(warnings.back().format, kUnknownWaveKindText);
}

TEST_F(Shaders, RandomPhaseDrawsOnceFromTheGuestSequence) {
  crt::api<crt::EngineCrt>::srand(c, 1);
  const uint32_t wave = alloc(20);
  call_c(kParseWaveformSpec.address, cursor(w(kWaveKindWord1) + " 0 1 " + w(kRandomPhaseWord) + " 1"), wave);
  const uint32_t first = ((1u * 214013u + 2531011u) >> 16) & 0x7fff;
  EXPECT_EQ(f(wave + WaveRecord::kPhase), static_cast<float>(first) * 0.5f);
  const uint32_t second = (((1u * 214013u + 2531011u) * 214013u + 2531011u) >> 16) & 0x7fff;
  EXPECT_EQ(crt::api<crt::EngineCrt>::rand(c), static_cast<int32_t>(second));
}

TEST_F(Shaders, FourModifiersFitAndTheFifthIsAnError) {
  const uint32_t stage = build_stage(0);
  const std::string scroll = w(kModifierWord3) + " " + w(kVariableParameterWord) + " 2";
  for (int i = 0; i < 4; ++i) call_c(kParseTexCoordModifier.address, put_text(scroll), stage, 0);
  const uint32_t record = build_modifiers(0, 0) + 3 * CoordModifierRecord::kSize;
  EXPECT_EQ(r32(c, record), 3u);
  EXPECT_EQ(f(record + CoordModifierRecord::kScroll), kVariableParameterMark);
  EXPECT_EQ(f(record + CoordModifierRecord::kScroll + 4), 2.0f);
  EXPECT_EQ(report_of([&] { call_c(kParseTexCoordModifier.address, put_text(scroll), stage, 0); }).code, 1);
  // A missing number leaves a counted record of kind 0.
  const uint32_t layer1 = stage + S::layer(1);
  call_c(kParseTexCoordModifier.address, put_text(w(kModifierWord1) + " 1 2"), stage, 1);
  EXPECT_EQ(r32(c, layer1 + L::kNumCoordModifiers), 1u);
  EXPECT_EQ(r32(c, build_modifiers(0, 1)), 0u);
}

TEST_F(Shaders, DeformationKindsFromThePrefixAndTheLimitOfThree) {
  const uint32_t deforms = kBuildShader + Sh::kDeformations;
  for (const std::string& word : {w(kDeformPrefixWord) + "3", w(kDeformPrefixWord) + "9", w(kDeformWord5)}) {
    call_c(kParseDeformation.address, cursor(word));
  }
  EXPECT_EQ(r32(c, deforms), 11u);
  EXPECT_EQ(r32(c, deforms + DeformationRecord::kSize), 8u);
  EXPECT_EQ(r32(c, kBuildShader + Sh::kReadsNormals), 1u);
  call_c(kParseDeformation.address, cursor(w(kDeformWord6)));
  EXPECT_EQ(r32(c, kBuildShader + Sh::kNumDeformations), 3u);
  EXPECT_EQ(formats(), std::vector<uint32_t>{kTooManyDeformsText});
}

TEST_F(Shaders, DeformationFourWithTwoNumbersStillReadsItsWaveform) {
  const uint32_t record = kBuildShader + Sh::kDeformations;
  f32(record + DeformationRecord::kVector + 8, 5.0f);
  call_c(kParseDeformation.address, cursor(w(kDeformWord4) + " 1 2"));
  EXPECT_EQ(r32(c, record), 4u);
  EXPECT_EQ(f(record + DeformationRecord::kVector + 8), 5.0f);
  EXPECT_EQ(formats(), (std::vector<uint32_t>{kNumbersMissingText, kWaveKindMissingText}));
}

TEST_F(Shaders, SkyWithoutBoxesReadsTheHeightAndTheSecondWord) {
  call_c(kParseSkyBox.address, cursor(w(kSkyNoBoxWord) + " 0 " + w(kSkyNoBoxWord)));
  EXPECT_EQ(r32(c, kBuildShader + Sh::kSkyImagesA), 0u);
  EXPECT_EQ(f(kBuildShader + Sh::kSkyHeight), 512.0f);
  EXPECT_EQ(sky_heights, std::vector<float>{512.0f});
  EXPECT_EQ(r32(c, kBuildShader + Sh::kDrawsSky), 1u);
  clear_build();
  call_c(kParseSkyBox.address, cursor(w(kSkyNoBoxWord) + " 8"));
  EXPECT_EQ(r32(c, kBuildShader + Sh::kDrawsSky), 0u);
  EXPECT_EQ(warnings.back().format, kSkyMissingText);
}

TEST_F(Shaders, SkyBoxImagesFallBackToTheDefaultImage) {
  const uint32_t found = add_image("cloud_b", 0x2900);
  call_c(kParseSkyBox.address, cursor("cloud 100 " + w(kSkyNoBoxWord)));
  const uint32_t images = kBuildShader + Sh::kSkyImagesA;
  EXPECT_EQ(r32(c, images + 4), found);
  EXPECT_EQ(r32(c, images), r32(c, kDefaultImage));
  EXPECT_EQ(r32(c, images + 20), r32(c, kDefaultImage));
  EXPECT_EQ(f(kBuildShader + Sh::kSkyHeight), 100.0f);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(Shaders, StageImagesAreLookedUpWithTheirWrapAndAMissingOneFails) {
  const uint32_t repeat = add_image("wall", 0x2901);
  const uint32_t clamp = add_image("edge", 0x2900);
  EXPECT_EQ(parse("{\n" + stage(w(kStageImageKeyword) + " wall\n" + w(kSecondLayerKeyword) + "\n" +
                                w(kClampImageKeyword) + " edge") + "}"),
            0);  // no multitexture here
  w32(c, kGlActiveTextureARBCell, 0x1000);
  clear_build();
  EXPECT_EQ(parse("{\n" + stage(w(kStageImageKeyword) + " wall\n" + w(kSecondLayerKeyword) + "\n" +
                                w(kClampImageKeyword) + " edge") + "}"),
            1);
  EXPECT_EQ(r32(c, build_stage(0) + S::layer(0) + L::kImages), repeat);
  EXPECT_EQ(r32(c, build_stage(0) + S::layer(1) + L::kImages), clamp);
  EXPECT_TRUE(warnings.empty());
  clear_build();
  EXPECT_EQ(parse("{\n" + stage(w(kStageImageKeyword) + " nothere") + "}"), 0);
  EXPECT_EQ(warnings.at(0), (Warning{kStageImageMissingText, kParseTokenBuffer}));
  // The lightmap word takes the shader's lightmap.
  clear_build();
  w32(c, kLightmapImages + 8, repeat);
  w32(c, kBuildShader + Sh::kLightmapNumber, 2);
  EXPECT_EQ(parse("{\n" + stage(w(kStageImageKeyword) + " " + w(kLightmapImageWord)) + "}"), 1);
  EXPECT_EQ(r32(c, build_stage(0) + S::layer(0) + L::kImages), repeat);
  EXPECT_EQ(r32(c, build_stage(0) + S::layer(0) + L::kShowsLightmap), 1u);
}

TEST_F(Shaders, ShaderLevelFrameAndEndRule) {
  struct Row {
    std::string text;
    int32_t result;
    std::vector<uint32_t> formats;
  } rows[] = {
      {"{ }", 0, {}},
      {"x }", 0, {kShaderNoBraceText}},
      {"{ " + w(kPolygonOffsetKeyword), 0, {kShaderTextEndedText}},
      {"{ nonsense }", 0, {kUnknownShaderKeywordText}},
      {"{\n" + w(kSkyKeyword) + " " + w(kSkyNoBoxWord) + " 10 " + w(kSkyNoBoxWord) + "\n}", 1, {}},
      {"{\n" + w(kFogStageKeyword) + "\n}", 1, {}},
      {"{\n" + w(kSurfaceFlagKeyword) + " sky\n}", 1, {}},
      // The three-character prefix skips the line even before a later keyword's match.
      {"{\n" + w(kSkippedPrefixA) + "zz " + w(kSortKeyword) + " 4\n" + w(kFogStageKeyword) + "\n}", 1, {}},
      // An argument on the next line is not taken.
      {"{\n" + w(kScriptFloat168Keyword) + "\n" + w(kFogStageKeyword) + "\n}", 1, {kScriptFloat168MissingText}},
      {"{\n" + w(kCullKeyword) + " odd\n" + w(kFogStageKeyword) + "\n}", 1, {kUnknownCullText}},
      {"{\n" + w(kConditionEndKeyword) + "\n" + w(kConditionEndKeyword) + "\n" + w(kFogStageKeyword) + "\n}", 1,
       {kExtraConditionEndText, kExtraConditionEndText}},
      {"{\n" + w(kFogStageKeyword) + "\n" + stage(image()) + "}", 1, {kFogStageWithStagesText}},
  };
  for (const Row& r : rows) {
    clear_build();
    EXPECT_EQ(parse(r.text), r.result) << r.text;
    EXPECT_EQ(formats(), r.formats) << r.text;
  }
}

TEST_F(Shaders, FalseConditionsSkipNestedBlocksAndTrueOnesParse) {
  const std::string text = "{\n" + w(kConditionStartKeyword) + " " + w(kZeroText) + "\n" + w(kSortKeyword) + " 4\n" +
                           w(kConditionStartKeyword) + " " + w(kOneText) + "\n{\nbad words\n}\n" +
                           w(kConditionEndKeyword) + "\n" + w(kConditionEndKeyword) + "\n" +
                           w(kConditionStartKeyword) + " " + w(kOneText) + "\n" + w(kSortKeyword) + " 6\n" +
                           w(kConditionEndKeyword) + "\n" + w(kFogStageKeyword) + "\n}";
  EXPECT_EQ(parse(text), 1);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(f(kBuildShader + Sh::kSort), 6.0f);
}

TEST_F(Shaders, FogStageKeywordThenAStageBlockFillsEntryZero) {
  EXPECT_EQ(parse("{\n" + w(kFogStageKeyword) + "\n" + stage(image() + "\n" + w(kBlendKeyword) + " " +
                                                              w(kBlendWordFilter)) + "}"),
            1);
  EXPECT_EQ(stage_word(0, S::kGlStateWord), 0x13u);
  EXPECT_EQ(r32(c, kBuildFogStages + S::kGlStateWord), 0x65u);
  EXPECT_EQ(r32(c, build_stage(1) + S::kInUse), 0u);
}

TEST_F(Shaders, GlobalLightWithZeroVectorStaysZero) {
  EXPECT_EQ(parse("{\n" + w(kGlobalLightKeyword) + " 0 0 0 5 90 0\n" + w(kFogStageKeyword) + "\n}"), 1);
  EXPECT_EQ(f(kGlobalLightVector), 0.0f);
  EXPECT_NEAR(f(kGlobalLightDirection + 4), 1.0f, 1e-6);
  clear_build();
  EXPECT_EQ(parse("{\n" + w(kGlobalLightKeyword) + " 3 0 4 2 0 90\n" + w(kFogStageKeyword) + "\n}"), 1);
  EXPECT_NEAR(f(kGlobalLightVector), 1.2f, 1e-6);
  EXPECT_NEAR(f(kGlobalLightVector + 8), 1.6f, 1e-6);
  EXPECT_NEAR(f(kGlobalLightDirection), 0.0f, 1e-6);
  EXPECT_NEAR(f(kGlobalLightDirection + 8), 1.0f, 1e-6);
}

TEST_F(Shaders, StageStateWordsAndColourDefaults) {
  struct Row {
    std::string body;
    uint32_t state;
    uint32_t color;
  } rows[] = {
      {image(), 0x100, 2},
      {w(kStageImageKeyword) + " " + w(kLightmapImageWord), 0x100, 1},
      {image() + "\n" + w(kBlendKeyword) + " " + w(kBlendWordOne) + " " + w(kBlendWordZero), 0x100, 2},
      {image() + "\n" + w(kBlendKeyword) + " " + w(kBlendWordBlend), 0x65, 2},
      {image() + "\n" + w(kBlendKeyword) + " " + w(kBlendWordFilter) + "\n" + w(kDepthWriteKeywordA), 0x113, 1},
      {image() + "\n" + w(kDepthWriteKeywordB) + "\n" + w(kBlendKeyword) + " " + w(kBlendWordFilter), 0x113, 1},
      {image() + "\n" + w(kNoDepthTestKeyword), 0x400, 2},
      // A source factor alone keeps depth writing.
      {image() + "\n" + w(kBlendKeyword) + " " + w(kBlendWordDstColor), 0x103, 1},
      {image() + "\n" + w(kAlphaTestKeyword) + " " + w(kAlphaTestWordB) + "\n" + w(kAlphaTestKeyword) + " odd",
       0x100, 2},
  };
  for (const Row& r : rows) {
    clear_build();
    EXPECT_EQ(parse("{\n" + stage(r.body) + "}"), 1) << r.body;
    EXPECT_EQ(stage_word(0, S::kGlStateWord), r.state) << r.body;
    EXPECT_EQ(stage_word(0, S::kColorSource), r.color) << r.body;
  }
}

TEST_F(Shaders, LaterStagesWithoutBlendingWarnTwice) {
  EXPECT_EQ(parse("{\n" + stage(image()) + stage(image()) + "}"), 1);
  EXPECT_EQ(formats(), (std::vector<uint32_t>{kLaterStageNoBlendText, kLaterStageDepthWriteText}));
}

TEST_F(Shaders, SecondLayerNeedsMultitextureAndOnlyOnce) {
  const std::string once = stage(image() + "\n" + w(kSecondLayerKeyword) + "\n" + image());
  w32(c, kGlActiveTextureARBCell, 0);
  EXPECT_EQ(parse("{\n" + once + "}"), 0);
  EXPECT_EQ(formats(), std::vector<uint32_t>{kNoMultitextureText});
  w32(c, kGlActiveTextureARBCell, 0x1000);
  clear_build();
  EXPECT_EQ(parse("{\n" + once + "}"), 1);
  EXPECT_EQ(stage_word(0, S::kMultitextureMode), 1u);
  EXPECT_EQ(r32(c, build_stage(0) + S::layer(1) + L::kImages), white);
  clear_build();
  EXPECT_EQ(parse("{\n" + stage(w(kSecondLayerKeyword) + "\n" + w(kSecondLayerKeyword)) + "}"), 0);
  EXPECT_EQ(formats(), std::vector<uint32_t>{kThirdLayerText});
}

TEST_F(Shaders, ColourAndAlphaGenerations) {
  // Colour 9 with two numbers: blue is 0, not what the locals held. The token reader leaves the
  // text at the next line, where the waveform is then read.
  EXPECT_EQ(parse("{\n" + stage(image() + "\n" + w(kColorSourceKeyword) + " " + w(kColorWord9) + " 1 0.5\n" +
                                w(kWaveKindWord2) + " 0 1 0 1") + "}"),
            1);
  EXPECT_EQ(r32(c, build_stage(0) + S::kColorWaveform), 2u);
  EXPECT_EQ(stage_word(0, S::kColorSource), 9u);
  EXPECT_EQ(stage_word(0, S::kFixedColor), 0x00007fffu);
  clear_build();
  // Fixed alpha whose byte would be 256 warns with 256 and changes nothing.
  EXPECT_EQ(parse("{\n" + stage(image() + "\n" + w(kAlphaSourceKeyword) + " " + w(kGenerationWordFixedA) +
                                " 1.004") + "}"),
            1);
  EXPECT_EQ(warnings.at(0), (Warning{kFixedAlphaRangeText, 256}));
  EXPECT_EQ(stage_word(0, S::kAlphaSource), 0u);
  clear_build();
  // Colour 6 gives alpha 4 only when no alpha generation came first.
  EXPECT_EQ(parse("{\n" + stage(w(kAlphaSourceKeyword) + " " + w(kGenerationWordColor3A) + "\n" +
                                w(kColorSourceKeyword) + " " + w(kGenerationWordColor6B)) +
                  stage(w(kColorSourceKeyword) + " " + w(kGenerationWordColor6A) + "\n" + w(kBlendKeyword) + " " +
                        w(kBlendWordBlend)) + "}"),
            1);
  EXPECT_EQ(stage_word(0, S::kAlphaSource), 2u);
  EXPECT_EQ(stage_word(1, S::kAlphaSource), 4u);
}

TEST_F(Shaders, AnimatedLayerTakesSixtyFourImages) {
  // 64 images already in the layer: every further word of the line is refused before a lookup.
  const uint32_t layer = build_stage(0) + S::layer(0);
  w32(c, layer + L::kNumAnimationImages, 64);
  EXPECT_EQ(parse("{\n" + stage(image() + "\n" + w(kAnimationKeyword) + " 10 a b") + "}"), 1);
  EXPECT_EQ(formats(), (std::vector<uint32_t>{kTooManyAnimationImagesText, kTooManyAnimationImagesText}));
  EXPECT_EQ(f(layer + L::kAnimationRate), 10.0f);
  EXPECT_EQ(r32(c, kBuildShader + Sh::kHasAnimatedImages), 1u);
}

TEST_F(Shaders, NineStagesAreRefusedWithoutWritingPastTheBuildArea) {
  const uint32_t past = kBuildStages + 8 * S::kSize;
  w32(c, past, 0xabcdef01);
  std::string text = "{\n";
  for (int i = 0; i < 9; ++i) text += stage(image() + "\n" + w(kBlendKeyword) + " " + w(kBlendWordBlend));
  text += "}";
  std::string trace;
  int32_t result = -1;
  trace = trace_of([&] { result = parse(text); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(r32(c, past), 0xabcdef01u);
  EXPECT_EQ(formats(), std::vector<uint32_t>{supplied(Supplied::ShaderTooManyStages)});
  EXPECT_NE(trace.find("eight stages"), std::string::npos);
}

TEST_F(Shaders, LongModifierTextIsCutAtAWord) {
  std::string list = w(kModifierWord1);
  for (int i = 0; i < 6; ++i) list += " " + std::to_string(i + 1);
  while (list.size() < 1500) list += " 123456789";
  int32_t result = -1;
  const std::string trace =
      trace_of([&] { result = parse("{\n" + stage(image() + "\n" + w(kCoordModifierKeyword) + " " + list) + "}"); });
  EXPECT_EQ(result, 1);
  EXPECT_NE(trace.find("cut"), std::string::npos);
  const uint32_t record = build_modifiers(0, 0);
  EXPECT_EQ(r32(c, record), 1u);
  EXPECT_EQ(f(record + CoordModifierRecord::kMatrix + 20), 6.0f);
}

}  // namespace
}  // namespace recomp::engine::testing
