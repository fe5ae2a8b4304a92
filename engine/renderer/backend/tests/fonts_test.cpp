// Fonts read from files the tests write, their shader registration, and text drawn into the batch
// and measured.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/globals.h"
#include "engine/renderer/backend/backend.h"
#include "engine/renderer/backend/draw2d.h"
#include "engine/renderer/backend/tests/draw2d_guest.h"
#include "engine/renderer/shaders/shaders.h"

namespace recomp::engine::testing {
namespace font_tests {

// The image's texts as these tests word them (each short of the next known address).
void seed_font_texts(Draw2DGuest& d) {
  const std::pair<uint32_t, const char*> texts[] = {
      {kFontHeightKeyword, "height"},
      {kBlockOpenText, "{"},
      {kBlockCloseText, "}"},
      {kFontLoadFailedFormat, "font %s failed"},
      {kFontUnknownTokenFormat, "unknown %s in %s"},
      {kFontGlyphsBeforeScaleFormat, "glyphs before tscale in %s"},
      {kFontTScaleKeyword, "tscale"},
      {kFontGlyphsKeyword, "glyphs"},
      {kFontCharMapKeyword, "charmap"},
      {kFontIgnoredKeyword, "ignore"},
      {kFontMissingFormat, "no font %s"},
      {kFontFileFormat, "fonts/%s.fnt"},
      {kFontTableFullFormat, "too many fonts: %s"},
      {kFontShaderMissingFormat, "no shader %s"},
      {kFontShaderNameFormat, "fonts/%s"},
  };
  for (const auto& [address, text] : texts) d.g.text(address, text);
}

std::string char_map(const std::map<int, int>& entries, int count = 256) {
  std::string out = "charmap\n{\n";
  for (int k = 0; k < count; ++k) {
    const auto it = entries.find(k);
    out += std::to_string(it == entries.end() ? -1 : it->second) + (k % 16 == 15 ? "\n" : " ");
  }
  return out + "}\n";
}

std::string glyph_table(const std::map<int, std::array<int, 4>>& entries) {
  std::string out = "glyphs {\n";
  for (int k = 0; k < 256; ++k) {
    const auto it = entries.find(k);
    const std::array<int, 4> v = it == entries.end() ? std::array<int, 4>{0, 0, 0, 0} : it->second;
    out += "  { " + std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]) + " " +
           std::to_string(v[3]) + " }\n";
  }
  return out + "}\n";
}

class FontFiles : public ::testing::Test {
 protected:
  FontFiles() {
    seed_font_texts(d);
    d.g.f64(kRampColumnScale, 0.5);  // the glyph scale
    d.set(kRegistrationSequence, 7);
    shader = d.shader_with_picture(256, 256, 256, 256);
    unused_stage = d.cleared(ShaderStage::kSize);
    w32(d.c, shader + ShaderRecord::kNumStages, 2);
    w32(d.c, shader + ShaderRecord::kStages + 4, unused_stage);
    d.routine(service::kLookUpShader, "LookUpShader", 5, [this](CpuContext& cx) {
      looked_up.push_back(d.g.text_at(arg(cx, 1)));
      sequence_during_lookup.push_back(static_cast<int32_t>(r32(cx, kRegistrationSequence)));
      return shader;
    });
    d.print_words = 2;
  }

  uint32_t load(const std::string& name) { return d.g.call_c<uint32_t>(kLoadFont.address, d.g.put_text(name)); }
  int32_t font_count() { return static_cast<int32_t>(d.word(kFontCount)); }

  Draw2DGuest d;
  uint32_t shader = 0, unused_stage = 0;
  std::vector<std::string> looked_up;
  std::vector<int32_t> sequence_during_lookup;
};

TEST_F(FontFiles, LoadsOncePerNameInAnyCase) {
  d.files["fonts/Small.fnt"] = "Height 12\nTSCALE 2\n" + char_map({{'A', 3}, {'B', 255}}) +
                               glyph_table({{3, {10, 20, 30, 40}}, {255, {1, 1, 1, 1}}}) + "ignore\n";
  const uint32_t font = load("Small");
  ASSERT_EQ(font, FontRecord::slot(0));
  EXPECT_EQ(font_count(), 1);
  EXPECT_EQ(d.g.text_at(font + FontRecord::kName), "Small");
  EXPECT_EQ(static_cast<int32_t>(d.word(font + FontRecord::kCharMap + 4 * 'A')), 3);
  EXPECT_EQ(static_cast<int32_t>(d.word(font + FontRecord::kCharMap + 4 * 'B')), 255);
  EXPECT_EQ(static_cast<int32_t>(d.word(font + FontRecord::kCharMap)), -1);
  // s and ds times the glyph scale; t and dt also times tScale.
  const uint32_t glyph = font + FontRecord::glyph(3);
  EXPECT_EQ(as_float_word(d.word(glyph + FontGlyph::kS)), 5.0f);
  EXPECT_EQ(as_float_word(d.word(glyph + FontGlyph::kT)), 20.0f);
  EXPECT_EQ(as_float_word(d.word(glyph + FontGlyph::kDs)), 15.0f);
  EXPECT_EQ(as_float_word(d.word(glyph + FontGlyph::kDt)), 40.0f);
  EXPECT_EQ(as_float_word(d.word(font + FontRecord::kHeight)), 12.0f);

  // The shader: looked up under a stamp of -1, then the font stamped with the restored counter;
  // the stage in use draws in the 2D colour, the unused one is left alone.
  EXPECT_EQ(looked_up, (std::vector<std::string>{"fonts/Small"}));
  EXPECT_EQ(d.of("LookUpShader")[0].args, (std::vector<uint32_t>{d.of("LookUpShader")[0].args[0], 0xffffffffu, 0, 0, 0}));
  EXPECT_EQ(sequence_during_lookup, (std::vector<int32_t>{-1}));
  EXPECT_EQ(d.word(kRegistrationSequence), 7u);
  EXPECT_EQ(d.word(font + FontRecord::kShader), shader);
  EXPECT_EQ(d.word(font + FontRecord::kRegistrationStamp), 7u);
  const uint32_t stage = d.word(shader + ShaderRecord::kStages);
  EXPECT_EQ(d.word(stage + ShaderStage::kColorSource), 15u);
  EXPECT_EQ(d.word(stage + ShaderStage::kAlphaSource), 16u);
  EXPECT_EQ(d.word(unused_stage + ShaderStage::kColorSource), 0u);
  EXPECT_EQ(d.freed.size(), 1u);
  EXPECT_TRUE(d.prints.empty());

  EXPECT_EQ(load("SMALL"), font);
  EXPECT_EQ(d.files_asked.size(), 1u);
  EXPECT_EQ(font_count(), 1);
}

TEST_F(FontFiles, FaultyFilesFailAndLeaveTheSlotFree) {
  const std::string sized = "height 8 tscale 1\n";
  struct Case {
    const char* what;
    std::string file;
    std::vector<uint32_t> printed;
  };
  const std::vector<Case> cases = {
      {"no height", "tscale 1\n" + char_map({}), {kFontLoadFailedFormat}},
      {"glyphs before tscale", "height 8\n" + glyph_table({}), {kFontGlyphsBeforeScaleFormat, kFontLoadFailedFormat}},
      {"255 integers, then the closing token", sized + char_map({}, 255), {kFontLoadFailedFormat}},
      {"the text ends inside the map", sized + "charmap { 1 2 3", {kFontLoadFailedFormat}},
      {"no opening token", sized + "glyphs ( }", {kFontLoadFailedFormat}},
      {"empty", "", {kFontLoadFailedFormat}},
      {"only the ignored keyword", "ignore", {kFontLoadFailedFormat}},
      {"a token that is no keyword", sized + "bold", {kFontUnknownTokenFormat, kFontLoadFailedFormat}},
  };
  for (const Case& k : cases) {
    d.prints.clear();
    d.freed.clear();
    looked_up.clear();
    d.files["fonts/bad.fnt"] = k.file;
    EXPECT_EQ(load("bad"), 0u) << k.what;
    EXPECT_EQ(d.printed(), k.printed) << k.what;
    EXPECT_EQ(font_count(), 0) << k.what;
    EXPECT_EQ(d.freed.size(), 1u) << k.what;
    EXPECT_EQ(looked_up.size(), 1u) << k.what;  // the shader is registered whatever the reading found
  }
  EXPECT_EQ(d.files_asked.size(), cases.size());  // each load read the file again
  const Print unknown = d.prints[0];
  EXPECT_EQ(d.g.text_at(unknown.args[0]), "bold");
  EXPECT_EQ(d.g.text_at(unknown.args[1]), "bad");
}

TEST_F(FontFiles, RefusalsReadNoFile) {
  struct Case {
    const char* what;
    std::string name;
    int32_t count;
    uint32_t printed;
    size_t asked;
  };
  const std::vector<Case> cases = {
      {"no such file", "missing", 0, kFontMissingFormat, 1},
      {"255 fonts loaded", "another", 255, kFontTableFullFormat, 0},
      {"a 300-character name", std::string(300, 'n'), 0, kFontMissingFormat, 0},
      {"a 256-character name", std::string(256, 'n'), 0, kFontMissingFormat, 0},
  };
  for (const Case& k : cases) {
    d.prints.clear();
    d.files_asked.clear();
    d.set(kFontCount, static_cast<uint32_t>(k.count));
    uint32_t font = 1;
    const std::string trace = d.g.trace_of([&] { font = load(k.name); });
    EXPECT_EQ(font, 0u) << k.what;
    EXPECT_EQ(d.printed(), (std::vector<uint32_t>{k.printed})) << k.what;
    EXPECT_EQ(d.files_asked.size(), k.asked) << k.what;
    EXPECT_EQ(font_count(), k.count) << k.what;
    EXPECT_EQ(trace.find("LoadFont: a name of 256") != std::string::npos, k.name.size() >= 256) << k.what;
    EXPECT_EQ(d.g.text_at(FontRecord::slot(0) + FontRecord::kName), "") << k.what;
  }
  EXPECT_TRUE(d.freed.empty());
  EXPECT_TRUE(looked_up.empty());
}

// A font laid out in slot 0 by hand, with factors that show each one's place.
class TextDrawing : public FontFiles {
 protected:
  TextDrawing() {
    d.g.f32(kTextHeightScale, 1.5f);
    d.g.f32(kTextScale, 2.0f);
    d.g.f32(kRampColumns, 0.5f);  // the glyph width factor
    d.g.f32(kHighestGamma, 4.0f);  // the tab factor
    d.g.f32(kTextDepth, 0.25f);
    font = FontRecord::slot(0);
    for (uint32_t k = 0; k < 256; ++k) w32(d.c, font + FontRecord::kCharMap + 4 * k, 0xffffffffu);
    d.g.f32(font + FontRecord::kHeight, 10.0f);  // line height 30
    glyph('A', 0, 0.25f, 0.5f, 10.0f, 0.125f);   // width 10
    glyph('B', 1, 0.0f, 0.0f, 6.0f, 1.0f);       // width 6
    glyph(' ', 2, 0.0f, 0.0f, 1.0f, 1.0f);       // width 1, tab 4
    w32(d.c, font + FontRecord::kCharMap + 4 * 'x', 300);
    d.set(font + FontRecord::kShader, shader);
    d.set(font + FontRecord::kRegistrationStamp, 7);
  }
  void glyph(int character, int32_t g, float s, float t, float ds, float dt) {
    w32(d.c, font + FontRecord::kCharMap + 4 * static_cast<uint32_t>(character), static_cast<uint32_t>(g));
    const uint32_t at = font + FontRecord::glyph(g);
    d.g.f32(at + FontGlyph::kS, s);
    d.g.f32(at + FontGlyph::kT, t);
    d.g.f32(at + FontGlyph::kDs, ds);
    d.g.f32(at + FontGlyph::kDt, dt);
  }
  void draw(const std::string& text, int32_t maximum) {
    d.calls.clear();
    d.g.call_c<void>(kDrawText.address, font, d.g.put_text(text), 100.0f, 50.0f, maximum);
  }
  // The top-left corner of each quad in the batch.
  std::vector<std::pair<float, float>> quads() {
    std::vector<std::pair<float, float>> out;
    const uint32_t n = d.word(TessellationBuffer::at(TessellationBuffer::kNumVertexes));
    for (uint32_t v = 0; v < n; v += 4) {
      const uint32_t p = TessellationBuffer::at(TessellationBuffer::kPositions) + 16 * v;
      out.push_back({as_float_word(d.word(p)), as_float_word(d.word(p + 4))});
    }
    return out;
  }
  double measure(const std::string& text) {
    return d.g.call_c<double>(kMeasureTextWidth.address, font, d.g.put_text(text));
  }
  uint32_t font = 0;
};

TEST_F(TextDrawing, OneGlyphIsAFullHeightQuadOfItsTextureRectangle) {
  draw("A", -1);
  EXPECT_EQ(d.names(), (std::vector<std::string>{"SubmitCommandList", "StartBatch", "EnsureBatchRoom", "FlushBatch"}));
  EXPECT_EQ(d.of("StartBatch")[0].args, (std::vector<uint32_t>{shader, 0}));
  EXPECT_EQ(d.of("EnsureBatchRoom")[0].args, (std::vector<uint32_t>{4, 6}));
  const float expected[4][5] = {
      {100, 50, 0.25f, 0.25f, 0.5f}, {110, 50, 0.25f, 10.25f, 0.5f}, {100, 80, 0.25f, 0.25f, 0.625f},
      {110, 80, 0.25f, 10.25f, 0.625f}};
  for (uint32_t v = 0; v < 4; ++v) {
    const uint32_t p = TessellationBuffer::at(TessellationBuffer::kPositions) + 16 * v;
    const uint32_t t = TessellationBuffer::at(TessellationBuffer::kTexCoords) + 16 * v;
    const float got[5] = {as_float_word(d.word(p)), as_float_word(d.word(p + 4)), as_float_word(d.word(p + 8)),
                          as_float_word(d.word(t)), as_float_word(d.word(t + 4))};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(got[k], expected[v][k]) << "vertex " << v << " value " << k;
  }
  std::vector<uint32_t> indexes;
  for (uint32_t i = 0; i < 6; ++i) indexes.push_back(d.word(TessellationBuffer::at(TessellationBuffer::kIndexes) + 4 * i));
  EXPECT_EQ(indexes, (std::vector<uint32_t>{0, 1, 2, 1, 3, 2}));
  EXPECT_EQ(d.word(TessellationBuffer::at(TessellationBuffer::kNumIndexes)), 6u);
}

TEST_F(TextDrawing, CharactersAdvanceAndBreakLines) {
  struct Case {
    const char* what;
    std::string text;
    int32_t maximum;
    std::vector<std::pair<float, float>> quads;
  };
  const std::vector<Case> cases = {
      {"two glyphs", "AB", -1, {{100, 50}, {110, 50}}},
      {"maximum 3 of six", "ABABAB", 3, {{100, 50}, {110, 50}, {116, 50}}},
      {"maximum 0", "AB", 0, {}},
      {"line feed", "A\nB", -1, {{100, 50}, {100, 80}}},
      {"two line feeds", "A\n\nB", -1, {{100, 50}, {100, 110}}},
      {"carriage return", "AB\rA", -1, {{100, 50}, {110, 50}, {100, 50}}},
      {"no glyph, no advance", "A?B", -1, {{100, 50}, {110, 50}}},
      {"a tab advances four space widths", "A\tB", -1, {{100, 50}, {114, 50}}},
      {"a map entry of 300 counts as none", "AxB", -1, {{100, 50}, {110, 50}}},
  };
  for (const Case& k : cases) {
    draw(k.text, k.maximum);
    EXPECT_EQ(quads(), k.quads) << k.what;
    EXPECT_EQ(d.of("EnsureBatchRoom").size(), k.quads.size()) << k.what;
    EXPECT_EQ(d.of("StartBatch").size(), 1u) << k.what;
    EXPECT_EQ(d.names().back(), "FlushBatch") << k.what;
  }
  w32(d.c, font + FontRecord::kCharMap + 4 * ' ', 0xffffffffu);
  draw("A\tB", -1);
  EXPECT_EQ(quads(), (std::vector<std::pair<float, float>>{{100, 50}, {110, 50}})) << "a tab without a space glyph";
  const std::string trace = d.g.trace_of([&] { draw("x", -1); });
  EXPECT_NE(trace.find("DrawText: a character map entry outside 0-255"), std::string::npos) << trace;
}

TEST_F(TextDrawing, ANullFontDoesNothingAndAMovedCounterRegistersTheShaderAgain) {
  d.calls.clear();
  d.g.call_c<void>(kDrawText.address, 0u, d.g.put_text("AB"), 0.0f, 0.0f, -1);
  EXPECT_TRUE(d.calls.empty());

  const uint32_t renewed = d.shader_with_picture(8, 8, 8, 8);
  shader = renewed;
  d.set(kRegistrationSequence, 8);
  draw("A", -1);
  EXPECT_EQ(looked_up, (std::vector<std::string>{"fonts/"}));  // the hand-made font has no name
  EXPECT_EQ(d.of("StartBatch")[0].args[0], renewed);
  EXPECT_EQ(d.word(font + FontRecord::kRegistrationStamp), 8u);
  draw("A", -1);
  EXPECT_EQ(looked_up.size(), 1u);
}

TEST_F(TextDrawing, HeightAndWidthFollowTheFactors) {
  EXPECT_EQ(d.g.call_c<double>(kGetFontHeight.address, font), 30.0);
  EXPECT_EQ(d.g.call_c<double>(kGetFontHeight.address, 0u), 0.0);
  EXPECT_EQ(d.g.call_c<double>(kMeasureTextWidth.address, 0u, d.g.put_text("AB")), 0.0);
  struct Case {
    std::string text;
    double width;
  };
  w32(d.c, font + FontRecord::kCharMap + 4 * '\n', 1);  // measured like any character
  for (const Case& k : std::vector<Case>{{"", 0}, {"AB", 16}, {"A\tB", 20}, {"A\n", 16}, {"A?x", 10}}) {
    EXPECT_EQ(measure(k.text), k.width) << k.text;
  }
}

}  // namespace font_tests
}  // namespace recomp::engine::testing
