// Event definitions, the event tables and their lookup, in each module's copy.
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
class EventTablesTest : public ::testing::Test {};
using Profiles = ::testing::Types<game::GameFw, engine::EngineFw, cgame::CgameFw>;
TYPED_TEST_SUITE(EventTablesTest, Profiles);

TYPED_TEST(EventTablesTest, FirstDefinitionsNumberNamesInAnyCaseAndNullNamesApart) {
  EventGuest<TypeParam> g;
  constexpr const EventsProfile& E = TypeParam::kEvents;
  const uint32_t first = g.define("Touch");
  EXPECT_EQ(g.word(first + Event::kNumber), 2u);
  EXPECT_EQ(g.count(E.name_table), 2);
  EXPECT_EQ(g.name(1), "");  // the placeholder
  if constexpr (E.placeholder_number != 0) {
    EXPECT_EQ(g.word(E.placeholder_number), 1u);
  }

  const uint32_t second = g.define("TOUCH");
  EXPECT_EQ(g.word(second + Event::kNumber), 2u);
  EXPECT_EQ(g.word(second + Event::kName), g.word(first + Event::kName));  // the first writer's text
  EXPECT_EQ(g.text_at(g.word(second + Event::kName)), "Touch");

  const uint32_t a = g.define(0u), b = g.define(0u);
  EXPECT_EQ(g.word(a + Event::kNumber), 3u);
  EXPECT_EQ(g.word(b + Event::kNumber), 4u);
  EXPECT_EQ(g.text_at(g.word(b + Event::kName)), "");
  EXPECT_EQ(g.count(E.flag_table), 4);
  EXPECT_EQ(g.count(E.sorted_numbers), 4);
  EXPECT_EQ(g.word(first + Event::kSource), 0xFFFFFFFFu);
  EXPECT_EQ(g.weak_sets, 4);  // each definition empties its receiver reference
}

TYPED_TEST(EventTablesTest, FlagsMergeIntoTheNumbersEntry) {
  struct Case {
    int32_t first, second;
    uint32_t entry, word_first, word_second;
  };
  for (const Case& k : {Case{-1, 4, 4, 0, 0x40}, Case{4, -1, 4, 0x40, 0x40}, Case{0x3, 0x10, 0x13, 0x30, 0x130},
                        Case{0x200, -1, 0x200, 0, 0}}) {
    EventGuest<TypeParam> g;
    const uint32_t name = g.put_text("use");
    const uint32_t first = g.define(name, k.first);
    const uint32_t second = g.zeroed(Event::kSize);
    g.words(second + Event::kFlags, {0xFFFFFFFFu});  // only bits 4-12 survive
    g.template call_this<uint32_t>(TypeParam::kEvents.define, second, name, k.second, 0u, 0u, 0u);
    EXPECT_EQ(g.element(TypeParam::kEvents.flag_table, 2), k.entry) << k.first << " then " << k.second;
    EXPECT_EQ(g.word(first + Event::kFlags), k.word_first) << k.first << " then " << k.second;
    EXPECT_EQ(g.word(second + Event::kFlags), k.word_second) << k.first << " then " << k.second;
  }
}

TYPED_TEST(EventTablesTest, DocumentedDefinitionsHaveDocumentationAndNoLeadingUnderscore) {
  EventGuest<TypeParam> g;
  constexpr const EventsProfile& E = TypeParam::kEvents;
  const uint32_t empty = g.define("a", -1, g.put_text(""));
  g.define("b");
  const uint32_t hidden_name = g.define("_c", -1, g.put_text("doc"));
  const uint32_t hidden_doc = g.define("d", -1, g.put_text("_doc"));
  const uint32_t again = g.define("A", -1, g.put_text("more"));
  // The game and the engine test the name, the client game the documentation.
  std::vector<uint32_t> expected{empty};
  expected.push_back(E.documented_by_documentation ? hidden_name : hidden_doc);
  expected.push_back(again);
  ASSERT_EQ(g.count(E.documented), 3);
  for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(g.element(E.documented, i), expected[i - 1]);
}

TYPED_TEST(EventTablesTest, CountDefinedEventsIsTheHandlerTableSize) {
  EventGuest<TypeParam> g;
  constexpr const EventsProfile& E = TypeParam::kEvents;
  EXPECT_EQ(g.template call_c<int32_t>(E.count_defined), 0);
  g.template call_c(E.create_tables);
  EXPECT_EQ(g.template call_c<int32_t>(E.count_defined), 2);
  g.define("one");
  g.define("two");
  g.define("ONE");
  g.define("three");
  EXPECT_EQ(g.template call_c<int32_t>(E.count_defined), 5);
}

TYPED_TEST(EventTablesTest, LookupsCountTheirWorkAndKeepTheCache) {
  EventGuest<TypeParam> g;
  constexpr const EventsProfile& E = TypeParam::kEvents;
  EXPECT_EQ(g.find("alpha"), 0u);  // no tables yet
  EXPECT_EQ(g.table(E.name_table), 0u);
  for (const char* name : {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"}) g.define(name);
  const uint32_t beta = g.find("BETA");  // sorts first
  EXPECT_EQ(beta, 3u);
  EXPECT_EQ(g.counter(E.unsorted), 0);
  EXPECT_EQ(g.word(E.cache), beta);

  const int32_t lookups = g.counter(E.lookup_count), compares = g.counter(E.compare_count),
                hits = g.counter(E.cache_hits);
  EXPECT_EQ(g.find("beta"), beta);
  EXPECT_EQ(g.counter(E.lookup_count), lookups + 1);
  EXPECT_EQ(g.counter(E.compare_count), compares + 1);
  EXPECT_EQ(g.counter(E.cache_hits), hits + 1);

  // Seven sorted names: a name past the last is three steps of the search, after the probe.
  EXPECT_EQ(g.find("zz"), 0u);
  EXPECT_EQ(g.counter(E.lookup_count), lookups + 2);
  EXPECT_EQ(g.counter(E.compare_count), compares + 1 + 1 + 3);
  EXPECT_EQ(g.counter(E.cache_hits), hits + 1);
  EXPECT_EQ(g.word(E.cache), beta);

  // A String without text is no lookup at all.
  const uint32_t empty = g.zeroed(4);
  g.words(empty, {g.zeroed(16)});
  EXPECT_EQ(g.find(empty), 0u);
  EXPECT_EQ(g.counter(E.lookup_count), lookups + 2);
}

// The runtime's stricmp folds to lower case: '_' sorts before every letter, unlike the
// registry's comparison, which folds to upper case.
TYPED_TEST(EventTablesTest, NamesSortByTheRuntimesCaseFolding) {
  EventGuest<TypeParam> g;
  constexpr const EventsProfile& E = TypeParam::kEvents;
  for (const char* name : {"AB", "b", "Ab", "AA", "A_B"}) g.define(name);
  g.template call_c(E.sort_names);
  std::vector<std::string> order;
  for (int32_t i = 1; i <= g.count(E.sorted_numbers); ++i)
    order.push_back(g.name(g.template call_c<uint32_t>(E.number_at_sorted, i)));
  EXPECT_EQ(order, (std::vector<std::string>{"", "A_B", "AA", "AB", "b"}));
  EXPECT_EQ(g.report_of([&] { g.template call_c<uint32_t>(E.number_at_sorted, 0); }), "list index out of range");
}

TYPED_TEST(EventTablesTest, ElementAtTestsTheIndex) {
  constexpr const EventsProfile& E = TypeParam::kEvents;
  if constexpr (E.element_at != 0) {
    EventGuest<TypeParam> g;
    const uint32_t block = g.alloc(12);
    const uint32_t array = g.alloc(12);
    g.words(array, {block, 3, 4});
    for (int32_t bad : {0, -1, 4})
      EXPECT_EQ(g.report_of([&] { g.template call_this<uint32_t>(E.element_at, array, bad); }), "list index out of range")
          << bad;
    EXPECT_EQ(g.template call_this<uint32_t>(E.element_at, array, 3), block + 8);
  }
}

TYPED_TEST(EventTablesTest, DefaultEventAndItsNameString) {
  EventGuest<TypeParam> g;
  constexpr const EventsProfile& E = TypeParam::kEvents;
  const uint32_t event = g.alloc(Event::kSize);
  for (uint32_t i = 0; i < Event::kSize; i += 4) g.words(event + i, {0xAAAAAAAAu});
  EXPECT_EQ(g.template call_this<uint32_t>(E.construct_default, event), event);
  EXPECT_EQ(g.word(event), E.event_vtable);
  EXPECT_EQ(g.word(event + Event::kNumber), 0u);
  EXPECT_EQ(g.word(event + Event::kName), 0u);
  EXPECT_EQ(g.word(event + Event::kSource), 0xFFFFFFFFu);
  EXPECT_EQ(g.word(event + Event::kReceiver), E.live_ref_vtable);
  EXPECT_EQ(g.word(event + Event::kReceiver + 12), 0u);
  for (uint32_t kept : {Event::kFormat, Event::kArgumentNames, Event::kFireTime, Event::kNext})
    EXPECT_EQ(g.word(event + kept), 0xAAAAAAAAu) << kept;
  EXPECT_EQ(g.weak_sets, 0);

  const uint32_t result = g.zeroed(4);
  EXPECT_EQ(g.template call_this<uint32_t>(E.get_name_string, event, result), result);
  EXPECT_EQ(g.text_at(g.word(g.word(result))), "");

  const uint32_t named = g.define("Fire");
  g.template call_this<uint32_t>(E.get_name_string, named, result);
  EXPECT_EQ(g.text_at(g.word(g.word(result))), "Fire");
  EXPECT_NE(g.word(g.word(result)), g.word(named + Event::kName));  // a copy, not the table's text
}

TYPED_TEST(EventTablesTest, DestructorFreesOwnedListsAndUnlinksTheReceiver) {
  EventGuest<TypeParam> g;
  constexpr const EventsProfile& E = TypeParam::kEvents;
  const uint32_t event = g.define("Kill");
  const uint32_t arguments = g.argument_list({"x", "y"});
  const uint32_t formats = g.argument_list({"f"});
  g.words(event + Event::kArguments, {arguments});
  g.words(event + Event::kFormats, {formats});
  const uint32_t argument_block = g.word(arguments), format_block = g.word(formats);
  // The receiver is the first of two references on its target.
  const uint32_t target = g.zeroed(8), other = g.zeroed(16), ref = event + Event::kReceiver;
  g.words(ref + 4, {other, other, target});
  g.words(other + 4, {ref, ref, target});
  g.words(target + 4, {ref});

  g.template call_this(E.destroy, event);
  EXPECT_EQ(g.deleted_arguments,
            (std::vector<std::pair<uint32_t, uint32_t>>{{argument_block, 3u}, {format_block, 3u}}));
  EXPECT_EQ(g.word(event + Event::kArguments), 0u);
  EXPECT_EQ(g.word(event + Event::kFormats), 0u);
  EXPECT_EQ(g.word(ref), E.dead_ref_vtable);
  EXPECT_EQ(g.word(ref + 12), 0u);
  EXPECT_EQ(g.word(ref + 4), ref);
  EXPECT_EQ(g.word(target + 4), other);
  EXPECT_EQ(g.word(other + 4), other);
  EXPECT_EQ(g.word(other + 8), other);
  EXPECT_EQ(g.word(event), E.root_vtable);
  EXPECT_EQ(g.root_destroyed, std::vector<uint32_t>{event});
  EXPECT_EQ(g.name(2), "Kill");  // the tables keep a destroyed definition's name
}

TYPED_TEST(EventTablesTest, ClassRegistersOnceAndLeavesOnce) {
  EventGuest<TypeParam> g;
  constexpr const EventsProfile::ClassRow& R = TypeParam::kEvents.event_class;
  std::vector<std::vector<uint32_t>> registered;
  int left = 0;
  g.stub_at(TypeParam::kEvents.class_record_ctor, [&](CpuContext& c) {
    registered.push_back({c.ecx, arg(c, 1), arg(c, 2), arg(c, 3), arg(c, 4), arg(c, 5), arg(c, 6)});
    c.eax = c.ecx;
    ret(c, 24);
  });
  g.stub_at(TypeParam::kEvents.class_record_dtor, [&](CpuContext& c) {
    EXPECT_EQ(c.ecx, R.record);
    ++left;
    ret(c);
  });
  g.template call_c(R.initialiser);
  EXPECT_EQ(registered, (std::vector<std::vector<uint32_t>>{
                            {R.record, R.name, 0, R.super_name, R.responses, TypeParam::kEvents.create_instance, 80}}));
  crt::body::run_exit_list(g.c, TypeParam::Crt::kProfile.module);
  g.template call_c(R.exit);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(g.template call_this<uint32_t>(TypeParam::kEvents.get_class_record, 0u), R.record);
}

// The module's initialiser table runs the static events in its order; the exit list destroys
// them and leaves the tables as they are.
TEST(EventStatics, InitialiserOrderNumbersTheDefinitions) {
  EventGuest<game::GameFw> g;
  const auto& rows = game::GameFw::kEventStatics;
  const char* names[] = {"remove", "use", "touch", "touch", "push", "pull", "fire", "stop", "go", "done", "idle"};
  for (size_t i = 0; i < 11; ++i) g.text(rows[i].name, names[i]);
  for (const auto& row : rows)
    if (row.definition) g.text(row.documentation, "doc");
  // Reversed order: the last row's definition numbers first.
  const uint32_t table = g.alloc(4 * rows.size());
  for (size_t i = 0; i < rows.size(); ++i) g.words(table + 4 * static_cast<uint32_t>(i), {rows[rows.size() - 1 - i].initialiser});
  crt::body::initterm(g.c, table, table + 4 * static_cast<uint32_t>(rows.size()));

  EXPECT_EQ(g.word(rows[10].object + Event::kNumber), 2u);  // "idle"
  EXPECT_EQ(g.word(rows[0].object + Event::kNumber), 11u);  // "remove"
  EXPECT_EQ(g.word(rows[2].object + Event::kNumber), g.word(rows[3].object + Event::kNumber));
  EXPECT_EQ(g.word(rows[2].object + Event::kFlags), 0x40u);
  for (size_t i = 11; i < rows.size(); ++i) {
    // The last is the static empty event, whose number word the tables' creation sets to the
    // placeholder's number.
    EXPECT_EQ(g.word(rows[i].object + Event::kNumber), i == 14 ? 1u : 0u) << i;
    EXPECT_EQ(g.word(rows[i].object + Event::kSource), 0xFFFFFFFFu);
  }
  EXPECT_EQ(g.count(game::kEventNameTable), 11);

  crt::body::run_exit_list(g.c, crt::Module::Game);
  ASSERT_EQ(g.root_destroyed.size(), rows.size());
  EXPECT_EQ(g.root_destroyed.front(), rows[0].object);  // registered last, destroyed first
  EXPECT_EQ(g.count(game::kEventNameTable), 11);
}

}  // namespace
}  // namespace recomp::fw::testing
