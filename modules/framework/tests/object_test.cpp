// Tests of ClassRoot, object allocation, weak references and the static-class pattern (object.h,
// registry.h) over the module profiles, each routine called at the copy's address.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "modules/crt/api.h"
#include "modules/framework/tests/class_fixture.h"
#include "runtime/testing/temp_folder.h"

namespace recomp::fw::testing {
namespace {

using R = ClassRecord;
using W = WeakReference;

template <class P>
class ObjectTest : public ::testing::Test {};
TYPED_TEST_SUITE(ObjectTest, Profiles);

TYPED_TEST(ObjectTest, AllocationKeepsTheSizeWordAndCountsWhereTheCopyCounts) {
  using C = Copy<TypeParam>;
  ClassGuest<TypeParam> g;
  constexpr const ClassProfile& k = TypeParam::kClass;
  EXPECT_EQ(g.template call_c<uint32_t>(k.allocate_object, 0u), 0u);
  EXPECT_TRUE(g.allocations.empty());

  const uint32_t small = g.template call_c<uint32_t>(k.allocate_object, 8u);
  const uint32_t big = g.template call_c<uint32_t>(k.allocate_object, 100u);
  ASSERT_EQ(g.allocations.size(), 2u);
  EXPECT_EQ(g.allocations[0].size, 12u);
  EXPECT_EQ(g.allocations[0].tag, C::tag);
  EXPECT_EQ(small, g.allocations[0].block + 4);
  EXPECT_EQ(big, g.allocations[1].block + 4);
  EXPECT_EQ(g.word(small - 4), 12u);
  EXPECT_EQ(g.word(big - 4), 104u);

  g.template call_c(k.free_object, small);
  g.template call_c(k.free_object, 0u);  // ignored
  EXPECT_EQ(g.releases, (std::vector<uint32_t>{small - 4}));
  EXPECT_EQ(g.word(C::count), C::counted ? 1u : 0u);
  EXPECT_EQ(g.word(C::bytes), C::counted ? 104u : 0u);
}

TYPED_TEST(ObjectTest, ASizeWhoseBlockWouldWrapStops) {
  ClassGuest<TypeParam> g;
  EXPECT_STOP(
      g.template call_c<uint32_t>(TypeParam::kClass.allocate_object, 0xFFFFFFFCu),
      std::string(TypeParam::kName) + " AllocateObject: 4294967292 bytes and the size word do not fit in 32 bits");
  EXPECT_TRUE(g.allocations.empty());
}

TYPED_TEST(ObjectTest, CreateBuildsARootObjectOfTheRootClass) {
  ClassGuest<TypeParam> g;
  constexpr const ClassProfile& k = TypeParam::kClass;
  const uint32_t object = g.template call_c<uint32_t>(k.create);
  ASSERT_NE(object, 0u);
  EXPECT_EQ(g.allocations.at(0).size, 12u);
  EXPECT_EQ(g.word(object + ClassRoot::kVtable), k.root_vtable);
  EXPECT_EQ(g.word(object + ClassRoot::kWeakReferences), 0u);
  EXPECT_EQ(g.template call_this<uint32_t>(k.get_class_record, object), k.root.record);
}

// A WeakReference as its constructor leaves it: the table, links and target 0.
template <class P>
uint32_t weak_node(ClassGuest<P>& g) {
  const uint32_t node = crt::api<typename P::Crt>::operator_new(g.c, W::kSize);
  g.words(node, {P::kClass.weak_vtable_live, 0, 0, 0});
  return node;
}

TYPED_TEST(ObjectTest, DestroyingAnObjectEmptiesEveryReferenceThatAimsAtIt) {
  ClassGuest<TypeParam> g;
  constexpr const ClassProfile& k = TypeParam::kClass;
  const uint32_t object = g.template call_c<uint32_t>(k.create);
  const uint32_t n[3] = {weak_node(g), weak_node(g), weak_node(g)};
  for (const uint32_t node : n) g.template call_this(k.weak_set, node, object);
  // The first node stays first; later ones go in at the tail.
  EXPECT_EQ(g.word(object + ClassRoot::kWeakReferences), n[0]);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(g.word(n[i] + W::kNext), n[(i + 1) % 3]);
    EXPECT_EQ(g.word(n[i] + W::kPrevious), n[(i + 2) % 3]);
    EXPECT_EQ(g.word(n[i] + W::kTarget), object);
  }

  w32(g.c, object, 0x12345678);  // a subclass's table: the destructor puts the root's back
  g.template call_this(k.root_destruct, object);
  EXPECT_EQ(g.word(object + ClassRoot::kVtable), k.root_vtable);
  EXPECT_EQ(g.word(object + ClassRoot::kWeakReferences), 0u);
  for (const uint32_t node : n) {
    EXPECT_EQ(g.word(node + W::kNext), node);
    EXPECT_EQ(g.word(node + W::kPrevious), node);
    EXPECT_EQ(g.word(node + W::kTarget), 0u);
  }
}

TYPED_TEST(ObjectTest, SettingAReferenceMovesItBetweenRings) {
  ClassGuest<TypeParam> g;
  constexpr const ClassProfile& k = TypeParam::kClass;
  const uint32_t one = g.template call_c<uint32_t>(k.create);
  const uint32_t two = g.template call_c<uint32_t>(k.create);
  const uint32_t a = weak_node(g), b = weak_node(g), c = weak_node(g);
  for (const uint32_t node : {a, b, c}) g.template call_this(k.weak_set, node, one);

  g.template call_this(k.weak_set, b, one);  // the current target: nothing moves
  EXPECT_EQ(g.word(a + W::kNext), b);
  EXPECT_EQ(g.word(b + W::kNext), c);

  g.template call_this(k.weak_set, a, two);  // the first node leaves: its next is first now
  EXPECT_EQ(g.word(one + ClassRoot::kWeakReferences), b);
  EXPECT_EQ(g.word(two + ClassRoot::kWeakReferences), a);
  EXPECT_EQ(g.word(a + W::kNext), a);
  EXPECT_EQ(g.word(a + W::kTarget), two);
  EXPECT_EQ(g.word(b + W::kPrevious), c);
  EXPECT_EQ(g.word(c + W::kNext), b);

  g.template call_this(k.weak_set, c, 0u);
  EXPECT_EQ(g.word(c + W::kTarget), 0u);
  EXPECT_EQ(g.word(c + W::kNext), c);
  EXPECT_EQ(g.word(b + W::kNext), b);
  EXPECT_EQ(g.word(one + ClassRoot::kWeakReferences), b);
  g.template call_this(k.weak_set, b, 0u);  // the last one
  EXPECT_EQ(g.word(one + ClassRoot::kWeakReferences), 0u);
}

TYPED_TEST(ObjectTest, TheDeletingDestructorFreesOnlyWithBitZero) {
  ClassGuest<TypeParam> g;
  constexpr const ClassProfile& k = TypeParam::kClass;
  const uint32_t kept = g.template call_c<uint32_t>(k.create);
  const uint32_t node = weak_node(g);
  g.template call_this(k.weak_set, node, kept);
  EXPECT_EQ(g.template call_this<uint32_t>(k.root_deleting_destructor, kept, 0u), kept);
  EXPECT_TRUE(g.releases.empty());
  EXPECT_EQ(g.word(node + W::kTarget), 0u);

  const uint32_t gone = g.template call_c<uint32_t>(k.create);
  EXPECT_EQ(g.template call_this<uint32_t>(k.root_deleting_destructor, gone, 1u), gone);
  EXPECT_EQ(g.releases, (std::vector<uint32_t>{gone - 4}));
  if (Copy<TypeParam>::counted) {
    EXPECT_EQ(g.word(Copy<TypeParam>::count), 1u);
  }
}

TYPED_TEST(ObjectTest, ClassMessagesNameTheClassByTheCopysRule) {
  ClassGuest<TypeParam> g;
  constexpr const ClassProfile& k = TypeParam::kClass;
  const uint32_t plain = g.object_of(g.add("Plain"));
  const uint32_t named = g.object_of(g.add("Named", "named_second"));
  // A record that never went through registration can hold a null second name.
  const uint32_t bare_record = g.alloc(R::kSize);
  g.words(bare_record, {g.text("Bare"), 0});
  const uint32_t bare = g.object_of(bare_record);
  const uint32_t where = g.text("Think");
  const uint32_t format = g.text("%d-%s");
  for (const uint32_t object : {plain, named, bare})
    g.template call_c(k.print_class_message, object, where, format, 7, g.text("x"));
  const std::string plain_name = Copy<TypeParam>::empty_second_name_shown ? "" : "Plain";
  EXPECT_EQ(g.printed, (std::vector<Printed>{{"developer", plain_name + "|Think|7-x"},
                                             {"developer", "named_second|Think|7-x"},
                                             {"developer", "Bare|Think|7-x"}}));

  EXPECT_EQ(g.text_at(g.template call_this<uint32_t>(k.get_class_name, named)), "Named");
  EXPECT_EQ(g.text_at(g.template call_this<uint32_t>(k.get_second_name, named)), "named_second");
}

TYPED_TEST(ObjectTest, ALongClassMessageIsCutAt1023Characters) {
  ClassGuest<TypeParam> g;
  const uint32_t object = g.object_of(g.add("Long", "long"));
  g.template call_c(TypeParam::kClass.print_class_message, object, g.text("w"), g.text("%s"),
                    g.text(std::string(2000, 'x')));
  ASSERT_EQ(g.printed.size(), 1u);
  EXPECT_EQ(g.printed[0].text, "long|w|" + std::string(1023, 'x'));
}

TYPED_TEST(ObjectTest, AClassErrorGoesToTheErrorRouteWithCode1) {
  ClassGuest<TypeParam> g;
  const uint32_t object = g.object_of(g.add("Broken", "broken"));
  try {
    g.template call_c(TypeParam::kClass.raise_class_error, object, g.text("Load"), g.text("bad %s"), g.text("map"));
    ADD_FAILURE() << "the error report returned";
  } catch (const Reported& r) {
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.text, "broken|Load|bad map");
  }
  EXPECT_TRUE(g.printed.empty());
}

TEST(GameObjects, IsOfClassNamedTestsKinshipAndReportsAnUnknownName) {
  ClassGuest<game::GameFw> g;
  constexpr const ClassProfile& k = game::GameFw::kClass;
  g.add("A");
  const uint32_t object = g.object_of(g.add("B", "", "A"));
  g.add("C");
  const struct {
    const char* name;
    int32_t expected;
  } cases[] = {{"a", 1}, {"B", 1}, {"C", 0}, {"Nope", 0}};
  for (const auto& t : cases) EXPECT_EQ(g.call_this<int32_t>(k.is_of_class_named, object, g.text(t.name)), t.expected);
  EXPECT_EQ(g.printed, (std::vector<Printed>{{"developer", "unknown class Nope"}}));
}

TEST(GameObjects, ObjectCountsGoToTheConsole) {
  ClassGuest<game::GameFw> g;
  constexpr const ClassProfile& k = game::GameFw::kClass;
  g.print(Copy<game::GameFw>::console, "console");
  g.call_c<uint32_t>(k.allocate_object, 8u);
  g.call_c<uint32_t>(k.allocate_object, 20u);
  g.call_c(k.print_object_counts);
  EXPECT_EQ(g.printed, (std::vector<Printed>{{"console", "objects 2 bytes 36"}}));
}

TEST(CgameObjects, TheTwoStreamPrintsDifferOnlyInTheirConsole) {
  using P = cgame::CgameFw;
  constexpr const ClassProfile& k = P::kClass;
  ClassGuest<P> g;
  g.print(Copy<P>::console, "console");
  recomp::testing::TempFolder folder;
  g.runtime.folder = folder.path().native();
  const uint32_t percent = g.text("%s");
  const uint32_t value = g.text("100% sure %d");
  g.call_c(k.print_to_stream, 0u, percent, value);
  g.call_c(k.print_to_stream_console, 0u, percent, value);
  g.call_c(k.print_to_stream_console, 0u, percent, g.text(std::string(1500, 'y')));
  ASSERT_EQ(g.printed.size(), 3u);
  EXPECT_EQ(g.printed[0], (Printed{"developer", "100% sure %d"}));
  EXPECT_EQ(g.printed[1], (Printed{"console", "100% sure %d"}));
  EXPECT_EQ(g.printed[2].text, std::string(1023, 'y'));

  const uint32_t file = crt::api<crt::CgameCrt>::fopen(g.c, g.text("C:\\GAME\\classes.txt"), g.text("w"));
  ASSERT_NE(file, 0u);
  g.call_c(k.print_to_stream, file, percent, value);
  g.call_c(k.print_to_stream_console, file, g.text("-%d"), 5);
  crt::api<crt::CgameCrt>::fclose(g.c, file);
  std::ifstream in(folder / "classes.txt", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), "100% sure %d-5");
  EXPECT_EQ(g.printed.size(), 3u);
}

TEST(CgameObjects, WeakReferenceDestructorsUnlinkAndFreeOnlyWithBitZero) {
  using P = cgame::CgameFw;
  constexpr const ClassProfile& k = P::kClass;
  ClassGuest<P> g;
  const uint32_t object = g.call_c<uint32_t>(k.create);
  const uint32_t a = weak_node(g), b = weak_node(g), c = weak_node(g);
  for (const uint32_t node : {a, b, c}) g.call_this(k.weak_set, node, object);

  g.call_this(k.weak_destruct, a);
  EXPECT_EQ(g.word(a + W::kVtable), k.weak_vtable_dead);
  EXPECT_EQ(g.word(a + W::kTarget), 0u);
  EXPECT_EQ(g.word(a + W::kNext), a);
  EXPECT_EQ(g.word(object + ClassRoot::kWeakReferences), b);

  for (const uint32_t routine : {k.weak_deleting_destructor, k.weak_deleting_destructor_b}) {
    const uint32_t kept = weak_node(g);
    g.call_this(k.weak_set, kept, object);
    EXPECT_EQ(g.call_this<uint32_t>(routine, kept, 0u), kept);
    EXPECT_FALSE(g.freed(kept));
    EXPECT_EQ(g.word(kept + W::kTarget), 0u);
  }
  EXPECT_EQ(g.call_this<uint32_t>(k.weak_deleting_destructor, b, 1u), b);
  EXPECT_EQ(g.call_this<uint32_t>(k.weak_deleting_destructor_b, c, 1u), c);
  EXPECT_TRUE(g.freed(b));
  EXPECT_TRUE(g.freed(c));
  EXPECT_EQ(g.word(object + ClassRoot::kWeakReferences), 0u);
}

// ---- static classes ----

// A class the fixture registers from its own initialiser, before ClassRoot's: at an address
// inside the module's code that no routine starts at, with its exit routine in the assigned range.
constexpr ClassRow kLateRow{.initialiser = 0x11065b08,
                            .exit = 0xD1FFFFF0,
                            .record = 0x5FFF0000,
                            .guard = 0x5FFF0040,
                            .guard_mask = 2,
                            .name = 0x5FFF0050,
                            .super_name = 0x5FFF0060,
                            .size = 8};

TEST(ClassStatics, StartUpRegistersInTableOrderAndTheExitListUnwindsIt) {
  using P = game::GameFw;
  constexpr const ClassProfile& k = P::kClass;
  ClassGuest<P> g;
  std::vector<DispatchEntry> late;
  ClassStatic<P, kLateRow>::add_entries(late);
  ASSERT_EQ(late.size(), 2u);  // registered inline by its initialiser
  g.install(late);
  g.text(kLateRow.name, "Late");
  g.text(kLateRow.super_name, "root");
  const uint32_t table = g.alloc(8);
  g.words(table, {kLateRow.initialiser, k.root.initialiser});
  crt::api<crt::GameCrt>::initterm(g.c, table, table + 8);

  const uint32_t root = k.root.record;
  EXPECT_EQ(g.ring(), (std::vector<uint32_t>{root, kLateRow.record}));
  EXPECT_EQ(g.word(kLateRow.record + R::kSuper), root);  // its superclass came later

  crt::body::run_exit_list(g.c, crt::Module::Game);
  EXPECT_TRUE(g.ring().empty());
  EXPECT_EQ(g.word(kLateRow.record + R::kSuper), 0u);
  EXPECT_EQ(g.word(k.root.guard) & 1, 1u);
  EXPECT_EQ(g.word(kLateRow.guard) & 2, 2u);

  // The guard keeps a second run of an exit routine from touching the record again.
  g.call_c<uint32_t>(k.root.registration);
  g.call_c(k.root.exit);
  EXPECT_EQ(g.ring(), (std::vector<uint32_t>{root}));
}

}  // namespace
}  // namespace recomp::fw::testing
