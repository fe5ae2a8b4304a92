#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/text/text.h"
#include "engine/data/supplied.h"
#include "engine/framework/profile.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/images/images.h"
#include "engine/renderer/shaders/internal.h"
#include "engine/renderer/shaders/shaders.h"
#include "engine/services.h"
#include "modules/framework/math.h"

namespace recomp::engine {

using namespace shaders;
using S = ShaderStage;
using L = TextureLayer;
using Sh = ShaderRecord;

namespace {

constexpr uint32_t kModifierTextSize = 1024;

// The per-stage working values; the state word is composed from them at the closing brace.
struct StageState {
  uint32_t src = 0;
  uint32_t dst = 0;
  uint32_t depth_write = 0x100;
  bool depth_write_explicit = false;
  uint32_t depth_func = 0;
  uint32_t alpha_test = 0;
  uint32_t depth_test = 0;
  uint32_t layer = 0;
};

bool multitexture(const CpuContext& c) { return r32(c, kGlActiveTextureARBCell) != 0; }

void skip_line(CpuContext& c, uint32_t position) { call_c<void, kSkipRestOfLine>(c, position); }

// x87 truncation: a value outside int32 gives the integer indefinite.
int32_t truncate(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

int32_t s32(uint32_t v) { return static_cast<int32_t>(v); }

// The stage's image of that name, or 0 after the warning (which fails the parse).
uint32_t stage_image(CpuContext& c, uint32_t stage, uint32_t word, int32_t wrap) {
  const uint32_t image = call_c<uint32_t, kFindImage>(c, word, r32(c, stage + S::kNoMipmaps) == 0 ? 1 : 0,
                                                      r32(c, stage + S::kNoPicmip) == 0 ? 1 : 0,
                                                      s32(r32(c, stage + S::kImageFlag)), wrap);
  if (image == 0) warn(c, kStageImageMissingText, word);
  return image;
}

// Three numbers as colour bytes; those a short list does not reach are 0, not stale.
void fixed_color(CpuContext& c, uint32_t position, uint32_t stage) {
  Local numbers(c, 12);
  for (uint32_t i = 0; i < 3; ++i) put_float(c, numbers.address() + 4 * i, 0.0f);
  call_c<int32_t, kParseNumberList>(c, position, 3, numbers.address());
  const double scale = get_float(c, kColorByteScale);
  for (uint32_t i = 0; i < 3; ++i) {
    w8(c, stage + S::kFixedColor + i,
       static_cast<uint8_t>(truncate(static_cast<double>(get_float(c, numbers.address() + 4 * i)) * scale)));
  }
}

void read_blend(CpuContext& c, uint32_t position, StageState& st) {
  uint32_t word = next_word(c, position, 0);
  if (empty(c, word)) return warn(c, kBlendMissingText);
  if (is(c, word, kVariableAddCommandName)) {  // also the additive blend word
    st.src = 2, st.dst = 0x20;
  } else if (is(c, word, kBlendWordFilter)) {
    st.src = 3, st.dst = 0x10;
  } else if (is(c, word, kBlendWordBlend)) {
    st.src = 5, st.dst = 0x60;
  } else {
    st.src = static_cast<uint32_t>(call_c<int32_t, kParseSourceBlendFactor>(c, word));
    word = next_word(c, position, 0);
    if (empty(c, word)) return warn(c, kBlendMissingText);
    st.dst = static_cast<uint32_t>(call_c<int32_t, kParseDestBlendFactor>(c, word));
  }
  if (!st.depth_write_explicit) st.depth_write = 0;
}

void read_color_source(CpuContext& c, uint32_t position, uint32_t stage) {
  const uint32_t word = next_word(c, position, 0);
  if (empty(c, word)) return warn(c, kColorSourceMissingText);
  const uint32_t source = stage + S::kColorSource;
  if (is(c, word, kWaveGenerationWord)) {
    w32(c, source, 8);
    call_c<void, kParseWaveformSpec>(c, position, stage + S::kColorWaveform);
  } else if (is(c, word, kColorWord9)) {
    w32(c, source, 9);
    fixed_color(c, position, stage);
    call_c<void, kParseWaveformSpec>(c, position, stage + S::kColorWaveform);
  } else if (is(c, word, kGenerationWordColor1)) {
    w32(c, source, 1);
  } else if (is(c, word, kColorWord2)) {
    w32(c, source, 2);
  } else if (is(c, word, kGenerationWordEntity)) {
    w32(c, source, 15);
  } else if (is(c, word, kGenerationWordColor3A) || is(c, word, kGenerationWordColor3B)) {
    w32(c, source, 3);
  } else if (is(c, word, kGenerationWordColor4)) {
    w32(c, source, 4);
  } else if (is(c, word, kGenerationWordColor6A) || is(c, word, kGenerationWordColor6B)) {
    w32(c, source, 6);
    if (r32(c, stage + S::kAlphaSource) == 0) w32(c, stage + S::kAlphaSource, 4);
  } else if (is(c, word, kColorWord5)) {
    w32(c, source, 5);
  } else if (is(c, word, kColorWord10)) {
    w32(c, source, 10);
  } else if (is(c, word, kGenerationWordColor7)) {
    w32(c, source, 7);
  } else if (is(c, word, kGenerationWordFixedA) || is(c, word, kGenerationWordFixedB)) {
    w32(c, source, 12);
    fixed_color(c, position, stage);
  } else {
    warn(c, kUnknownColorSourceText, word);
  }
}

void read_alpha_source(CpuContext& c, uint32_t position, uint32_t stage) {
  uint32_t word = next_word(c, position, 0);
  if (empty(c, word)) return warn(c, kAlphaSourceMissingText);
  const uint32_t source = stage + S::kAlphaSource;
  const uint32_t parms = stage + S::kAlphaSourceParms;
  if (is(c, word, kWaveGenerationWord)) {
    w32(c, source, 7);
    call_c<void, kParseWaveformSpec>(c, position, stage + S::kAlphaWaveform);
  } else if (is(c, word, kGenerationWordColor1)) {
    w32(c, source, 0);
  } else if (is(c, word, kGenerationWordEntity)) {
    w32(c, source, 16);
  } else if (is(c, word, kGenerationWordColor3A) || is(c, word, kGenerationWordColor3B)) {
    w32(c, source, 2);
  } else if (is(c, word, kGenerationWordColor4)) {
    w32(c, source, 3);
  } else if (is(c, word, kGenerationWordColor6A) || is(c, word, kGenerationWordColor6B)) {
    w32(c, source, 4);
  } else if (is(c, word, kAlphaWord6)) {
    w32(c, source, 6);
    w32(c, built(Sh::kReadsNormals), 1);
    put_float(c, parms + 4, 255.0f);
    put_float(c, parms + 8, -960.0f);
    put_float(c, parms + 12, 1980.0f);
    put_float(c, parms + 16, 96.0f);
    word = next_word(c, position, 0);
    if (!empty(c, word)) {
      put_float(c, parms + 4,
                static_cast<float>(static_cast<double>(number(c, word)) * image_double(c, kFractionToByte)));
      call_c<int32_t, kParseNumberList>(c, position, 3, parms + 8);
    }
  } else if (is(c, word, kGenerationWordColor7)) {
    w32(c, source, 5);
  } else if (is(c, word, kSortWord1)) {  // also alpha generation 8's word
    w32(c, source, 8);
    word = next_word(c, position, 0);
    if (empty(c, word)) {
      warn(c, kAlphaDivisorMissingText);
      put_float(c, built(Sh::kAlphaDistanceDivisor), 256.0f);
    } else {
      put_float(c, built(Sh::kAlphaDistanceDivisor), number(c, word));
    }
  } else if (is(c, word, kAlphaWord13) || is(c, word, kAlphaWord14)) {
    w32(c, source, is(c, word, kAlphaWord13) ? 13 : 14);
    w32(c, built(Sh::kReadsNormals), 1);
    put_float(c, parms, 0.0f);
    put_float(c, parms + 4, 1.0f);
    word = next_word(c, position, 0);
    if (!empty(c, word)) {
      put_float(c, parms, number(c, word));
      word = next_word(c, position, 0);
      if (!empty(c, word)) put_float(c, parms + 4, number(c, word));
    }
  } else if (is(c, word, kGenerationWordFixedA) || is(c, word, kGenerationWordFixedB)) {
    word = next_word(c, position, 0);
    if (empty(c, word)) return warn(c, kFixedAlphaMissingText);
    const int32_t v = truncate(static_cast<double>(number(c, word)) * get_float(c, kColorByteScale));
    if (v < 0 || v > 255) return warn(c, kFixedAlphaRangeText, v);
    w32(c, source, 15);
    w8(c, stage + S::kFixedColor + 3, static_cast<uint8_t>(v));
  } else if (is(c, word, kAlphaWord19)) {
    w32(c, source, 19);
  } else if (is(c, word, kAlphaWord20)) {
    w32(c, source, 20);
  } else {
    warn(c, kUnknownAlphaSourceText, word);
  }
}

void read_coord_source(CpuContext& c, uint32_t position, uint32_t stage, uint32_t layer) {
  const uint32_t word = next_word(c, position, 0);
  if (empty(c, word)) return warn(c, kCoordSourceMissingText);
  const uint32_t source = layer + L::kCoordSource;
  if (is(c, word, kCoordSourceWord4)) {
    w32(c, source, 4);
    w32(c, built(Sh::kReadsNormals), 1);
  } else if (is(c, word, kCoordSourceWord2)) {
    w32(c, source, 2);
  } else if (is(c, word, kCoordSourceWord3A) || is(c, word, kCoordSourceWord3B)) {
    w32(c, source, 3);
  } else if (is(c, word, kCoordSourceWord6)) {
    // The vectors always go to layer 0, the kind to the current layer.
    const uint32_t vectors = stage + S::layer(0) + L::kCoordSourceVectors;
    call_c<int32_t, kParseNumberList>(c, position, 3, vectors);
    call_c<int32_t, kParseNumberList>(c, position, 3, vectors + 12);
    w32(c, source, 6);
  } else {
    warn(c, kUnknownCoordSourceText);
  }
}

// The words of the rest of the line, each followed by the separator. The buffer holds 1024 bytes
// with its terminator: a longer list is cut at the last whole word that fits.
void read_modifier(CpuContext& c, uint32_t position, uint32_t stage, uint32_t layer_index) {
  Local text(c, kModifierTextSize);
  w8(c, text.address(), 0);
  const auto separator = static_cast<uint32_t>(Crt::strlen(c, kBlankText));
  uint32_t length = 0;
  bool cut = false;
  for (uint32_t word = next_word(c, position, 0); !empty(c, word); word = next_word(c, position, 0)) {
    const auto n = static_cast<uint32_t>(Crt::strlen(c, word));
    if (cut || length + n + separator + 1 > kModifierTextSize) {
      cut = true;
      continue;
    }
    std::memmove(guest_span(c, text.address() + length, n), guest_span(c, word, n), n);
    length += n;
    std::memmove(guest_span(c, text.address() + length, separator), guest_span(c, kBlankText, separator), separator);
    length += separator;
    w8(c, text.address() + length, 0);
  }
  if (cut) note_mended("ParseShaderScript", "coordinate modifier text cut at the last whole word");
  call_c<void, kParseTexCoordModifier>(c, text.address(), stage, static_cast<int32_t>(layer_index));
}

bool read_animation(CpuContext& c, uint32_t position, uint32_t stage, uint32_t layer) {
  w32(c, built(Sh::kHasAnimatedImages), r32(c, built(Sh::kHasAnimatedImages)) | 1u);
  uint32_t word = next_word(c, position, 0);
  if (empty(c, word)) {
    warn(c, kAnimationRateMissingText);
    return false;
  }
  put_float(c, layer + L::kAnimationRate, number(c, word));
  for (word = next_word(c, position, 0); !empty(c, word); word = next_word(c, position, 0)) {
    const auto count = s32(r32(c, layer + L::kNumAnimationImages));
    if (count > kMaxAnimationImages - 1) {
      warn(c, kTooManyAnimationImagesText);
      continue;
    }
    const uint32_t image = stage_image(c, stage, word, kGlRepeat);
    if (image == 0) return false;
    w32(c, layer + L::kImages + 4 * static_cast<uint32_t>(count), image);
    w32(c, layer + L::kNumAnimationImages, static_cast<uint32_t>(count + 1));
  }
  return true;
}

// One stage block, after its "{". False ends the whole parse with 0.
bool read_stage(CpuContext& c, uint32_t position, uint32_t stage, int32_t stage_count) {
  StageState st;
  w32(c, stage + S::kInUse, 1);
  w32(c, stage + S::kNoMipmaps, r32(c, kDefaultNoMipmaps));
  w32(c, stage + S::kNoPicmip, r32(c, kDefaultNoPicmip));
  w32(c, stage + S::kImageFlag, r32(c, kDefaultImageFlag));
  for (;;) {
    uint32_t word = next_word(c, position, 1);
    if (empty(c, word)) {
      call_renderer_import(c, renderer_import::kPrint, kWarningLevel, kStageTextEndedText);
      return false;
    }
    if (r8(c, word) == '}') break;
    const uint32_t layer = stage + S::layer(st.layer);
    if (is(c, word, kNoMipmapsKeyword)) {
      w32(c, stage + S::kNoMipmaps, 1);
    } else if (is(c, word, kNoPicmipKeyword)) {
      w32(c, stage + S::kNoPicmip, 1);
    } else if (is(c, word, kImageFlagKeyword)) {
      w32(c, stage + S::kImageFlag, 1);
    } else if (is(c, word, kStageImageKeyword)) {
      word = next_word(c, position, 0);
      if (empty(c, word)) {
        warn(c, kStageImageWordMissingText);
        return false;
      }
      if (is(c, word, kWhiteImageWord)) {
        w32(c, layer + L::kImages, r32(c, kWhiteImage));
      } else if (is(c, word, kLightmapImageWord)) {
        w32(c, layer + L::kShowsLightmap, 1);
        const int32_t lightmap = s32(r32(c, built(Sh::kLightmapNumber)));
        w32(c, layer + L::kImages,
            lightmap >= 0 ? r32(c, kLightmapImages + 4 * static_cast<uint32_t>(lightmap)) : r32(c, kWhiteImage));
      } else {
        const uint32_t image = stage_image(c, stage, word, kGlRepeat);
        if (image == 0) return false;
        w32(c, layer + L::kImages, image);
      }
    } else if (is(c, word, kClampImageKeyword)) {
      word = next_word(c, position, 0);
      if (empty(c, word)) {
        warn(c, kClampImageMissingText);
        return false;
      }
      const uint32_t image = stage_image(c, stage, word, kGlClamp);
      if (image == 0) return false;
      w32(c, layer + L::kImages, image);
    } else if (is(c, word, kAnimationKeyword)) {
      if (!read_animation(c, position, stage, layer)) return false;
    } else if (is(c, word, kAnimationOnceKeyword)) {
      w8(c, layer + L::kAnimationFlags, r8(c, layer + L::kAnimationFlags) | 1u);
      if (!read_animation(c, position, stage, layer)) return false;
    } else if (is(c, word, kAlphaTestKeyword)) {
      word = next_word(c, position, 0);
      if (empty(c, word)) {
        warn(c, kAlphaTestMissingText);
        return false;
      }
      if (is(c, word, kAlphaTestWordA)) {
        st.alpha_test = 0x10000000;
      } else if (is(c, word, kAlphaTestWordB)) {
        st.alpha_test = 0x20000000;
      } else if (is(c, word, kAlphaTestWordC)) {
        st.alpha_test = 0x40000000;
      } else {
        warn(c, kUnknownAlphaTestText, word);
        st.alpha_test = 0;
      }
    } else if (is(c, word, kDepthFunctionKeyword)) {
      word = next_word(c, position, 0);
      if (empty(c, word)) {
        warn(c, kDepthFunctionMissingText);
        return false;
      }
      if (is(c, word, kDepthFunctionLessEqualWord)) {
        st.depth_func = 0;
      } else if (is(c, word, kDepthFunctionEqualWord)) {
        st.depth_func = 0x800;
      } else {
        warn(c, kUnknownDepthFunctionText, word);
      }
    } else if (is(c, word, kDetailKeyword)) {
      w32(c, stage + S::kDetailOnly, 1);
    } else if (is(c, word, kBlendKeyword)) {
      read_blend(c, position, st);
    } else if (is(c, word, kColorSourceKeyword)) {
      read_color_source(c, position, stage);
    } else if (is(c, word, kAlphaSourceKeyword)) {
      read_alpha_source(c, position, stage);
    } else if (is(c, word, kCoordSourceKeywordA) || is(c, word, kCoordSourceKeywordB)) {
      read_coord_source(c, position, stage, layer);
    } else if (is(c, word, kCoordModifierKeyword)) {
      read_modifier(c, position, stage, st.layer);
    } else if (is(c, word, kDepthWriteKeywordA) || is(c, word, kDepthWriteKeywordB)) {
      st.depth_write = 0x100;
      st.depth_write_explicit = true;
    } else if (is(c, word, kNoDepthTestKeyword)) {
      st.depth_test = 0x400;
    } else if (is(c, word, kSecondLayerKeyword)) {
      if (!multitexture(c)) {
        warn(c, kNoMultitextureText);
        return false;
      }
      w32(c, stage + S::kMultitextureMode, (r32(c, stage + S::kMultitextureMode) & ~3u) | 1u);
      if (++st.layer >= 2) {
        warn(c, kThirdLayerText);
        return false;
      }
    } else if (is(c, word, kFrameFromEntityKeyword)) {
      w32(c, layer + L::kFrameFromEntity, 1);
    } else {
      warn(c, kUnknownStageKeywordText, word);
      return false;
    }
  }

  if (r32(c, stage + S::kColorSource) == 0) {
    uint32_t source = 0;
    if (st.layer == 0 && r32(c, stage + S::layer(0) + L::kShowsLightmap) != 0) {
      source = 1;
    } else {
      source = (st.src == 0 || st.src == 2 || st.src == 5) ? 2 : 1;
    }
    w32(c, stage + S::kColorSource, source);
  }
  uint32_t depth = st.depth_write;
  if (st.src == 2 && st.dst == 0x10) {
    st.src = 0, st.dst = 0;
    depth = 0x100;
  }
  if (st.depth_test == 0x400) depth = 0;
  const uint32_t state = st.depth_func | st.depth_test | st.alpha_test | st.dst | st.src | depth;
  w32(c, stage + S::kGlStateWord, state);
  w32(c, stage + S::kInUse, 1);
  if (stage_count >= 1) {
    if ((state & 0xff) == 0) warn(c, kLaterStageNoBlendText);
    if ((state & 0x100) != 0) warn(c, kLaterStageDepthWriteText);
  }
  return true;
}

void read_global_light(CpuContext& c, uint32_t position) {
  float n[6];
  for (float& v : n) v = number(c, next_word(c, position, 0));
  for (uint32_t i = 0; i < 3; ++i) put_float(c, kGlobalLightVector + 4 * i, n[i]);
  call_c<double, fw::kVec3MakeUnit<EngineFw>>(c, kGlobalLightVector);
  for (uint32_t i = 0; i < 3; ++i) {
    put_float(c, kGlobalLightVector + 4 * i, get_float(c, kGlobalLightVector + 4 * i) * n[3]);
  }
  const double scale_a = get_float(c, kLightAngleScaleA);
  const double scale_b = image_double(c, kLightAngleScaleB);
  const auto a = static_cast<double>(static_cast<float>(n[4] * scale_a * scale_b));
  const double b = n[5] * scale_a * scale_b;
  put_float(c, kGlobalLightDirection, static_cast<float>(std::cos(a) * std::cos(b)));
  put_float(c, kGlobalLightDirection + 4, static_cast<float>(std::sin(a) * std::cos(b)));
  put_float(c, kGlobalLightDirection + 8, static_cast<float>(std::sin(b)));
}

bool condition_holds(CpuContext& c, uint32_t word) {
  if (is(c, word, kConditionMultitextureWord)) return multitexture(c);
  if (is(c, word, kConditionNoMultitextureWord)) return !multitexture(c);
  if (is(c, word, kZeroText)) return false;  // the never word
  if (is(c, word, kOneText)) return true;    // the always word
  warn(c, kUnknownConditionText, word);
  return false;
}

// Passes over a false condition's block line by line, nested blocks included, to its end keyword.
void skip_condition(CpuContext& c, uint32_t position) {
  skip_line(c, position);
  int32_t depth = 1;
  for (;;) {
    const uint32_t word = next_word(c, position, 1);
    if (empty(c, word)) return warn(c, kSkippedTextEndedText);
    if (is(c, word, kConditionStartKeyword)) {
      ++depth;
      skip_line(c, position);
    } else if (is(c, word, kConditionEndKeyword)) {
      if (--depth == 0) return;
    } else {
      skip_line(c, position);
    }
  }
}

void read_cull(CpuContext& c, uint32_t position) {
  const uint32_t word = next_word(c, position, 0);
  if (empty(c, word)) return warn(c, kCullMissingText);
  if (is(c, word, kCullWordTwoA) || is(c, word, kCullWordTwoB) || is(c, word, kCullWordTwoC)) {
    w32(c, built(Sh::kCullMode), 2);
  } else if (is(c, word, kCullWordOneA) || is(c, word, kCullWordOneB) || is(c, word, kCullWordOneC)) {
    w32(c, built(Sh::kCullMode), 1);
  } else {
    warn(c, kUnknownCullText, word);
  }
}

void read_float_argument(CpuContext& c, uint32_t position, uint32_t field, uint32_t missing) {
  const uint32_t word = next_word(c, position, 0);
  if (empty(c, word)) return warn(c, missing);
  put_float(c, built(field), number(c, word));
}

}  // namespace

int32_t ParseShaderScript(CpuContext& c, uint32_t position) {
  int32_t stage_count = 0;
  int32_t condition_depth = 0;
  uint32_t word = next_word(c, position, 1);
  if (r8(c, word) != '{') {
    warn(c, kShaderNoBraceText, word);
    return 0;
  }
  for (;;) {
    word = next_word(c, position, 1);
    if (empty(c, word)) {
      warn(c, kShaderTextEndedText);
      return 0;
    }
    const uint8_t first = r8(c, word);
    if (first == '}') break;
    if (first == '{') {
      // The build area has room for eight stages; a ninth would be written past it.
      if (stage_count >= kMaxShaderStages) {
        warn(c, supplied(c, Supplied::ShaderTooManyStages));
        note_mended("ParseShaderScript", "a definition with more than eight stages refused");
        return 0;
      }
      if (!read_stage(c, position, build_stage(static_cast<uint32_t>(stage_count)), stage_count)) return 0;
      ++stage_count;
      continue;
    }
    if (starts_as(c, word, kSkippedPrefixA, 3)) {
      skip_line(c, position);
    } else if (is(c, word, kSurfaceFlagKeyword)) {
      word = next_word(c, position, 0);
      call_c<void>(c, service::kApplySurfaceFlagName, word, built(Sh::kSurfaceBitsA), built(Sh::kSurfaceBitsB));
    } else if (is(c, word, kSkippedKeywordA) || is(c, word, kSkippedKeywordB) || is(c, word, kSkippedKeywordC) ||
               is(c, word, kSkippedKeywordD)) {
      skip_line(c, position);
    } else if (is(c, word, kGlobalLightKeyword)) {
      read_global_light(c, position);
    } else if (starts_as(c, word, kSkippedPrefixB, 5)) {
      skip_line(c, position);
    } else if (is(c, word, kDeformKeyword)) {
      call_c<void, kParseDeformation>(c, position);
    } else if (is(c, word, kSkippedKeywordE)) {
      skip_line(c, position);
    } else if (is(c, word, kScriptFloat168Keyword)) {
      read_float_argument(c, position, Sh::kScriptFloat168, kScriptFloat168MissingText);
    } else if (is(c, word, kNoMipmapsKeyword)) {
      w32(c, kDefaultNoMipmaps, 1);
    } else if (is(c, word, kNoPicmipKeyword)) {
      w32(c, kDefaultNoPicmip, 1);
    } else if (is(c, word, kImageFlagKeyword)) {
      w32(c, kDefaultImageFlag, 1);
    } else if (is(c, word, kPolygonOffsetKeyword)) {
      w32(c, built(Sh::kUsesPolygonOffset), 1);
    } else if (is(c, word, kScriptWord96Keyword)) {
      w32(c, built(Sh::kScriptWord96), 1);
    } else if (is(c, word, kScriptVectorKeyword)) {
      if (call_c<int32_t, kParseNumberList>(c, position, 3, built(Sh::kScriptVector204)) == 0) return 0;
      word = next_word(c, position, 0);
      if (empty(c, word)) {
        warn(c, kScriptFloat216MissingText);
      } else {
        put_float(c, built(Sh::kScriptFloat216), number(c, word));
        skip_line(c, position);
      }
    } else if (is(c, word, kScriptWaveKeyword)) {
      call_c<void, kParseWaveformSpec>(c, position, built(Sh::kScriptWave220));
    } else if (is(c, word, kSortWord1)) {
      put_float(c, built(Sh::kSort), 1.0f);
    } else if (is(c, word, kSkyKeyword)) {
      call_c<void, kParseSkyBox>(c, position);
    } else if (is(c, word, kSortAsTwoKeyword)) {
      w32(c, built(Sh::kSortAsTwo), 1);
      put_float(c, built(Sh::kSort), 2.0f);
    } else if (is(c, word, kIgnoredWordKeyword)) {
      next_word(c, position, 0);
    } else if (is(c, word, kSpriteModeKeyword)) {
      word = next_word(c, position, 0);
      if (empty(c, word)) {
        warn(c, kSpriteModeMissingText);
      } else {
        if (is(c, word, kSpriteModeWord0)) {
          w32(c, built(Sh::kSpriteMode), 0);
        } else if (is(c, word, kSpriteModeWord1)) {
          w32(c, built(Sh::kSpriteMode), 1);
        } else if (is(c, word, kSpriteModeWord3)) {
          w32(c, built(Sh::kSpriteMode), 3);
        } else if (is(c, word, kSpriteModeWord2)) {
          w32(c, built(Sh::kSpriteMode), 2);
        }
        put_float(c, built(Sh::kSpriteScale), 1.0f);
      }
    } else if (is(c, word, kSpriteScaleKeyword)) {
      read_float_argument(c, position, Sh::kSpriteScale, kSpriteScaleMissingText);
    } else if (is(c, word, kCullKeyword)) {
      read_cull(c, position);
    } else if (is(c, word, kFogStageKeyword)) {
      const uint32_t stage = build_stage(0);
      w32(c, stage + S::kInUse, 1);
      w32(c, stage + S::layer(0) + L::kImages, r32(c, kWhiteImage));
      w32(c, stage + S::kGlStateWord, 0x65);
      w32(c, kSeparateFogStage, 1);
      std::memmove(guest_span(c, kBuildFogStages, S::kSize), guest_span(c, stage, S::kSize), S::kSize);
    } else if (is(c, word, kSortKeyword)) {
      call_c<void, kParseSortKey>(c, position);
    } else if (is(c, word, kConditionStartKeyword)) {
      if (condition_holds(c, next_word(c, position, 0))) {
        ++condition_depth;
      } else {
        skip_condition(c, position);
      }
    } else if (is(c, word, kConditionEndKeyword)) {
      if (--condition_depth < 0) warn(c, kExtraConditionEndText);
    } else {
      warn(c, kUnknownShaderKeywordText, word);
      return 0;
    }
  }

  if (stage_count == 0 && r32(c, built(Sh::kDrawsSky)) == 0 && r32(c, kSeparateFogStage) == 0 &&
      (r32(c, built(Sh::kSurfaceBitsB)) & 0x40) == 0 && (r32(c, built(Sh::kSurfaceBitsA)) & 0x80) == 0) {
    return 0;
  }
  w32(c, built(Sh::kFromScript), 1);
  if (stage_count != 0 && r32(c, kSeparateFogStage) != 0) warn(c, kFogStageWithStagesText);
  return 1;
}

}  // namespace recomp::engine
