#pragma once
// The shader tests' fixture: the engine guest with every keyword text of the shader code written
// at its address (short words of the test's own), the renderer's print recorded by format
// address, ReportError as an error stub and stand-ins for the sky and surface-flag routines.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/globals.h"
#include "engine/renderer/images/images.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/shaders/shaders.h"
#include "engine/services.h"
#include "engine/testing/engine_guest.h"

namespace recomp::engine::testing {

class ShadersGuest : public EngineGuest, public ::testing::Test {
 public:
  struct Warning {
    uint32_t format;
    uint32_t first;  // the argument after the format
    bool operator==(const Warning&) const = default;
  };

  ShadersGuest() {
    w32(c, kRendererImportCopy + 4 * renderer_import::kPrint, stub([this](CpuContext& g) {
          warnings.push_back({arg(g, 2), arg(g, 3)});
          ret(g);
        }));
    w32(c, kRendererImportCopy + 4 * renderer_import::kReportError, error_stub());
    stub_at(service::kPrepareSkyGeometry, [this](CpuContext& g) {
      sky_heights.push_back(std::bit_cast<float>(arg(g, 1)));
      ret(g);
    });
    stub_at(service::kApplySurfaceFlagName, [this](CpuContext& g) {
      if (text_at(arg(g, 1)) == "sky") w32(g, arg(g, 2), r32(g, arg(g, 2)) | 0x80);
      ret(g);
    });
    const uint32_t keywords[] = {
        kStageImageKeyword, kNoPicmipKeyword, kNoMipmapsKeyword, kBlendWordDstAlpha, kBlendWordDstColor,
        kBlendWordOneMinusDstColor, kBlendWordOneMinusSrcAlpha, kBlendWordZero, kBlendWordOne, kBlendWordSrcAlpha,
        kSortWord9, kSortWord17, kSortWord11, kSortWord7, kSortWord6, kSortWord5, kSortWord4, kSortWord3, kSortWord1,
        kConditionEndKeyword, kConditionNoMultitextureWord, kConditionMultitextureWord, kConditionStartKeyword,
        kSortKeyword, kFogStageKeyword, kCullWordOneC, kCullWordOneB, kCullWordOneA, kCullWordTwoC, kCullWordTwoB,
        kCullWordTwoA, kCullKeyword, kSpriteScaleKeyword, kSpriteModeWord2, kSpriteModeWord3, kSpriteModeWord1,
        kSpriteModeWord0, kSpriteModeKeyword, kIgnoredWordKeyword, kSortAsTwoKeyword, kSkyKeyword,
        kScriptWaveKeyword, kScriptVectorKeyword, kScriptWord96Keyword, kPolygonOffsetKeyword,
        kScriptFloat168Keyword, kSkippedKeywordE, kDeformKeyword, kSkippedPrefixB, kGlobalLightKeyword,
        kSkippedKeywordD, kSkippedKeywordC, kSkippedKeywordB, kSkippedKeywordA, kSurfaceFlagKeyword, kSkippedPrefixA,
        kCoordSourceWord6, kCoordSourceWord3B, kCoordSourceWord3A, kCoordSourceWord2, kCoordSourceWord4,
        kFrameFromEntityKeyword, kSecondLayerKeyword, kNoDepthTestKeyword, kDepthWriteKeywordB, kDepthWriteKeywordA,
        kCoordModifierKeyword, kCoordSourceKeywordB, kCoordSourceKeywordA, kAlphaWord20, kAlphaWord19, kAlphaWord14,
        kAlphaWord13, kAlphaWord6, kAlphaSourceKeyword, kGenerationWordFixedB, kGenerationWordFixedA,
        kGenerationWordColor7, kColorWord10, kColorWord5, kGenerationWordColor6B, kGenerationWordColor6A,
        kGenerationWordColor4, kGenerationWordColor3B, kGenerationWordColor3A, kColorWord2, kGenerationWordColor1,
        kColorWord9, kWaveGenerationWord, kColorSourceKeyword, kBlendWordBlend, kBlendWordFilter, kBlendKeyword,
        kDetailKeyword, kDepthFunctionEqualWord, kDepthFunctionLessEqualWord, kDepthFunctionKeyword, kAlphaTestWordC,
        kAlphaTestWordB, kAlphaTestWordA, kAlphaTestKeyword, kAnimationOnceKeyword, kAnimationKeyword,
        kClampImageKeyword, kLightmapImageWord, kWhiteImageWord, kImageFlagKeyword, kBlendWordSrcAlphaSaturate,
        kBlendWordOneMinusDstAlpha, kBlendWordOneMinusSrcColor, kBlendWordSrcColor, kRandomPhaseWord,
        kVariableParameterWord, kWaveKindWord8, kWaveKindWord5, kWaveKindWord4, kWaveKindWord3, kWaveKindWord2,
        kWaveKindWord1, kModifierWord11, kModifierWord10, kModifierWord7, kModifierWord6, kModifierWord1,
        kModifierWord5, kModifierWord3, kModifierWord2, kDeformWord2, kDeformWord3, kDeformPrefixWord, kDeformWord7,
        kDeformWord6, kDeformWord5, kSkyNoBoxWord, kModifierWord9, kDeformWord4, kGenerationWordEntity};
    for (const uint32_t at : keywords) {
      const std::string word = "q" + std::to_string(words_.size());
      put(at, word);
      words_[at] = word;
    }
    for (const uint32_t at : {kVariableMultiplyCommandName, kBlankText, kZeroText, kOneText, kVariableAddCommandName}) {
      words_[at] = text_at(at);
    }
    put(kSkyImageFormat, "%s_%s");
    for (uint32_t i = 0; i < 6; ++i) w32(c, kSkySuffixes + 4 * i, put_text(std::string(1, static_cast<char>('a' + i))));
    f32(kRandomPhaseScale, 0.5f);
    f32(kLightAngleScaleA, 1.0f);
    f64(kLightAngleScaleB, 0.0174532925199432957692);
    f64(kFractionToByte, 2.0);
    // Shader names: the build shader's.
    put(kBuildShader, "shd");
    white = alloc(124);
    w32(c, kWhiteImage, white);
    w32(c, kDefaultImage, alloc(124));
  }

  // An image record FindImage finds by name (mipmapped, shrinkable, the given wrap); a name
  // without an image extension is not found and reads no file.
  uint32_t add_image(const std::string& name, int32_t wrap) {
    const uint32_t record = image_record(next_image_++);
    put(record + ImageRecord::kName, name);
    w32(c, record + ImageRecord::kMipmap, 1);
    w32(c, record + ImageRecord::kShrinkAllowed, 1);
    w32(c, record + ImageRecord::kWrapMode, static_cast<uint32_t>(wrap));
    const uint32_t head = kImageHashChains + 4 * image_name_hash(c, record + ImageRecord::kName);
    w32(c, record + ImageRecord::kNextInChain, r32(c, head));
    w32(c, head, record);
    return record;
  }

  // The test's word for a keyword text.
  std::string w(uint32_t address) { return words_.at(address); }

  // Runs a routine that reads words from text: the text's guest copy and the text pointer's cell.
  uint32_t cursor(const std::string& text) {
    const uint32_t cell = alloc(4);
    w32(c, cell, put_text(text));
    return cell;
  }

  float f(uint32_t address) { return std::bit_cast<float>(r32(c, address)); }
  void f32(uint32_t address, float v) { w32(c, address, std::bit_cast<uint32_t>(v)); }
  void f64(uint32_t address, double v) {
    const auto bits = std::bit_cast<uint64_t>(v);
    w32(c, address, static_cast<uint32_t>(bits));
    w32(c, address + 4, static_cast<uint32_t>(bits >> 32));
  }
  std::vector<uint32_t> formats() const {
    std::vector<uint32_t> out;
    for (const Warning& x : warnings) out.push_back(x.format);
    return out;
  }

  std::vector<Warning> warnings;
  std::vector<float> sky_heights;
  uint32_t white = 0;

 private:
  void put(uint32_t at, const std::string& text) {
    std::memcpy(c.memory + at, text.c_str(), text.size() + 1);
  }
  std::map<uint32_t, std::string> words_;
  int32_t next_image_ = 0;
};

}  // namespace recomp::engine::testing
