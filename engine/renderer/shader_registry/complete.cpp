// Finishing a build: sort, stage defaults, fog colour adjustment, the stage reductions, the two
// fog lists, the stage function, and the copy into the tables.
#include <cmath>
#include <cstring>

#include "engine/globals.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/images/images.h"
#include "engine/renderer/shader_registry/internal.h"
#include "engine/renderer/shader_registry/shader_registry.h"
#include "engine/services.h"

namespace recomp::engine {

namespace {

using namespace shader_registry;

constexpr uint32_t kBuilt = kBuildShader;

bool active(CpuContext& c, uint32_t stage) { return r32(c, stage + Stage::kInUse) != 0; }
int32_t field(CpuContext& c, uint32_t stage, uint32_t offset) { return word_at(c, stage + offset); }
void set(CpuContext& c, uint32_t stage, uint32_t offset, int32_t value) {
  w32(c, stage + offset, static_cast<uint32_t>(value));
}

bool unsorted(CpuContext& c) { return float_at(c, kBuilt + Shader::kSort) == float_at(c, kFloatZero); }

// The colour adjustment for fog from a stage's blend factors.
int32_t fog_adjust_for(uint32_t blend) {
  const uint32_t source = blend & 0x0f, destination = blend & 0xf0;
  if ((source == 2 && destination == 0x20) || (source == 1 && destination == 0x40)) return 1;
  if (source == 2 && destination == 0x60) return 2;
  if (source == 5 && (destination == 0x60 || destination == 0x20)) return 3;
  return 0;
}

// The C runtime's float-to-integer truncation: out of range gives the integer indefinite.
uint8_t colour_byte(float value) {
  if (!std::isfinite(value) || std::fabs(value) >= 9.2e18f) return 0;
  return static_cast<uint8_t>(static_cast<int64_t>(value));
}

// Vertex lighting or reduced hardware: one pass, the best stage's texture when opaque.
void reduce_to_one_stage(CpuContext& c) {
  const uint32_t first = stage_at(kBuildStages, 0), second = stage_at(kBuildStages, 1);
  if (float_at(c, kBuilt + Shader::kSort) == float_at(c, kRampByteScale)) {
    uint32_t best = 0;
    int32_t best_rank = -999999;
    for (uint32_t s = 0; s < kBuildStageCount; ++s) {
      const uint32_t stage = stage_at(kBuildStages, s), layer = layer_at(stage, 0);
      if (!active(c, stage)) break;
      int32_t rank = 0;
      if (r32(c, layer + Layer::kShowsLightmap) != 0) rank -= 100;
      if (word_at(c, layer + Layer::kCoordSource) != 3) rank -= 5;
      if (r32(c, layer + Layer::kNumCoordModifiers) != 0) rank -= 5;
      const int32_t colour = field(c, stage, Stage::kColorSource);
      if (colour != 1 && colour != 2) rank -= 3;
      if (rank > best_rank) {
        best_rank = rank;
        best = s;
      }
    }
    copy_bytes(c, layer_at(first, 0), layer_at(stage_at(kBuildStages, best), 0), Layer::kSize);
    set(c, first, Stage::kAlphaSource, 1);
    w32(c, first + Stage::kGlStateWord, (r32(c, first + Stage::kGlStateWord) & ~0x1ffu) | 0x100u);
    set(c, first, Stage::kColorSource, word_at(c, kBuilt + Shader::kLightmapNumber) == -1 ? 10 : 5);
  } else {
    if (r32(c, layer_at(first, 0) + Layer::kShowsLightmap) != 0) copy_bytes(c, first, second, Stage::kSize);
    const int32_t a = field(c, first, Stage::kColorSource), b = field(c, second, Stage::kColorSource);
    const int32_t wave_a = field(c, first, Stage::kColorWaveform), wave_b = field(c, second, Stage::kColorWaveform);
    if (a == 4 || b == 4 ||
        (a == 8 && b == 8 && ((wave_a == 4 && wave_b == 5) || (wave_a == 5 && wave_b == 4))))
      set(c, first, Stage::kColorSource, 2);
  }
  for (uint32_t s = 1; s < kBuildStageCount && active(c, stage_at(kBuildStages, s)); ++s)
    clear_bytes(c, stage_at(kBuildStages, s), Stage::kSize);
}

// The collapse table's mode for a second stage's blend bits; false when it has none.
bool collapse_mode(CpuContext& c, uint32_t blend, uint32_t& mode) {
  for (uint32_t entry = kCollapseTable; r32(c, entry) != 0; entry += 8) {
    if (r32(c, entry) == blend) {
      mode = r32(c, entry + 4);
      return true;
    }
  }
  return false;
}

bool same_bytes(CpuContext& c, uint32_t a, uint32_t b, uint32_t n) {
  return std::memcmp(c.memory + a, c.memory + b, n) == 0;
}

// Pairs of stages drawn as one two-texture stage where the hardware and the table allow.
void collapse_pairs(CpuContext& c, int32_t& stage_count) {
  for (int32_t i = 0; i < stage_count - 1; ++i) {
    const uint32_t one = stage_at(kBuildStages, static_cast<uint32_t>(i));
    const uint32_t two = stage_at(kBuildStages, static_cast<uint32_t>(i + 1));
    if (!active(c, one) || !active(c, two)) return;
    if (r32(c, one + Stage::kMultitextureMode) != 0) continue;
    if (word_at(c, kRenderConfigRecord + RenderConfig::kDriverKind) == 2 &&
        r32(c, r32(c, layer_at(one, 0)) + ImageRecord::kTextureUnit) ==
            r32(c, r32(c, layer_at(two, 0)) + ImageRecord::kTextureUnit))
      continue;
    const uint32_t state_one = r32(c, one + Stage::kGlStateWord), state_two = r32(c, two + Stage::kGlStateWord);
    if (((state_one ^ state_two) & ~0x1ffu) != 0) continue;
    uint32_t blend_one = state_one & 0xff;
    if (blend_one == 0x12) blend_one = 0;
    const uint32_t blend_two = state_two & 0xff;
    if (blend_one != blend_two && blend_one != 0) continue;
    uint32_t mode = 0;
    if (!collapse_mode(c, blend_two, mode)) continue;
    if (mode == 2 && r32(c, kRenderConfigRecord + RenderConfig::kAdditiveEnvironment) == 0) continue;
    const int32_t colour = field(c, one, Stage::kColorSource);
    if (colour != field(c, two, Stage::kColorSource)) continue;
    const int32_t alpha = field(c, one, Stage::kAlphaSource);
    if (alpha != field(c, two, Stage::kAlphaSource)) continue;
    if ((colour == 8 || colour == 9) && !same_bytes(c, one + Stage::kColorWaveform, two + Stage::kColorWaveform, kWaveSize))
      continue;
    if (alpha == 7 && !same_bytes(c, one + Stage::kAlphaWaveform, two + Stage::kAlphaWaveform, kWaveSize)) continue;

    w32(c, one + Stage::kMultitextureMode, (r32(c, one + Stage::kMultitextureMode) & ~3u) | mode);
    const float to_colour = float_at(c, kByteToColour), to_byte = float_at(c, kColorByteScale);
    const float bound = float_at(c, kFloatOne);
    float values[4];
    for (uint32_t k = 0; k < 4; ++k) {
      const float a = static_cast<float>(r8(c, one + Stage::kFixedColor + k)) * to_colour;
      const float b = static_cast<float>(r8(c, two + Stage::kFixedColor + k)) * to_colour;
      if (mode == 1) {
        values[k] = a * b;
      } else if (mode == 2) {
        values[k] = a + b < bound ? bound : a + b;
      } else {
        values[k] = a;
      }
    }
    if (mode != 1 && mode != 2)
      renderer_print(c, 3, kUnknownCollapseModeMessage, kBuilt + Shader::kName);
    for (uint32_t k = 0; k < 4; ++k) w8(c, one + Stage::kFixedColor + k, colour_byte(values[k] * to_byte));

    if (r32(c, layer_at(one, 0) + Layer::kShowsLightmap) != 0) {
      copy_bytes(c, layer_at(one, 1), layer_at(one, 0), Layer::kSize);
      copy_bytes(c, layer_at(one, 0), layer_at(two, 0), Layer::kSize);
    } else {
      copy_bytes(c, layer_at(one, 1), layer_at(two, 0), Layer::kSize);
    }
    if (i + 2 < static_cast<int32_t>(kBuildStageCount))
      copy_bytes(c, two, stage_at(kBuildStages, static_cast<uint32_t>(i + 2)), static_cast<uint32_t>(6 - i) * Stage::kSize);
    clear_bytes(c, stage_at(kBuildStages, 7), Stage::kSize);
    --stage_count;
  }
}

// The fog pass appended behind the stages of a fog list.
void append_fog_pass(CpuContext& c, uint32_t list, int32_t stage_count, uint32_t last, int32_t colour, int32_t alpha,
                     uint32_t image, int32_t coords) {
  const uint32_t stage = stage_at(list, static_cast<uint32_t>(stage_count));
  if (r32(c, stage + Stage::kIsFogPass) != 0) return;
  set(c, stage, Stage::kInUse, 1);
  set(c, stage, Stage::kColorSource, colour);
  set(c, stage, Stage::kAlphaSource, alpha);
  w32(c, stage + Stage::kGlStateWord, last | 0x65u);
  w32(c, layer_at(stage, 0) + Layer::kImages, image);
  set(c, stage, Stage::kIsFogPass, 1);
  set(c, layer_at(stage, 0), Layer::kCoordSource, coords);
}

int32_t active_count(CpuContext& c, uint32_t list) {
  int32_t n = 0;
  for (uint32_t s = 0; s < kBuildStageCount; ++s) n += active(c, stage_at(list, s)) ? 1 : 0;
  return n;
}

// A fog list drops its appended pass when its first stage blends in a way fog already adjusts.
bool drops_fog_pass(CpuContext& c, uint32_t list) {
  const uint32_t first = stage_at(list, 0);
  return field(c, first, Stage::kColorSource) == 14 ||
         ((r32(c, first + Stage::kGlStateWord) & 0xff) != 0 && r32(c, first + Stage::kFogAdjust) != 0);
}

uint32_t choose_stage_function(CpuContext& c) {
  if (r32(c, kBuilt + Shader::kDrawsSky) != 0) return kDrawSky;
  const uint32_t first = stage_at(kBuildStages, 0);
  if (variable_on(c, kPlainStageFunctionVariable) != 0 || word_at(c, kBuilt + Shader::kNumStages) != 1)
    return kDrawStagesGeneric;
  const bool plain = field(c, first, Stage::kAlphaSource) == 0 &&
                     word_at(c, layer_at(first, 0) + Layer::kCoordSource) == 3 &&
                     r32(c, kBuilt + Shader::kUsesPolygonOffset) == 0 && r32(c, kBuilt + Shader::kNumDeformations) == 0;
  const uint32_t mode = r32(c, first + Stage::kMultitextureMode);
  const int32_t colour = field(c, first, Stage::kColorSource);
  if (plain && colour == 10 && mode == 0) return kDrawVertexLitStage;
  if (plain && colour == 1 && word_at(c, layer_at(first, 1) + Layer::kCoordSource) == 2 && mode != 0)
    return kDrawLightmappedStage;
  return kDrawStagesGeneric;
}

uint32_t give_default(CpuContext& c, uint32_t entry) {
  const uint32_t fallback = r32(c, kDefaultShader);
  w32(c, entry + NameEntry::kFirstShader, fallback);
  w32(c, kCurrentNameEntry, 0);
  return fallback;
}

// Copies one build list into stage blocks of the shader's own, up to its first inactive stage.
void copy_stage_list(CpuContext& c, uint32_t shader, uint32_t count_field, uint32_t list_field, uint32_t build) {
  const int32_t count = word_at(c, shader + count_field);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t from = stage_at(build, static_cast<uint32_t>(i));
    if (!active(c, from)) {
      set(c, shader, count_field, i);
      return;
    }
    const uint32_t stage = allocate_level(c, Stage::kSize);
    w32(c, shader + list_field + 4 * static_cast<uint32_t>(i), stage);
    copy_bytes(c, stage, from, Stage::kSize);
    for (uint32_t l = 0; l < 2; ++l) {
      const uint32_t layer = layer_at(stage, l);
      const uint32_t n = r32(c, layer + Layer::kNumCoordModifiers);
      if (n == 0) continue;
      const uint32_t modifiers = allocate_level(c, n * kCoordModifierSize);
      copy_bytes(c, modifiers, r32(c, layer + Layer::kCoordModifiers), n * kCoordModifierSize);
      w32(c, layer + Layer::kCoordModifiers, modifiers);
    }
  }
}

}  // namespace

uint32_t CompleteShader(CpuContext& c) {
  const uint32_t name = kBuilt + Shader::kName;
  uint32_t entry = r32(c, kCurrentNameEntry);
  if (entry == 0) {
    const uint32_t hash = name_hash(c, name);
    entry = find_name_entry(c, name, hash, false);
    if (entry == 0) entry = new_name_entry(c, name, hash);
    w32(c, kCurrentNameEntry, entry);
  }
  if (r32(c, kBuilt + Shader::kIsDefault) != 0) return give_default(c, entry);

  const bool separate_fog = r32(c, kSeparateFogStage) != 0;
  if (r32(c, kBuilt + Shader::kSortAsTwo) != 0) put_float(c, kBuilt + Shader::kSort, 2.0f);
  if (r32(c, kBuilt + Shader::kDrawsSky) != 0) put_float(c, kBuilt + Shader::kSort, 3.0f);
  if (r32(c, kBuilt + Shader::kUsesPolygonOffset) != 0 && unsorted(c)) put_float(c, kBuilt + Shader::kSort, 5.0f);
  if (separate_fog) {
    put_float(c, kBuilt + Shader::kSort, 8.0f);
    copy_bytes(c, stage_at(kBuildFogStages, 0), stage_at(kBuildStages, 0), Stage::kSize);
    set(c, stage_at(kBuildStages, 0), Stage::kInUse, 0);
  }

  // Stage checks and defaults.
  w32(c, kBuilt + Shader::kHasEntityLitStage, 0);
  bool has_lightmap_stage = false;
  int32_t stage_count = 0;
  const uint32_t first_blend = r32(c, stage_at(kBuildStages, 0) + Stage::kGlStateWord) & 0xff;
  for (uint32_t s = 0; s < kBuildStageCount; ++s, ++stage_count) {
    const uint32_t stage = stage_at(kBuildStages, s);
    if (!active(c, stage)) break;
    if (r32(c, layer_at(stage, 0) + Layer::kImages) == 0) {
      renderer_print(c, 3, kMissingStageImageMessage, name);
      set(c, stage, Stage::kInUse, 0);
      continue;
    }
    if (field(c, stage, Stage::kColorSource) == 10) w32(c, kBuilt + Shader::kHasEntityLitStage, 1);
    for (uint32_t l = 0; l < 2; ++l) {
      const uint32_t layer = layer_at(stage, l);
      const bool lightmap = r32(c, layer + Layer::kShowsLightmap) != 0;
      if (r32(c, layer + Layer::kCoordSource) == 0) set(c, layer, Layer::kCoordSource, lightmap ? 2 : 3);
      if (lightmap) has_lightmap_stage = true;
    }
    const uint32_t state = r32(c, stage + Stage::kGlStateWord);
    if ((state & 0xff) != 0 && first_blend != 0) {
      if (!separate_fog) set(c, stage, Stage::kFogAdjust, fog_adjust_for(state & 0xff));
      if (unsorted(c)) put_float(c, kBuilt + Shader::kSort, (state & 0x100) != 0 ? 6.0f : 10.0f);
    }
  }
  if (unsorted(c)) put_float(c, kBuilt + Shader::kSort, 4.0f);

  if (stage_count >= 2) {
    if (variable_on(c, kVertexLightVariable) != 0 ||
        word_at(c, kRenderConfigRecord + RenderConfig::kHardwareKind) == 4) {
      reduce_to_one_stage(c);
      stage_count = 1;
      has_lightmap_stage = false;
    } else if (r32(c, kGlActiveTextureARBCell) != 0) {
      collapse_pairs(c, stage_count);
    }
  }

  if (word_at(c, kBuilt + Shader::kLightmapNumber) >= 0 && !has_lightmap_stage) {
    renderer_print(c, 3, kNoLightmapStageMessage, name);
    set(c, kBuilt, Shader::kLightmapNumber, -1);
  }

  {
    const uint32_t first = stage_at(kBuildStages, 0);
    const uint32_t state = r32(c, first + Stage::kGlStateWord);
    if (r32(c, kTextureCombineAvailable) != 0 && active(c, first) && !active(c, stage_at(kBuildStages, 1)) &&
        field(c, first, Stage::kColorSource) == 1 && field(c, first, Stage::kAlphaSource) == 0 &&
        ((state & 0xff) == 0 || (state & 0x12) == 0x12)) {
      set(c, first, Stage::kColorSource, 14);
      set(c, first, Stage::kAlphaSource, 17);
    }
  }

  // The fog lists.
  if (!separate_fog) {
    copy_bytes(c, kBuildFogStages, kBuildStages, kStageListBytes);
    copy_bytes(c, kBuildGlobalFogStages, kBuildStages, kStageListBytes);
  }
  if (stage_count > 7) {
    call_renderer_import(c, renderer_import::kReportError, 1, kTooManyStagesMessage, name);
    fw::returned(crt::EngineCrt::kProfile.name, "CompleteShader");
  }
  const uint32_t last =
      stage_count == 0
          ? 0
          : r32(c, stage_at(kBuildStages, static_cast<uint32_t>(stage_count - 1)) + Stage::kGlStateWord) & 0xd00;
  append_fog_pass(c, kBuildFogStages, stage_count, last, 11, 0, r32(c, kRampImage), 5);
  append_fog_pass(c, kBuildGlobalFogStages, stage_count, last, 16, 18, r32(c, kWhiteImage), 1);
  for (uint32_t s = 0; s < kBuildStageCount; ++s) {
    const uint32_t stage = stage_at(kBuildStages, s);
    set(c, stage, Stage::kFogAdjust, 0);
    if (field(c, stage, Stage::kColorSource) == 14) set(c, stage, Stage::kColorSource, 1);
    if (field(c, stage, Stage::kAlphaSource) == 17) set(c, stage, Stage::kAlphaSource, 0);
  }
  set(c, kBuilt, Shader::kNumStages, active_count(c, kBuildStages));
  set(c, kBuilt, Shader::kNumFogStages, active_count(c, kBuildFogStages));
  set(c, kBuilt, Shader::kNumGlobalFogStages, active_count(c, kBuildGlobalFogStages));
  for (const uint32_t list : {kBuildFogStages, kBuildGlobalFogStages}) {
    for (uint32_t s = 0; s < kBuildStageCount; ++s) {
      const uint32_t stage = stage_at(list, s);
      if (field(c, stage, Stage::kColorSource) != 14) continue;
      const uint32_t bit = r32(c, stage + Stage::kMultitextureMode) != 0 ? 0x4000u : 0x2000u;
      w32(c, stage + Stage::kGlStateWord, r32(c, stage + Stage::kGlStateWord) | bit);
    }
  }
  if (!separate_fog) {
    if (drops_fog_pass(c, kBuildFogStages))
      set(c, kBuilt, Shader::kNumFogStages, word_at(c, kBuilt + Shader::kNumFogStages) - 1);
    if (drops_fog_pass(c, kBuildGlobalFogStages))
      set(c, kBuilt, Shader::kNumGlobalFogStages, word_at(c, kBuilt + Shader::kNumGlobalFogStages) - 1);
  }
  uint32_t flags = 0;
  const bool fog_list_whole = word_at(c, kBuilt + Shader::kNumStages) == word_at(c, kBuilt + Shader::kNumFogStages);
  for (uint32_t s = 0; s < kBuildStageCount; ++s) {
    const uint32_t global = stage_at(kBuildGlobalFogStages, s), fog = stage_at(kBuildFogStages, s);
    if (active(c, global)) {
      set(c, global, Stage::kFogListStage, 1);
      flags |= 4;
    }
    if (fog_list_whole && active(c, fog)) {
      set(c, fog, Stage::kFogListStage, 1);
      flags |= 2;
    }
  }
  w32(c, kBuilt + Shader::kFogListFlags, flags);
  w32(c, kBuilt + Shader::kStageFunction, choose_stage_function(c));
  {
    const uint32_t first = stage_at(kBuildStages, 0);
    const bool single = word_at(c, kBuilt + Shader::kNumStages) == 1 && field(c, first, Stage::kColorSource) == 10 &&
                        field(c, first, Stage::kAlphaSource) == 0;
    w32(c, kBuilt + Shader::kSingleEntityLitStage, single ? 1 : 0);
  }

  // Registration.
  const int32_t count = word_at(c, kShaderCount);
  if (count == kMaxShaders) {
    renderer_print(c, 3, kShaderTableFullMessage);
    return give_default(c, entry);
  }
  const uint32_t shader = allocate_level(c, Shader::kSize);
  copy_bytes(c, shader, kBuilt, Shader::kSize);
  w32(c, shader + Shader::kNextVariant, r32(c, entry + NameEntry::kFirstShader));
  w32(c, entry + NameEntry::kFirstShader, shader);
  const auto slot = static_cast<uint32_t>(count);
  w32(c, kShaderTable + 4 * slot, shader);
  set(c, shader, Shader::kHandle, count);
  w32(c, kSortedShaders + 4 * slot, shader);
  set(c, shader, Shader::kSortRank, count);
  w32(c, kShaderCount, slot + 1);
  copy_stage_list(c, shader, Shader::kNumStages, Shader::kStages, kBuildStages);
  copy_stage_list(c, shader, Shader::kNumFogStages, Shader::kFogStages, kBuildFogStages);
  copy_stage_list(c, shader, Shader::kNumGlobalFogStages, Shader::kGlobalFogStages, kBuildGlobalFogStages);

  // Into the sort order: behind every shader of an equal or lower sort.
  const float key = float_at(c, shader + Shader::kSort);
  int32_t i = count - 1;
  for (; i >= 0; --i) {
    const uint32_t other = r32(c, kSortedShaders + 4 * static_cast<uint32_t>(i));
    if (!(float_at(c, other + Shader::kSort) > key)) break;
    w32(c, kSortedShaders + 4 * static_cast<uint32_t>(i + 1), other);
    set(c, other, Shader::kSortRank, word_at(c, other + Shader::kSortRank) + 1);
  }
  w32(c, kSortedShaders + 4 * static_cast<uint32_t>(i + 1), shader);
  set(c, shader, Shader::kSortRank, i + 1);
  w32(c, kCurrentNameEntry, 0);
  return shader;
}

}  // namespace recomp::engine
