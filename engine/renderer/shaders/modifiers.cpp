#include <cstdint>

#include "engine/framework/profile.h"
#include "engine/renderer/images/images.h"
#include "engine/renderer/shaders/internal.h"
#include "engine/renderer/shaders/shaders.h"
#include "engine/services.h"
#include "modules/framework/module.h"

namespace recomp::engine {

using namespace shaders;
using M = CoordModifierRecord;
using D = DeformationRecord;

namespace {

// Reads count numbers into consecutive floats; false after the warning when one is missing.
bool read_numbers(CpuContext& c, uint32_t position, uint32_t out, int32_t count, uint32_t missing,
                  bool marks = false, uint32_t first_missing = 0) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t word = next_word(c, position, 0);
    if (empty(c, word)) {
      warn(c, i == 0 && first_missing != 0 ? first_missing : missing);
      return false;
    }
    put_float(c, out + 4 * static_cast<uint32_t>(i), marks ? number_or_mark(c, word) : number(c, word));
  }
  return true;
}

void fill_sky_box(CpuContext& c, uint32_t word, uint32_t images) {
  if (Crt::strcmp(c, word, kSkyNoBoxWord) == 0) return;
  Local name(c, kShaderNameSize);
  for (uint32_t i = 0; i < 6; ++i) {
    call_c<void, fw::kFormatString<EngineFw>>(c, name.address(), static_cast<int32_t>(kShaderNameSize),
                                             kSkyImageFormat, word, r32(c, kSkySuffixes + 4 * i));
    uint32_t image = call_c<uint32_t, kFindImage>(c, name.address(), 1, 1,
                                                  static_cast<int32_t>(r32(c, kDefaultImageFlag)), kGlClamp);
    if (image == 0) image = r32(c, kDefaultImage);
    w32(c, images + 4 * i, image);
  }
}

}  // namespace

void ParseTexCoordModifier(CpuContext& c, uint32_t text, uint32_t stage, int32_t layer_index) {
  const uint32_t layer = stage + ShaderStage::layer(static_cast<uint32_t>(layer_index));
  const auto count = static_cast<int32_t>(r32(c, layer + TextureLayer::kNumCoordModifiers));
  if (count == kMaxCoordModifiers) {
    call_renderer_import(c, renderer_import::kReportError, 1, kTooManyModifiersText, kBuildShader);
    fw::returned(crt::EngineCrt::kProfile.name, "ParseTexCoordModifier");
  }
  const uint32_t record = r32(c, layer + TextureLayer::kCoordModifiers) + M::kSize * static_cast<uint32_t>(count);
  w32(c, layer + TextureLayer::kNumCoordModifiers, static_cast<uint32_t>(count + 1));

  Local cursor(c, 4);
  w32(c, cursor.address(), text);
  const uint32_t position = cursor.address();
  const uint32_t word = next_word(c, position, 0);
  int32_t kind = 0;
  if (is(c, word, kModifierWord2)) {
    if (!read_numbers(c, position, record + M::kWave + WaveRecord::kBase, 4, kModifierMissingText2, false,
                      kModifierFirstMissingText2))
      return;
    kind = 2;
  } else if (is(c, word, kVariableMultiplyCommandName)) {  // also modifier kind 4's word
    if (!read_numbers(c, position, record + M::kScale, 2, kModifierMissingText4)) return;
    kind = 4;
  } else if (is(c, word, kModifierWord3)) {
    if (!read_numbers(c, position, record + M::kScroll, 2, kModifierMissingText3, true)) return;
    kind = 3;
  } else if (is(c, word, kModifierWord5)) {
    call_c<void, kParseWaveformSpec>(c, position, record + M::kWave);
    kind = 5;
  } else if (is(c, word, kModifierWord1)) {
    if (!read_numbers(c, position, record + M::kMatrix, 6, kModifierMissingText1)) return;
    kind = 1;
  } else if (is(c, word, kModifierWord6)) {
    if (!read_numbers(c, position, record + M::kRotate, 1, kModifierMissingText6, true)) return;
    kind = 6;
  } else if (is(c, word, kModifierWord9)) {
    if (!read_numbers(c, position, record + M::kScroll, 2, kModifierMissingText9, true)) return;
    kind = 9;
  } else if (is(c, word, kModifierWord7)) {
    kind = 7;
  } else if (is(c, word, kModifierWord10)) {
    if (!read_numbers(c, position, record + M::kViewOffset, 2, kModifierMissingText10)) return;
    kind = 10;
  } else if (is(c, word, kModifierWord11)) {
    Local two(c, 8);
    if (!read_numbers(c, position, two.address(), 2, kModifierMissingText11)) return;
    const double one = image_double(c, kDoubleOne);
    put_float(c, record + M::kScale, static_cast<float>(one / get_float(c, two.address())));
    put_float(c, record + M::kScale + 4, static_cast<float>(one / get_float(c, two.address() + 4)));
    w32(c, built(ShaderRecord::kReadsNormals), 1);
    kind = 11;
  } else {
    warn(c, kUnknownModifierText, word);
    return;
  }
  w32(c, record + M::kKind, static_cast<uint32_t>(kind));
}

void ParseDeformation(CpuContext& c, uint32_t position) {
  const uint32_t word = next_word(c, position, 0);
  if (empty(c, word)) return warn(c, kDeformMissingText);
  const auto count = static_cast<int32_t>(r32(c, built(ShaderRecord::kNumDeformations)));
  if (count == kMaxDeformations) return warn(c, kTooManyDeformsText);
  const uint32_t record = built(ShaderRecord::kDeformations) + D::kSize * static_cast<uint32_t>(count);
  w32(c, built(ShaderRecord::kNumDeformations), static_cast<uint32_t>(count + 1));
  const uint32_t reads_normals = built(ShaderRecord::kReadsNormals);

  int32_t kind = 0;
  if (is(c, word, kDeformWord5)) {
    kind = 5;
  } else if (is(c, word, kDeformWord6)) {
    kind = 6;
  } else if (is(c, word, kDeformWord7)) {
    kind = 7;
  } else if (starts_as(c, word, kDeformPrefixWord, 4)) {
    const uint8_t fifth = r8(c, word + 4);
    kind = 8 + (fifth >= '0' && fifth <= '7' ? fifth - '0' : 0);
    w32(c, reads_normals, 1);
  } else if (is(c, word, kDeformWord3)) {
    if (!read_numbers(c, position, record + D::kNumbers, 3, kDeformNumbersMissingText)) return;
    w32(c, reads_normals, 1);
    kind = 3;
  } else if (is(c, word, kWaveGenerationWord)) {
    const uint32_t spread_word = next_word(c, position, 0);
    if (empty(c, spread_word)) return warn(c, kDeformNumberMissingText);
    const float spread = number(c, spread_word);
    if (static_cast<double>(spread) == image_double(c, kDoubleNearZero)) {
      warn(c, kDeformZeroSpreadText);
      put_float(c, record + D::kSpread, 100.0f);
    } else {
      put_float(c, record + D::kSpread, static_cast<float>(image_double(c, kDoubleOne) / spread));
    }
    call_c<void, kParseWaveformSpec>(c, position, record + D::kWave);
    w32(c, reads_normals, 1);
    kind = 1;
  } else if (is(c, word, kDeformWord2)) {
    if (!read_numbers(c, position, record + D::kWave + WaveRecord::kAmplitude, 1, kDeformNumberMissingText)) return;
    if (!read_numbers(c, position, record + D::kWave + WaveRecord::kFrequency, 1, kDeformNumberMissingText)) return;
    w32(c, reads_normals, 1);
    kind = 2;
  } else if (is(c, word, kDeformWord4)) {
    read_numbers(c, position, record + D::kVector, 3, kNumbersMissingText);  // the waveform follows either way
    call_c<void, kParseWaveformSpec>(c, position, record + D::kWave);
    kind = 4;
  } else {
    return warn(c, kUnknownDeformText, word);
  }
  w32(c, record + D::kKind, static_cast<uint32_t>(kind));
}

void ParseSkyBox(CpuContext& c, uint32_t position) {
  uint32_t word = next_word(c, position, 0);
  if (empty(c, word)) return warn(c, kSkyMissingText);
  fill_sky_box(c, word, built(ShaderRecord::kSkyImagesA));

  word = next_word(c, position, 0);
  if (empty(c, word)) return warn(c, kSkyMissingText);
  float height = number(c, word);
  if (height == get_float(c, kFloatZero)) height = 512.0f;
  put_float(c, built(ShaderRecord::kSkyHeight), height);
  call_c<void>(c, service::kPrepareSkyGeometry, height);

  word = next_word(c, position, 0);
  if (empty(c, word)) return warn(c, kSkyMissingText);
  fill_sky_box(c, word, built(ShaderRecord::kSkyImagesB));
  w32(c, built(ShaderRecord::kDrawsSky), 1);
}

}  // namespace recomp::engine
