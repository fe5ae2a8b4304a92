// Tests of array.h over the module profiles: argument lists, String arrays and plain arrays, each
// routine called at the copy's address, with stand-ins for the EventArgument constructor and the
// routes of the class framework.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "modules/framework/argument.h"
#include "modules/framework/array.h"
#include "modules/framework/formats.h"
#include "modules/framework/tests/class_fixture.h"

namespace recomp::fw::testing::array_test {
namespace {

using A = EventArgument;
using O = ObjectArray;

template <class P>
class ArrayGuest : public ClassGuest<P> {
 public:
  static constexpr const ArrayProfile& a = P::kArray;
  using ClassGuest<P>::c;

  ArrayGuest() {
    this->text(a.list_index_text, "index out of range");
    // The default constructor: an integer argument 0 with an empty text.
    this->stub_at(a.argument_construct, [](CpuContext& g) {
      const uint32_t self = g.ecx;
      w32(g, self + A::kVtable, Copy<P>::argument_vtable);
      w32(g, self + A::kWeakReferences, 0);
      w16(g, self + A::kKind, 3);
      w16(g, self + A::kStaleBits, 0x7FFF);
      call_this<uint32_t, kStringConstruct<P>>(g, self + A::kText);
      for (uint32_t at = A::kX; at < A::kSize; at += 4) w32(g, self + at, 0);
      g.eax = self;
      ret(g);
    });
    // Slot 1 of the argument vtable: the copy's deleting destructor where it has one at an address.
    uint32_t deleting = a.delete_argument;
    if (deleting == 0)
      deleting = this->stub([](CpuContext& g) {
        g.eax = Array<P>::DeletingDestructor(g, g.ecx, arg(g, 1));
        ret(g, 4);
      });
    this->words(Copy<P>::argument_vtable, {0, deleting});
  }

  uint32_t array() {
    const uint32_t self = this->alloc(O::kSize);
    this->words(self, {0, 0, 0});
    return self;
  }
  uint32_t elements(uint32_t self) { return this->word(self + O::kElements); }
  int32_t count(uint32_t self) { return static_cast<int32_t>(this->word(self + O::kCount)); }
  int32_t capacity(uint32_t self) { return static_cast<int32_t>(this->word(self + O::kCapacity)); }
  uint32_t count_word(uint32_t self) { return this->word(elements(self) - O::kCountWord); }

  // A String holding text, built by the copy's own routines.
  uint32_t string(std::string_view text) {
    const uint32_t w = this->alloc(4);
    this->template call_this<uint32_t>(P::kString.construct, w);
    this->template call_this<uint32_t>(P::kString.assign_text, w, this->put_text(text));
    return w;
  }
  int32_t owners(uint32_t rep) { return StringRep::View{c, rep}.extra_owners(); }
  std::string text_of_rep(uint32_t rep) { return this->text_at(StringRep::View{c, rep}.data()); }

  // A constructed argument with this integer and text, outside any array.
  uint32_t argument(int32_t integer, std::string_view text) {
    const uint32_t self = this->alloc(A::kSize);
    this->template call_this<uint32_t>(a.argument_construct, self);
    w32(c, self + A::kInteger, static_cast<uint32_t>(integer));
    this->template call_this<uint32_t>(P::kString.assign_text, self + A::kText, this->put_text(text));
    return self;
  }
  uint32_t rep_of(uint32_t string) { return this->word(string); }

  // Where in the heap's free order each block went (-1: not freed).
  std::vector<long> free_order(const std::vector<uint32_t>& blocks) {
    const auto& f = this->runtime.heap.freed_blocks;
    std::vector<long> out;
    for (uint32_t b : blocks) {
      const auto it = std::find(f.begin(), f.end(), b);
      out.push_back(it == f.end() ? -1 : static_cast<long>(it - f.begin()));
    }
    return out;
  }
  // A WeakReference aiming at target, linked into its ring.
  uint32_t weak_reference(uint32_t target) {
    const uint32_t node = this->alloc(WeakReference::kSize);
    w32(c, node + WeakReference::kTarget, target);
    weak_link(c, node, target);
    return node;
  }
};

template <class P>
class ArrayTest : public ::testing::Test {
 protected:
  static constexpr const ArrayProfile& a = P::kArray;
  ArrayGuest<P> g;
};
TYPED_TEST_SUITE(ArrayTest, Profiles);

#define SKIP_WITHOUT(field) \
  if (TestFixture::a.field == 0) GTEST_SKIP() << "this copy has no " #field

// ---------------------------------------------------------------- argument lists

TYPED_TEST(ArrayTest, GrowBuildsCountedArgumentsAndNeverDropsBelowTheCount) {
  auto& g = this->g;
  const auto& a = this->a;
  const uint32_t list = g.array();
  g.template call_this<void>(a.grow_arguments, list, 0);  // empty: nothing happens
  EXPECT_EQ(g.elements(list), 0u);

  g.template call_this<void>(a.grow_arguments, list, 5);
  const uint32_t first = g.elements(list);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(g.count(list), 0);
  EXPECT_EQ(g.capacity(list), 5);
  EXPECT_EQ(g.count_word(list), 5u);
  for (uint32_t i = 0; i < 5; ++i) {  // every element built, those beyond the count too
    EXPECT_EQ(g.word(first + i * A::kSize), Copy<TypeParam>::argument_vtable);
    EXPECT_EQ(r16(g.c, first + i * A::kSize + A::kKind), 3u);
  }

  // Five arguments in use, then a request for 3: the five stay, the capacity becomes 5.
  std::vector<uint32_t> reps;
  for (int32_t i = 0; i < 5; ++i) {
    const uint32_t source = g.argument(100 + i, "t" + std::to_string(i));
    reps.push_back(g.rep_of(source + A::kText));
    g.template call_this<uint32_t>(a.assign_argument, first + static_cast<uint32_t>(i) * A::kSize, source);
  }
  w32(g.c, list + O::kCount, 5);
  const uint32_t watcher = g.weak_reference(first + 4 * A::kSize);
  g.template call_this<void>(a.grow_arguments, list, 3);
  const uint32_t second = g.elements(list);
  EXPECT_NE(second, first);
  EXPECT_EQ(g.capacity(list), 5);
  EXPECT_EQ(g.count(list), 5);
  EXPECT_TRUE(g.freed(first - 4));
  // The old elements destroyed as registered objects: what aimed at them lets go.
  EXPECT_EQ(g.word(watcher + WeakReference::kTarget), 0u);
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(g.word(second + i * A::kSize + A::kInteger), 100 + i);
    EXPECT_EQ(g.rep_of(second + i * A::kSize + A::kText), reps[i]);  // shared, not copied
    EXPECT_EQ(g.owners(reps[i]), 1) << "the source argument and the list's element";
  }

  // Down to 0: every element destroyed, the words zeroed.
  g.template call_this<void>(a.grow_arguments, list, 0);
  EXPECT_EQ(g.elements(list), 0u);
  EXPECT_EQ(g.count(list), 0);
  EXPECT_EQ(g.capacity(list), 0);
  EXPECT_TRUE(g.freed(second - 4));
  for (uint32_t rep : reps) EXPECT_EQ(g.owners(rep), 0);
}

TYPED_TEST(ArrayTest, ElevenAppendsGiveCapacitiesTenThenTwenty) {
  auto& g = this->g;
  const auto& a = this->a;
  const uint32_t list = g.array();
  std::vector<uint32_t> sources;
  for (int32_t i = 1; i <= 11; ++i) sources.push_back(g.argument(i, "arg" + std::to_string(i)));

  auto append = [&](uint32_t source) {
    if (a.append_argument != 0)
      return g.template call_this<int32_t>(a.append_argument, list, source);
    // A copy without the routine at an address: its inline form, the same body.
    return Array<TypeParam>::AppendRecord(g.c, list, source);
  };
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(append(sources[static_cast<size_t>(i)]), i + 1);
  EXPECT_EQ(g.capacity(list), 10);
  EXPECT_EQ(g.count_word(list), 10u);
  append(sources[10]);
  EXPECT_EQ(g.count(list), 11);
  EXPECT_EQ(g.capacity(list), 20);
  EXPECT_EQ(g.count_word(list), 20u);
  for (uint32_t i = 0; i < 11; ++i) {
    const uint32_t element = g.elements(list) + i * A::kSize;
    EXPECT_EQ(g.word(element + A::kInteger), i + 1);
    EXPECT_EQ(g.text_of_rep(g.rep_of(element + A::kText)), "arg" + std::to_string(i + 1));
  }

  if (a.release_arguments != 0) {
    const uint32_t first = g.elements(list);
    g.template call_this<void>(a.release_arguments, list);
    EXPECT_EQ(g.elements(list), 0u);
    EXPECT_EQ(g.count(list), 0);
    EXPECT_EQ(g.capacity(list), 0);
    EXPECT_TRUE(g.freed(first - 4));
    EXPECT_EQ(g.owners(g.rep_of(sources[0] + A::kText)), 0);
  }
}

TYPED_TEST(ArrayTest, AnAppendedArgumentOfTheListItselfSurvivesTheGrowth) {
  SKIP_WITHOUT(append_argument);
  auto& g = this->g;
  const uint32_t list = g.array();
  for (int32_t i = 1; i <= 10; ++i)
    g.template call_this<int32_t>(this->a.append_argument, list, g.argument(i, "own" + std::to_string(i)));
  const uint32_t third = g.elements(list) + 2 * A::kSize;
  g.template call_this<int32_t>(this->a.append_argument, list, third);
  const uint32_t last = g.elements(list) + 10 * A::kSize;
  EXPECT_EQ(g.word(last + A::kInteger), 3u);
  EXPECT_EQ(g.text_of_rep(g.rep_of(last + A::kText)), "own3");
  EXPECT_EQ(g.rep_of(last + A::kText), g.rep_of(g.elements(list) + 2 * A::kSize + A::kText));
}

TYPED_TEST(ArrayTest, AssignmentSharesTheTextAndSelfAssignmentChangesNothing) {
  auto& g = this->g;
  const uint32_t target = g.argument(1, "old");
  const uint32_t source = g.argument(7, "new");
  w32(g.c, source + A::kWeakReferences, 0x1234);
  w16(g.c, source + A::kKind, 0);
  w16(g.c, source + A::kStaleBits, 0x7FF7);
  g.f32(source + A::kX, 1.5f);
  g.f32(source + A::kReal, -2.25f);
  const uint32_t old_rep = g.rep_of(target + A::kText);
  const uint32_t rep = g.rep_of(source + A::kText);

  EXPECT_EQ(g.template call_this<uint32_t>(this->a.assign_argument, target, source), target);
  EXPECT_EQ(g.word(target + A::kVtable), Copy<TypeParam>::argument_vtable);
  for (uint32_t at = A::kWeakReferences; at < A::kSize; at += 4) {
    if (at == A::kText) continue;
    EXPECT_EQ(g.word(target + at), g.word(source + at)) << at;
  }
  EXPECT_EQ(g.rep_of(target + A::kText), rep);
  EXPECT_EQ(g.owners(rep), 1);
  EXPECT_TRUE(g.freed(old_rep));

  g.template call_this<uint32_t>(this->a.assign_argument, target, target);
  EXPECT_EQ(g.rep_of(target + A::kText), rep);
  EXPECT_EQ(g.owners(rep), 1);
}

TYPED_TEST(ArrayTest, ElementAccessReportsAnIndexOutsideTheCount) {
  auto& g = this->g;
  const auto& a = this->a;
  struct Access {
    uint32_t address;
    uint32_t size;
  };
  for (const Access access : {Access{a.argument_at, A::kSize}, Access{a.element_at, 4}}) {
    if (access.address == 0) continue;
    const uint32_t list = g.array();
    const uint32_t storage = g.alloc(3 * access.size);
    g.words(list, {storage, 3, 10});
    for (int32_t index : {0, -1, 4}) {
      const auto r = report_of([&] { g.template call_this<uint32_t>(access.address, list, index); });
      ASSERT_TRUE(r.has_value()) << index;
      EXPECT_EQ(r->code, 1);
      EXPECT_EQ(r->text, "index out of range");
    }
    EXPECT_EQ(g.template call_this<uint32_t>(access.address, list, 1), storage);
    EXPECT_EQ(g.template call_this<uint32_t>(access.address, list, 3), storage + 2 * access.size);
  }
}

TYPED_TEST(ArrayTest, TheDeletingDestructorFreesOneArgumentAsAnObjectAndABlockWithOperatorDelete) {
  SKIP_WITHOUT(delete_argument);
  auto& g = this->g;
  const auto& a = this->a;
  const uint32_t single = g.template call_c<uint32_t>(TypeParam::kClass.allocate_object, A::kSize);
  g.template call_this<uint32_t>(a.argument_construct, single);
  const uint32_t rep = g.rep_of(single + A::kText);
  const uint32_t watcher = g.weak_reference(single);
  EXPECT_EQ(g.template call_this<uint32_t>(a.delete_argument, single, 1u), single);
  EXPECT_EQ(g.word(watcher + WeakReference::kTarget), 0u);
  EXPECT_EQ(g.releases, (std::vector<uint32_t>{single - 4}));
  EXPECT_TRUE(g.freed(rep));
  EXPECT_EQ(g.word(single + A::kText), 0u);
  EXPECT_EQ(g.word(single + A::kVtable), TypeParam::kClass.root_vtable);

  const uint32_t list = g.array();
  g.template call_this<void>(a.grow_arguments, list, 3);
  const uint32_t first = g.elements(list);
  const std::vector<uint32_t> reps = {g.rep_of(first + 2 * A::kSize + A::kText),
                                      g.rep_of(first + A::kSize + A::kText), g.rep_of(first + A::kText)};
  EXPECT_EQ(g.template call_this<uint32_t>(a.delete_argument, first, 3u), first - 4);
  const std::vector<long> order = g.free_order(reps);  // last element first
  EXPECT_TRUE(order[0] >= 0 && order[0] < order[1] && order[1] < order[2]);
  EXPECT_TRUE(g.freed(first - 4));
  EXPECT_EQ(g.releases.size(), 1u);  // not through FreeObject
}

TYPED_TEST(ArrayTest, TheArgumentSpecDestructorIsTheArgumentDestructor) {
  SKIP_WITHOUT(destroy_argument_spec);
  auto& g = this->g;
  const uint32_t format = g.alloc(EventArgumentFormat::kSize);
  const uint32_t text = g.string("x");
  const uint32_t rep = g.rep_of(text);
  w32(g.c, format + EventArgumentFormat::kName, rep);
  g.template call_this<void>(this->a.destroy_argument_spec, format);
  EXPECT_TRUE(g.freed(rep));
  EXPECT_EQ(g.word(format + EventArgumentFormat::kName), 0u);
  EXPECT_EQ(g.word(format), TypeParam::kClass.root_vtable);
}

// ---------------------------------------------------------------- String arrays

TYPED_TEST(ArrayTest, GrowingAStringArraySharesTheTextsAndReleasesTheOldStorage) {
  auto& g = this->g;
  const auto& a = this->a;
  const uint32_t strings = g.array();
  g.template call_this<void>(a.grow_strings, strings, 4);
  const uint32_t first = g.elements(strings);
  EXPECT_EQ(g.count_word(strings), 4u);
  std::vector<uint32_t> reps;
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t element = first + 4 * i;
    EXPECT_EQ(g.text_of_rep(g.rep_of(element)), "");
    g.template call_this<uint32_t>(TypeParam::kString.assign_text, element, g.put_text("s" + std::to_string(i)));
    reps.push_back(g.rep_of(element));
  }
  w32(g.c, strings + O::kCount, 4);

  g.template call_this<void>(a.grow_strings, strings, 2);  // below the count
  const uint32_t second = g.elements(strings);
  EXPECT_EQ(g.capacity(strings), 4);
  EXPECT_TRUE(g.freed(first - 4));
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(g.rep_of(second + 4 * i), reps[i]);
    EXPECT_EQ(g.owners(reps[i]), 0) << "one owner again once the old storage went";
  }

  g.template call_this<void>(a.grow_strings, strings, -1);
  EXPECT_EQ(g.elements(strings), 0u);
  EXPECT_EQ(g.count(strings), 0);
  EXPECT_EQ(g.capacity(strings), 0);
  for (uint32_t rep : reps) EXPECT_TRUE(g.freed(rep));
}

TYPED_TEST(ArrayTest, ClearStringsEmptiesAFilledArrayAndLeavesAnEmptyOneAlone) {
  SKIP_WITHOUT(clear_strings);
  auto& g = this->g;
  const auto& a = this->a;
  const uint32_t strings = g.array();
  g.template call_this<void>(a.grow_strings, strings, 10);
  const uint32_t first = g.elements(strings);
  g.template call_this<void>(a.clear_strings, strings);  // count 0: unchanged
  EXPECT_EQ(g.elements(strings), first);

  g.template call_this<uint32_t>(TypeParam::kString.assign_text, first + 4, g.put_text("kept?"));
  const uint32_t rep = g.rep_of(first + 4);
  w32(g.c, strings + O::kCount, 3);
  g.template call_this<void>(a.clear_strings, strings);
  EXPECT_EQ(g.count(strings), 0);
  EXPECT_EQ(g.capacity(strings), 10);
  EXPECT_TRUE(g.freed(first - 4));
  EXPECT_TRUE(g.freed(rep));
  EXPECT_EQ(g.count_word(strings), 10u);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(g.text_of_rep(g.rep_of(g.elements(strings) + 4 * i)), "");

  const uint32_t fresh = g.elements(strings);
  g.template call_this<void>(a.destroy_strings, strings);
  EXPECT_EQ(g.elements(strings), 0u);
  EXPECT_EQ(g.capacity(strings), 0);
  EXPECT_TRUE(g.freed(fresh - 4));
}

TYPED_TEST(ArrayTest, DestroyStringArrayTakesOneStringOrACountedBlock) {
  SKIP_WITHOUT(delete_strings);
  auto& g = this->g;
  const auto& a = this->a;
  const uint32_t strings = g.array();
  g.template call_this<void>(a.grow_strings, strings, 2);
  const uint32_t first = g.elements(strings);
  const uint32_t reps[] = {g.rep_of(first), g.rep_of(first + 4)};
  EXPECT_EQ(g.template call_this<uint32_t>(a.delete_strings, first, 2u), first - 4);  // array, not freed
  EXPECT_TRUE(g.freed(reps[0]) && g.freed(reps[1]));
  EXPECT_FALSE(g.freed(first - 4));

  const uint32_t single = g.string("one");
  const uint32_t rep = g.rep_of(single);
  EXPECT_EQ(g.template call_this<uint32_t>(a.delete_strings, single, 0u), single);
  EXPECT_TRUE(g.freed(rep));
  EXPECT_EQ(g.word(single), 0u);
}

// ---------------------------------------------------------------- plain arrays

TYPED_TEST(ArrayTest, PointerGrowthKeepsTheCountAndFreesTheOldBlock) {
  auto& g = this->g;
  const uint32_t grow = this->a.grow_pointers;
  const uint32_t array = g.array();
  g.template call_this<void>(grow, array, 5);
  const uint32_t first = g.elements(array);
  EXPECT_NE(first, 0u);
  EXPECT_EQ(g.count(array), 0);
  EXPECT_EQ(g.capacity(array), 5);

  g.words(first, {11, 22, 33, 44, 55});
  w32(g.c, array + O::kCount, 5);
  g.template call_this<void>(grow, array, 3);  // below the count: raised to it
  const uint32_t second = g.elements(array);
  EXPECT_EQ(g.capacity(array), 5);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(g.word(second + 4 * i), 11 * (i + 1));
  EXPECT_TRUE(g.freed(first));

  g.template call_this<void>(grow, array, -1);
  EXPECT_EQ(g.elements(array), 0u);
  EXPECT_EQ(g.count(array), 0);
  EXPECT_EQ(g.capacity(array), 0);
  EXPECT_TRUE(g.freed(second));

  EXPECT_STOP(g.template call_this<void>(grow, array, 0x40000000),
              std::string(TypeParam::kName) +
                  ": the C runtime heap gave no 4294967296 bytes for ObjectArray::GrowPointers");
}

TYPED_TEST(ArrayTest, PointerAppendsDoubleAndKeepTheirOrder) {
  SKIP_WITHOUT(append_pointer);
  auto& g = this->g;
  const uint32_t array = g.array();
  const uint32_t value = g.alloc(4);
  for (uint32_t i = 1; i <= 11; ++i) {
    w32(g.c, value, i * 7);
    EXPECT_EQ(g.template call_this<int32_t>(this->a.append_pointer, array, value), static_cast<int32_t>(i));
    EXPECT_EQ(g.capacity(array), i <= 10 ? 10 : 20);
  }
  for (uint32_t i = 0; i < 11; ++i) EXPECT_EQ(g.word(g.elements(array) + 4 * i), (i + 1) * 7);

  // Appending its own element to a full array: the value is read before the storage goes.
  const uint32_t full = g.array();
  for (uint32_t i = 1; i <= 10; ++i) {
    w32(g.c, value, 100 + i);
    g.template call_this<int32_t>(this->a.append_pointer, full, value);
  }
  g.template call_this<int32_t>(this->a.append_pointer, full, g.elements(full) + 4);
  EXPECT_EQ(g.word(g.elements(full) + 40), 102u);

  // A capacity whose double does not fit: the heap's stop, not a release of everything.
  const uint32_t huge = g.array();
  g.words(huge, {g.alloc(4), 0x40000000, 0x40000000});
  EXPECT_STOP(g.template call_this<int32_t>(this->a.append_pointer, huge, value),
              std::string(TypeParam::kName) +
                  ": the C runtime heap gave no 8589934592 bytes for ObjectArray::AppendPointer");

  if (this->a.clear_storage != 0) {
    const uint32_t storage = g.elements(array);
    g.template call_this<void>(this->a.clear_storage, array);
    EXPECT_EQ(g.elements(array), 0u);
    EXPECT_EQ(g.count(array), 0);
    EXPECT_TRUE(g.freed(storage));
  }
}

TYPED_TEST(ArrayTest, AnArgumentListTooLargeForTheHeapStops) {
  auto& g = this->g;
  const uint32_t list = g.array();
  EXPECT_STOP(g.template call_this<void>(this->a.grow_arguments, list, 0x7FFFFFFF),
              std::string(TypeParam::kName) + ": the C runtime heap gave no " +
                  std::to_string(4 + 36 * uint64_t{0x7FFFFFFF}) + " bytes for ObjectArray::Grow");
  EXPECT_EQ(g.allocations.size(), 0u);
}

}  // namespace
}  // namespace recomp::fw::testing::array_test
