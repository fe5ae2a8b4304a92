// The event pool and the dynamic events built on its nodes, in each module's copy.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "cgame/framework/profile.h"
#include "engine/framework/profile.h"
#include "game/framework/profile.h"
#include "modules/framework/testing/event_guest.h"

namespace recomp::fw::testing {
namespace {

template <class P>
class EventPoolTest : public ::testing::Test {};
using Profiles = ::testing::Types<game::GameFw, engine::EngineFw, cgame::CgameFw>;
TYPED_TEST_SUITE(EventPoolTest, Profiles);

template <class P>
std::string unknown_channel() {
  return P::Crt::kProfile.module == crt::Module::Game ? "developer" : "console";
}

TYPED_TEST(EventPoolTest, InitialiseFillsTheFreeListOnly) {
  EventGuest<TypeParam> g;
  constexpr const EventsProfile& E = TypeParam::kEvents;
  g.words(E.queue_count, {5});
  g.initialise_pool();
  EXPECT_EQ(g.counter(E.free_count), static_cast<int32_t>(E.pool_nodes));
  EXPECT_EQ(g.list(E.free_list).size(), E.pool_nodes);
  EXPECT_TRUE(g.list(E.live_list).empty());
  EXPECT_TRUE(g.list(E.queue).empty());
  EXPECT_EQ(g.counter(E.queue_count), 0);
}

// Nodes go back to the tail and come from the head; the pool grows by one fresh node when empty
// and keeps it.
TYPED_TEST(EventPoolTest, ExhaustedPoolGrowsAndReusesFirstInFirstOut) {
  EventGuest<TypeParam> g;
  constexpr const EventsProfile& E = TypeParam::kEvents;
  g.initialise_pool();
  const std::vector<uint32_t> made = g.list(E.free_list);
  std::vector<uint32_t> live;
  for (uint32_t i = 0; i < E.pool_nodes; ++i) live.push_back(g.allocate());
  EXPECT_EQ(live, made);  // in the order they were made
  const uint32_t fresh = g.allocate();
  EXPECT_EQ(std::count(made.begin(), made.end(), fresh), 0);
  EXPECT_EQ(g.counter(E.free_count), 0);
  if constexpr (E.pool_bytes != 0) {
    EXPECT_EQ(g.counter(E.pool_bytes), static_cast<int32_t>((E.pool_nodes + 1) * 80));
  }

  const uint32_t a = live[7], b = live[2];
  g.template call_c(E.return_to_pool, a);
  g.template call_c(E.return_to_pool, b);
  EXPECT_EQ(g.allocate(), a);
  EXPECT_EQ(g.allocate(), b);

  for (uint32_t node : g.list(E.live_list)) g.template call_c(E.return_to_pool, node);
  EXPECT_EQ(g.counter(E.free_count), static_cast<int32_t>(E.pool_nodes + 1));
  EXPECT_TRUE(g.list(E.live_list).empty());

  g.template call_c(E.pool_release);
  EXPECT_EQ(g.counter(E.free_count), 0);
  EXPECT_TRUE(g.list(E.free_list).empty());
  if constexpr (E.pool_bytes != 0) {
    EXPECT_EQ(g.counter(E.pool_bytes), 0);
  }
}

TYPED_TEST(EventPoolTest, HandedOutNodeIsStampedAndKeepsItsOldFields) {
  EventGuest<TypeParam> g;
  constexpr const EventsProfile& E = TypeParam::kEvents;
  double stamp;
  if constexpr (E.level_time != 0) {
    g.f32(E.level_time, 12.75f);
    stamp = 12.75;
  } else {
    g.words(E.clock_ms, {1500});
    g.f32(E.clock_factor, 0.001f);
    stamp = static_cast<float>(1500 * static_cast<double>(0.001f));
  }
  const uint32_t first = g.allocate();
  g.words(first + Event::kNumber, {9});
  g.words(first + Event::kTag, {3});
  g.template call_c(E.return_to_pool, first);
  const uint32_t other = g.allocate();  // fresh: the only free node is first's
  EXPECT_EQ(other, first);
  EXPECT_EQ(g.list(E.live_list), std::vector<uint32_t>{first});
  EXPECT_EQ(ldf(g.c, first + Event::kFireTime), stamp);
  EXPECT_EQ(g.word(first + Event::kTag), 0u);
  EXPECT_EQ(g.word(first + Event::kNumber), 9u);  // nodes are never zeroed
  EXPECT_EQ(g.root_destroyed, std::vector<uint32_t>{first});
}

TYPED_TEST(EventPoolTest, ReleaseDeletesQueuedThenLiveEventsAndFreesEveryNode) {
  EventGuest<TypeParam> g;
  constexpr const EventsProfile& E = TypeParam::kEvents;
  std::vector<uint32_t> deleted;
  const uint32_t vtable = g.alloc(8);
  g.words(vtable, {E.get_class_record, g.stub([&](CpuContext& c) {
                     deleted.push_back(c.ecx);
                     c.eax = call_this<uint32_t>(c, E.deleting_destructor, c.ecx, arg(c, 1));
                     ret(c, 4);
                   })});
  std::vector<uint32_t> nodes;
  for (int i = 0; i < 4; ++i) {
    const uint32_t n = g.allocate();
    g.template call_this<uint32_t>(E.construct_default, n);
    g.words(n, {vtable});
    nodes.push_back(n);
  }
  // Nodes 3 and 1, in that order, move to the queue.
  const uint32_t queue = g.word(E.queue);
  for (uint32_t n : {nodes[3], nodes[1]}) {
    const uint32_t next = g.word(n + Event::kNext), previous = g.word(n + Event::kPrevious);
    g.words(previous + Event::kNext, {next});
    g.words(next + Event::kPrevious, {previous});
    const uint32_t last = g.word(queue + Event::kPrevious);
    g.words(n + Event::kNext, {queue, last});
    g.words(last + Event::kNext, {n});
    g.words(queue + Event::kPrevious, {n});
  }
  g.words(E.queue_count, {2});

  g.template call_c(E.pool_release);
  EXPECT_EQ(deleted, (std::vector<uint32_t>{nodes[3], nodes[1], nodes[0], nodes[2]}));
  EXPECT_EQ(g.counter(E.free_count), 0);
  EXPECT_EQ(g.counter(E.queue_count), 0);
  for (uint32_t list : {E.free_list, E.queue, E.live_list}) EXPECT_TRUE(g.list(list).empty());
  if constexpr (E.pool_bytes != 0) {
    EXPECT_EQ(g.counter(E.pool_bytes), 0);
  }
}

TYPED_TEST(EventPoolTest, DeletingDestructorReturnsTheNodeOnlyWithBitZero) {
  EventGuest<TypeParam> g;
  constexpr const EventsProfile& E = TypeParam::kEvents;
  const uint32_t kept = g.template call_c<uint32_t>(E.create_instance);
  const uint32_t freed = g.template call_c<uint32_t>(E.create_instance);
  EXPECT_EQ(g.word(kept), E.event_vtable);
  EXPECT_EQ(g.word(kept + Event::kSource), 0xFFFFFFFFu);
  g.delete_event(kept, 0);
  g.delete_event(freed, 1);
  EXPECT_EQ(g.list(E.live_list), std::vector<uint32_t>{kept});
  EXPECT_EQ(g.list(E.free_list), std::vector<uint32_t>{freed});
  EXPECT_EQ(g.word(kept), E.root_vtable);
}

TYPED_TEST(EventPoolTest, CopiesShareTextsInAListOfTheirOwn) {
  EventGuest<TypeParam> g;
  constexpr const EventsProfile& E = TypeParam::kEvents;
  using Arg = EventArgument;
  const uint32_t source = g.define("Spawn", 4);
  g.words(source + Event::kFlags, {g.word(source + Event::kFlags) | 3u | (2u << 2) | (77u << 13)});
  g.words(source + Event::kSource, {5});
  const uint32_t list = g.argument_list({"a", "b", "c"});
  g.words(source + Event::kArguments, {list});

  const uint32_t copy = g.allocate();
  g.words(copy + Event::kFormat, {0x1234, 0x5678});
  EXPECT_EQ(g.template call_this<uint32_t>(E.construct_from_definition, copy, source), copy);
  EXPECT_EQ(g.word(copy + Event::kNumber), 2u);
  EXPECT_EQ(g.word(copy + Event::kName), g.name_text(2));
  EXPECT_EQ(g.word(copy + Event::kFlags), 0x40u | (2u << 2) | (77u << 13));
  EXPECT_EQ(g.word(copy + Event::kSource), 5u);
  EXPECT_EQ(g.word(copy + Event::kDocumentation), 0u);
  EXPECT_EQ(g.word(copy + Event::kFormat), 0x1234u);  // not written
  EXPECT_EQ(g.word(copy + Event::kArgumentNames), 0x5678u);

  const uint32_t copied = g.word(copy + Event::kArguments);
  ASSERT_NE(copied, list);
  EXPECT_EQ(g.word(copied + 4), 3u);
  EXPECT_EQ(g.word(copied + 8), 3u);
  const uint32_t from = g.word(list), to = g.word(copied);
  EXPECT_EQ(g.word(to - 4), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t a = from + i * Arg::kSize, b = to + i * Arg::kSize;
    EXPECT_EQ(g.word(b + Arg::kText), g.word(a + Arg::kText)) << i;
    EXPECT_EQ(g.owners(a + Arg::kText), 1u) << i;
    EXPECT_EQ(r16(g.c, b + Arg::kStaleBits), 0x100 + i);
    EXPECT_EQ(g.word(b + Arg::kInteger), 7 * i + 1);
    EXPECT_EQ(g.word(b), g.argument_vtable);  // made by the argument constructor
  }

  // An empty list gets an empty list of its own; no list, none.
  const uint32_t empty = g.argument_list({});
  g.words(source + Event::kArguments, {empty});
  g.template call_this<uint32_t>(E.construct_from_definition, copy, source);
  const uint32_t own = g.word(copy + Event::kArguments);
  EXPECT_NE(own, empty);
  EXPECT_EQ(g.word(own), 0u);
  EXPECT_EQ(g.word(own + 4), 0u);
  EXPECT_EQ(g.word(own + 8), 0u);
  g.words(source + Event::kArguments, {0});
  g.template call_this<uint32_t>(E.construct_from_definition, copy, source);
  EXPECT_EQ(g.word(copy + Event::kArguments), 0u);

  // An event without a number has no name to share.
  const uint32_t nameless = g.template call_c<uint32_t>(E.create_instance);
  EXPECT_EQ(g.report_of([&] { g.template call_this<uint32_t>(E.construct_from_definition, copy, nameless); }),
            "list index out of range");
  if constexpr (E.construct_variant != 0) {
    EXPECT_EQ(g.report_of([&] { g.template call_this<uint32_t>(E.construct_variant, copy, 0u); }),
              "null copy");
  }
}

// The guest sized the copy's block in 32 bits; a count whose block can't exist is a stop, not a
// wrapped, short block.
TYPED_TEST(EventPoolTest, CopyOfAnImpossibleListStops) {
  EventGuest<TypeParam> g;
  constexpr const EventsProfile& E = TypeParam::kEvents;
  const uint32_t source = g.define("Spawn");
  const uint32_t list = g.zeroed(12);
  g.words(list, {g.alloc(36), 0x71C71C74u, 0x71C71C74u});  // × 36 + 4 wraps to 84
  g.words(source + Event::kArguments, {list});
  EXPECT_STOP(g.template call_this<uint32_t>(E.construct_from_definition, g.allocate(), source),
              std::string(E.label) + " event copy: the C runtime heap gave no 68719476820-byte argument block");
}

TYPED_TEST(EventPoolTest, ByNameFindsAnyCaseAndReportsUnknownNames) {
  EventGuest<TypeParam> g;
  constexpr const EventsProfile& E = TypeParam::kEvents;
  const uint32_t event = g.allocate();
  // Before any definition: the tables are made first.
  g.template call_this<uint32_t>(E.construct_by_name, event, g.put_text("Jump"));
  EXPECT_EQ(g.count(E.name_table), 1);
  EXPECT_EQ(g.printed, (std::vector<Printed>{{unknown_channel<TypeParam>(), "unknown event 'Jump'"}}));
  EXPECT_EQ(g.word(event + Event::kNumber), 0u);
  EXPECT_EQ(g.word(event + Event::kName), 0u);
  EXPECT_EQ(g.word(event + Event::kFlags), 0u);
  EXPECT_EQ(g.word(event + Event::kSource), 0xFFFFFFFFu);
  EXPECT_EQ(g.weak_sets, 0);

  g.define("jump", 5);
  g.template call_this<uint32_t>(E.construct_by_name, event, g.put_text("JUMP"));
  EXPECT_EQ(g.word(event + Event::kNumber), 2u);
  EXPECT_EQ(g.word(event + Event::kName), g.name_text(2));
  EXPECT_EQ(g.word(event + Event::kFlags), 0x50u);

  g.template call_this<uint32_t>(E.construct_by_name_variant, event, g.string_of("Jump"));
  EXPECT_EQ(g.word(event + Event::kNumber), 2u);
  g.template call_this<uint32_t>(E.construct_by_name_variant, event, g.string_of("Fall"));
  EXPECT_EQ(g.word(event + Event::kNumber), 0u);
  EXPECT_EQ(g.printed.size(), 2u);
  EXPECT_EQ(g.printed.back().text, "unknown event 'Fall'");
}

TEST(EngineEvents, AppendPointerGrowsFromTenByDoubling) {
  EventGuest<engine::EngineFw> g;
  constexpr uint32_t kAppend = engine::EngineFw::kEvents.append_pointer;
  const uint32_t array = g.zeroed(12), value = g.alloc(4);
  for (uint32_t i = 0; i < 11; ++i) {
    g.words(value, {100 + i});
    g.call_this(kAppend, array, value);
    EXPECT_EQ(g.word(array + 8), i < 10 ? 10u : 20u) << i;
  }
  for (uint32_t i = 0; i < 11; ++i) EXPECT_EQ(g.word(g.word(array) + 4 * i), 100 + i);

  // A value inside the full array's own storage is read before the growth frees it.
  const uint32_t full = g.zeroed(12);
  for (uint32_t i = 0; i < 10; ++i) {
    g.words(value, {200 + i});
    g.call_this(kAppend, full, value);
  }
  g.call_this(kAppend, full, g.word(full) + 12);
  EXPECT_EQ(g.word(full + 4), 11u);
  EXPECT_EQ(g.word(g.word(full) + 40), 203u);

  // Twice the capacity × 4 in 32 bits would wrap to 0.
  g.words(full + 4, {0x40000000u, 0x40000000u});
  EXPECT_STOP(g.call_this(kAppend, full, value), "engine object array: the C runtime heap gave no 8589934592-byte block");
}

TEST(CgameEvents, PoolBytesCountEveryNodeFromTheHeap) {
  EventGuest<cgame::CgameFw> g;
  constexpr const EventsProfile& E = cgame::CgameFw::kEvents;
  g.initialise_pool();
  EXPECT_EQ(g.counter(E.pool_bytes), 512 * 80);
  for (int i = 0; i < 513; ++i) g.call_c<uint32_t>(E.create_instance);
  EXPECT_EQ(g.counter(E.pool_bytes), 513 * 80);
  EXPECT_EQ(g.counter(E.free_count), 0);
  g.call_c(E.pool_release);
  EXPECT_EQ(g.counter(E.pool_bytes), 0);
}

TEST(CgameEvents, HandlesEventNamedReadsTheClassHandlerTable) {
  EventGuest<cgame::CgameFw> g;
  constexpr const EventsProfile& E = cgame::CgameFw::kEvents;
  g.print_at(E.print_class_message, "class", 3);
  g.define("open");
  const uint32_t record = g.zeroed(44), handlers = g.alloc(12);
  g.words(handlers, {0, 0, 0x5000});
  g.words(record, {g.put_text("Door")});
  g.words(record + 24, {3, handlers});
  const uint32_t object = g.zeroed(8), vtable = g.alloc(4);
  g.words(vtable, {g.stub([&](CpuContext& c) {
            c.eax = record;
            ret(c);
          })});
  g.words(object, {vtable});
  EXPECT_EQ(g.call_this<int32_t>(E.handles_event_named, object, g.put_text("OPEN")), 1);
  EXPECT_EQ(g.call_this<int32_t>(E.handles_event_named, object, g.put_text("shut")), 0);
  EXPECT_TRUE(g.printed.empty());
  g.define("late");  // after the handler tables were built
  EXPECT_EQ(g.call_this<int32_t>(E.handles_event_named, object, g.put_text("late")), 0);
  EXPECT_EQ(g.printed, (std::vector<Printed>{{"class", "late is beyond the handler table of Door"}}));
}

TEST(CgameEvents, ArgumentErrorsNameTheEventAndCutTheMessage) {
  EventGuest<cgame::CgameFw> g;
  constexpr uint32_t kReport = cgame::CgameFw::kArgs.report_argument_error;
  const uint32_t event = g.define("Hit");
  g.call_c(kReport, event, g.put_text("bad %s %d"), g.put_text("value"), 7);
  const uint32_t nameless = g.zeroed(Event::kSize);
  g.call_c(kReport, nameless, g.put_text("%s"), g.put_text(std::string(2000, 'x')));
  ASSERT_EQ(g.printed.size(), 2u);
  EXPECT_EQ(g.printed[0], (Printed{"console", "Hit: bad value 7"}));
  EXPECT_EQ(g.printed[1].text, ": " + std::string(1023, 'x'));
}

}  // namespace
}  // namespace recomp::fw::testing
