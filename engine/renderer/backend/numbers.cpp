// Numbers written into the world as debug lines: a vector font of twelve glyphs laid out along
// the view's left axis and standing along its up axis, centred on a point.
#include <string>

#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/renderer/backend/batches.h"
#include "engine/renderer/backend/batches_internal.h"
#include "engine/renderer/view/view.h"
#include "engine/services.h"
#include "modules/crt/api.h"
#include "modules/framework/math.h"
#include "modules/framework/text.h"

namespace recomp::engine {

namespace numbers {

using Crt = crt::api<crt::EngineCrt>;

constexpr uint32_t kGlyphTable = 0x4fa51c;    // int32[12][8]: segment numbers, 0 ends a glyph
constexpr uint32_t kSegmentTable = 0x4fa69c;  // float[][4]: x1, y1, x2, y2 in glyph units; 0 unused
constexpr uint32_t kGlyphAdvance = 0x4d5f90;  // float
constexpr uint32_t kSideFactor = kJoystickAxisLowest;  // float: scales the view's left axis
constexpr uint32_t kDecimalsFormat = 0x4fa76c;
constexpr uint32_t kWholeNumberFormat = kStringNumberFormat;
constexpr uint32_t kViewLeft = kCurrentView + ViewRecord::kView + Orientation::kAxis + 12;
constexpr uint32_t kViewUp = kCurrentView + ViewRecord::kView + Orientation::kAxis + 24;
constexpr int32_t kGlyphs = 12;

// out = base + a * u + b * v, component by component in that order.
void combine(CpuContext& c, uint32_t out, uint32_t base, double a, uint32_t u, double b, uint32_t v) {
  for (uint32_t k = 0; k < 12; k += 4) stf(c, out + k, ldf(c, base + k) + a * ldf(c, u + k) + b * ldf(c, v + k));
}

void scale(CpuContext& c, uint32_t v, double by) {
  for (uint32_t k = 0; k < 12; k += 4) stf(c, v + k, ldf(c, v + k) * by);
}

uint32_t format_static(CpuContext& c, uint32_t format, auto value) {
  return fw::format_to_static<EngineFw, EngineFw::kText.format_to_static>(c, format, value);
}

std::string read_text(const CpuContext& c, uint32_t at) {
  std::string out;
  for (char ch; (ch = static_cast<char>(r8(c, at))) != 0; ++at) out.push_back(ch);
  return out;
}

int32_t glyph_of(char ch) {
  if (ch == '.') return 10;
  if (ch == '-') return 11;
  return ch - '0';
}

}  // namespace numbers

void DrawWorldNumber(CpuContext& c, uint32_t position, float value, float size, float red, float green, float blue,
                     int32_t decimals) {
  using namespace numbers;
  Local across(c, 12), up(c, 12), centre(c, 12), start(c, 12), end(c, 12), zero(c, 12);
  for (uint32_t k = 0; k < 12; k += 4) {
    stf(c, across.address() + k, ldf(c, kViewLeft + k) * ldf(c, kSideFactor));
    w32(c, up.address() + k, r32(c, kViewUp + k));
    w32(c, zero.address() + k, 0);
  }
  call_c<double, fw::kVec3MakeUnit<EngineFw>>(c, across.address());
  call_c<double, fw::kVec3MakeUnit<EngineFw>>(c, up.address());
  scale(c, across.address(), size);
  scale(c, up.address(), size);

  uint32_t text;
  if (decimals > 0) {
    Local format(c, 20), args(c, 4);
    w32(c, args.address(), static_cast<uint32_t>(decimals));
    Crt::sprintf(c, format.address(), kDecimalsFormat, VaArgs{args.address()});
    text = format_static(c, format.address(), static_cast<double>(value));
  } else {
    const int32_t whole = batches::truncate(c, value);
    text = format_static(c, kWholeNumberFormat, whole);
  }
  const std::string copy = read_text(c, text);
  const auto n = static_cast<int32_t>(copy.size());

  combine(c, centre.address(), position, static_cast<float>(5 - 5 * n), across.address(), 0.0, zero.address());
  const double advance = ldf(c, kGlyphAdvance);
  for (const char ch : copy) {
    const int32_t q = glyph_of(ch);
    if (q < 0 || q >= kGlyphs) {
      // The guest code would read past the glyph table (a non-finite value's text).
      note_mended("DrawWorldNumber", "a character without a glyph draws nothing");
    } else {
      for (uint32_t j = 0; j < 8; ++j) {
        const uint32_t k = r32(c, kGlyphTable + 32 * static_cast<uint32_t>(q) + 4 * j);
        if (k == 0) break;
        const uint32_t segment = kSegmentTable + 16 * k;
        combine(c, start.address(), centre.address(), ldf(c, segment), across.address(), ldf(c, segment + 4),
                up.address());
        combine(c, end.address(), centre.address(), ldf(c, segment + 8), across.address(), ldf(c, segment + 12),
                up.address());
        call_c<void, kAddDebugPrimitive>(c, start.address(), end.address(), red, green, blue, 1.0f);
      }
    }
    combine(c, centre.address(), centre.address(), advance, across.address(), 0.0, zero.address());
  }
}

}  // namespace recomp::engine
