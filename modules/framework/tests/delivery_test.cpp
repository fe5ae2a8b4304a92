// Event receivers: immediate delivery, the queue and its service, cancels, the receiver class and
// the trace line, in each module's copy.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "modules/framework/tests/delivery_fixture.h"

namespace recomp::fw::testing {
namespace {

// Two definitions (Hit = 2, Other = 3), a class Probe answering Hit with handler a and Other with
// handler b in a table of four, two receivers of it, the pool filled and the system running.
template <class P>
struct Scene {
  DeliveryGuest<P> g;
  uint32_t hit = 0, other = 0, probe_class = 0, probe = 0, second = 0;
  explicit Scene(bool running = true) {
    g.initialise_pool();
    hit = g.define("Hit");
    other = g.define("Other");
    probe_class = g.receiver_class("Probe", 4, {{2, g.handler_a}, {3, g.handler_b}});
    probe = g.receiver(probe_class);
    second = g.receiver(probe_class);
    if (running) g.start();
  }
  int32_t free_count() { return g.counter(P::kEvents.free_count); }
  int32_t queued() { return g.counter(P::kEvents.queue_count); }
};

template <class P>
class DeliveryTest : public ::testing::Test {};
TYPED_TEST_SUITE(DeliveryTest, Profiles);

TYPED_TEST(DeliveryTest, StoppedSystemLeavesTheEventWhereItIs) {
  Scene<TypeParam> s(false);
  auto& g = s.g;
  const uint32_t e = g.make(s.hit);
  EXPECT_EQ(g.deliver(s.probe, e), 0);
  g.schedule(s.probe, e, 1.0f, 3);
  EXPECT_TRUE(g.handled.empty());
  EXPECT_EQ(g.live(), std::vector<uint32_t>{e});
  EXPECT_TRUE(g.queue().empty());
  EXPECT_EQ(s.queued(), 0);
  EXPECT_EQ(g.target(e), 0u);
  EXPECT_EQ(g.word(e + Event::kTag), 0u);
}

TYPED_TEST(DeliveryTest, HandlerRunsOnceWithTheReceiverAndTheEventInDelivery) {
  Scene<TypeParam> s;
  auto& g = s.g;
  const uint32_t e = g.make(s.other);
  const int32_t free_before = s.free_count();
  EXPECT_EQ(g.deliver(s.probe, e), 1);  // the call helper checks the handler popped its 4 bytes
  EXPECT_EQ(g.handled, (std::vector<Handled>{{s.probe, e, 1}}));
  EXPECT_EQ(g.handlers_seen, "b");
  EXPECT_TRUE(g.live().empty());
  EXPECT_EQ(s.free_count(), free_before + 1);
  EXPECT_EQ(g.nesting(e), 0u);
}

// An event number equal to the table size is reported with the class name and left alone; a
// number inside the table without a handler deletes the event.
TYPED_TEST(DeliveryTest, NumbersBeyondTheTableAreReportedAndUnhandledEventsDeleted) {
  Scene<TypeParam> s;
  auto& g = s.g;
  const uint32_t small = g.receiver(g.receiver_class("Small", 2, {}));
  const uint32_t beyond = g.make(s.hit);  // number 2, table size 2
  int32_t free_before = s.free_count();
  EXPECT_EQ(g.deliver(small, beyond), 0);
  g.schedule(small, beyond, 0.0f);
  ASSERT_EQ(g.argument_errors.size(), 2u);
  for (const ArgumentError& r : g.argument_errors) {
    EXPECT_EQ(r.event, beyond);
    EXPECT_EQ(r.text, "beyond the table of Small");
  }
  EXPECT_EQ(g.live(), std::vector<uint32_t>{beyond});
  EXPECT_EQ(s.free_count(), free_before);

  const uint32_t bare = g.receiver(g.receiver_class("Bare", 4, {{3, g.handler_b}}));
  const uint32_t a = g.make(s.hit), b = g.make(s.hit);
  free_before = s.free_count();
  EXPECT_EQ(g.deliver(bare, a), 0);
  g.schedule(bare, b, 0.0f);
  EXPECT_EQ(g.live(), std::vector<uint32_t>{beyond});
  EXPECT_TRUE(g.queue().empty());
  EXPECT_EQ(s.free_count(), free_before + 2);
  EXPECT_TRUE(g.handled.empty());
}

TYPED_TEST(DeliveryTest, DeliveryCountOutOfStepIsFatal) {
  Scene<TypeParam> s;
  auto& g = s.g;
  // The copy's own texts, at the addresses each copy is expected to use.
  g.text(DeliveryCopy<TypeParam>::in_delivery, "again %s");
  g.text(DeliveryCopy<TypeParam>::nesting, "unbalanced %s");

  const uint32_t busy = g.make(s.hit);
  g.words(busy + Event::kFlags, {g.word(busy + Event::kFlags) | 1});
  EXPECT_EQ(g.report_of([&] { g.deliver(s.probe, busy); }), "again Hit");
  EXPECT_TRUE(g.handled.empty());

  // A handler that leaves the count at 2 after the step back.
  const uint32_t e = g.make(s.hit);
  g.on_handle = [&](CpuContext& c, uint32_t, uint32_t event) {
    w32(c, event + Event::kFlags, (r32(c, event + Event::kFlags) & ~3u) | 2);
  };
  EXPECT_EQ(g.report_of([&] { g.deliver(s.probe, e); }), "unbalanced Hit");
}

// A report inside a handler unwinds through delivery: the event keeps count 1 on its list.
TYPED_TEST(DeliveryTest, ReportInsideAHandlerLeavesTheEventInDelivery) {
  Scene<TypeParam> s;
  auto& g = s.g;
  const uint32_t e = g.make(s.hit);
  const uint32_t report = route_target(g.c, TypeParam::kDelivery.error_report);
  g.on_handle = [&](CpuContext& c, uint32_t, uint32_t) { call_c(c, report, 1, TypeParam::kDelivery.beyond_table_format, 0u); };
  EXPECT_NE(g.report_of([&] { g.deliver(s.probe, e); }), "");
  EXPECT_EQ(g.nesting(e), 1u);
  EXPECT_EQ(g.live(), std::vector<uint32_t>{e});
}

TYPED_TEST(DeliveryTest, SlowHandlersAreReportedOnTheDebuggerOutput) {
  constexpr const DeliveryProfile& D = TypeParam::kDelivery;
  struct Case {
    int32_t limit;
    std::vector<int32_t> clock;
    bool entity, deferred_kind;
    std::vector<std::string> lines;  // the game's; the other copies print only the last
    int reads;
  };
  const std::vector<Case> cases{
      {5, {100, 105}, true, false, {"ent 7", "slow Hit 5"}, 2},
      {5, {100, 105}, false, false, {"slow Hit 5"}, 2},
      {5, {100, 105}, true, true, {"slow Later 5"}, 2},
      {5, {100, 104}, true, false, {}, 2},
      {0, {100, 900}, true, false, {}, 0},
  };
  for (const Case& k : cases) {
    Scene<TypeParam> s;
    auto& g = s.g;
    g.define_at(D.deferred_definition, "Later");  // number 4
    uint32_t super = 0;
    if constexpr (kGame<TypeParam>) super = game::kEntityBaseRecord;
    const uint32_t guard = g.receiver(g.receiver_class("Guard", 5, {{2, g.handler_a}, {4, g.handler_a}}, super));
    const uint32_t target = k.entity ? guard : s.probe;
    g.words(guard + 8, {7});
    g.set(D.handler_time_variable, k.limit);
    g.clock.assign(k.clock.begin(), k.clock.end());
    EXPECT_EQ(g.deliver(target, g.make(k.deferred_kind ? D.deferred_definition : s.hit)), 1);
    std::vector<std::string> expected = k.lines;
    if (!kGame<TypeParam> && expected.size() > 1) expected.erase(expected.begin());
    EXPECT_EQ(g.channel("debugger"), expected) << k.limit << " " << k.clock[1];
    EXPECT_EQ(g.clock_reads, k.reads);
  }
}

TYPED_TEST(DeliveryTest, TraceFillsAnEmptyReferenceAndPrintsOneLine) {
  constexpr const DeliveryProfile& D = TypeParam::kDelivery;
  constexpr bool kFull = D.trace == TraceForm::Full;
  Scene<TypeParam> s;
  auto& g = s.g;
  std::vector<uint32_t> targets;
  g.on_handle = [&](CpuContext&, uint32_t, uint32_t event) { targets.push_back(g.target(event)); };
  const uint32_t stranger = g.receiver(g.receiver_class("Stranger", 1, {}));

  g.set(D.trace_variable, 1);
  g.deliver(s.probe, g.make(s.hit));
  const uint32_t named = g.make(s.other);
  g.words(named + Event::kReceiver + WeakReference::kTarget, {stranger});
  g.deliver(s.probe, named);
  g.set(D.trace_variable, 2);
  g.deliver(s.probe, g.make(s.hit));

  EXPECT_EQ(targets, (std::vector<uint32_t>{s.probe, stranger, s.probe}));
  const std::string channel = Copy<TypeParam>::notes_channel;
  if (kFull) {
    EXPECT_EQ(g.channel(channel), (std::vector<std::string>{"[0.00 0 Probe] code:Hit.", "[0.00 0 Stranger] code:Other."}));
    EXPECT_EQ(g.channel("debugger"), std::vector<std::string>{"[0.00 0 Probe] code:Hit."});
  } else {
    EXPECT_EQ(g.channel(channel), (std::vector<std::string>{"[0.00 0] code:Hit.", "[0.00 0] code:Other."}));
    EXPECT_EQ(g.channel("debugger"), std::vector<std::string>{"[0.00 0] code:Hit."});
  }
}

// Arguments: each through the copy's text reader with the event as owner; a missing one reported
// and shown empty; the line's own text never used as a format.
TYPED_TEST(DeliveryTest, TraceLineShowsArgumentsAndTheConsoleOrigin) {
  constexpr const DeliveryProfile& D = TypeParam::kDelivery;
  Scene<TypeParam> s;
  auto& g = s.g;
  g.set_time(1.5);
  const uint32_t e = g.make(s.hit);
  g.words(e + Event::kTag, {6});
  g.words(e + Event::kReceiver + WeakReference::kTarget, {s.probe});
  g.words(e + Event::kFlags, {g.word(e + Event::kFlags) | (1u << 2)});
  const uint32_t list = g.argument_list({"a%s", "b"});
  g.words(e + Event::kArguments, {list});
  // The reader of the first argument takes the second away: its turn finds it missing.
  g.stub_at(D.as_text, [&](CpuContext& c) {
    g.readers_owners.push_back(arg(c, 1));
    c.eax = r32(c, r32(c, c.ecx + EventArgument::kText));
    w32(c, list + 4, 1);
    ret(c, 4);
  });
  g.template call_c(D.print_trace_line, e);
  const std::string expected = D.trace == TraceForm::Full ? "[1.50 6 Probe] console:Hit a%s ."
                                                          : "[1.50 6] console:Hit a%s .";
  EXPECT_EQ(g.channel(Copy<TypeParam>::notes_channel), std::vector<std::string>{expected});
  EXPECT_EQ(g.readers_owners, std::vector<uint32_t>{e});
  ASSERT_EQ(g.argument_errors.size(), 1u);
  EXPECT_EQ(g.argument_errors[0].event, e);
  EXPECT_EQ(g.argument_errors[0].text, "no argument 2");
  g.words(list + 4, {2});
}

TYPED_TEST(DeliveryTest, EqualDelaysKeepTheirOrderAndShorterOnesGoInFront) {
  Scene<TypeParam> s;
  auto& g = s.g;
  std::vector<uint32_t> e;
  for (int i = 0; i < 4; ++i) e.push_back(g.make(s.hit));
  for (int i = 0; i < 3; ++i) g.schedule(s.probe, e[i], 1.0f, i);
  g.schedule(s.second, e[3], 0.5f, 9);
  EXPECT_EQ(g.queue(), (std::vector<uint32_t>{e[3], e[0], e[1], e[2]}));
  EXPECT_EQ(s.queued(), 4);
  EXPECT_TRUE(g.live().empty());
  EXPECT_EQ(g.target(e[0]), s.probe);
  EXPECT_EQ(g.target(e[3]), s.second);
  EXPECT_EQ(g.word(e[2] + Event::kTag), 2u);
  EXPECT_EQ(g.ring(s.probe), (std::vector<uint32_t>{e[0] + 48, e[1] + 48, e[2] + 48}));

  // Rescheduling a queued event for another receiver moves it and its reference.
  g.schedule(s.second, e[1], 0.25f);
  EXPECT_EQ(g.queue(), (std::vector<uint32_t>{e[1], e[3], e[0], e[2]}));
  EXPECT_EQ(s.queued(), 5);  // the count follows each Schedule, as the module's code keeps it
  EXPECT_EQ(g.ring(s.probe), (std::vector<uint32_t>{e[0] + 48, e[2] + 48}));
  EXPECT_EQ(g.ring(s.second), (std::vector<uint32_t>{e[3] + 48, e[1] + 48}));
}

TYPED_TEST(DeliveryTest, FireTimeIsRoundedOnceFromTheEventTime) {
  Scene<TypeParam> s;
  auto& g = s.g;
  constexpr const EventsProfile& E = TypeParam::kEvents;
  const uint32_t e = g.make(s.hit);
  double expected;
  if constexpr (E.level_time != 0) {
    g.f32(E.level_time, 2.5f);
    expected = 2.5 + static_cast<double>(0.1f);
  } else {
    g.words(E.clock_ms, {1500});
    g.f32(E.clock_factor, 0.001f);
    expected = 1500 * static_cast<double>(0.001f) + static_cast<double>(0.1f);
  }
  g.schedule(s.probe, e, 0.1f);
  EXPECT_EQ(g.fire(e), static_cast<float>(expected));
}

TYPED_TEST(DeliveryTest, NotANumberFireTimeGoesInFront) {
  Scene<TypeParam> s;
  auto& g = s.g;
  const uint32_t a = g.make(s.hit), b = g.make(s.hit), nan = g.make(s.hit);
  g.schedule(s.probe, a, 1.0f);
  g.schedule(s.probe, b, 2.0f);
  g.schedule(s.probe, nan, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(g.queue(), (std::vector<uint32_t>{nan, a, b}));
  EXPECT_TRUE(std::isnan(g.fire(nan)));
}

TYPED_TEST(DeliveryTest, CancellingTakesOnlyThisReceiversEvents) {
  for (const bool running : {true, false}) {
    Scene<TypeParam> s;
    auto& g = s.g;
    std::vector<uint32_t> e;
    for (int i = 0; i < 4; ++i) e.push_back(g.make(i % 2 ? s.other : s.hit));
    g.schedule(s.probe, e[0], 1.0f);
    g.schedule(s.second, e[1], 2.0f);
    g.schedule(s.probe, e[2], 3.0f);
    g.schedule(s.second, e[3], 4.0f);
    const int32_t free_before = s.free_count();
    g.template call_this(TypeParam::kDelivery.cancel_all, s.second);
    EXPECT_EQ(g.queue(), (std::vector<uint32_t>{e[0], e[2]}));
    EXPECT_EQ(s.queued(), 2);
    EXPECT_EQ(s.free_count(), free_before + 2);

    // The destructor cancels only while the system runs, then clears the references to it.
    w8(g.c, TypeParam::kDelivery.running, running ? 1 : 0);
    g.template call_this(TypeParam::kDelivery.destructor, s.probe);
    EXPECT_EQ(g.word(s.probe), TypeParam::kClass.root_vtable);
    EXPECT_TRUE(g.ring(s.probe).empty());
    if (running) {
      EXPECT_TRUE(g.queue().empty());
      EXPECT_EQ(s.queued(), 0);
    } else {
      EXPECT_EQ(g.queue(), (std::vector<uint32_t>{e[0], e[2]}));
      EXPECT_EQ(g.target(e[0]), 0u);
    }
  }
}

TYPED_TEST(DeliveryTest, ClearingEmptiesTheQueueAndTheLiveList) {
  Scene<TypeParam> s;
  auto& g = s.g;
  const uint32_t a = g.make(s.hit), b = g.make(s.hit);
  g.make(s.other);
  g.schedule(s.probe, a, 1.0f);
  g.schedule(s.probe, b, 2.0f);
  const int32_t free_before = s.free_count();
  g.template call_c(TypeParam::kDelivery.clear_all);
  EXPECT_TRUE(g.queue().empty());
  EXPECT_TRUE(g.live().empty());
  EXPECT_EQ(s.queued(), 0);
  EXPECT_EQ(s.free_count(), free_before + 3);
  EXPECT_TRUE(g.ring(s.probe).empty());
}

TYPED_TEST(DeliveryTest, ReceiverClassMakesDeletesAndPostsItsDeferredKind) {
  constexpr const DeliveryProfile& D = TypeParam::kDelivery;
  Scene<TypeParam> s;
  auto& g = s.g;
  std::vector<uint32_t> sizes;
  g.at(TypeParam::kClass.object_alloc, [&](CpuContext& c) {
    sizes.push_back(arg(c, 1));
    c.eax = g.alloc(arg(c, 1));
    ret(c);
  });
  const uint32_t made = g.template call_c<uint32_t>(D.create_instance);
  EXPECT_EQ(sizes, std::vector<uint32_t>{12});  // 8 and the size word
  EXPECT_EQ(g.word(made), D.receiver_vtable);
  EXPECT_EQ(g.word(made + 4), 0u);
  EXPECT_EQ(g.template call_this<uint32_t>(D.get_class_record, made), D.receiver_class.record);

  g.template call_this(D.handle_delete, s.probe, 0u);
  EXPECT_EQ(g.deleted_receivers, (std::vector<std::pair<uint32_t, uint32_t>>{{s.probe, 1}}));

  g.define_at(D.deferred_definition, "Later");  // number 4
  const uint32_t keeper = g.receiver(g.receiver_class("Keeper", 5, {{4, g.handler_a}}));
  g.set_time(2.0);
  g.template call_this(D.handle_deferred_delete, keeper, 0u);
  ASSERT_EQ(g.queue().size(), 1u);
  const uint32_t e = g.queue()[0];
  EXPECT_EQ(g.number(e), 4u);
  EXPECT_EQ(g.target(e), keeper);
  EXPECT_EQ(g.word(e + Event::kTag), 0u);
  EXPECT_EQ(g.fire(e), static_cast<float>(g.time()));
}

TYPED_TEST(DeliveryTest, PostNewEventQueuesACopyOfTheDefinition) {
  Scene<TypeParam> s;
  auto& g = s.g;
  g.words(s.other + Event::kFlags, {g.word(s.other + Event::kFlags) | (2u << 2)});
  g.set_time(1.0);
  const int32_t free_before = s.free_count();
  g.template call_this(TypeParam::kDelivery.post_new_event, s.probe, s.other, 0.5f, 7);
  ASSERT_EQ(g.queue().size(), 1u);
  const uint32_t e = g.queue()[0];
  EXPECT_NE(e, s.other);
  EXPECT_EQ(s.free_count(), free_before - 1);
  EXPECT_EQ(g.number(e), 3u);
  EXPECT_EQ(g.word(e + Event::kFlags) >> 2 & 3, 2u);
  EXPECT_EQ(g.word(e + Event::kTag), 7u);
  EXPECT_EQ(g.target(e), s.probe);
  EXPECT_EQ(g.fire(e), static_cast<float>(g.time() + 0.5));
  EXPECT_EQ(s.queued(), 1);
}

// ---- the queue operations of the game and the engine ----

template <class P>
class QueueTest : public ::testing::Test {};
TYPED_TEST_SUITE(QueueTest, QueueProfiles);

TYPED_TEST(QueueTest, IsScheduledLeavesTheReceiversRingAsFound) {
  constexpr const DeliveryProfile& D = TypeParam::kDelivery;
  Scene<TypeParam> s;
  auto& g = s.g;
  const uint32_t a = g.make(s.hit), b = g.make(s.hit);
  g.schedule(s.second, a, 1.0f);
  g.schedule(s.probe, b, 2.0f);
  const uint32_t unused = g.define("Unused");
  const std::vector<uint32_t> ring = g.ring(s.probe);
  EXPECT_EQ(g.template call_this<int32_t>(D.is_scheduled, s.probe, s.hit), 1);
  EXPECT_EQ(g.template call_this<int32_t>(D.is_scheduled, s.probe, s.other), 0);
  EXPECT_EQ(g.template call_this<int32_t>(D.is_scheduled, s.probe, unused), 0);
  EXPECT_EQ(g.ring(s.probe), ring);
  EXPECT_EQ(g.ring(s.second), std::vector<uint32_t>{a + 48});

  // The by-value form directly: the callee pops nothing (the helper checks it), the copy leaves.
  for (const uint32_t object : {s.probe, s.second}) {
    const int32_t same = g.template call_c<int32_t>(
        D.equals_pointer, InSlot<16>{[&](CpuContext& c, uint32_t at) {
          call_this<uint32_t>(c, D.copy_construct, at, b + Event::kReceiver);
          EXPECT_EQ(g.ring(s.probe).size(), 2u);
          EXPECT_EQ(r32(c, at), TypeParam::kClass.weak_vtable_live);
        }},
        object);
    EXPECT_EQ(same, object == s.probe ? 1 : 0);
    EXPECT_EQ(g.ring(s.probe), ring);
  }
}

TYPED_TEST(QueueTest, PostponeMovesTheFirstMatchAndNeverForward) {
  constexpr const DeliveryProfile& D = TypeParam::kDelivery;
  Scene<TypeParam> s;
  auto& g = s.g;
  const uint32_t a = g.make(s.hit), b = g.make(s.other), c = g.make(s.hit), d = g.make(s.hit);
  g.schedule(s.second, d, 0.5f);
  g.schedule(s.probe, a, 1.0f);
  g.schedule(s.probe, b, 2.0f);
  g.schedule(s.probe, c, 3.0f);
  EXPECT_EQ(g.template call_this<int32_t>(D.postpone_scheduled, s.probe, s.hit, 1.5f), 1);
  EXPECT_EQ(g.queue(), (std::vector<uint32_t>{d, b, a, c}));
  EXPECT_EQ(g.fire(a), static_cast<float>(static_cast<double>(g.fire(b)) + 0.5));
  EXPECT_EQ(g.fire(c), static_cast<float>(g.time() + 3.0));

  // Back by 2.5: the search starts at the old successor, so it stays where it is.
  EXPECT_EQ(g.template call_this<int32_t>(D.postpone_scheduled, s.probe, s.hit, -2.5f), 1);
  EXPECT_EQ(g.queue(), (std::vector<uint32_t>{d, b, a, c}));
  EXPECT_EQ(g.fire(a), static_cast<float>(g.time()));

  const uint32_t unused = g.define("Unused");
  EXPECT_EQ(g.template call_this<int32_t>(D.postpone_scheduled, s.probe, unused, 1.0f), 0);
  EXPECT_EQ(g.queue(), (std::vector<uint32_t>{d, b, a, c}));
}

TYPED_TEST(QueueTest, CancelOfKindTakesEveryMatchOfThisReceiver) {
  Scene<TypeParam> s;
  auto& g = s.g;
  const uint32_t a = g.make(s.hit), b = g.make(s.other), c = g.make(s.hit), d = g.make(s.hit);
  g.schedule(s.probe, a, 1.0f);
  g.schedule(s.probe, b, 2.0f);
  g.schedule(s.probe, c, 3.0f);
  g.schedule(s.second, d, 4.0f);
  g.template call_this(TypeParam::kDelivery.cancel_of_kind, s.probe, s.hit);
  EXPECT_EQ(g.queue(), (std::vector<uint32_t>{b, d}));
  EXPECT_EQ(s.queued(), 2);
}

TYPED_TEST(QueueTest, PassDeliversDueEventsInOrderIncludingOnesQueuedDuringThePass) {
  constexpr const DeliveryProfile& D = TypeParam::kDelivery;
  Scene<TypeParam> s;
  auto& g = s.g;
  g.set(D.delivery_limit_variable, 100);
  const uint32_t a = g.make(s.hit), b = g.make(s.other), later = g.make(s.hit);
  g.schedule(s.probe, a, 0.0f);
  g.schedule(s.second, b, 0.0f);
  g.schedule(s.probe, later, 5.0f);
  uint32_t follow = 0;
  g.on_handle = [&](CpuContext& c, uint32_t self, uint32_t event) {
    if (event != a) return;
    follow = call_c<uint32_t>(c, TypeParam::kEvents.allocate_from_pool, Event::kSize);
    call_this<uint32_t>(c, TypeParam::kEvents.construct_from_definition, follow, s.other);
    call_this(c, D.schedule, self, follow, 0.0f, 0);
  };
  g.template call_c(D.run_scheduled);
  ASSERT_EQ(g.handled.size(), 3u);
  EXPECT_EQ(g.handled[0], (Handled{s.probe, a, 1}));
  EXPECT_EQ(g.handled[1], (Handled{s.second, b, 1}));
  EXPECT_EQ(g.handled[2], (Handled{s.probe, follow, 1}));
  EXPECT_EQ(g.queue(), std::vector<uint32_t>{later});
  EXPECT_EQ(s.queued(), 1);
  EXPECT_TRUE(g.live().empty());
  EXPECT_TRUE(g.channel("console").empty());

  // A NaN fire time is due.
  const uint32_t nan = g.make(s.hit);
  g.schedule(s.probe, nan, std::numeric_limits<float>::quiet_NaN());
  g.template call_c(D.run_scheduled);
  EXPECT_EQ(g.handled.back().event, nan);
  EXPECT_EQ(g.queue(), std::vector<uint32_t>{later});
}

// The limit is rounded to a float before it is compared: a margin just below 0 still lets an
// event at exactly the event time through.
TYPED_TEST(QueueTest, DueLimitIsRoundedToAFloatFirst) {
  constexpr const DeliveryProfile& D = TypeParam::kDelivery;
  Scene<TypeParam> s;
  auto& g = s.g;
  g.set(D.delivery_limit_variable, 10);
  g.set_time(1.0);
  if constexpr (TypeParam::kEvents.level_time == 0) {
    g.f32(TypeParam::kEvents.clock_factor, 0.5f);  // 2 ms make exactly 1.0
    g.words(TypeParam::kEvents.clock_ms, {2});
  }
  g.f64(D.margin, -1e-12);
  const uint32_t e = g.make(s.hit), later = g.make(s.hit);
  g.schedule(s.probe, e, 0.0f);
  g.schedule(s.probe, later, 1e-6f);
  g.template call_c(D.run_scheduled);
  EXPECT_EQ(g.handled, (std::vector<Handled>{{s.probe, e, 1}}));
  EXPECT_EQ(g.queue(), std::vector<uint32_t>{later});
}

TYPED_TEST(QueueTest, PassLimitStopsAfterTheDeliveryThatExceedsIt) {
  constexpr const DeliveryProfile& D = TypeParam::kDelivery;
  for (const int32_t limit : {1, 0}) {
    Scene<TypeParam> s;
    auto& g = s.g;
    g.set(D.delivery_limit_variable, limit);
    std::vector<uint32_t> e;
    for (int i = 0; i < 4; ++i) {
      e.push_back(g.make(s.hit));
      g.schedule(s.probe, e.back(), 0.0f);
    }
    g.template call_c(D.run_scheduled);
    EXPECT_EQ(g.handled.size(), static_cast<size_t>(limit + 1));
    EXPECT_EQ(g.queue(), std::vector<uint32_t>(e.begin() + limit + 1, e.end()));
    EXPECT_EQ(g.channel("console"), std::vector<std::string>{"pass limit"});
  }
}

TYPED_TEST(QueueTest, StatisticsAfterAPass) {
  constexpr const DeliveryProfile& D = TypeParam::kDelivery;
  constexpr const EventsProfile& E = TypeParam::kEvents;
  Scene<TypeParam> s;
  auto& g = s.g;
  g.schedule(s.probe, g.make(s.hit), 9.0f);
  g.set(D.delivery_limit_variable, 10);
  g.set(D.statistics_variable, 1);
  g.words(E.lookup_count, {0});
  g.words(E.compare_count, {0});
  g.words(E.cache_hits, {0});
  g.template call_c(D.run_scheduled);  // 0 / 0: whatever the format makes of it
  g.words(E.lookup_count, {4});
  g.words(E.compare_count, {10});
  g.words(E.cache_hits, {1});
  g.template call_c(D.run_scheduled);
  g.set(D.statistics_variable, 2);
  g.template call_c(D.run_scheduled);
  const std::vector<std::string> lines = g.channel("console");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("lookups 0 compares 0 hits 0 ratio ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "lookups 4 compares 10 hits 1 ratio 2.5");
  EXPECT_EQ(lines[2], "queued 1 free " + std::to_string(s.free_count()) + " all " + std::to_string(s.free_count() + 1));
}

// ---- the game's own ----

class GameDeliveryTest : public ::testing::Test {
 protected:
  using P = game::GameFw;
  static constexpr const DeliveryProfile& D = P::kDelivery;
};

TEST_F(GameDeliveryTest, ConsoleOriginNeedsItsPermissionBits) {
  struct Case {
    uint32_t bits;  // bits 4 and 5 of the flag word
    int32_t gate_a, gate_b;
    bool runs;
    std::string told;
  };
  const std::vector<Case> cases{
      {0x00, 0, 0, false, "denied"}, {0x10, 1, 0, true, ""},  {0x20, 0, 0, true, ""}, {0x20, 0, 1, true, ""},
      {0x20, 1, 1, true, ""},        {0x20, 1, 0, false, "gated"}, {0x30, 1, 0, false, "gated"},
  };
  for (const Case& k : cases) {
    for (const bool entity : {true, false}) {
      Scene<P> s;
      auto& g = s.g;
      const uint32_t base = g.alloc(708 * 5);
      g.words(game::kEntityRecords, {base});
      const uint32_t cls = g.receiver_class("Guard", 4, {{2, g.handler_a}}, entity ? game::kEntityBaseRecord : 0);
      const uint32_t guard = g.receiver(cls);
      g.words(guard + 12, {base + 3 * 708});
      g.set(D.gate_a, k.gate_a);
      g.set(D.gate_b, k.gate_b);
      const uint32_t e = g.make(s.hit);
      g.words(e + Event::kFlags, {(g.word(e + Event::kFlags) & ~0x3Cu) | (1u << 2) | k.bits});
      const int32_t free_before = s.free_count();
      EXPECT_EQ(g.deliver(guard, e), 1);
      EXPECT_EQ(g.handled.size(), k.runs ? 1u : 0u) << k.bits << " " << k.gate_a << k.gate_b;
      EXPECT_EQ(s.free_count(), free_before + 1);
      if (!k.told.empty() && entity)
        EXPECT_EQ(g.told, (std::vector<std::pair<uint32_t, std::string>>{{3, k.told}}));
      else
        EXPECT_TRUE(g.told.empty());
    }
  }
}

TEST_F(GameDeliveryTest, LevelLoadDiscardsEventsInsteadOfQueueing) {
  Scene<P> s;
  auto& g = s.g;
  g.words(game::kLevelLoadInProgress, {1});
  const uint32_t fresh = g.make(s.hit);
  const int32_t free_before = s.free_count();
  g.schedule(s.probe, fresh, 1.0f);
  EXPECT_TRUE(g.queue().empty());
  EXPECT_TRUE(g.live().empty());
  EXPECT_EQ(s.free_count(), free_before + 1);

  w8(g.c, D.running, 0);  // before the running test
  const uint32_t busy = g.make(s.hit);
  g.words(busy + Event::kFlags, {g.word(busy + Event::kFlags) | 1});
  EXPECT_EQ(g.report_of([&] { g.schedule(s.probe, busy, 1.0f); }), "loading Hit");
}

TEST_F(GameDeliveryTest, CancelByTagTakesEventsSharingABit) {
  for (const uint32_t mask : {0u, 3u}) {
    Scene<P> s;
    auto& g = s.g;
    std::vector<uint32_t> tags{0, 1, 2, 3, 4, 5, 8}, kept;
    for (uint32_t tag : tags) {
      const uint32_t mine = g.make(s.hit), theirs = g.make(s.hit);
      g.schedule(s.probe, mine, 1.0f, static_cast<int32_t>(tag));
      g.schedule(s.second, theirs, 1.0f, static_cast<int32_t>(tag));
      if ((tag & mask) == 0) kept.push_back(mine);
      kept.push_back(theirs);
    }
    g.template call_this(D.cancel_with_tag, s.probe, mask);
    EXPECT_EQ(g.queue(), kept) << mask;
  }
}

TEST_F(GameDeliveryTest, DeliverDueNowTakesOnlyThisReceiversDueEvents) {
  Scene<P> s;
  auto& g = s.g;
  g.set_time(1.0);
  g.f64(D.margin, 0.25);
  std::vector<uint32_t> e;
  for (int i = 0; i < 5; ++i) e.push_back(g.make(s.hit));
  g.schedule(s.probe, e[0], 0.0f);
  g.schedule(s.second, e[1], 0.0f);
  g.schedule(s.probe, e[2], 0.25f);  // due through the margin
  g.schedule(s.second, e[3], 0.25f);
  g.schedule(s.probe, e[4], 0.5f);
  EXPECT_EQ(g.template call_this<int32_t>(D.deliver_due_now, s.probe), 1);
  EXPECT_EQ(g.handled, (std::vector<Handled>{{s.probe, e[0], 1}, {s.probe, e[2], 1}}));
  EXPECT_EQ(g.queue(), (std::vector<uint32_t>{e[1], e[3], e[4]}));
  EXPECT_EQ(g.template call_this<int32_t>(D.deliver_due_now, s.probe), 0);
}

TEST_F(GameDeliveryTest, RespondsToReportsNumbersOutsideTheTable) {
  Scene<P> s;
  auto& g = s.g;
  const uint32_t late = g.define("Late");  // 4, the table's size
  EXPECT_EQ(g.template call_this<int32_t>(D.responds_to, s.probe, s.hit), 1);
  EXPECT_EQ(g.template call_this<int32_t>(D.responds_to, s.probe, g.define("Third")), 0);  // 5: beyond
  const uint32_t bare = g.receiver(g.receiver_class("Bare", 5, {}));
  EXPECT_EQ(g.template call_this<int32_t>(D.responds_to, bare, late), 0);
  EXPECT_EQ(g.channel("developer"), std::vector<std::string>{"Probe|RespondsTo|Third beyond Probe"});
}

TEST_F(GameDeliveryTest, TraceLinesDescribeReceiversOriginsAndFilterByEntity) {
  Scene<P> s;
  auto& g = s.g;
  const uint32_t entity_class = g.receiver_class("Guard", 4, {}, game::kEntityBaseRecord);
  const uint32_t task_class = g.receiver_class("Task", 4, {}, game::kScriptTaskRecord);
  const uint32_t value_class = g.receiver_class("Value", 4, {}, game::kScriptValueRecord);
  const uint32_t guard = g.receiver(entity_class), named = g.receiver(entity_class);
  const uint32_t task = g.receiver(task_class), value = g.receiver(value_class);
  g.words(guard + 8, {5});
  g.words(named + 8, {6});
  g.words(named + 332, {g.word(g.string_of("north gate"))});
  g.words(guard + 332, {g.word(g.string_of(""))});
  g.words(task + 8, {4});
  g.words(task + 12, {g.word(g.string_of("walk"))});
  g.words(value + 8, {g.word(g.string_of("health"))});
  const uint32_t script = g.receiver(task_class);
  g.words(script + 32, {g.word(g.string_of("maps/a.scr"))});

  const auto line = [&](uint32_t receiver, uint32_t origin) {
    const uint32_t e = g.make(s.hit);
    g.words(e + Event::kReceiver + WeakReference::kTarget, {receiver});
    g.words(e + Event::kFlags, {(g.word(e + Event::kFlags) & ~0xCu) | origin << 2 | 12u << 13});
    g.printed.clear();
    g.template call_c(D.print_trace_line, e);
    return g.channel("developer");
  };
  using Lines = std::vector<std::string>;
  EXPECT_EQ(line(guard, 0), Lines{"[0.00 0 Guard] e5 code:Hit."});
  EXPECT_EQ(line(named, 3), Lines{"[0.00 0 Guard] e6 'north gate' code:Hit."});
  EXPECT_EQ(line(task, 1), Lines{"[0.00 0 Task] t4 walk console:Hit."});
  EXPECT_EQ(line(value, 0), Lines{"[0.00 0 Value] v=health code:Hit."});
  EXPECT_EQ(line(s.probe, 2), Lines{"[0.00 0 Probe] script:Hit."});
  g.source_task = script;
  EXPECT_EQ(line(s.probe, 2), Lines{"[0.00 0 Probe] maps/a.scr:12:Hit."});

  g.set(D.entity_filter_variable, 5);
  EXPECT_EQ(line(guard, 0), Lines{"[0.00 0 Guard] e5 code:Hit."});
  EXPECT_TRUE(line(named, 0).empty());
  EXPECT_TRUE(line(task, 0).empty());
}

// ---- the engine's own ----

TEST(EngineDeliveryTest, RespondsToNameLooksUpWithoutCreatingTables) {
  using P = engine::EngineFw;
  constexpr const DeliveryProfile& D = P::kDelivery;
  constexpr const EventsProfile& E = P::kEvents;
  Scene<P> s;
  auto& g = s.g;
  const uint32_t zero = g.receiver(g.receiver_class("Zero", 4, {{0, g.handler_a}, {2, g.handler_a}}));
  const uint32_t late = g.define("Late");  // 4: beyond Probe's table
  const int32_t lookups = g.counter(E.lookup_count);
  EXPECT_EQ(g.template call_this<int32_t>(D.responds_to_name, s.probe, 0u), 0);
  EXPECT_EQ(g.template call_this<int32_t>(D.responds_to_name, zero, 0u), 1);  // entry 0
  EXPECT_EQ(g.counter(E.lookup_count), lookups);
  EXPECT_EQ(g.template call_this<int32_t>(D.responds_to_name, s.probe, g.put_text("hit")), 1);
  EXPECT_EQ(g.template call_this<int32_t>(D.responds_to_name, zero, g.put_text("OTHER")), 0);
  EXPECT_EQ(g.template call_this<int32_t>(D.responds_to_name, s.probe, g.word(late + Event::kName)), 0);
  EXPECT_EQ(g.counter(E.lookup_count), lookups + 3);
  EXPECT_EQ(g.channel("developer"), std::vector<std::string>{"Probe|RespondsTo|Late beyond Probe"});

  // Before the tables exist: number 0, no lookup.
  DeliveryGuest<P> bare;
  const uint32_t object = bare.receiver(bare.receiver_class("Lone", 1, {}));
  EXPECT_EQ(bare.template call_this<int32_t>(D.responds_to_name, object, bare.put_text("Hit")), 0);
  EXPECT_EQ(bare.table(E.name_table), 0u);
  EXPECT_EQ(bare.counter(E.lookup_count), 0);
}

}  // namespace
}  // namespace recomp::fw::testing
