#include <cstdint>

#include "engine/renderer/shaders/internal.h"
#include "engine/renderer/shaders/shaders.h"

namespace recomp::engine {

using namespace shaders;

namespace {

struct WordValue {
  uint32_t word;
  int32_t value;
};

constexpr WordValue kSourceFactors[] = {
    {kBlendWordOne, 2},       {kBlendWordZero, 1},         {kBlendWordDstColor, 3},
    {kBlendWordOneMinusDstColor, 4}, {kBlendWordSrcAlpha, 5}, {kBlendWordOneMinusSrcAlpha, 6},
    {kBlendWordDstAlpha, 7},  {kBlendWordOneMinusDstAlpha, 8}, {kBlendWordSrcAlphaSaturate, 9},
};
constexpr WordValue kDestFactors[] = {
    {kBlendWordOne, 0x20},      {kBlendWordZero, 0x10},          {kBlendWordSrcAlpha, 0x50},
    {kBlendWordOneMinusSrcAlpha, 0x60}, {kBlendWordDstAlpha, 0x70}, {kBlendWordOneMinusDstAlpha, 0x80},
    {kBlendWordSrcColor, 0x30}, {kBlendWordOneMinusSrcColor, 0x40},
};
constexpr WordValue kWaveKinds[] = {
    {kWaveKindWord1, 1}, {kWaveKindWord2, 2}, {kWaveKindWord3, 3},
    {kWaveKindWord4, 4}, {kWaveKindWord5, 5}, {kWaveKindWord8, 8},
};
struct SortWord {
  uint32_t word;
  float sort;
};
constexpr SortWord kSortWords[] = {
    {kSortWord1, 1.0f}, {kSortWord3, 3.0f}, {kSortWord4, 4.0f},   {kSortWord5, 5.0f},  {kSortWord6, 6.0f},
    {kSortWord7, 7.0f}, {kSortWord11, 11.0f}, {kSortWord17, 17.0f}, {kSortWord9, 9.0f},
};

template <size_t N>
int32_t factor(CpuContext& c, uint32_t word, const WordValue (&table)[N], int32_t otherwise) {
  for (const WordValue& row : table) {
    if (is(c, word, row.word)) return row.value;
  }
  warn(c, kUnknownBlendFactorText, word);
  return otherwise;
}

}  // namespace

void ParseSortKey(CpuContext& c, uint32_t position) {
  const uint32_t word = next_word(c, position, 0);
  if (empty(c, word)) {
    warn(c, kSortMissingText);
    return;
  }
  for (const SortWord& row : kSortWords) {
    if (is(c, word, row.word)) {
      put_float(c, built(ShaderRecord::kSort), row.sort);
      return;
    }
  }
  put_float(c, built(ShaderRecord::kSort), number(c, word));
}

int32_t ParseNumberList(CpuContext& c, uint32_t position, int32_t count, uint32_t out) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t word = next_word(c, position, 0);
    if (empty(c, word)) {
      warn(c, kNumbersMissingText);
      return 0;
    }
    put_float(c, out + 4 * static_cast<uint32_t>(i), number(c, word));
  }
  return 1;
}

int32_t ParseSourceBlendFactor(CpuContext& c, uint32_t word) { return factor(c, word, kSourceFactors, 2); }

int32_t ParseDestBlendFactor(CpuContext& c, uint32_t word) { return factor(c, word, kDestFactors, 0x20); }

void ParseWaveformSpec(CpuContext& c, uint32_t position, uint32_t wave) {
  uint32_t word = next_word(c, position, 0);
  if (empty(c, word)) return warn(c, kWaveKindMissingText);
  int32_t kind = 0;
  for (const WordValue& row : kWaveKinds) {
    if (is(c, word, row.word)) {
      kind = row.value;
      break;
    }
  }
  if (kind == 0) {
    warn(c, kUnknownWaveKindText, word);
    kind = 1;
  }
  w32(c, wave + WaveRecord::kKind, static_cast<uint32_t>(kind));

  word = next_word(c, position, 0);
  if (empty(c, word)) return warn(c, kWaveBaseMissingText);
  put_float(c, wave + WaveRecord::kBase, number_or_mark(c, word));

  word = next_word(c, position, 0);
  if (empty(c, word)) return warn(c, kWaveAmplitudeMissingText);
  put_float(c, wave + WaveRecord::kAmplitude, number_or_mark(c, word));

  word = next_word(c, position, 0);
  if (empty(c, word)) return warn(c, kWavePhaseMissingText);
  float phase = 0.0f;
  if (Crt::stricmp(c, word, kVariableParameterWord) == 0) {
    phase = kVariableParameterMark;
  } else if (Crt::stricmp(c, word, kRandomPhaseWord) == 0) {
    phase = static_cast<float>(Crt::rand(c)) * get_float(c, kRandomPhaseScale);
  } else {
    phase = number(c, word);
  }
  put_float(c, wave + WaveRecord::kPhase, phase);

  word = next_word(c, position, 0);
  if (empty(c, word)) return warn(c, kWaveFrequencyMissingText);
  put_float(c, wave + WaveRecord::kFrequency, number_or_mark(c, word));
}

}  // namespace recomp::engine
