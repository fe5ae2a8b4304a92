// Tests of the timed beam records and entity beams.
#include "cgame/framework/beams.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "modules/framework/testing/module_guest.h"

namespace recomp::cgame {
namespace {

using fw::testing::ModuleGuest;
using R = TimedRecord;

constexpr int32_t kNow = 10000;
constexpr float kAlphaScale = 1.0f / 255.0f;

uint32_t record(uint32_t k) { return kTimedRecords + R::kSize * k; }

// Arguments of TimedRecords::Add, with values that every test may change.
struct AddArgs {
  uint32_t start = 0, direction = 0;
  int32_t owner = 5;
  uint32_t draw_value = 0x11;
  float start_alpha = 1.0f;
  uint32_t value44 = 0x44;
  uint32_t flags = 0x2;
  float length = 100.0f;
  int32_t life = 500;
  uint32_t force_new = 0, end = 0;
  int32_t value64 = 64, value60 = -60;
  uint32_t value72 = 0x72;
  int32_t fade_time = 250;
  uint32_t period = 0x88;
  uint32_t shader_name = 0, colour = 0;
  uint32_t value96 = 0x96, value100 = 0x100, blink_interval = 0x108;
  float end_alpha = 0.0f;
  uint32_t value120 = 0x120;
  uint32_t name = 0;
};

struct Polygon {
  uint32_t shader, count, value;
  std::array<uint8_t, 4 * PolygonVertex::kSize> vertexes;
  float at(uint32_t vertex, uint32_t field) const {
    float f;
    std::memcpy(&f, &vertexes[PolygonVertex::kSize * vertex + field], 4);
    return f;
  }
  std::array<float, 3> position(uint32_t vertex) const { return {at(vertex, 0), at(vertex, 4), at(vertex, 8)}; }
  uint8_t colour(uint32_t vertex, uint32_t k) const { return vertexes[PolygonVertex::kSize * vertex + 20 + k]; }
};

class Beams : public ::testing::Test {
 protected:
  Beams() {
    g.f32(kFloatZero, 0.0f);
    g.f32(kFloatOne, 1.0f);
    g.f32(kColourByteScale, 255.0f);
    g.f32(kAlphaByteScale, kAlphaScale);
    g.words(kOriginVector, {0, 0, 0});
    g.text(kBeamTraceLabel, "beam");
    w32(g.c, kClientTime, static_cast<uint32_t>(kNow));
    // The table as the module's start-up leaves it.
    const uint32_t empty = make_string("");
    for (uint32_t k = 0; k < R::kCount; ++k) {
      w32(g.c, record(k) + R::kOwner, static_cast<uint32_t>(R::kNoOwner));
      w32(g.c, record(k) + R::kName, empty);
    }
    g.stub_at(BeamServices::kAssignText, [this](CpuContext& c) {
      const uint32_t text = arg(c, 1);
      assigned.push_back(text == 0 ? std::string() : g.text_at(text));
      w32(c, c.ecx, make_string(assigned.back()));
      ret(c, 4);
    });
    g.service(BeamServices::kRegisterShaderSlot, [this](CpuContext& c) {
      shaders.push_back(g.text_at(arg(c, 1)));
      c.eax = 40 + static_cast<uint32_t>(shaders.size());
      ret(c);
    });
    g.stub_at(BeamServices::kTraceWorld, [this](CpuContext& c) {
      traces.push_back({arg(c, 1), arg(c, 2), arg(c, 3), arg(c, 4), arg(c, 5), arg(c, 6), arg(c, 7), arg(c, 8),
                        arg(c, 9), arg(c, 10)});
      trace_end = {ldf(c, arg(c, 5)), ldf(c, arg(c, 5) + 4), ldf(c, arg(c, 5) + 8)};
      // The world stops the line halfway.
      for (uint32_t i = 0; i < 3; ++i)
        stf(c, arg(c, 1) + 12 + 4 * i, (ldf(c, arg(c, 2) + 4 * i) + ldf(c, arg(c, 5) + 4 * i)) / 2);
      ret(c);
    });
    args.start = vec(1, 2, 3);
    args.direction = vec(0, 1, 0);
    args.shader_name = g.put_text("textures/beam");
    args.colour = g.alloc(4);
    g.words(args.colour, {0x40326496});  // red 0x96, green 0x64, blue 0x32, alpha 0x40
  }

  // A String whose representation holds the text.
  uint32_t make_string(const std::string& text) {
    const uint32_t rep = g.alloc(16);
    const auto n = static_cast<uint32_t>(text.size());
    g.words(rep, {g.put_text(text), 0, n + 1, n});
    return rep;
  }
  uint32_t vec(float x, float y, float z) {
    const uint32_t a = g.alloc(12);
    g.f32(a, x);
    g.f32(a + 4, y);
    g.f32(a + 8, z);
    return a;
  }
  void add(const AddArgs& a) {
    g.call_c(kTimedRecordsAdd.address, a.start, a.direction, a.owner, a.draw_value, a.start_alpha, a.value44, a.flags,
             a.length, a.life, a.force_new, a.end, a.value64, a.value60, a.value72, a.fade_time, a.period,
             a.shader_name, a.colour, a.value96, a.value100, a.blink_interval, a.end_alpha, a.value120, a.name);
  }
  std::string name_of(uint32_t rec) { return g.text_at(r32(g.c, r32(g.c, rec + R::kName))); }
  int32_t word(uint32_t address) { return static_cast<int32_t>(r32(g.c, address)); }
  std::vector<uint8_t> table() {
    std::vector<uint8_t> out(R::kCount * R::kSize);
    for (uint32_t i = 0; i < out.size(); ++i) out[i] = r8(g.c, kTimedRecords + i);
    return out;
  }

  ModuleGuest<CgameFw> g;
  AddArgs args;
  std::vector<std::string> assigned, shaders;
  std::vector<std::array<uint32_t, 10>> traces;
  std::array<double, 3> trace_end{};
};

TEST_F(Beams, ANewRecordTakesEveryArgument) {
  args.name = g.put_text("spark");
  args.start_alpha = 0.5f;
  args.end_alpha = 1.0f;
  add(args);
  const uint32_t r = record(0);
  EXPECT_EQ(word(r + R::kOwner), 5);
  EXPECT_EQ(word(r + R::kEndTime), kNow + 500);
  EXPECT_EQ(r32(g.c, r + R::kDrawValue), 0x11u);
  EXPECT_EQ(r32(g.c, r + R::kValue44), 0x44u);
  EXPECT_EQ(ldf(g.c, r + R::kStartAlpha), 0.5);
  EXPECT_EQ(r32(g.c, r + R::kFlags), 0x2u);
  EXPECT_EQ(ldf(g.c, r + R::kValue60), -60.0);
  EXPECT_EQ(ldf(g.c, r + R::kValue64), 64.0);
  EXPECT_EQ(word(r + R::kFadeTime), 250);
  EXPECT_EQ(r32(g.c, r + R::kValue72), 0x72u);
  EXPECT_EQ(word(r + R::kShader), 41);
  EXPECT_EQ(shaders, std::vector<std::string>{"textures/beam"});
  EXPECT_EQ(word(r + R::kPeriodTime), 0);
  EXPECT_EQ(r32(g.c, r + R::kPeriod), 0x88u);
  EXPECT_EQ(ldf(g.c, r + R::kLife), 500.0);
  EXPECT_EQ(r32(g.c, r + R::kValue96), 0x96u);
  EXPECT_EQ(r32(g.c, r + R::kValue100), 0x100u);
  EXPECT_EQ(r32(g.c, r + R::kBlinkInterval), 0x108u);
  EXPECT_EQ(word(r + R::kBlinkOn), 1);
  EXPECT_EQ(ldf(g.c, r + R::kAlphaRate), static_cast<double>(0.5f / 250));
  EXPECT_EQ(r32(g.c, r + R::kValue120), 0x120u);
  EXPECT_EQ(name_of(r), "spark");
  EXPECT_EQ(word(record(1) + R::kOwner), R::kNoOwner);
}

// Without an end point the line is traced from the start along the direction; the record ends
// where the trace stopped.
TEST_F(Beams, TheEndPointIsTracedOrCopied) {
  add(args);
  ASSERT_EQ(traces.size(), 1u);
  const std::array<uint32_t, 10>& t = traces[0];
  EXPECT_EQ(t[1], args.start);
  EXPECT_EQ(t[2], kOriginVector);
  EXPECT_EQ(t[3], kOriginVector);
  EXPECT_EQ(t[5], 0u);
  EXPECT_EQ(t[6], 0x6180001u);
  EXPECT_EQ(t[7], 0u);
  EXPECT_EQ(t[8], 1u);
  EXPECT_EQ(t[9], kBeamTraceLabel);
  EXPECT_EQ(trace_end, (std::array<double, 3>{1, 102, 3}));
  EXPECT_EQ(ldf(g.c, record(0) + R::kStart + 4), 2.0);
  EXPECT_EQ(ldf(g.c, record(0) + R::kEnd + 4), 52.0);

  args.end = vec(7, 8, 9);
  add(args);
  EXPECT_EQ(traces.size(), 1u);
  EXPECT_EQ(ldf(g.c, record(1) + R::kEnd + 8), 9.0);
}

// The same owner and name is refreshed in place, whether its end time has passed or not; the
// drawing routine's own words stay.
TEST_F(Beams, SameOwnerAndNameRefreshesTheRecord) {
  for (int32_t end_time : {kNow + 100, kNow - 1}) {
    SCOPED_TRACE(end_time);
    const uint32_t r = record(3);
    w32(g.c, r + R::kOwner, 5);
    w32(g.c, r + R::kName, make_string("spark"));
    w32(g.c, r + R::kEndTime, static_cast<uint32_t>(end_time));
    g.words(r + R::kPeriodTime, {1234, 0x88, 0, 0, 0, 77, 0x1108, 0});  // +84 .. +112
    args.name = g.put_text("spark");
    args.life = 900;
    args.flags = 0x20;
    assigned.clear();
    add(args);
    EXPECT_EQ(word(r + R::kEndTime), kNow + 900);
    EXPECT_EQ(r32(g.c, r + R::kFlags), 0x20u);
    EXPECT_EQ(word(r + R::kPeriodTime), 1234);
    EXPECT_EQ(word(r + R::kBlinkTime), 77);
    EXPECT_EQ(r32(g.c, r + R::kBlinkInterval), 0x1108u);
    EXPECT_EQ(word(r + R::kBlinkOn), 0);
    EXPECT_TRUE(assigned.empty());
    EXPECT_EQ(word(record(0) + R::kEndTime), 0);  // the free first record stays free
  }
}

// Owner and name must both match, byte for byte; a null name, or the force flag, takes a new
// record every time.
TEST_F(Beams, OtherwiseTheFirstFreeRecordIsTaken) {
  const uint32_t r = record(0);
  w32(g.c, r + R::kOwner, 5);
  w32(g.c, r + R::kName, make_string("spark"));
  w32(g.c, r + R::kEndTime, static_cast<uint32_t>(kNow + 100));
  struct Case {
    int32_t owner;
    const char* name;
    uint32_t force;
  } cases[] = {{6, "spark", 0}, {5, "Spark", 0}, {5, "spar", 0}, {5, "spark", 1}, {5, nullptr, 0}, {5, nullptr, 0}};
  uint32_t next = 1;
  for (const Case& k : cases) {
    args.owner = k.owner;
    args.name = k.name ? g.put_text(k.name) : 0;
    args.force_new = k.force;
    add(args);
    EXPECT_EQ(word(record(next) + R::kOwner), k.owner) << next;
    EXPECT_EQ(name_of(record(next)), k.name ? k.name : "") << next;
    ++next;
  }
  EXPECT_EQ(word(r + R::kEndTime), kNow + 100);
}

// A record whose end time equals the client time is still in use; with none before it the
// table is full and nothing changes, not even a shader registration.
TEST_F(Beams, AnEndTimeAtTheClientTimeIsNotFree) {
  for (uint32_t k = 0; k < R::kCount; ++k) w32(g.c, record(k) + R::kEndTime, static_cast<uint32_t>(kNow));
  w32(g.c, record(77) + R::kEndTime, static_cast<uint32_t>(kNow - 1));
  add(args);
  EXPECT_EQ(word(record(77) + R::kOwner), 5);

  const std::vector<uint8_t> before = table();
  add(args);
  EXPECT_EQ(table(), before);
  EXPECT_EQ(shaders.size(), 1u);
}

// The alpha byte: below one the start alpha scaled and truncated to its low byte; at or above
// one the colour's own. Red, green and blue are scaled by it.
TEST_F(Beams, ColourBytesFollowTheAlpha) {
  constexpr uint32_t kOpaque = 0xFF3264C8, kQuarter = 0x403264C8;  // red 200, green 100, blue 50
  struct Case {
    float start_alpha;
    uint32_t colour;
    std::array<uint8_t, 4> rgba;
  } cases[] = {
      {0.5f, kOpaque, {99, 49, 24, 127}},                                // 127.5 truncated
      {-0.5f, kOpaque, {101, 50, 25, 129}},                              // -127 in its low byte
      {1.0f, kOpaque, {200, 100, 50, 255}},                              // the colour's alpha
      {7.0f, kQuarter, {50, 25, 12, 64}},                                //
      {-1e30f, kOpaque, {0, 0, 0, 0}},                                   // out of range: the indefinite
      {std::numeric_limits<float>::quiet_NaN(), kOpaque, {0, 0, 0, 0}},  // unordered: scaled
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.start_alpha);
    g.words(args.colour, {k.colour});
    args.start_alpha = k.start_alpha;
    w32(g.c, record(0) + R::kEndTime, 0);
    add(args);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(r8(g.c, record(0) + R::kColour + i), k.rgba[i]) << i;
  }
}

TEST_F(Beams, DetachOwnerFreesOnlyThatOwnersRecords) {
  w32(g.c, record(2) + R::kOwner, 9);
  for (uint32_t k = 0; k < R::kCount; ++k) w32(g.c, record(k) + R::kEndTime, static_cast<uint32_t>(kNow + 5));
  const std::vector<uint8_t> before = table();
  g.call_c(kTimedRecordsDetachOwner.address, 8);
  EXPECT_EQ(table(), before);

  g.call_c(kTimedRecordsDetachOwner.address, 9);
  EXPECT_EQ(word(record(2) + R::kOwner), R::kNoOwner);
  EXPECT_EQ(word(record(2) + R::kEndTime), 0);
  EXPECT_EQ(word(record(3) + R::kEndTime), kNow + 5);

  // 1023 is the mark of no owner: every record without one gets end time 0.
  w32(g.c, record(2) + R::kOwner, 9);
  w32(g.c, record(2) + R::kEndTime, static_cast<uint32_t>(kNow + 5));
  g.call_c(kTimedRecordsDetachOwner.address, R::kNoOwner);
  for (uint32_t k = 0; k < R::kCount; ++k) EXPECT_EQ(word(record(k) + R::kEndTime), k == 2 ? kNow + 5 : 0) << k;
  EXPECT_EQ(word(record(2) + R::kOwner), 9);
}

// Only records in use with a periodic time still ahead move; a blink time of 0 stays 0.
TEST_F(Beams, ShiftTimesMovesRecordsWithATimeAhead) {
  struct Row {
    int32_t blink_on, period_time, blink_time;
    bool moves;
  } rows[] = {
      {1, kNow + 500, 300, true},  // all three move
      {1, kNow + 500, 0, true},    // +104 stays 0
      {1, kNow, 300, false},       // +84 equal to the client time
      {0, kNow + 50, 300, false},  // not in use
  };
  for (uint32_t k = 0; k < 4; ++k) {
    w32(g.c, record(k) + R::kEndTime, 2000);
    w32(g.c, record(k) + R::kPeriodTime, static_cast<uint32_t>(rows[k].period_time));
    w32(g.c, record(k) + R::kBlinkTime, static_cast<uint32_t>(rows[k].blink_time));
    w32(g.c, record(k) + R::kBlinkOn, static_cast<uint32_t>(rows[k].blink_on));
  }
  g.call_c(kTimedRecordsShiftTimes.address, 100);
  for (uint32_t k = 0; k < 4; ++k) {
    const int32_t d = rows[k].moves ? 100 : 0;
    EXPECT_EQ(word(record(k) + R::kEndTime), 2000 - d) << k;
    EXPECT_EQ(word(record(k) + R::kPeriodTime), rows[k].period_time - d) << k;
    EXPECT_EQ(word(record(k) + R::kBlinkTime), rows[k].blink_time == 0 ? 0 : rows[k].blink_time - d) << k;
  }
  // A negative delta moves them later.
  g.call_c(kTimedRecordsShiftTimes.address, -100);
  EXPECT_EQ(word(record(0) + R::kEndTime), 2000);
  EXPECT_EQ(word(record(0) + R::kBlinkTime), 300);
}

class EntityBeam : public ::testing::Test {
 protected:
  EntityBeam() {
    g.f32(kFloatZero, 0.0f);
    g.f32(kFloatOne, 1.0f);
    g.f32(kColourByteScale, 255.0f);
    set_vec(kViewOrigin, {0, 0, 0});
    entity = g.alloc(1388);
    set_vec(entity + EntityBeamFields::kOrigin, {10, 0, 0});
    set_vec(entity + EntityBeamFields::kEnd, {10, 32, 0});
    w8(g.c, entity + EntityBeamFields::kShaderIndex, 200);
    g.f32(entity + EntityBeamFields::kHalfWidth, 2.0f);
    w32(g.c, entity + EntityBeamFields::kPolygonValue, 0x428);
    for (uint32_t k = 0; k < 4; ++k)
      g.f32(entity + EntityBeamFields::kColour + 4 * k, std::array<float, 4>{1.0f, 0.5f, 0.0f, 0.25f}[k]);

    const uint32_t name = g.put_text("beam shader");
    g.stub_at(BeamServices::kGetStateString, [this, name](CpuContext& c) {
      state_index = arg(c, 1);
      c.eax = name;
      ret(c);
    });
    g.service(BeamServices::kRegisterShaderSlot, [this](CpuContext& c) {
      EXPECT_EQ(g.text_at(arg(c, 1)), "beam shader");
      c.eax = 9;
      ret(c);
    });
    g.service(BeamServices::kImageHeightSlot, [](CpuContext& c) {
      EXPECT_EQ(arg(c, 1), 9u);
      c.eax = 64;
      ret(c);
    });
    g.stub_at(BeamServices::kVec3Magnitude, [](CpuContext& c) {
      const double x = ldf(c, c.ecx), y = ldf(c, c.ecx + 4), z = ldf(c, c.ecx + 8);
      fpush(c, std::sqrt(x * x + y * y + z * z));
      ret(c);
    });
    g.service(BeamServices::kAddPolygonSlot, [this](CpuContext& c) {
      Polygon p{arg(c, 1), arg(c, 2), arg(c, 4), {}};
      for (uint32_t i = 0; i < p.vertexes.size(); ++i) p.vertexes[i] = r8(c, arg(c, 3) + i);
      polygons.push_back(p);
      ret(c);
    });
  }
  void set_vec(uint32_t a, std::array<float, 3> v) {
    for (uint32_t i = 0; i < 3; ++i) g.f32(a + 4 * i, v[i]);
  }
  void draw(float drop) {
    g.f32(entity + EntityBeamFields::kDrop, drop);
    polygons.clear();
    g.call_c(kDrawEntityBeam.address, entity);
  }

  ModuleGuest<CgameFw> g;
  uint32_t entity = 0;
  uint32_t state_index = 0;
  std::vector<Polygon> polygons;
};

using V = std::array<float, 3>;

TEST_F(EntityBeam, AQuadFacingTheViewer) {
  draw(0.0f);
  EXPECT_EQ(state_index, 872u);
  ASSERT_EQ(polygons.size(), 1u);
  const Polygon& p = polygons[0];
  EXPECT_EQ(p.shader, 9u);
  EXPECT_EQ(p.count, 4u);
  EXPECT_EQ(p.value, 0x428u);
  // The side vector is (0, 0, 1) times the half width; t runs over 32 units of a 64-texel image.
  const V positions[4] = {{10, 32, 2}, {10, 0, 2}, {10, 0, -2}, {10, 32, -2}};
  const float s[4] = {1, 1, 0, 0}, t[4] = {0.5f, 0, 0, 0.5f};
  for (uint32_t v = 0; v < 4; ++v) {
    EXPECT_EQ(p.position(v), positions[v]) << v;
    EXPECT_EQ(p.at(v, PolygonVertex::kS), s[v]) << v;
    EXPECT_EQ(p.at(v, PolygonVertex::kT), t[v]) << v;
    const uint8_t rgba[4] = {255, 127, 0, 63};
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(p.colour(v, k), rgba[k]) << v << " " << k;
  }
}

TEST_F(EntityBeam, OnlyAPositiveDropAddsASecondQuad) {
  for (float drop : {-5.0f, std::numeric_limits<float>::quiet_NaN()}) {
    draw(drop);
    EXPECT_EQ(polygons.size(), 1u) << drop;
  }
  draw(16.0f);
  ASSERT_EQ(polygons.size(), 2u);
  const Polygon& beam = polygons[0];
  const Polygon& down = polygons[1];
  // The drop hangs from the beam's end corners, the texture running on from len / h to (len + d) / h.
  EXPECT_EQ(down.position(1), beam.position(0));
  EXPECT_EQ(down.position(2), beam.position(3));
  const float t[4] = {0.75f, 0.5f, 0.5f, 0.75f}, s[4] = {1, 1, 0, 0};
  for (uint32_t v = 0; v < 4; ++v) {
    EXPECT_EQ(down.at(v, PolygonVertex::kT), t[v]) << v;
    EXPECT_EQ(down.at(v, PolygonVertex::kS), s[v]) << v;
  }
  // Its lower corners lie either side of the dropped end point, one side vector apart.
  const V top = beam.position(0), low0 = down.position(0), low3 = down.position(3);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ((low0[i] + low3[i]) / 2, (V{10, 32, -16})[i]) << i;
    EXPECT_NEAR(low0[i] - low3[i], 2 * (top[i] - (V{10, 32, 0})[i]), 1e-5) << i;
  }
}

// A beam on a line through the view has no side: the corners collapse onto the ends, no NaN.
TEST_F(EntityBeam, ABeamPointingAtTheViewCollapses) {
  set_vec(entity + EntityBeamFields::kEnd, {20, 0, 0});
  draw(0.0f);
  ASSERT_EQ(polygons.size(), 1u);
  EXPECT_EQ(polygons[0].position(0), (V{20, 0, 0}));
  EXPECT_EQ(polygons[0].position(1), (V{10, 0, 0}));
  EXPECT_EQ(polygons[0].position(2), (V{10, 0, 0}));
  EXPECT_EQ(polygons[0].position(3), (V{20, 0, 0}));
}

}  // namespace
}  // namespace recomp::cgame
