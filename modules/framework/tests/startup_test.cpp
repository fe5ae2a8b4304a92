// The start-up and shutdown of each module's event system.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/framework/tests/delivery_fixture.h"

namespace recomp::fw::testing {
namespace {

template <class P>
class EventSystemTest : public ::testing::Test {};
TYPED_TEST_SUITE(EventSystemTest, Profiles);

// Three definitions, two of them documented, a registered class, and the counters and texts the
// start-up touches.
template <class P>
struct Loaded {
  DeliveryGuest<P> g;
  std::vector<uint32_t> documented;
  uint32_t record = 0;
  std::vector<std::string> names;  // of the variables, in the copy's order
  Loaded() {
    const uint32_t doc = g.put_text("documented");
    documented.push_back(g.define("Zulu", -1, doc));
    g.define("Mike");
    documented.push_back(g.define("Alpha", -1, doc));
    record = g.zeroed(ClassRecord::kSize);
    g.template call_this<uint32_t>(P::kClass.construct_record, record, g.put_text("Probe"), 0u, g.put_text("Root"),
                                   0u, 0u, 8);
    for (size_t i = 0; i < DeliveryCopy<P>::variables.size(); ++i) {
      const auto& [name, value, global] = DeliveryCopy<P>::variables[i];
      names.push_back("var" + std::to_string(i));
      g.text(name, names.back());
      g.text(value, "d" + std::to_string(i));  // shared defaults keep the last; three characters fit
    }
    constexpr const EventsProfile& E = P::kEvents;
    for (uint32_t counter : {E.cache, E.lookup_count, E.compare_count, E.cache_hits}) g.words(counter, {9});
    if (E.pool_bytes != 0) g.words(E.pool_bytes, {77});
  }
  void initialise() { g.template call_c(P::kDelivery.initialise); }
  void shutdown() { g.template call_c(P::kDelivery.shutdown); }
  bool running() { return r8(g.c, P::kDelivery.running) != 0; }
};

TYPED_TEST(EventSystemTest, StartCreatesVariablesBuildsTablesAndParsesFormats) {
  constexpr const EventsProfile& E = TypeParam::kEvents;
  Loaded<TypeParam> l;
  auto& g = l.g;
  l.initialise();

  // The variables in the copy's order, with flags 0, each pointer kept in its global.
  ASSERT_EQ(g.created.size(), DeliveryCopy<TypeParam>::variables.size());
  for (size_t i = 0; i < g.created.size(); ++i) {
    const auto& [name, value, global] = DeliveryCopy<TypeParam>::variables[i];
    EXPECT_EQ(g.created[i], (Created{l.names[i], g.text_at(value), 0})) << i;
    EXPECT_EQ(g.word(global), g.variables.at(l.names[i])) << i;
  }
  const int32_t events = g.count(E.name_table) + 1;
  EXPECT_EQ(g.word(l.record + ClassRecord::kHandlerCount), static_cast<uint32_t>(events));
  EXPECT_NE(g.word(l.record + ClassRecord::kHandlers), 0u);
  EXPECT_EQ(g.channel("developer"), std::vector<std::string>{"classes 1 events " + std::to_string(events) + " bytes " +
                                                             std::to_string(4 * events)});
  EXPECT_EQ(g.counter(E.free_count), static_cast<int32_t>(DeliveryCopy<TypeParam>::pool_nodes));
  EXPECT_EQ(g.parsed, l.documented);
  EXPECT_EQ(g.word(E.unsorted), 0u);
  EXPECT_EQ(g.name(g.element(E.sorted_numbers, 2)), "Alpha");
  for (uint32_t counter : {E.cache, E.lookup_count, E.compare_count, E.cache_hits}) EXPECT_EQ(g.word(counter), 0u);
  if (E.pool_bytes != 0) {
    EXPECT_EQ(g.counter(E.pool_bytes), static_cast<int32_t>(80 * DeliveryCopy<TypeParam>::pool_nodes));
  }
  EXPECT_TRUE(l.running());
}

// A start while running stops first, and stopping freed the tables only the static definitions
// fill: handler tables of size 0 and nothing left to parse.
TYPED_TEST(EventSystemTest, RestartShutsDownFirstAndFindsTheTablesGone) {
  constexpr const EventsProfile& E = TypeParam::kEvents;
  for (const bool stop_first : {false, true}) {
    Loaded<TypeParam> l;
    auto& g = l.g;
    l.initialise();
    const size_t made = g.created.size();
    const uint32_t kept = g.word(DeliveryCopy<TypeParam>::variables[0][2]);
    g.make(l.documented[0]);
    if (stop_first) l.shutdown();
    l.initialise();
    EXPECT_EQ(g.released, l.documented);
    EXPECT_EQ(g.parsed, l.documented);  // not again
    for (uint32_t table : {E.name_table, E.flag_table, E.sorted_numbers, E.documented}) EXPECT_EQ(g.table(table), 0u);
    EXPECT_EQ(g.word(l.record + ClassRecord::kHandlerCount), 0u);
    EXPECT_EQ(g.created.size(), 2 * made);
    EXPECT_EQ(g.word(DeliveryCopy<TypeParam>::variables[0][2]), kept);  // the same variables again
    EXPECT_EQ(g.counter(E.free_count), static_cast<int32_t>(DeliveryCopy<TypeParam>::pool_nodes));
    EXPECT_TRUE(g.live().empty());
    EXPECT_TRUE(g.queue().empty());
    EXPECT_EQ(g.counter(E.queue_count), 0);
    EXPECT_TRUE(l.running());
  }
}

TYPED_TEST(EventSystemTest, ShutdownFreesTablesWithNullNamesAndDoesNothingWhenStopped) {
  constexpr const EventsProfile& E = TypeParam::kEvents;
  Loaded<TypeParam> l;
  auto& g = l.g;
  l.shutdown();  // stopped: nothing
  EXPECT_NE(g.table(E.name_table), 0u);
  EXPECT_TRUE(g.released.empty());

  l.initialise();
  const uint32_t names = g.table(E.name_table);
  const uint32_t elements = g.word(names);
  const uint32_t freed_name = g.word(elements + 4);
  g.words(elements + 4, {0});  // number 2's name
  l.shutdown();
  for (uint32_t table : {E.name_table, E.flag_table, E.sorted_numbers, E.documented}) EXPECT_EQ(g.table(table), 0u);
  EXPECT_EQ(g.word(names + 4), 0u);
  EXPECT_EQ(g.released, l.documented);
  EXPECT_EQ(g.counter(E.free_count), 0);
  EXPECT_FALSE(l.running());
  const auto& freed = g.runtime.heap.freed_blocks;
  EXPECT_EQ(std::count(freed.begin(), freed.end(), names), 1);
  EXPECT_EQ(std::count(freed.begin(), freed.end(), freed_name), 0);
}

}  // namespace
}  // namespace recomp::fw::testing
