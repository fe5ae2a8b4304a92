// Text: a string as one batch of glyph quads in the font's shader, the line height, and the width
// a string advances.
#include "engine/globals.h"
#include "engine/renderer/backend/backend.h"
#include "engine/renderer/backend/draw2d.h"
#include "engine/services.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {

namespace text_drawing {

constexpr uint32_t kZeroThreshold = kFloatZero;       // float
constexpr uint32_t kGlyphWidthFactor = kRampColumns;  // float
constexpr uint32_t kTabFactor = kHighestGamma;        // float: widths of the space glyph a tab advances
constexpr int32_t kNoGlyph = -1;

// The glyph of a character. Nothing bounds the map's entries; one outside 0-255 would index past
// the glyph table, so it counts as no glyph.
int32_t glyph_of(CpuContext& c, uint32_t font, uint32_t character, const char* routine) {
  const auto g = static_cast<int32_t>(r32(c, font + FontRecord::kCharMap + 4 * character));
  if (g == kNoGlyph) return kNoGlyph;
  if (g < 0 || g >= FontRecord::kGlyphCount) {
    note_mended(routine, "a character map entry outside 0-255 taken as no glyph");
    return kNoGlyph;
  }
  return g;
}

double glyph_width_units(CpuContext& c, uint32_t font, int32_t g) {
  return ldf(c, font + FontRecord::glyph(g) + FontGlyph::kDs);
}

double line_height(CpuContext& c, uint32_t font) {
  return ldf(c, kTextHeightScale) * ldf(c, font + FontRecord::kHeight) * ldf(c, kTextScale);
}

double as_float(double v) { return static_cast<double>(static_cast<float>(v)); }

void put_vertex(CpuContext& c, int32_t v, double x, double y, double z, double s, double t) {
  const uint32_t position = TessellationBuffer::at(TessellationBuffer::kPositions) + 16 * static_cast<uint32_t>(v);
  const uint32_t coords = TessellationBuffer::at(TessellationBuffer::kTexCoords) + 16 * static_cast<uint32_t>(v);
  stf(c, position, x);
  stf(c, position + 4, y);
  stf(c, position + 8, z);
  stf(c, coords, s);
  stf(c, coords + 4, t);
}

}  // namespace text_drawing

void DrawText(CpuContext& c, uint32_t font, uint32_t string, float x_start, float y_start, int32_t maximum) {
  if (font == 0) return;
  call_c(c, service::kSubmitCommandList);
  // A registration since the shader was made may have rebuilt the shader table.
  if (r32(c, font + FontRecord::kRegistrationStamp) != r32(c, kRegistrationSequence))
    w32(c, font + FontRecord::kShader, 0);
  if (r32(c, font + FontRecord::kShader) == 0) call_c<void, kRegisterFontShader>(c, font);
  const double height = text_drawing::as_float(text_drawing::line_height(c, font));
  call_c(c, service::kStartBatch, r32(c, font + FontRecord::kShader), 0);

  const double scale = ldf(c, kTextScale), width_factor = ldf(c, text_drawing::kGlyphWidthFactor);
  const double depth = ldf(c, kTextDepth);
  const uint32_t num_vertexes = TessellationBuffer::at(TessellationBuffer::kNumVertexes);
  const uint32_t num_indexes = TessellationBuffer::at(TessellationBuffer::kNumIndexes);
  double x0 = x_start, y0 = y_start, x = x_start, y = y_start;
  for (int32_t i = 0;; ++i) {
    const uint8_t character = r8(c, string + static_cast<uint32_t>(i));
    if (character == 0 || (maximum != -1 && i >= maximum)) break;
    if (character == '\t') {
      const int32_t space = text_drawing::glyph_of(c, font, ' ', "DrawText");
      if (space != text_drawing::kNoGlyph)
        x = text_drawing::as_float(x + scale * text_drawing::glyph_width_units(c, font, space) * width_factor *
                                           ldf(c, text_drawing::kTabFactor));
      continue;
    }
    if (character == '\n') {
      y0 = text_drawing::as_float(y0 + height);
      x = x0;
      y = y0;
      continue;
    }
    if (character == '\r') {
      x = x0;
      continue;
    }
    const int32_t g = text_drawing::glyph_of(c, font, character, "DrawText");
    if (g == text_drawing::kNoGlyph) continue;
    call_c(c, service::kEnsureBatchRoom, 4, 6);
    const auto v = static_cast<int32_t>(r32(c, num_vertexes));
    const auto n = static_cast<int32_t>(r32(c, num_indexes));
    const double w = text_drawing::as_float(scale * text_drawing::glyph_width_units(c, font, g) * width_factor);
    const uint32_t glyph = font + FontRecord::glyph(g);
    const double s = ldf(c, glyph + FontGlyph::kS), t = ldf(c, glyph + FontGlyph::kT);
    const double s2 = s + ldf(c, glyph + FontGlyph::kDs), t2 = t + ldf(c, glyph + FontGlyph::kDt);
    const double right = x + w, bottom = y + height;
    text_drawing::put_vertex(c, v, x, y, depth, s, t);
    text_drawing::put_vertex(c, v + 1, right, y, depth, s2, t);
    text_drawing::put_vertex(c, v + 2, x, bottom, depth, s, t2);
    text_drawing::put_vertex(c, v + 3, right, bottom, depth, s2, t2);
    const uint32_t indexes = TessellationBuffer::at(TessellationBuffer::kIndexes) + 4 * static_cast<uint32_t>(n);
    const int32_t quad[6] = {v, v + 1, v + 2, v + 1, v + 3, v + 2};
    for (uint32_t k = 0; k < 6; ++k) w32(c, indexes + 4 * k, static_cast<uint32_t>(quad[k]));
    w32(c, num_vertexes, static_cast<uint32_t>(v + 4));
    w32(c, num_indexes, static_cast<uint32_t>(n + 6));
    x = text_drawing::as_float(right);
  }
  call_c(c, service::kFlushBatch);
}

double GetFontHeight(CpuContext& c, uint32_t font) {
  if (font == 0) return ldf(c, text_drawing::kZeroThreshold);
  return text_drawing::line_height(c, font);
}

// Line feeds and carriage returns are looked up like any character here.
double MeasureTextWidth(CpuContext& c, uint32_t font, uint32_t string) {
  if (font == 0) return ldf(c, text_drawing::kZeroThreshold);
  double sum = ldf(c, text_drawing::kZeroThreshold);
  for (uint32_t i = 0;; ++i) {
    const uint8_t character = r8(c, string + i);
    if (character == 0) break;
    if (character == '\t') {
      const int32_t space = text_drawing::glyph_of(c, font, ' ', "MeasureTextWidth");
      if (space != text_drawing::kNoGlyph)
        sum += text_drawing::glyph_width_units(c, font, space) * ldf(c, text_drawing::kTabFactor);
      continue;
    }
    const int32_t g = text_drawing::glyph_of(c, font, character, "MeasureTextWidth");
    if (g != text_drawing::kNoGlyph) sum += text_drawing::glyph_width_units(c, font, g);
  }
  return sum * ldf(c, kTextScale) * ldf(c, text_drawing::kGlyphWidthFactor);
}

}  // namespace recomp::engine
