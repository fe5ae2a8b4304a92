// Fonts: a keyword text file with a 256-entry character map and glyph table, read once per name
// into a slot of the fixed font table, and the shader that draws the font's glyph sheet.
#include <cstring>

#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/renderer/backend/draw2d.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/shaders/shaders.h"
#include "engine/services.h"
#include "modules/crt/api.h"
#include "modules/framework/text.h"
#include "modules/framework/tokenizer.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {

namespace font_files {

using Crt = crt::api<crt::EngineCrt>;

constexpr uint32_t kZeroThreshold = kFloatZero;     // float
constexpr uint32_t kGlyphScale = kRampColumnScale;  // double: every glyph value's factor
constexpr int32_t kTextColorSource = 15;            // the 2D colour and alpha, so text takes kDrawColor
constexpr int32_t kTextAlphaSource = 16;

bool same_text(CpuContext& c, uint32_t a, uint32_t b) {
  return call_c<int32_t, fw::kCompareTextNoCase<EngineFw>>(c, a, b) == 0;
}

// Unset: equal to the threshold, or not a number.
bool unset(CpuContext& c, uint32_t field) {
  const x87::Order order = x87::cmp(ldf(c, field), ldf(c, kZeroThreshold));
  return order == x87::Order::Equal || order == x87::Order::Unordered;
}

// The file's tokens, read through a guest word holding the text position (0 once used up).
class Reader {
 public:
  Reader(CpuContext& c, uint32_t font, uint32_t name, uint32_t buffer)
      : c_(c), font_(font), name_(name), cursor_(c, 4) {
    w32(c, cursor_.address(), buffer);
  }

  // False on an error, which ends the reading at once.
  bool read_all() {
    while (r32(c_, cursor_.address()) != 0) {
      const uint32_t token = next();
      if (r8(c_, token) == 0) return true;
      if (same_text(c_, token, kFontIgnoredKeyword)) continue;
      if (same_text(c_, token, kFontCharMapKeyword)) {
        if (!char_map()) return false;
      } else if (same_text(c_, token, kFontGlyphsKeyword)) {
        if (!glyphs()) return false;
      } else if (same_text(c_, token, kFontHeightKeyword)) {
        stf(c_, font_ + FontRecord::kHeight, Crt::atof(c_, next()));
      } else if (same_text(c_, token, kFontTScaleKeyword)) {
        stf(c_, font_ + FontRecord::kTScale, Crt::atof(c_, next()));
      } else {
        renderer_print(c_, 3, kFontUnknownTokenFormat, token, name_);
        return false;
      }
    }
    return true;
  }

 private:
  uint32_t next() { return call_c<uint32_t, fw::kReadTextToken<EngineFw>>(c_, cursor_.address()); }
  bool expect(uint32_t text) { return same_text(c_, next(), text); }

  bool char_map() {
    if (!expect(kBlockOpenText)) return false;
    for (int32_t k = 0; k < FontRecord::kGlyphCount; ++k) {
      const uint32_t token = next();
      if (r8(c_, token) == 0) return false;
      w32(c_, font_ + FontRecord::kCharMap + 4 * static_cast<uint32_t>(k), static_cast<uint32_t>(Crt::atoi(c_, token)));
    }
    return expect(kBlockCloseText);
  }

  bool glyphs() {
    if (!expect(kBlockOpenText)) return false;
    const double scale = load<double>(c_, kGlyphScale);
    for (int32_t k = 0; k < FontRecord::kGlyphCount; ++k) {
      if (unset(c_, font_ + FontRecord::kTScale)) {
        renderer_print(c_, 3, kFontGlyphsBeforeScaleFormat, name_);
        return false;
      }
      if (!expect(kBlockOpenText)) return false;
      const uint32_t glyph = font_ + FontRecord::glyph(k);
      const double t_scale = ldf(c_, font_ + FontRecord::kTScale);
      stf(c_, glyph + FontGlyph::kS, Crt::atof(c_, next()) * scale);
      stf(c_, glyph + FontGlyph::kT, Crt::atof(c_, next()) * t_scale * scale);
      stf(c_, glyph + FontGlyph::kDs, Crt::atof(c_, next()) * scale);
      stf(c_, glyph + FontGlyph::kDt, Crt::atof(c_, next()) * t_scale * scale);
      if (!expect(kBlockCloseText)) return false;
    }
    return expect(kBlockCloseText);
  }

  CpuContext& c_;
  uint32_t font_;
  uint32_t name_;
  Local cursor_;
};

// The length of a guest text, counted no further than `limit`.
uint32_t bounded_length(CpuContext& c, uint32_t text, uint32_t limit) {
  uint32_t n = 0;
  while (n < limit && r8(c, text + n) != 0) ++n;
  return n;
}

}  // namespace font_files

uint32_t LoadFont(CpuContext& c, uint32_t name) {
  const auto count = static_cast<int32_t>(r32(c, kFontCount));
  for (int32_t i = 0; i < count; ++i)
    if (font_files::same_text(c, name, FontRecord::slot(i) + FontRecord::kName)) return FontRecord::slot(i);
  if (count >= kMaxFonts) {
    renderer_print(c, 3, kFontTableFullFormat, name);
    return 0;
  }
  // The guest code copies the name into the record without a bound; a name that does not fit is
  // refused as a font that cannot be found.
  const uint32_t length = font_files::bounded_length(c, name, FontRecord::kNameSize);
  if (length >= FontRecord::kNameSize) {
    note_mended("LoadFont", "a name of 256 or more characters refused");
    renderer_print(c, 3, kFontMissingFormat, name);
    return 0;
  }
  const uint32_t file_name = call_c<uint32_t, fw::kFormatToStaticBuffer<EngineFw>>(c, kFontFileFormat, name);
  Local buffer_cell(c, 4);
  const int32_t loaded = call_renderer_import<int32_t>(c, renderer_import::kLoadFile, file_name, buffer_cell.address());
  if (loaded == -1) {
    renderer_print(c, 3, kFontMissingFormat, name);
    return 0;
  }
  const uint32_t font = FontRecord::slot(count);
  w32(c, font + FontRecord::kHeight, 0);
  w32(c, font + FontRecord::kTScale, 0);
  std::memmove(guest_span(c, font + FontRecord::kName, length + 1), guest_span(c, name, length + 1), length + 1);
  const uint32_t buffer = r32(c, buffer_cell.address());
  bool read = true;
  if (buffer != 0) read = font_files::Reader(c, font, name, buffer).read_all();
  call_c<void, kRegisterFontShader>(c, font);
  const bool sized =
      !font_files::unset(c, font + FontRecord::kHeight) && !font_files::unset(c, font + FontRecord::kTScale);
  call_renderer_import(c, renderer_import::kFreeFile, buffer);
  if (!read || !sized) {
    renderer_print(c, 3, kFontLoadFailedFormat, name);
    return 0;
  }
  w32(c, kFontCount, static_cast<uint32_t>(count + 1));
  return font;
}

void RegisterFontShader(CpuContext& c, uint32_t font) {
  const uint32_t sequence = r32(c, kRegistrationSequence);
  // Images the lookup finds or makes carry -1, so no registration pass releases them.
  w32(c, kRegistrationSequence, 0xffffffffu);
  Local shader_name(c, kShaderNameSize);
  call_c<uint32_t, fw::kFormatString<EngineFw>>(c, shader_name.address(), static_cast<int32_t>(kShaderNameSize),
                                                kFontShaderNameFormat, font + FontRecord::kName);
  const uint32_t shader = call_c<uint32_t>(c, service::kLookUpShader, shader_name.address(), -1, 0, 0, 0);
  w32(c, font + FontRecord::kShader, shader);
  w32(c, kRegistrationSequence, sequence);
  if (shader == 0) renderer_error(c, "RegisterFontShader", 1, kFontShaderMissingFormat, shader_name.address());
  const auto stages = static_cast<int32_t>(r32(c, shader + ShaderRecord::kNumStages));
  for (int32_t k = 0; k < stages; ++k) {
    const uint32_t stage = r32(c, shader + ShaderRecord::kStages + 4 * static_cast<uint32_t>(k));
    if (stage == 0 || r32(c, stage + ShaderStage::kInUse) == 0) continue;
    w32(c, stage + ShaderStage::kColorSource, static_cast<uint32_t>(font_files::kTextColorSource));
    w32(c, stage + ShaderStage::kAlphaSource, static_cast<uint32_t>(font_files::kTextAlphaSource));
  }
  w32(c, font + FontRecord::kRegistrationStamp, r32(c, kRegistrationSequence));
}

}  // namespace recomp::engine
