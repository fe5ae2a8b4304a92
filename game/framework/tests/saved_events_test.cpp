// The pending events of a saved level: the saved form of events and their arguments, and the queue
// written and read back through a stand-in archive, with the game's own event natives.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "game/framework/entity_base.h"
#include "game/framework/saved_events.h"
#include "game/framework/tests/event_scene.h"

namespace recomp::game::testing {
namespace {

// One argument of each kind, with every field set apart from what its kind uses, so that nothing
// is recomputed on the way. The integer argument's text was never computed: old text, stale bit.
const std::vector<ArgumentFields> kArguments{
    {0, 0x7FFE, "words", 1.5f, 0, 0, 11, std::bit_cast<uint32_t>(0.5f)},
    {1, 0x7FFD, "1 2 3", 1, 2, 3, 12, 0},
    {2, 0x0000, "yes", 0, 0, -1, 1, std::bit_cast<uint32_t>(1.0f)},
    {3, 0x7FFB, "old", 0, 0, 0, 42, 0},
    {4, 0x7FF7, "", 0, 0, 0, 0, std::bit_cast<uint32_t>(-2.25f)},
    {5, 0x7FFB, "*7", 0, 0, 0, 7, 0},
    {6, 0x7FFE, "level.count", 0, 0, 0, 0, 0xFFFFFFFF},
};

// Queued events of three kinds on two receivers (a plain object and an entity).
struct Saved {
  EventScene g;
  uint32_t alpha = 0, beta = 0, gamma = 0, plain = 0, entity = 0;
  uint32_t first = 0, second = 0, third = 0;
  Saved() {
    alpha = g.define("Alpha");
    beta = g.define("Beta");
    gamma = g.define("Gamma");
    plain = g.receiver(g.receiver_class());
    entity = g.receiver(g.receiver_class(kEntityBaseRecord));
    g.archive.objects = {plain, entity};

    second = g.make(beta);
    // Console origin from client 77, script source 5, both saved shorts.
    g.words(second + Event::kFlags, {g.word(second + Event::kFlags) | (1u << 2) | (77u << 13)});
    g.words(second + Event::kSource, {5});
    w16(g.c, second + Event::kShortA, 0x1234);
    w16(g.c, second + Event::kShortB, 0xBEEF);
    for (const ArgumentFields& f : kArguments) g.add_argument(second, f);
    g.schedule(plain, second, 0.5f, 3);
    first = g.make(alpha);
    g.schedule(entity, first, 0.25f, 8);
    third = g.make(gamma);
    g.schedule(plain, third, 0.5f, 1);
  }
};

struct Expected {
  uint32_t flags, source;
  uint16_t a, b;
  uint32_t fire, tag;
};
Expected expected(EventScene& g, uint32_t e) {
  return {g.word(e + Event::kFlags), g.word(e + Event::kSource),
          r16(g.c, e + Event::kShortA), r16(g.c, e + Event::kShortB), g.word(e + Event::kFireTime),
          g.word(e + Event::kTag)};
}

// Saved here and loaded into a module whose definitions were made in another order (so other
// numbers), which already runs queued and live events of its own.
TEST(SavedEvents, LoadingRebuildsTheQueueByNameAndReplacesWhatRan) {
  Saved s;
  ASSERT_EQ(s.g.queue(), (std::vector<uint32_t>{s.first, s.second, s.third}));
  const std::vector<Expected> want{expected(s.g, s.first), expected(s.g, s.second), expected(s.g, s.third)};
  s.g.save();

  EventScene h;
  const uint32_t gamma = h.define("gamma"), beta = h.define("BETA"), alpha = h.define("Alpha");
  const uint32_t plain = h.receiver(h.receiver_class());
  const uint32_t entity = h.receiver(h.receiver_class(kEntityBaseRecord));
  h.archive.objects = {plain, entity};
  h.schedule(plain, h.make(gamma), 1.0f, 0);
  h.make(alpha);  // live
  h.load(s.g.archive.bytes);

  EXPECT_TRUE(h.live().empty());
  EXPECT_EQ(h.counter(GameFw::kEvents.free_count), 4500 - 3);
  EXPECT_EQ(h.counter(kEventQueueCount), 3);
  const std::vector<uint32_t> q = h.queue();
  ASSERT_EQ(q.size(), 3u);
  const uint32_t numbers[] = {h.word(alpha + Event::kNumber), h.word(beta + Event::kNumber),
                              h.word(gamma + Event::kNumber)};
  const uint32_t receivers[] = {entity, plain, plain};
  const uint32_t definitions[] = {alpha, beta, gamma};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const uint32_t e = q[i];
    EXPECT_EQ(h.word(e + Event::kNumber), numbers[i]);
    const Expected got = expected(h, e);
    // The name is the module's own text for the number, not the saved spelling.
    EXPECT_EQ(h.word(e + Event::kName), h.word(definitions[i] + Event::kName));
    EXPECT_EQ(got.flags, want[i].flags);
    EXPECT_EQ(got.source, want[i].source);
    EXPECT_EQ(got.a, want[i].a);
    EXPECT_EQ(got.b, want[i].b);
    EXPECT_EQ(got.fire, want[i].fire);
    EXPECT_EQ(got.tag, want[i].tag);
    EXPECT_EQ(h.target(e), receivers[i]);
    EXPECT_EQ(h.word(e + Event::kFormats), 0u);
  }
  EXPECT_EQ(h.word(q[0] + Event::kArguments), 0u);

  const uint32_t with_arguments = q[1];
  ASSERT_EQ(h.argument_count(with_arguments), static_cast<int32_t>(kArguments.size()));
  EXPECT_EQ(h.word(h.word(with_arguments + Event::kArguments) + ObjectArray::kCapacity), kArguments.size());
  for (size_t i = 0; i < kArguments.size(); ++i)
    EXPECT_EQ(h.fields(h.argument_at(with_arguments, static_cast<int32_t>(i + 1))), kArguments[i]) << i;
  // The stale text is computed on the first read, as it would have been before the save.
  const uint32_t stale = h.argument_at(with_arguments, 4);
  EXPECT_EQ(h.text_at(h.call_this<uint32_t>(GameFw::kArgs.as_text, stale, with_arguments)), "42");
}

TEST(SavedEvents, TheSavedFormKeepsItsFieldOrder) {
  EventScene g;
  g.save();
  EXPECT_EQ(g.archive.ops, std::vector<std::string>{"int"});
  EXPECT_EQ(g.archive.bytes, (std::vector<uint8_t>{0, 0, 0, 0}));

  const uint32_t hit = g.define("Hit");
  const uint32_t r = g.receiver(g.receiver_class());
  g.archive.objects = {r};
  const uint32_t e = g.make(hit);
  g.add_argument(e, kArguments[3]);
  g.schedule(r, e, 0.0f, 6);
  g.save();
  EXPECT_EQ(g.archive.ops, (std::vector<std::string>{
                               "int",                                                 // events
                               "event",                                               //
                               "string", "raw4", "int", "short", "short", "ref",     // name .. receiver
                               "int", "int",                                          // fire time, tag
                               "int",                                                 // arguments
                               "short", "short", "string", "vector", "int", "int",   // the argument
                               "int", "int",                                          // fire time, tag again
                           }));
  EXPECT_EQ(g.saved_int(0), 1);
  EXPECT_EQ(g.saved_int(4), 3);  // the name's length
  EXPECT_EQ(std::string(g.archive.bytes.begin() + 8, g.archive.bytes.begin() + 11), "Hit");
}

// Events aimed at an entity flagged to be left out are neither saved nor counted, whatever else
// carries the flag bit; an event without a receiver is left out too, with a trace line.
TEST(SavedEvents, EventsOfFlaggedEntitiesAndWithoutReceiverAreLeftOut) {
  EventScene g;
  const uint32_t hit = g.define("Hit");
  const uint32_t plain = g.receiver(g.receiver_class());
  const uint32_t entity_class = g.receiver_class(kEntityBaseRecord);
  const uint32_t flagged = g.receiver(entity_class), unflagged = g.receiver(entity_class);
  g.words(plain + EntityBase::kFlags, {EntityBase::kNotSaved});
  g.words(flagged + EntityBase::kFlags, {EntityBase::kNotSaved | 1});
  g.words(unflagged + EntityBase::kFlags, {~EntityBase::kNotSaved});
  g.archive.objects = {plain, unflagged};
  g.schedule(flagged, g.make(hit), 0.1f, 0);
  g.schedule(plain, g.make(hit), 0.2f, 0);
  const uint32_t orphan = g.make(hit);
  g.schedule(unflagged, orphan, 0.3f, 0);
  g.schedule(unflagged, g.make(hit), 0.4f, 0);
  g.call_this(GameFw::kClass.weak_set, orphan + Event::kReceiver, 0u);

  const std::string trace = g.trace_of([&] { g.save(); });
  EXPECT_NE(trace.find("a queued event without a receiver was left out of the save"), std::string::npos) << trace;
  EXPECT_EQ(g.saved_int(0), 2);
  g.load(g.archive.bytes);
  ASSERT_EQ(g.queue().size(), 2u);
  EXPECT_EQ(g.target(g.queue()[0]), plain);
  EXPECT_EQ(g.target(g.queue()[1]), unflagged);
}

TEST(SavedEvents, NoListAndAnEmptyListBothComeBackWithoutAList) {
  EventScene g;
  const uint32_t hit = g.define("Hit");
  const uint32_t r = g.receiver(g.receiver_class());
  g.archive.objects = {r};
  const uint32_t bare = g.make(hit), empty = g.make(hit);
  g.words(empty + Event::kArguments, {g.zeroed(ObjectArray::kSize)});
  g.schedule(r, bare, 0.1f, 0);
  g.schedule(r, empty, 0.2f, 0);
  g.save();
  g.load(g.archive.bytes);
  ASSERT_EQ(g.queue().size(), 2u);
  for (uint32_t e : g.queue()) EXPECT_EQ(g.word(e + Event::kArguments), 0u);
}

// The saved entry ends with the fire time and the tag a second time: those are what stay.
TEST(SavedEvents, TheSecondFireTimeAndTagWin) {
  EventScene g;
  const uint32_t hit = g.define("Hit");
  const uint32_t r = g.receiver(g.receiver_class());
  g.archive.objects = {r};
  g.schedule(r, g.make(hit), 0.5f, 4);
  g.save();
  std::vector<uint8_t> bytes = g.archive.bytes;
  g.patch_int(bytes, bytes.size() - 8, static_cast<int32_t>(std::bit_cast<uint32_t>(9.75f)));
  g.patch_int(bytes, bytes.size() - 4, 12);
  g.load(bytes);
  ASSERT_EQ(g.queue().size(), 1u);
  EXPECT_EQ(g.word(g.queue()[0] + Event::kFireTime), std::bit_cast<uint32_t>(9.75f));
  EXPECT_EQ(g.word(g.queue()[0] + Event::kTag), 12u);
}

// A name no definition has: number 0 after the developer message, the rest as saved.
TEST(SavedEvents, AnUnknownNameLoadsAsNumberZero) {
  Saved s;
  s.g.save();
  EventScene h;
  h.define("Alpha");
  h.define("Gamma");
  const uint32_t plain = h.receiver(h.receiver_class());
  h.archive.objects = {plain, h.receiver(h.receiver_class(kEntityBaseRecord))};
  h.load(s.g.archive.bytes);
  EXPECT_EQ(h.printed, (std::vector<fw::testing::Printed>{{"developer", "unknown event 'Beta'"}}));
  const uint32_t e = h.queue().at(1);
  EXPECT_EQ(h.word(e + Event::kNumber), 0u);
  EXPECT_EQ(h.word(e + Event::kName), 0u);
  EXPECT_EQ(h.word(e + Event::kFlags), s.g.word(s.second + Event::kFlags));
  EXPECT_EQ(h.target(e), plain);
  EXPECT_EQ(h.word(e + Event::kTag), 3u);
  EXPECT_EQ(h.argument_count(e), static_cast<int32_t>(kArguments.size()));
}

// Counts from a damaged file: a negative queue count leaves the count of events loaded; a
// negative argument count an empty list; one that no heap holds stops (the module's 32-bit size
// wrapped into a short block).
TEST(SavedEvents, DamagedCountsAreMended) {
  EventScene g;
  const uint32_t hit = g.define("Hit");
  const uint32_t r = g.receiver(g.receiver_class());
  g.archive.objects = {r};

  std::vector<uint8_t> negative_queue(4);
  g.patch_int(negative_queue, 0, -3);
  const std::string trace = g.trace_of([&] { g.load(negative_queue); });
  EXPECT_NE(trace.find("negative count of queued events was taken as 0"), std::string::npos) << trace;
  EXPECT_EQ(g.counter(kEventQueueCount), 0);
  EXPECT_TRUE(g.queue().empty());

  g.schedule(r, g.make(hit), 0.5f, 4);
  g.save();
  const size_t count_at = g.archive.bytes.size() - 12;  // before the second fire time and tag
  ASSERT_EQ(g.saved_int(count_at), 0);
  std::vector<uint8_t> bytes = g.archive.bytes;
  g.patch_int(bytes, count_at, -1);
  g.load(bytes);
  ASSERT_EQ(g.queue().size(), 1u);
  EXPECT_EQ(g.argument_count(g.queue()[0]), 0);
  EXPECT_NE(g.word(g.queue()[0] + Event::kArguments), 0u);

  g.patch_int(bytes, count_at, 0x10000000);
  EXPECT_STOP(g.load(bytes), "gamex86.dll: saved event Hit has 268435456 arguments");
}

}  // namespace
}  // namespace recomp::game::testing
