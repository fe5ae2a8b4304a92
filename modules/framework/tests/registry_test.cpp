// Tests of the class registry (registry.h) over the module profiles, each routine called at the
// copy's address.
#include <cstdint>
#include <vector>

#include "modules/framework/tests/class_fixture.h"

namespace recomp::fw::testing {
namespace {

using R = ClassRecord;

template <class P>
class RegistryTest : public ::testing::Test {};
TYPED_TEST_SUITE(RegistryTest, Profiles);

TYPED_TEST(RegistryTest, SuperclassesAreLinkedWhateverTheOrderAndTheRootNeverGetsOne) {
  ClassGuest<TypeParam> g;
  constexpr const ClassProfile& k = TypeParam::kClass;
  EXPECT_EQ(g.head(), 0u);
  const uint32_t b = g.add("B", "", "A");
  // The head comes from the C runtime heap and describes no class.
  const uint32_t head = g.head();
  ASSERT_NE(head, 0u);
  for (uint32_t at = 0; at < R::kNext; at += 4) EXPECT_EQ(g.word(head + at), 0u) << at;
  EXPECT_TRUE(g.allocations.empty());
  EXPECT_EQ(g.word(b + R::kSuper), 0u);
  EXPECT_EQ(g.word(b + R::kSecondName), k.empty_text);

  const uint32_t a = g.add("a", "", "Root");  // names compare without case
  EXPECT_EQ(g.word(b + R::kSuper), a);

  const uint32_t root = g.template call_c<uint32_t>(k.root.registration);
  EXPECT_EQ(root, k.root.record);
  EXPECT_EQ(g.word(a + R::kSuper), root);
  const uint32_t base = g.add("ROOTBASE", "", "Nothing");  // named like the root's superclass
  EXPECT_EQ(g.word(root + R::kSuper), 0u);
  EXPECT_EQ(g.word(base + R::kSuper), 0u);
  EXPECT_EQ(g.ring(), (std::vector<uint32_t>{base, root, a, b}));
  EXPECT_EQ(g.head(), head);
  EXPECT_EQ(g.word(root + R::kName), k.root.name);
  EXPECT_EQ(g.word(root + R::kInstanceSize), 8u);
  EXPECT_EQ(g.word(root + R::kFactory), k.create);
  EXPECT_EQ(g.word(root + R::kResponses), k.root.responses);
}

TYPED_TEST(RegistryTest, LookUpFindsTheLatestRegistrationOfAName) {
  ClassGuest<TypeParam> g;
  constexpr const ClassProfile& k = TypeParam::kClass;
  EXPECT_EQ(g.template call_c<uint32_t>(k.look_up_by_name, g.text("Foo")), 0u);  // no head yet
  const uint32_t first = g.add("Foo");
  const uint32_t second = g.add("FOO");
  EXPECT_EQ(g.template call_c<uint32_t>(k.look_up_by_name, g.text("foo")), second);
  EXPECT_EQ(g.template call_c<uint32_t>(k.look_up_by_name, g.text("Bar")), 0u);
  EXPECT_NE(first, second);
}

TEST(GameRegistry, SecondNameLookUpOfTheEmptyTextFindsTheLatestClassWithoutOne) {
  ClassGuest<game::GameFw> g;
  constexpr const ClassProfile& k = game::GameFw::kClass;
  const uint32_t plain = g.add("Plain");
  const uint32_t named = g.add("Named", "info_named");
  const uint32_t later = g.add("Later");
  g.add("Other", "info_other");
  EXPECT_EQ(g.call_c<uint32_t>(k.look_up_by_second_name, g.text("")), later);
  EXPECT_EQ(g.call_c<uint32_t>(k.look_up_by_second_name, g.text("INFO_NAMED")), named);
  EXPECT_EQ(g.call_c<uint32_t>(k.look_up_by_second_name, g.text("Plain")), 0u);
  EXPECT_NE(plain, later);
}

TYPED_TEST(RegistryTest, KinshipFollowsTheSuperclassChain) {
  if constexpr (TypeParam::kClass.is_class_or_subclass != 0) {
    ClassGuest<TypeParam> g;
    const uint32_t is_kind = TypeParam::kClass.is_class_or_subclass;
    const uint32_t a = g.add("A");
    const uint32_t b = g.add("B", "", "A");
    const uint32_t c = g.add("C", "", "B");
    const uint32_t lone = g.add("Lone", "", "NeverRegistered");
    const struct {
      uint32_t base, record;
      int32_t expected;
    } cases[] = {{a, a, 1}, {a, c, 1}, {c, a, 0}, {a, 0, 0}, {0, a, 0}, {a, lone, 0}, {b, c, 1}};
    for (const auto& t : cases)
      EXPECT_EQ(g.template call_c<int32_t>(is_kind, t.base, t.record), t.expected) << t.base << " " << t.record;
  }
}

TEST(GameRegistry, KinshipByNameReportsAnUnknownName) {
  ClassGuest<game::GameFw> g;
  const uint32_t by_name = game::GameFw::kClass.is_class_or_subclass_by_name;
  g.add("A");
  g.add("B", "", "A");
  EXPECT_EQ(g.call_c<int32_t>(by_name, g.text("a"), g.text("b")), 1);
  EXPECT_EQ(g.call_c<int32_t>(by_name, g.text("B"), g.text("A")), 0);
  EXPECT_TRUE(g.printed.empty());
  EXPECT_EQ(g.call_c<int32_t>(by_name, g.text("Nope"), g.text("Nada")), 0);
  EXPECT_EQ(g.call_c<int32_t>(by_name, g.text("A"), g.text("Nada")), 0);
  EXPECT_EQ(g.printed,
            (std::vector<Printed>{{"developer", "unknown class Nope"}, {"developer", "unknown class Nada"}}));
}

TYPED_TEST(RegistryTest, HandlerTablesTakeTheFirstPairMetAndPointAtTheHandlerWord) {
  ClassGuest<TypeParam> g;
  constexpr const ClassProfile& k = TypeParam::kClass;
  const uint32_t d2 = g.definition(2), d3 = g.definition(3), d4 = g.definition(4);
  const uint32_t super_table = g.responses({{d2, 0x11110002}, {d3, 0x11110003}});
  // A null handler hides the inherited one; the first of two pairs for one event wins.
  const uint32_t own_table = g.responses({{d2, 0}, {d4, 0x22220004}, {d4, 0x22220005}});
  g.add("Super", "", "Root", super_table);
  const uint32_t own = g.add("Own", "", "Super", own_table);
  g.events = 6;
  g.template call_this(k.build_handler_table, own);
  const uint32_t table = g.word(own + R::kHandlers);
  ASSERT_NE(table, 0u);
  EXPECT_EQ(g.word(own + R::kHandlerCount), 6u);
  const std::vector<uint32_t> expected = {0, 0, 0, super_table + 12, own_table + 12, 0};
  for (uint32_t e = 0; e < expected.size(); ++e) EXPECT_EQ(g.word(table + 4 * e), expected[e]) << e;

  // A rebuild frees the first table and follows the number of events.
  g.events = 9;
  g.template call_this(k.build_handler_table, own);
  EXPECT_TRUE(g.freed(table));
  EXPECT_EQ(g.word(own + R::kHandlerCount), 9u);
  EXPECT_EQ(g.word(g.word(own + R::kHandlers) + 16), own_table + 12);
}

TYPED_TEST(RegistryTest, AllTablesAreBuiltAndSummedUpInOneDeveloperLine) {
  ClassGuest<TypeParam> g;
  constexpr const ClassProfile& k = TypeParam::kClass;
  const uint32_t d1 = g.definition(1);
  const uint32_t a = g.add("A", "", "Root", g.responses({{d1, 0x12340000}}));
  const uint32_t b = g.add("B", "", "A");
  const uint32_t c = g.add("C");
  g.events = 5;
  g.template call_c(k.build_all_handler_tables);
  for (const uint32_t r : {a, b, c}) {
    EXPECT_NE(g.word(r + R::kHandlers), 0u);
    EXPECT_EQ(g.word(r + R::kHandlerCount), 5u);
  }
  EXPECT_EQ(g.word(g.word(b + R::kHandlers) + 4), g.word(a + R::kResponses) + 4);  // inherited
  EXPECT_EQ(g.printed, (std::vector<Printed>{{"developer", "classes 3 events 5 bytes 60"}}));
}

TYPED_TEST(RegistryTest, DestroyingARecordUnlinksItAndForgetsItAsASuperclass) {
  ClassGuest<TypeParam> g;
  constexpr const ClassProfile& k = TypeParam::kClass;
  const uint32_t a = g.add("A");
  const uint32_t b = g.add("B", "", "A");
  const uint32_t c = g.add("C", "", "A");
  g.events = 3;
  g.template call_this(k.build_handler_table, a);
  const uint32_t table = g.word(a + R::kHandlers);
  const uint32_t head = g.head();

  g.template call_this(k.destroy_record, a);
  EXPECT_EQ(g.ring(), (std::vector<uint32_t>{c, b}));
  EXPECT_EQ(g.word(a + R::kNext), a);
  EXPECT_EQ(g.word(a + R::kPrevious), a);
  EXPECT_EQ(g.word(b + R::kSuper), 0u);
  EXPECT_EQ(g.word(c + R::kSuper), 0u);
  EXPECT_EQ(g.word(a + R::kHandlers), 0u);
  EXPECT_TRUE(g.freed(table));
  EXPECT_EQ(g.head(), head);

  // The head stays whatever is asked of it.
  g.template call_this(k.destroy_record, head);
  EXPECT_EQ(g.head(), head);
  EXPECT_EQ(g.ring(), (std::vector<uint32_t>{c, b}));
}

TEST(EngineRegistry, FreeingAllHandlerTablesKeepsTheirSizes) {
  ClassGuest<engine::EngineFw> g;
  constexpr const ClassProfile& k = engine::EngineFw::kClass;
  const uint32_t a = g.add("A");
  const uint32_t b = g.add("B", "", "A");
  g.events = 4;
  g.call_c(k.build_all_handler_tables);
  const uint32_t table = g.word(a + R::kHandlers);
  g.call_c(k.free_all_handler_tables);
  for (const uint32_t r : {a, b}) {
    EXPECT_EQ(g.word(r + R::kHandlers), 0u);
    EXPECT_EQ(g.word(r + R::kHandlerCount), 4u);
  }
  EXPECT_TRUE(g.freed(table));
  g.call_c(k.build_all_handler_tables);  // the client's next start builds them again
  EXPECT_NE(g.word(a + R::kHandlers), 0u);
}

TYPED_TEST(RegistryTest, AnEventNumberBeyondTheTableStops) {
  ClassGuest<TypeParam> g;
  const uint32_t own = g.add("Own", "", "Root", g.responses({{g.definition(7), 0x1000}}));
  g.events = 7;
  EXPECT_STOP(g.template call_this(TypeParam::kClass.build_handler_table, own),
              std::string(TypeParam::kName) +
                  " class registry: event number 7 of a response table lies outside the 7-entry handler table");
}

}  // namespace
}  // namespace recomp::fw::testing
