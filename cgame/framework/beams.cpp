#include "cgame/framework/beams.h"

#include <array>
#include <bit>
#include <cmath>

#include "runtime/src/cpu/instructions.h"

namespace recomp::cgame {

namespace {

using Vec = std::array<double, 3>;

constexpr uint32_t kTraceResultSize = 60;
constexpr uint32_t kTraceEndPosition = 12;  // Vec3 in the trace result
constexpr uint32_t kTraceContents = 0x6180001;

uint32_t record_at(uint32_t k) { return kTimedRecords + TimedRecord::kSize * k; }

uint32_t service(const CpuContext& c, uint32_t slot) { return fw::service_slot(c, CgameFw::kServiceTable, slot); }

// The low byte of a product truncated toward zero, as the module's conversion gives it: NaN and
// huge values come out as the integer indefinite, never as a C++ cast (undefined there).
uint8_t truncated_byte(const CpuContext& c, double value) {
  return static_cast<uint8_t>(x87_truncate_to_int64(c, value));
}

// A record's name against a text, byte for byte.
bool same_text(const CpuContext& c, uint32_t a, uint32_t b) {
  for (;; ++a, ++b) {
    const uint8_t x = r8(c, a);
    if (x != r8(c, b)) return false;
    if (x == 0) return true;
  }
}

Vec load_vec(const CpuContext& c, uint32_t a) { return {ldf(c, a), ldf(c, a + 4), ldf(c, a + 8)}; }

// Each coordinate rounded to single precision, as the module's vectors hold them.
Vec single(const Vec& v) {
  return {static_cast<double>(static_cast<float>(v[0])), static_cast<double>(static_cast<float>(v[1])),
          static_cast<double>(static_cast<float>(v[2]))};
}
Vec add(const Vec& a, const Vec& b) { return single({a[0] + b[0], a[1] + b[1], a[2] + b[2]}); }
Vec sub(const Vec& a, const Vec& b) { return single({a[0] - b[0], a[1] - b[1], a[2] - b[2]}); }
Vec scale(const Vec& a, double k) { return single({a[0] * k, a[1] * k, a[2] * k}); }

void store_vec(CpuContext& c, uint32_t a, const Vec& v) {
  stf(c, a, v[0]);
  stf(c, a + 4, v[1]);
  stf(c, a + 8, v[2]);
}

void put_vertex(CpuContext& c, uint32_t vertex, const Vec& position, double t) {
  store_vec(c, vertex + PolygonVertex::kPosition, position);
  stf(c, vertex + PolygonVertex::kT, t);
}

}  // namespace

void TimedRecords::Add(CpuContext& c, uint32_t start, uint32_t direction, int32_t owner, uint32_t draw_value,
                       float start_alpha, uint32_t value44, uint32_t flags, float length, int32_t life,
                       uint32_t force_new, uint32_t end, int32_t value64, int32_t value60, uint32_t value72,
                       int32_t fade_time, uint32_t period, uint32_t shader_name, uint32_t colour, uint32_t value96,
                       uint32_t value100, uint32_t blink_interval, float end_alpha, uint32_t value120, uint32_t name) {
  std::array<uint32_t, 3> end_words{};
  if (end != 0) {
    for (uint32_t i = 0; i < 3; ++i) end_words[i] = r32(c, end + 4 * i);
  } else {
    Local result(c, kTraceResultSize);
    Local target(c, 12);
    for (uint32_t i = 0; i < 3; ++i)
      stf(c, target.address() + 4 * i, length * ldf(c, direction + 4 * i) + ldf(c, start + 4 * i));
    call_c(c, BeamServices::kTraceWorld, result.address(), start, kOriginVector, kOriginVector, target.address(), 0,
           kTraceContents, 0, 1, kBeamTraceLabel);
    for (uint32_t i = 0; i < 3; ++i) end_words[i] = r32(c, result.address() + kTraceEndPosition + 4 * i);
  }

  const int32_t now = static_cast<int32_t>(r32(c, kClientTime));
  uint32_t rec = 0;
  bool refresh = false;
  if (force_new == 0 && name != 0) {
    for (uint32_t k = 0; k < TimedRecord::kCount && rec == 0; ++k) {
      const uint32_t r = record_at(k);
      const uint32_t text = r32(c, r32(c, r + TimedRecord::kName));
      if (static_cast<int32_t>(r32(c, r + TimedRecord::kOwner)) == owner && same_text(c, text, name)) rec = r;
    }
    refresh = rec != 0;
  }
  if (rec == 0) {
    for (uint32_t k = 0; k < TimedRecord::kCount && rec == 0; ++k)
      if (static_cast<int32_t>(r32(c, record_at(k) + TimedRecord::kEndTime)) < now) rec = record_at(k);
  }
  if (rec == 0) return;  // the table is full: the beam is dropped

  using R = TimedRecord;
  const uint32_t alpha_bits = std::bit_cast<uint32_t>(start_alpha);
  auto shader = [&] { return call_c<uint32_t>(c, service(c, BeamServices::kRegisterShaderSlot), shader_name); };
  if (refresh) {
    // The owner, the name and the drawing routine's own state (+84, +104, +108, +112) stay.
    w32(c, rec + R::kEndTime, static_cast<uint32_t>(now + life));
    w32(c, rec + R::kDrawValue, draw_value);
    stf(c, rec + R::kValue64, static_cast<double>(value64));
    w32(c, rec + R::kFlags, flags);
    w32(c, rec + R::kValue44, value44);
    stf(c, rec + R::kValue60, static_cast<double>(value60));
    w32(c, rec + R::kValue72, value72);
    w32(c, rec + R::kStartAlpha, alpha_bits);
    w32(c, rec + R::kShader, shader());
    stf(c, rec + R::kLife, static_cast<double>(life));
    w32(c, rec + R::kPeriod, period);
    w32(c, rec + R::kValue120, value120);
    w32(c, rec + R::kFadeTime, static_cast<uint32_t>(fade_time));
    w32(c, rec + R::kValue96, value96);
    w32(c, rec + R::kValue100, value100);
  } else {
    w32(c, rec + R::kOwner, static_cast<uint32_t>(owner));
    stf(c, rec + R::kValue64, static_cast<double>(value64));
    w32(c, rec + R::kEndTime, static_cast<uint32_t>(now + life));
    w32(c, rec + R::kValue44, value44);
    stf(c, rec + R::kValue60, static_cast<double>(value60));
    w32(c, rec + R::kDrawValue, draw_value);
    w32(c, rec + R::kStartAlpha, alpha_bits);
    w32(c, rec + R::kFlags, flags);
    w32(c, rec + R::kValue72, value72);
    w32(c, rec + R::kShader, shader());
    w32(c, rec + R::kFadeTime, static_cast<uint32_t>(fade_time));
    w32(c, rec + R::kPeriod, period);
    w32(c, rec + R::kValue96, value96);
    stf(c, rec + R::kLife, static_cast<double>(life));
    w32(c, rec + R::kPeriodTime, 0);
    w32(c, rec + R::kValue100, value100);
    w32(c, rec + R::kBlinkOn, 1);
    w32(c, rec + R::kBlinkInterval, blink_interval);
    w32(c, rec + R::kValue120, value120);
    call_this(c, BeamServices::kAssignText, rec + R::kName, name);
  }

  // Below one (or unordered) the start alpha scales to the alpha byte; at or above, the colour's own.
  uint8_t alpha = 0;
  if (const x87::Order o = x87::cmp(start_alpha, ldf(c, kFloatOne));
      o == x87::Order::Less || o == x87::Order::Unordered)
    alpha = truncated_byte(c, start_alpha * ldf(c, kColourByteScale));
  else
    alpha = r8(c, colour + 3);
  w8(c, rec + R::kColour + 3, alpha);
  for (uint32_t i = 0; i < 3; ++i)
    w8(c, rec + R::kColour + i, truncated_byte(c, alpha * ldf(c, kAlphaByteScale) * r8(c, colour + i)));

  // A fade time of 0 gives an infinity or a NaN, as the guest's division does.
  stf(c, rec + R::kAlphaRate, (static_cast<double>(end_alpha) - start_alpha) / fade_time);
  for (uint32_t i = 0; i < 3; ++i) {
    w32(c, rec + R::kStart + 4 * i, r32(c, start + 4 * i));
    w32(c, rec + R::kEnd + 4 * i, end_words[i]);
  }
}

void TimedRecords::DetachOwner(CpuContext& c, int32_t owner) {
  for (uint32_t k = 0; k < TimedRecord::kCount; ++k) {
    const uint32_t r = record_at(k);
    if (static_cast<int32_t>(r32(c, r + TimedRecord::kOwner)) != owner) continue;
    w32(c, r + TimedRecord::kOwner, static_cast<uint32_t>(TimedRecord::kNoOwner));
    w32(c, r + TimedRecord::kEndTime, 0);
  }
}

void TimedRecords::ShiftTimes(CpuContext& c, int32_t delta) {
  const int32_t now = static_cast<int32_t>(r32(c, kClientTime));
  for (uint32_t k = 0; k < TimedRecord::kCount; ++k) {
    const uint32_t r = record_at(k);
    if (r32(c, r + TimedRecord::kBlinkOn) == 0) continue;
    if (static_cast<int32_t>(r32(c, r + TimedRecord::kPeriodTime)) <= now) continue;
    auto shift = [&](uint32_t at) { w32(c, at, static_cast<uint32_t>(static_cast<int32_t>(r32(c, at)) - delta)); };
    shift(r + TimedRecord::kEndTime);
    shift(r + TimedRecord::kPeriodTime);
    if (r32(c, r + TimedRecord::kBlinkTime) != 0) shift(r + TimedRecord::kBlinkTime);
  }
}

void DrawEntityBeam(CpuContext& c, uint32_t entity) {
  using E = EntityBeamFields;
  const Vec pos = load_vec(c, entity + E::kOrigin);
  const Vec end = load_vec(c, entity + E::kEnd);
  const double drop = ldf(c, entity + E::kDrop);
  const Vec dropped = single({end[0], end[1], end[2] - drop});

  const uint32_t text =
      call_c<uint32_t>(c, BeamServices::kGetStateString, E::kFirstShaderString + r8(c, entity + E::kShaderIndex));
  const uint32_t shader = call_c<uint32_t>(c, service(c, BeamServices::kRegisterShaderSlot), text);
  const int32_t height = call_c<int32_t>(c, service(c, BeamServices::kImageHeightSlot), shader);
  const double h = static_cast<float>(height);

  Local vertexes(c, 4 * PolygonVertex::kSize);
  const uint32_t v0 = vertexes.address();
  auto vertex = [&](uint32_t i) { return v0 + PolygonVertex::kSize * i; };
  for (uint32_t k = 0; k < 4; ++k) {
    const uint8_t byte = truncated_byte(c, ldf(c, entity + E::kColour + 4 * k) * ldf(c, kColourByteScale));
    for (uint32_t i = 0; i < 4; ++i) w8(c, vertex(i) + PolygonVertex::kColour + k, byte);
  }

  // The side vector is perpendicular to both ends as seen from the view, so the quad faces it.
  const Vec view = load_vec(c, kViewOrigin);
  const Vec a = sub(pos, view);
  const Vec b = sub(dropped, view);
  Vec n = single({a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]});
  {
    Local side(c, 12);
    store_vec(c, side.address(), n);
    const double magnitude = call_this<double>(c, BeamServices::kVec3Magnitude, side.address());
    if (const x87::Order o = x87::cmp(magnitude, ldf(c, kFloatZero));
        o != x87::Order::Equal && o != x87::Order::Unordered)
      n = scale(n, ldf(c, kFloatOne) / magnitude);
  }
  const Vec w = scale(n, ldf(c, entity + E::kHalfWidth));

  const Vec along = sub(end, pos);
  const double len = std::sqrt(along[0] * along[0] + along[1] * along[1] + along[2] * along[2]);
  const double t_end = len / h;
  const Vec end_plus = add(end, w);
  const Vec end_minus = sub(end, w);

  put_vertex(c, vertex(0), end_plus, t_end);
  put_vertex(c, vertex(1), add(pos, w), 0.0);
  put_vertex(c, vertex(2), sub(pos, w), 0.0);
  put_vertex(c, vertex(3), end_minus, t_end);
  for (uint32_t i = 0; i < 4; ++i) stf(c, vertex(i) + PolygonVertex::kS, i < 2 ? 1.0 : 0.0);
  const uint32_t value = r32(c, entity + E::kPolygonValue);
  call_c(c, service(c, BeamServices::kAddPolygonSlot), shader, 4, v0, value);

  // A drop continues the beam straight down, the texture running on from where the beam ended.
  if (x87::cmp(drop, ldf(c, kFloatZero)) != x87::Order::Greater) return;
  const double t_drop = (len + drop) / h;
  put_vertex(c, vertex(0), add(dropped, w), t_drop);
  put_vertex(c, vertex(1), end_plus, t_end);
  put_vertex(c, vertex(2), end_minus, t_end);
  put_vertex(c, vertex(3), sub(dropped, w), t_drop);
  call_c(c, service(c, BeamServices::kAddPolygonSlot), shader, 4, v0, value);
}

std::vector<DispatchEntry> beam_entries() {
  return {kTimedRecordsAdd, kTimedRecordsDetachOwner, kTimedRecordsShiftTimes, kDrawEntityBeam};
}

}  // namespace recomp::cgame
