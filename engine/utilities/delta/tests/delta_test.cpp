// The delta coders on the engine's fixture, over synthetic field tables and a small dictionary.
#include "engine/utilities/delta/delta.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "engine/data/supplied.h"
#include "engine/globals.h"
#include "engine/testing/engine_guest.h"
#include "engine/utilities/maths/maths.h"
#include "engine/utilities/message/message.h"

namespace recomp::engine::testing {
namespace {

using M = MessageBuffer;
using ES = EntityState;

uint32_t fbits(float f) { return std::bit_cast<uint32_t>(f); }

// Entity fields: a few integers, a signed one, floats for the origin, angles and control angles,
// signed control tags, and raw 32-bit words for the rest.
std::vector<std::pair<uint32_t, int32_t>> entity_fields() {
  std::vector<std::pair<uint32_t, int32_t>> out = {{4, 8}, {8, -16}};
  for (uint32_t at = 84; at <= 92; at += 4) out.push_back({at, 0});
  for (uint32_t at = 120; at <= 128; at += 4) out.push_back({at, 0});
  for (uint32_t at = 216; at <= 232; at += 4) out.push_back({at, -8});
  for (uint32_t at = 236; at <= 292; at += 4) out.push_back({at, 0});
  for (uint32_t at = 12; at <= 80; at += 4) out.push_back({at, 32});
  for (uint32_t at = 108; at <= 116; at += 4) out.push_back({at, 32});
  for (uint32_t at = 144; at <= 212; at += 4) out.push_back({at, 32});
  for (uint32_t at = 408; at <= 428; at += 4) out.push_back({at, 32});
  return out;
}

// Movement fields: integers of several widths, then floats.
std::vector<std::pair<uint32_t, int32_t>> move_fields() {
  std::vector<std::pair<uint32_t, int32_t>> out;
  for (uint32_t i = 0; i < 20; ++i) out.push_back({4 * i, i % 2 == 0 ? 32 : -16});
  for (uint32_t i = 20; i < 44; ++i) out.push_back({4 * i, 0});
  for (uint32_t i = 0; i < 5; ++i) out.push_back({944 + 4 * i, 0});
  return out;
}

class Delta : public ::testing::Test, public EngineGuest {
 public:
  static constexpr int32_t kMax = 4096;
  uint32_t msg = 0, data = 0;

  Delta() {
    write_table(entity_field_table(c), entity_fields());
    write_table(move_field_table(c), move_fields());
    fresh();
  }
  void write_table(uint32_t at, const std::vector<std::pair<uint32_t, int32_t>>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
      w32(c, at + 12 * static_cast<uint32_t>(i), 0);
      w32(c, at + 12 * static_cast<uint32_t>(i) + 4, fields[i].first);
      w32(c, at + 12 * static_cast<uint32_t>(i) + 8, static_cast<uint32_t>(fields[i].second));
    }
  }
  // Dictionary entries, each a list of mask bits.
  void dictionary(const std::vector<std::vector<uint32_t>>& masks) {
    const uint32_t d = change_patterns(c);
    std::memset(guest_span(c, d, 4 + 31 * 16), 0, 4 + 31 * 16);
    w32(c, d, static_cast<uint32_t>(masks.size()));
    for (size_t k = 0; k < masks.size(); ++k)
      for (uint32_t i : masks[k]) {
        const uint32_t at = d + 4 + 16 * static_cast<uint32_t>(k) + 4 + i / 8;
        w8(c, at, static_cast<uint8_t>(r8(c, at) | 1u << (i % 8)));
      }
  }
  void fresh() {
    data = alloc(kMax);
    msg = alloc(M::kSize);
    recomp::call_c<void, kInitMessageBuffer>(c, msg, data, kMax);
  }
  int32_t written_bits() {
    const int32_t size = word(msg + M::kCurSize), bit = word(msg + M::kBit);
    return bit == 0 ? size * 8 : (size - 1) * 8 + bit;
  }
  int32_t read_bits_so_far() {
    const int32_t n = word(msg + M::kReadCount), bit = word(msg + M::kBit);
    return bit == 0 ? n * 8 : (n - 1) * 8 + bit;
  }
  void begin() {
    w32(c, msg + M::kReadCount, 0);
    w32(c, msg + M::kBit, 0);
  }
  int32_t read_byte() { return recomp::call_c<int32_t, kReadMessageByte>(c, msg); }
  int32_t read_long() { return recomp::call_c<int32_t, kReadMessageLong>(c, msg); }
  int32_t bits(int32_t n) { return recomp::call_c<int32_t, kReadMessageBits>(c, msg, n); }
  uint32_t record(uint32_t size, uint8_t fill = 0) {
    const uint32_t r = alloc(size);
    std::memset(guest_span(c, r, size), fill, size);
    return r;
  }
  std::vector<uint8_t> bytes(uint32_t at, uint32_t n) {
    const uint8_t* p = guest_span(c, at, n);
    return {p, p + n};
  }
  uint32_t entity(int32_t number) {
    const uint32_t s = alloc(ES::kSize);
    recomp::call_c<void, kClearEntityState>(c, s);
    w32(c, s + ES::kNumber, static_cast<uint32_t>(number));
    return s;
  }
};

// ---- input commands ----

struct Cmd {
  int32_t time;
  uint8_t buttons, aux;
  int16_t angles[3];
  int8_t movement[3];
};

class InputCommands : public Delta {
 public:
  uint32_t put(const Cmd& k) {
    const uint32_t r = record(InputCommand::kSize, 0x5A);  // spare bytes 0x5A
    w32(c, r, static_cast<uint32_t>(k.time));
    w8(c, r + 5, k.buttons);
    w8(c, r + 6, k.aux);
    for (uint32_t i = 0; i < 3; ++i) w16(c, r + 8 + 2 * i, static_cast<uint16_t>(k.angles[i]));
    for (uint32_t i = 0; i < 3; ++i) w8(c, r + 14 + i, static_cast<uint8_t>(k.movement[i]));
    return r;
  }
};

TEST_F(InputCommands, RoundTripsWithTheDocumentedSizes) {
  const Cmd base{1000, 3, 1, {100, -200, 300}, {-1, 0, 127}};
  struct Case {
    Cmd to;
    int32_t bits;
  } cases[] = {
      {{1016, 3, 1, {100, -200, 300}, {-1, 0, 127}}, 17},          // time only, 16 later
      {{1256, 3, 1, {100, -200, 300}, {-1, 0, 127}}, 33 + 8},      // 256 later: 32-bit form
      {{999, 3, 1, {100, -200, 300}, {-1, 0, 127}}, 33 + 8},       // earlier: 32-bit form
      {{1000, 3, 1, {100, -200, 300}, {1, 0, 127}}, 9 + 3 + 9 + 2 + 2},  // movement -1 -> 1
      {{1000, 255, 0, {-32768, 32767, 0}, {-128, 127, 0}}, 9 + 17 * 3 + 9 * 5},
  };
  for (const Case& k : cases) {
    fresh();
    const uint32_t from = put(base), to = put(k.to);
    recomp::call_c<void, kWriteInputCommandDelta>(c, msg, from, to);
    EXPECT_EQ(written_bits(), k.bits) << k.to.time;
    begin();
    const uint32_t out = record(InputCommand::kSize, 0xC3);
    recomp::call_c<void, kReadInputCommandDelta>(c, msg, from, out);
    std::vector<uint8_t> want = bytes(to, InputCommand::kSize);
    for (uint32_t spare : {4u, 7u, 17u, 18u, 19u}) want[spare] = 0xC3;  // the reader leaves them
    EXPECT_EQ(bytes(out, InputCommand::kSize), want) << k.to.time;
  }
}

TEST_F(InputCommands, MovementSignTravelsAsEightBits) {
  const Cmd minus{0, 0, 0, {0, 0, 0}, {-1, 0, 0}}, plus{0, 0, 0, {0, 0, 0}, {1, 0, 0}};
  const uint32_t a = put(minus), b = put(plus);
  recomp::call_c<void, kWriteInputCommandDelta>(c, msg, b, a);  // 1 -> -1
  begin();
  EXPECT_EQ(bits(9), 1);                        // the time form and a difference of 0
  EXPECT_EQ(bits(3), 0);                        // angles unchanged
  EXPECT_EQ(bits(1), 1);
  EXPECT_EQ(bits(8), 0xFF);
}

// ---- entity states ----

TEST_F(Delta, ClearedStateHoldsItsDefaults) {
  const uint32_t s = record(ES::kSize, 0xEE);
  recomp::call_c<void, kClearEntityState>(c, s);
  std::vector<uint8_t> want(ES::kSize, 0);
  auto put = [&](uint32_t at, uint32_t v) { std::memcpy(want.data() + at, &v, 4); };
  put(144, 0xFFFFFF);
  put(160, 1023);
  for (uint32_t i = 0; i < 5; ++i) put(216 + 4 * i, 0xFFFFFFFF);
  put(420, 0x3F800000);
  put(424, 0x3F800000);
  put(428, 16);
  EXPECT_EQ(bytes(s, ES::kSize), want);
}

TEST_F(Delta, UnchangedAndRemovedEntities) {
  const uint32_t a = entity(7), b = entity(7);
  recomp::call_c<void, kWriteEntityDelta>(c, msg, a, b, 0);
  EXPECT_EQ(written_bits(), 0);
  recomp::call_c<void, kWriteEntityDelta>(c, msg, a, b, 1);
  EXPECT_EQ(written_bits(), 12);
  recomp::call_c<void, kWriteEntityDelta>(c, msg, a, 0u, 0);
  EXPECT_EQ(written_bits(), 23);
  recomp::call_c<void, kWriteEntityDelta>(c, msg, 0u, 0u, 0);
  EXPECT_EQ(written_bits(), 23);

  // Unchanged: the old state whole, derived words included, nothing computed.
  begin();
  EXPECT_EQ(bits(10), 7);
  w32(c, a + ES::kRotation, 0x12345678);
  const uint32_t out = record(ES::kSize, 0x11);
  recomp::call_c<void, kReadEntityDelta>(c, msg, a, out, 9);
  std::vector<uint8_t> want = bytes(a, ES::kSize);
  want[0] = 9;
  EXPECT_EQ(bytes(out, ES::kSize), want);
  // Removed: zeroed, number 1023.
  EXPECT_EQ(bits(10), 7);
  recomp::call_c<void, kReadEntityDelta>(c, msg, a, out, 7);
  std::vector<uint8_t> removed(ES::kSize, 0);
  removed[0] = 0xFF;
  removed[1] = 0x03;
  EXPECT_EQ(bytes(out, ES::kSize), removed);
}

TEST_F(Delta, FloatFieldForms) {
  dictionary({{2}});  // origin x alone
  struct Case {
    float value;
    int32_t form;
    uint32_t payload;
  } cases[] = {{3.0f, 0, 4099},         {3.5f, 1, fbits(3.5f)},        {-4096.0f, 0, 0},
               {4095.0f, 0, 8191},     {4096.0f, 1, fbits(4096.0f)},  {-4097.0f, 1, fbits(-4097.0f)},
               {-0.0f, 0, 4096}};
  for (const Case& k : cases) {
    fresh();
    const uint32_t a = entity(5), b = entity(5);
    w32(c, b + ES::kOrigin, fbits(k.value));
    recomp::call_c<void, kWriteEntityDelta>(c, msg, a, b, 0);
    begin();
    EXPECT_EQ(bits(10), 5);
    EXPECT_EQ(bits(2), 2);  // not removed, changed
    EXPECT_EQ(bits(5), 0) << "the dictionary's entry";
    EXPECT_EQ(bits(1), k.form) << k.value;
    EXPECT_EQ(static_cast<uint32_t>(bits(k.form == 0 ? 13 : 32)), k.payload) << k.value;
    EXPECT_EQ(bits(1), 0);  // no surface flags
    EXPECT_EQ(read_bits_so_far(), written_bits());
  }
}

TEST_F(Delta, DictionaryHitCostsFiveBitsAndAMissSeventyEightMore) {
  dictionary({{0}, {0, 1}});
  const uint32_t a = entity(1), hit = entity(1), miss = entity(1);
  w32(c, hit + 4, 9);
  w32(c, hit + 8, 9);
  w32(c, miss + 8, 9);
  recomp::call_c<void, kWriteEntityDelta>(c, msg, a, hit, 0);
  EXPECT_EQ(written_bits(), 12 + 5 + 8 + 16 + 1);
  fresh();
  recomp::call_c<void, kWriteEntityDelta>(c, msg, a, miss, 0);
  EXPECT_EQ(written_bits(), 12 + 5 + 73 + 16 + 1);
  EXPECT_EQ(word(change_patterns(c) + 4 + 16), 1) << "the hit entry's use counter";
}

TEST_F(Delta, OnlyTheLastSurfaceByte) {
  const uint32_t a = entity(2), b = entity(2);
  w8(c, b + ES::kSurfaceFlags + 31, 0x42);
  recomp::call_c<void, kWriteEntityDelta>(c, msg, a, b, 0);
  begin();
  bits(10);
  EXPECT_EQ(bits(2), 2);
  EXPECT_EQ(bits(5), 31);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(read_byte(), 0);
  EXPECT_EQ(bits(1), 0);
  EXPECT_EQ(bits(1), 1);
  EXPECT_EQ(static_cast<uint32_t>(read_long()), 0x80000000u);
  EXPECT_EQ(read_byte(), 0x42);
  EXPECT_EQ(read_bits_so_far(), written_bits());
}

// Random states against random old states: every word the table names arrives, the rest of the
// destination keeps its old contents, and the derived words are recomputed.
TEST_F(Delta, RandomEntityStatesRoundTrip) {
  dictionary({{0}, {2, 3, 4}, {0, 1, 2}});
  std::mt19937 rng(12);
  const auto fields = entity_fields();
  for (int round = 0; round < 60; ++round) {
    fresh();
    const uint32_t from = entity(round), to = entity(round);
    for (const auto& [at, width] : fields) {
      if (rng() % 3 != 0) continue;
      uint32_t v = rng();
      if (width == 0) v = rng() % 2 ? fbits(static_cast<float>(static_cast<int32_t>(rng() % 9000) - 4500)) : v & 0xBFFFFFFF;
      if (width == 8) v &= 0xFF;
      if (width == -16 || width == -8) v = static_cast<uint32_t>(static_cast<int32_t>(v) >> (width == -16 ? 16 : 24));
      w32(c, to + at, v);
      if (rng() % 4 == 0) w32(c, from + at, rng());
    }
    if (round % 2) w32(c, to + ES::kControlTags + 8, 3);  // control 2 used
    for (uint32_t j = 0; j < 32; ++j)
      if (rng() % 5 == 0) w8(c, to + ES::kSurfaceFlags + j, static_cast<uint8_t>(rng()));
    w32(c, to + 452, 0xABCD);  // a word no table names
    recomp::call_c<void, kWriteEntityDelta>(c, msg, from, to, 1);
    begin();
    EXPECT_EQ(bits(10), round);
    const uint32_t out = record(ES::kSize, 0x77);
    recomp::call_c<void, kReadEntityDelta>(c, msg, from, out, round);
    EXPECT_EQ(read_bits_so_far(), written_bits());
    EXPECT_EQ(word(out), round);
    for (const auto& [at, width] : fields) EXPECT_EQ(word(out + at), word(to + at)) << round << " @" << at;
    EXPECT_EQ(bytes(out + ES::kSurfaceFlags, 32), bytes(to + ES::kSurfaceFlags, 32));
    EXPECT_EQ(bytes(out + ES::kOriginCopy, 12), bytes(out + ES::kOrigin, 12));
    EXPECT_EQ(bytes(out + ES::kAnglesCopy, 12), bytes(out + ES::kAngles, 12));
    const uint32_t q = alloc(16);
    recomp::call_c<void, kEulerToQuaternion>(c, out + ES::kAngles, q);
    EXPECT_EQ(bytes(out + ES::kRotation, 16), bytes(q, 16));
    recomp::call_c<void, kEulerToQuaternion>(c, out + ES::kControlAngles + 24, q);
    if (round % 2) {
      EXPECT_EQ(bytes(out + ES::kControlRotations + 32, 16), bytes(q, 16));
    } else {
      EXPECT_EQ(word(out + ES::kControlRotations + 32), 0x77777777);  // unused control untouched
    }
    EXPECT_EQ(word(out + 452), 0x77777777);
  }
}

TEST_F(Delta, BadNumbersAndPatternIndices) {
  const uint32_t a = entity(0), b = entity(1024);
  EXPECT_EQ(report_of([&] { recomp::call_c<void, kWriteEntityDelta>(c, msg, a, b, 0); }).code, 0);
  EXPECT_EQ(report_of([&] { recomp::call_c<void, kReadEntityDelta>(c, msg, a, b, -1); }).code, 1);
  // Index 2 with a dictionary of two entries: refused as a damaged message.
  dictionary({{0}, {1}});
  recomp::call_c<void, kWriteMessageBits>(c, msg, 2, 2);
  recomp::call_c<void, kWriteMessageBits>(c, msg, 2, 5);
  begin();
  EXPECT_EQ(report_of([&] { recomp::call_c<void, kReadEntityDelta>(c, msg, a, b, 3); }).code, 1);
}

TEST_F(Delta, PatternStatistics) {
  const uint32_t print = 0x439b80;
  call_c(print);
  const auto lines = printed_on(kConsole);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "0% by pattern\n") << "no deltas read yet";
  w32(c, kPatternHits, 2);
  w32(c, kExplicitMasks, 1);
  call_c(print);
  EXPECT_EQ(printed_on(kConsole).back(), "66% by pattern\n");
}

TEST_F(Delta, TraceFollowsTheClientVariable) {
  const uint32_t variable = record(40);
  w32(c, supplied(Supplied::NetTraceVariable), variable);
  const uint32_t a = entity(4), b = entity(4);
  w32(c, b + 4, 200);
  recomp::call_c<void, kWriteEntityDelta>(c, msg, a, b, 0);
  for (int32_t level : {1, -2, 2, -1}) {
    w32(c, variable + 32, static_cast<uint32_t>(level));
    const size_t before = printed_on(kConsole).size();
    begin();
    bits(10);
    recomp::call_c<void, kReadEntityDelta>(c, msg, a, record(ES::kSize), 4);
    const auto lines = printed_on(kConsole);
    if (level == 1 || level == -2) {
      EXPECT_EQ(lines.size(), before) << level;
    } else {
      ASSERT_GT(lines.size(), before) << level;
      EXPECT_EQ(lines.back(), " (" + std::to_string(written_bits()) + " bits)\n") << level;
    }
  }
}

// A delta cut short at every length is read without writing outside the destination.
TEST_F(Delta, CutMessagesStayInsideTheDestination) {
  const uint32_t a = entity(8), b = entity(8);
  for (uint32_t at = 4; at < 96; at += 4) w32(c, b + at, at * 77);
  w8(c, b + ES::kSurfaceFlags + 3, 9);
  recomp::call_c<void, kWriteEntityDelta>(c, msg, a, b, 1);
  const int32_t full = word(msg + M::kCurSize);
  for (int32_t cut = 0; cut <= full; ++cut) {
    const uint32_t bytes_at = alloc(static_cast<uint32_t>(cut) + 1);
    std::memcpy(guest_span(c, bytes_at, static_cast<uint32_t>(cut) + 1), guest_span(c, data, static_cast<uint32_t>(cut) + 1),
                static_cast<uint32_t>(cut));
    const uint32_t m = alloc(M::kSize);
    recomp::call_c<void, kInitMessageBuffer>(c, m, bytes_at, cut);
    w32(c, m + M::kCurSize, static_cast<uint32_t>(cut));
    const uint32_t guarded = record(ES::kSize + 64, 0xCD);
    recomp::call_c<void, kReadMessageBits>(c, m, 10);
    // A damaged pattern index may end the read with a report: that is a refusal, not a fault.
    trace_of([&] { recomp::call_c<void, kReadEntityDelta>(c, m, a, guarded + 32, 8); });
    EXPECT_EQ(bytes(guarded, 32), std::vector<uint8_t>(32, 0xCD)) << cut;
    EXPECT_EQ(bytes(guarded + 32 + ES::kSize, 32), std::vector<uint8_t>(32, 0xCD)) << cut;
    if (cut == full) {
      EXPECT_EQ(word(guarded + 32 + 40), 40 * 77);
    }
  }
}

// ---- movement states ----

class MoveStates : public Delta {
 public:
  uint32_t round_trip(uint32_t from, uint32_t to, uint8_t fill = 0x33) {
    recomp::call_c<void, kWriteMoveStateDelta>(c, msg, from, to);
    begin();
    const uint32_t out = record(MoveState::kSize, fill);
    recomp::call_c<void, kReadMoveStateDelta>(c, msg, from, out);
    EXPECT_EQ(read_bits_so_far(), written_bits());
    return out;
  }
};

TEST_F(MoveStates, ZeroAgainstNothingIsFiftyFiveZeroBits) {
  const uint32_t zero = record(MoveState::kSize);
  const uint32_t out = round_trip(0, zero);
  EXPECT_EQ(written_bits(), 55);
  EXPECT_EQ(word(data), 0);
  EXPECT_EQ(bytes(out, MoveState::kSize), std::vector<uint8_t>(MoveState::kSize, 0));
}

TEST_F(MoveStates, FloatFormsAndArrayEntries) {
  const uint32_t old = record(MoveState::kSize), now = record(MoveState::kSize);
  // Field 20 (offset 80) is the first float.
  struct Case {
    float value;
    int32_t form;
    uint32_t payload;
    uint32_t arrives;
  } cases[] = {{3.0f, 0, 4099, fbits(3.0f)},
               {3.5f, 1, fbits(3.5f), fbits(3.5f)},
               {-4097.0f, 1, fbits(-4097.0f), fbits(-4097.0f)},
               {4096.0f, 1, fbits(4096.0f), fbits(4096.0f)},
               {-4096.0f, 0, 0, fbits(-4096.0f)},
               {-0.0f, 0, 4096, 0}};
  for (const Case& k : cases) {
    fresh();
    w32(c, now + 80, fbits(k.value));
    const uint32_t out = round_trip(old, now);
    begin();
    EXPECT_EQ(bits(20), 0);
    EXPECT_EQ(bits(2), 1 | k.form << 1) << k.value;
    EXPECT_EQ(static_cast<uint32_t>(bits(k.form == 0 ? 13 : 32)), k.payload) << k.value;
    EXPECT_EQ(static_cast<uint32_t>(word(out + 80)), k.arrives) << k.value;
  }
  w32(c, now + 80, 0);
  // Array entries travel as 16 bits.
  fresh();
  const uint32_t a = MoveState::kArrays[2];
  w32(c, now + a, 70000);
  w32(c, now + a + 4, 0xFFFFFFFF);
  w32(c, now + a + 8, 40000);
  const uint32_t out = round_trip(old, now);
  EXPECT_EQ(word(out + a), 4464);
  EXPECT_EQ(word(out + a + 4), -1);
  EXPECT_EQ(word(out + a + 8), -25536);
  EXPECT_EQ(written_bits(), 55 + 32 + 3 * 16);
  // Only entry 31 of the last array: one bit, the mask and one value.
  fresh();
  std::memset(guest_span(c, now, MoveState::kSize), 0, MoveState::kSize);
  w32(c, now + MoveState::kArrays[5] + 31 * 4, 5);
  round_trip(old, now);
  EXPECT_EQ(written_bits(), 55 + 32 + 16);
}

TEST_F(MoveStates, TraceNamesArraysOnlyAtFour) {
  const uint32_t variable = record(40);
  w32(c, supplied(Supplied::NetTraceVariable), variable);
  const uint32_t old = record(MoveState::kSize), now = record(MoveState::kSize);
  w32(c, now + MoveState::kArrays[2], 1);
  for (int32_t level : {4, 3, -2, -1}) {
    fresh();
    w32(c, variable + 32, static_cast<uint32_t>(level));
    const size_t before = printed_on(kConsole).size();
    round_trip(old, now);
    const auto lines = printed_on(kConsole);
    const std::vector<std::string> added(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end());
    const bool named = std::find(added.begin(), added.end(), "array 3\n") != added.end();
    EXPECT_EQ(named, level == 4) << level;
    EXPECT_EQ(added.empty(), level == -1) << level;
  }
}

TEST_F(MoveStates, RandomStatesRoundTripAndUnnamedWordsKeepTheOldState) {
  std::mt19937 rng(5);
  for (int round = 0; round < 40; ++round) {
    fresh();
    const uint32_t old = record(MoveState::kSize), now = record(MoveState::kSize);
    for (uint32_t i = 0; i < MoveState::kSize / 4; ++i) {
      if (rng() % 3 == 0) w32(c, old + 4 * i, rng());
      if (rng() % 3 == 0) w32(c, now + 4 * i, rng() & 0xBFFFFFFF);
    }
    for (uint32_t i = 0; i < 20; i += 2) w32(c, now + 4 * i + 4, static_cast<uint32_t>(static_cast<int16_t>(rng())));
    for (uint32_t a : MoveState::kArrays)
      for (uint32_t i = 0; i < 32; ++i) w32(c, now + a + 4 * i, static_cast<uint32_t>(static_cast<int16_t>(rng())));
    const uint32_t out = round_trip(round % 4 == 0 ? 0u : old, now);
    const uint32_t base = round % 4 == 0 ? record(MoveState::kSize) : old;
    for (uint32_t at = 0; at < MoveState::kSize; at += 4) {
      const bool named = at < 176 + 6 * 128 || (at >= 944 && at < 964);
      EXPECT_EQ(word(out + at), word(named ? now + at : base + at)) << round << " @" << at;
    }
  }
}

// ---- sound events ----

struct Sound {
  float origin[3];
  int32_t entity, channel;
  int16_t index;
  float p1, p2;
  int32_t stop;
};

class SoundEvents : public Delta {
 public:
  uint32_t put(const std::vector<Sound>& list) {
    const uint32_t r = record(SoundEvent::kSize * 32, 0);
    for (size_t i = 0; i < list.size(); ++i) {
      const uint32_t e = r + SoundEvent::kSize * static_cast<uint32_t>(i);
      const Sound& s = list[i];
      for (uint32_t k = 0; k < 3; ++k) w32(c, e + 4 * k, fbits(s.origin[k]));
      w32(c, e + 12, static_cast<uint32_t>(s.entity));
      w32(c, e + 16, static_cast<uint32_t>(s.channel));
      w16(c, e + 20, static_cast<uint16_t>(s.index));
      w32(c, e + 24, fbits(s.p1));
      w32(c, e + 28, fbits(s.p2));
      w32(c, e + 32, static_cast<uint32_t>(s.stop));
    }
    return r;
  }
};

TEST_F(SoundEvents, SizesAndValues) {
  struct Case {
    Sound in;
    int32_t bits;  // after the 7 bits of the list's head
    Sound out;
  } cases[] = {
      {{{1, 2, 3}, 5, 2, 9, 0.5f, 0.25f, 1}, 17, {{0, 0, 0}, 5, 2, 0, 0, 0, 1}},
      {{{0, 0, 0}, 5, 2, 9, -1, -1, 0}, 28, {{0, 0, 0}, 5, 2, 9, -1, -1, 0}},
      {{{0, -0.0f, 0}, 5, 2, 9, -1, -1, 0}, 28, {{0, 0, 0}, 5, 2, 9, -1, -1, 0}},
      {{{0, 0, 5}, 1030, 70, 300, 0.5f, -1, 0}, 28 + 96 + 32, {{0, 0, 5}, 6, 6, 44, 0.5f, -1, 0}},
  };
  for (const Case& k : cases) {
    fresh();
    recomp::call_c<void, kWriteSoundEvents>(c, msg, put({k.in}), 1);
    EXPECT_EQ(written_bits(), 7 + k.bits);
    begin();
    const uint32_t out = put({}), count = alloc(4);
    recomp::call_c<void, kReadSoundEvents>(c, msg, out, count);
    EXPECT_EQ(word(count), 1);
    EXPECT_EQ(read_bits_so_far(), written_bits());
    EXPECT_EQ(bytes(out, SoundEvent::kSize), bytes(put({k.out}), SoundEvent::kSize)) << k.in.entity;
  }
}

TEST_F(SoundEvents, EmptyListAndCountsTooLarge) {
  recomp::call_c<void, kWriteSoundEvents>(c, msg, put({}), 0);
  EXPECT_EQ(written_bits(), 1);
  begin();
  const uint32_t count = alloc(4);
  w32(c, count, 77);
  recomp::call_c<void, kReadSoundEvents>(c, msg, put({}), count);
  EXPECT_EQ(word(count), 77) << "an empty list leaves the count";
  fresh();
  recomp::call_c<void, kWriteMessageBits>(c, msg, 1, 1);
  recomp::call_c<void, kWriteMessageBits>(c, msg, 33, 6);
  begin();
  recomp::call_c<void, kReadSoundEvents>(c, msg, put({}), count);
  EXPECT_EQ(word(count), 77);
  EXPECT_EQ(read_bits_so_far(), 7) << "no entry read";
}

TEST_F(SoundEvents, ListOfThirtyTwoRoundTrips) {
  std::vector<Sound> list;
  for (int i = 0; i < 32; ++i)
    list.push_back({{static_cast<float>(i), 0, 0}, i * 31, i, static_cast<int16_t>(i * 7), i % 3 ? 1.5f : -1.0f, -1, i % 5 == 0});
  const uint32_t in = put(list);
  recomp::call_c<void, kWriteSoundEvents>(c, msg, in, 32);
  begin();
  const uint32_t out = put({}), count = alloc(4);
  recomp::call_c<void, kReadSoundEvents>(c, msg, out, count);
  EXPECT_EQ(word(count), 32);
  for (uint32_t i = 0; i < 32; ++i) {
    const uint32_t e = SoundEvent::kSize * i;
    if (list[i].stop) {
      EXPECT_EQ(word(out + e + 12), word(in + e + 12));
      EXPECT_EQ(word(out + e + 16), word(in + e + 16));
      EXPECT_EQ(word(out + e + 32), 1);
    } else {
      EXPECT_EQ(bytes(out + e, SoundEvent::kSize), bytes(in + e, SoundEvent::kSize)) << i;
    }
  }
}

}  // namespace
}  // namespace recomp::engine::testing
