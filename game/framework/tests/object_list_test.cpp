// Tests of the game's object list and of its pair, record and owner-String arrays, with stand-ins
// for the classes whose objects the list makes (RecordFile, RecordInstance, NamedPairList).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/framework/object_list.h"
#include "modules/framework/tests/class_fixture.h"

namespace recomp::game::object_list_test {
namespace {

using fw::ObjectArray;
using fw::StringRep;
using fw::testing::ClassGuest;
using fw::testing::Reported;
using fw::testing::report_of;
using O = ObjectArray;
constexpr const fw::ArrayProfile& a = GameFw::kArray;

class ListGuest : public ClassGuest<GameFw> {
 public:
  ListGuest() {
    text(a.list_index_text, "index out of range");
  }

  uint32_t array() {
    const uint32_t self = alloc(O::kSize);
    words(self, {0, 0, 0});
    return self;
  }
  uint32_t elements(uint32_t self) { return word(self + O::kElements); }
  int32_t count(uint32_t self) { return static_cast<int32_t>(word(self + O::kCount)); }
  int32_t capacity(uint32_t self) { return static_cast<int32_t>(word(self + O::kCapacity)); }

  uint32_t string(std::string_view s) {
    const uint32_t w = alloc(4);
    call_this<uint32_t>(GameFw::kString.construct, w);
    call_this<uint32_t>(GameFw::kString.assign_text, w, put_text(s));
    return w;
  }
  int32_t owners(uint32_t rep) { return StringRep::View{c, rep}.extra_owners(); }
  std::string text_of_string(uint32_t w) { return text_at(StringRep::View{c, word(w)}.data()); }

  // A String passed by value: the caller's copy, one more owner, which the callee releases.
  static InSlot<4> by_value(uint32_t rep) {
    return InSlot<4>{[rep](CpuContext& g, uint32_t at) {
      w32(g, at, rep);
      StringRep::View{g, rep}.set_extra_owners(StringRep::View{g, rep}.extra_owners() + 1);
    }};
  }
  // A deleting destructor at slot 1 of a fresh vtable that records its object and flags.
  uint32_t recording_vtable(std::vector<std::pair<uint32_t, uint32_t>>& into) {
    const uint32_t vtable = alloc(8);
    words(vtable, {0, stub([&into](CpuContext& g) {
                     into.emplace_back(g.ecx, arg(g, 1));
                     g.eax = g.ecx;
                     ret(g, 4);
                   })});
    return vtable;
  }
};

// ---------------------------------------------------------------- pairs and owner Strings

TEST(GamePairs, AppendsDoubleAndTheAccessChecksTheIndex) {
  ListGuest g;
  const uint32_t pairs = g.array();
  const uint32_t value = g.alloc(8);
  for (uint32_t i = 1; i <= 11; ++i) {
    g.words(value, {i, 100 + i});
    EXPECT_EQ(g.call_this<int32_t>(a.append_pair, pairs, value), static_cast<int32_t>(i));
  }
  EXPECT_EQ(g.capacity(pairs), 20);
  for (uint32_t i = 1; i <= 11; ++i) {
    const uint32_t at = g.call_this<uint32_t>(a.pair_at, pairs, static_cast<int32_t>(i));
    EXPECT_EQ(at, g.elements(pairs) + 8 * (i - 1));
    EXPECT_EQ(g.word(at + 4), 100 + i);
  }
  for (int32_t index : {0, 12}) {
    const auto r = report_of([&] { g.call_this<uint32_t>(a.pair_at, pairs, index); });
    ASSERT_TRUE(r.has_value()) << index;
    EXPECT_EQ(r->code, 1);
    EXPECT_EQ(r->text, "index out of range");
  }

  g.call_this<void>(a.resize_pairs, pairs, 3);  // below the count of 11
  EXPECT_EQ(g.capacity(pairs), 11);
  EXPECT_EQ(g.word(g.elements(pairs) + 8 * 10), 11u);
  const uint32_t storage = g.elements(pairs);
  g.call_this<void>(a.resize_pairs, pairs, 0);
  EXPECT_EQ(g.elements(pairs), 0u);
  EXPECT_EQ(g.count(pairs), 0);
  EXPECT_EQ(g.capacity(pairs), 0);
  EXPECT_TRUE(g.freed(storage));
}

TEST(GamePairs, AppendStringSharesTheTextAndReleasesTheArgument) {
  ListGuest g;
  const uint32_t owner = g.alloc(64);
  for (uint32_t i = 0; i < 64; i += 4) w32(g.c, owner + i, 0);
  const uint32_t s = g.string("shared");
  const uint32_t rep = g.word(s);
  for (int32_t i = 1; i <= 11; ++i) g.call_this<void>(a.append_string, owner, ListGuest::by_value(rep));
  const uint32_t strings = owner + a.string_array;
  EXPECT_EQ(g.count(strings), 11);
  EXPECT_EQ(g.capacity(strings), 20);
  EXPECT_EQ(g.word(g.elements(strings) - 4), 20u);  // counted storage
  EXPECT_EQ(g.owners(rep), 11) << "the String and eleven elements";
  EXPECT_EQ(g.word(g.elements(strings) + 40), rep);
  EXPECT_EQ(g.text_of_string(g.elements(strings) + 44), "");  // built empty, beyond the count

  g.call_this<void>(a.append_string_b, owner, ListGuest::by_value(rep));
  EXPECT_EQ(g.count(owner + a.string_array_b), 1);
  EXPECT_EQ(g.owners(rep), 12);
}

TEST(GamePairs, AnArrayObjectsDeletingDestructorFreesItsStorageAndItself) {
  ListGuest g;
  const uint32_t embedded = g.array();
  const uint32_t alone = crt::api<GameFw::Crt>::operator_new(g.c, O::kSize);
  g.words(alone, {0, 0, 0});
  for (uint32_t array : {embedded, alone}) {
    g.call_this<void>(a.grow_pointers, array, 4);
    const uint32_t storage = g.elements(array);
    const uint32_t flags = array == alone ? 1u : 0u;
    EXPECT_EQ(g.call_this<uint32_t>(a.delete_array, array, flags), array);
    EXPECT_TRUE(g.freed(storage));
    EXPECT_EQ(g.freed(array), array == alone);
  }
  EXPECT_EQ(g.elements(embedded), 0u);
  EXPECT_EQ(g.capacity(embedded), 0);
}

// ---------------------------------------------------------------- NamedPairList records

class RecordTest : public ::testing::Test {
 protected:
  RecordTest() {
    vtable = g.alloc(8);
    g.words(vtable, {0, a.delete_records});
    g.stub_at(a.record_construct, [this](CpuContext& c) {
      const uint32_t self = c.ecx;
      g.words(self, {vtable, 0});
      call_this<uint32_t, fw::kStringConstruct<GameFw>>(c, self + fw::NamedPairList::kText);
      g.words(self + fw::NamedPairList::kPairs, {0, 0, 0});
      c.eax = self;
      ret(c);
    });
    g.stub_at(a.record_destroy, [this](CpuContext& c) {
      const uint32_t self = c.ecx;
      destroyed.push_back(self);
      const uint32_t pairs = self + fw::NamedPairList::kPairs;
      if (g.word(pairs) != 0) crt::api<GameFw::Crt>::operator_delete(c, g.word(pairs));
      g.words(pairs, {0, 0, 0});
      call_this<void, fw::kStringDestroy<GameFw>>(c, self + fw::NamedPairList::kText);
      ret(c);
    });
  }
  uint32_t record_at(uint32_t records, uint32_t i) { return g.elements(records) + fw::NamedPairList::kSize * i; }

  ListGuest g;
  uint32_t vtable = 0;
  std::vector<uint32_t> destroyed;
};

TEST_F(RecordTest, GrowthCopiesTextsAndPairsAndDestroysTheOldBlockLastFirst) {
  const uint32_t records = g.array();
  g.call_this<void>(a.resize_records, records, 2);
  const uint32_t first = g.elements(records);
  EXPECT_EQ(g.word(first - 4), 2u);
  EXPECT_EQ(g.word(first), vtable);
  EXPECT_EQ(g.count(records), 0);

  // Record 1: a text and three pairs; record 2 as built.
  g.call_this<uint32_t>(GameFw::kString.assign_text, first + fw::NamedPairList::kText, g.put_text("rule"));
  const uint32_t rep = g.word(first + fw::NamedPairList::kText);
  const uint32_t value = g.alloc(8);
  for (uint32_t i = 1; i <= 3; ++i) {
    g.words(value, {i, i * 10});
    g.call_this<int32_t>(a.append_pair, first + fw::NamedPairList::kPairs, value);
  }
  w32(g.c, records + O::kCount, 2);

  g.call_this<void>(a.resize_records, records, 1);  // below the count: 2
  EXPECT_EQ(g.capacity(records), 2);
  const uint32_t moved = record_at(records, 0);
  EXPECT_NE(moved, first);
  EXPECT_EQ(g.word(moved + fw::NamedPairList::kText), rep);
  const uint32_t pairs = moved + fw::NamedPairList::kPairs;
  ASSERT_EQ(g.count(pairs), 3);
  EXPECT_NE(g.elements(pairs), g.elements(first + fw::NamedPairList::kPairs));
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(g.word(g.elements(pairs) + 8 * i + 4), (i + 1) * 10);
  EXPECT_EQ(destroyed, (std::vector<uint32_t>{first + 24, first}));
  EXPECT_TRUE(g.freed(first - 4));
  EXPECT_EQ(g.owners(rep), 0) << "the old record's owner released";

  destroyed.clear();
  g.call_this<void>(a.resize_records, records, 0);
  EXPECT_EQ(destroyed, (std::vector<uint32_t>{moved + 24, moved}));
  EXPECT_EQ(g.elements(records), 0u);
  EXPECT_EQ(g.count(records), 0);
}

TEST_F(RecordTest, OneRecordIsDeletedAsARegisteredObject) {
  const uint32_t single = g.call_c<uint32_t>(GameFw::kClass.allocate_object, fw::NamedPairList::kSize);
  g.call_this<uint32_t>(a.record_construct, single);
  EXPECT_EQ(g.call_this<uint32_t>(a.delete_records, single, 1u), single);
  EXPECT_EQ(destroyed, (std::vector<uint32_t>{single}));
  EXPECT_EQ(g.releases, (std::vector<uint32_t>{single - 4}));
}

// ---------------------------------------------------------------- the object list

class ObjectListTest : public ::testing::Test {
 protected:
  ObjectListTest() {
    file_vtable = g.recording_vtable(deleted);
    record_vtable = g.recording_vtable(deleted);
    instance_vtable = g.alloc(8);
    g.stub_at(kConstructRecordFile, [this](CpuContext& c) {
      const uint32_t self = c.ecx, name = arg(c, 1), second = arg(c, 2), list = arg(c, 3);
      built.push_back(self);
      EXPECT_EQ(second, kSecond);
      g.words(self, {file_vtable, 0});
      call_this<uint32_t, fw::kStringConstruct<GameFw>>(c, self + RecordFile::kName);
      call_this<uint32_t, fw::kAssignText<GameFw>>(c, self + RecordFile::kName, name);
      for (const auto& [record_name, texts] : file_records[g.text_at(name)]) {
        const uint32_t record = g.alloc(124);
        w32(c, record, record_vtable);
        w32(c, record + FileRecord::kName, g.put_text(record_name));
        const uint32_t strings = record + FileRecord::kStrings;
        g.words(strings, {0, 0, 0});
        for (const std::string& t : texts) {
          const uint32_t s = g.string(t);
          call_this<void, fw::kAppendArrayString<GameFw>>(c, record, ListGuest::by_value(g.word(s)));
          call_this<void, fw::kStringDestroy<GameFw>>(c, s);
        }
        Local value(c, 4);
        w32(c, value.address(), record);
        call_this<int32_t, fw::kAppendPointer<GameFw>>(c, list, value.address());
      }
      c.eax = self;
      ret(c, 12);
    });
    g.stub_at(kFindNamedPair, [this](CpuContext& c) {
      const std::string name = g.text_at(arg(c, 1));
      if (!pairs.contains(name)) {
        pairs[name] = g.alloc(8);
        g.words(pairs[name], {g.put_text(name), static_cast<uint32_t>(0x7000 + pairs.size())});
      }
      c.eax = pairs[name];
      ret(c, 4);
    });
    g.stub_at(kConstructRecordInstance, [this](CpuContext& c) {
      const uint32_t self = c.ecx, pair = arg(c, 1);
      g.words(self, {instance_vtable, 0, 0, 0, 0, g.word(pair), g.word(pair + 4), 0, 0, 0});
      c.eax = self;
      ret(c, 4);
    });
    g.words(kObjectList, {0, 0, 0});
  }

  uint32_t routine(uint32_t name, uint32_t output, int32_t replace, int32_t no_instances) {
    return g.call_c<uint32_t>(kObjectListRoutineAddress, ListGuest::by_value(g.word(name)), kSecond, output, replace,
                              no_instances);
  }
  uint32_t find(uint32_t name) {
    return g.call_c<uint32_t>(kFindInObjectList, ListGuest::by_value(g.word(name)), kSecond);
  }
  uint32_t entry(int32_t i) { return g.elements(kObjectList) + ObjectListEntry::kSize * static_cast<uint32_t>(i - 1); }

  static constexpr uint32_t kSecond = 0x1116aaa0;
  ListGuest g;
  uint32_t file_vtable = 0, record_vtable = 0, instance_vtable = 0;
  std::vector<uint32_t> built;
  std::vector<std::pair<uint32_t, uint32_t>> deleted;  // object, flags
  std::map<std::string, std::vector<std::pair<std::string, std::vector<std::string>>>> file_records;
  std::map<std::string, uint32_t> pairs;
};

TEST_F(ObjectListTest, FindingANameTwiceBuildsItsFileOnceAndCaseMakesAnotherEntry) {
  const uint32_t name = g.string("states/guard.st");
  const uint32_t rep = g.word(name);
  const uint32_t file = find(name);
  ASSERT_EQ(built.size(), 1u);
  EXPECT_EQ(file, built[0]);
  EXPECT_EQ(find(name), file);
  EXPECT_EQ(built.size(), 1u);
  EXPECT_EQ(g.owners(rep), 0) << "every copy handed over was released";
  EXPECT_EQ(g.text_of_string(file + RecordFile::kName), "states/guard.st");

  const uint32_t other = find(g.string("STATES/guard.st"));
  EXPECT_NE(other, file);
  EXPECT_EQ(g.count(kObjectList), 2);
  EXPECT_EQ(g.word(entry(1) + ObjectListEntry::kFile), file);
  EXPECT_EQ(g.word(entry(2) + ObjectListEntry::kFile), other);
}

TEST_F(ObjectListTest, ReplacingBuildsANewFileInTheSamePlace) {
  const uint32_t first = find(g.string("a"));
  const uint32_t second = find(g.string("b"));
  const uint32_t old_list = g.word(entry(1) + ObjectListEntry::kRecords);
  const uint32_t again = routine(g.string("a"), 0, 1, 1);
  EXPECT_NE(again, first);
  EXPECT_EQ(g.count(kObjectList), 2);
  EXPECT_EQ(g.word(entry(1) + ObjectListEntry::kFile), again);
  EXPECT_EQ(g.word(entry(2) + ObjectListEntry::kFile), second);
  EXPECT_EQ(deleted, (std::vector<std::pair<uint32_t, uint32_t>>{{first, 1}}));
  EXPECT_TRUE(g.freed(old_list));
  EXPECT_NE(g.word(entry(1) + ObjectListEntry::kRecords), old_list);
}

TEST_F(ObjectListTest, RecordsBecomeInstancesInOrderWithTheirTexts) {
  file_records["graph"] = {{"idle", {"x", "y"}}, {"walk", {}}, {"idle", {"z"}}};
  const uint32_t output = g.array();
  const uint32_t file = routine(g.string("graph"), output, 0, 0);
  ASSERT_EQ(g.count(output), 3);
  const uint32_t records = g.word(entry(1) + ObjectListEntry::kRecords);
  const std::vector<std::string> names = {"idle", "walk", "idle"};
  const std::vector<std::vector<std::string>> texts = {{"x", "y"}, {}, {"z"}};
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t instance = g.word(g.elements(output) + 4 * i);
    const uint32_t record = g.word(g.elements(records) + 4 * i);
    EXPECT_EQ(g.word(instance), instance_vtable);
    EXPECT_EQ(g.word(instance + 20), g.word(pairs.at(names[i]))) << i;
    const uint32_t strings = instance + RecordInstance::kStrings;
    ASSERT_EQ(g.count(strings), static_cast<int32_t>(texts[i].size())) << i;
    for (uint32_t j = 0; j < texts[i].size(); ++j) {
      EXPECT_EQ(g.text_of_string(g.elements(strings) + 4 * j), texts[i][j]);
      // Copies share the record's text.
      EXPECT_EQ(g.word(g.elements(strings) + 4 * j), g.word(g.elements(record + FileRecord::kStrings) + 4 * j));
    }
  }
  EXPECT_EQ(g.allocations.size(), 4u);  // the file and three instances
  EXPECT_EQ(g.allocations[0].size, RecordFile::kSize + 4);
  EXPECT_EQ(g.allocations[1].size, RecordInstance::kSize + 4);

  // Asked again: the same file, three more instances.
  EXPECT_EQ(routine(g.string("graph"), output, 0, 0), file);
  EXPECT_EQ(g.count(output), 6);
  EXPECT_EQ(built.size(), 1u);
}

TEST_F(ObjectListTest, ClearingDeletesFilesAndRecordsFromTheLastEntryOn) {
  g.call_c(kClearObjectList);  // empty: the words stay zero, nothing is deleted
  EXPECT_EQ(g.elements(kObjectList), 0u);
  EXPECT_TRUE(deleted.empty());

  file_records["one"] = {{"r1", {}}, {"r2", {}}};
  file_records["two"] = {{"r3", {}}};
  const uint32_t one = find(g.string("one"));
  const uint32_t two = find(g.string("two"));
  const uint32_t list_one = g.word(entry(1) + ObjectListEntry::kRecords);
  const uint32_t list_two = g.word(entry(2) + ObjectListEntry::kRecords);
  const uint32_t r1 = g.word(g.elements(list_one)), r2 = g.word(g.elements(list_one) + 4);
  const uint32_t r3 = g.word(g.elements(list_two));
  const uint32_t storage = g.elements(kObjectList);
  g.call_c(kClearObjectList);
  EXPECT_EQ(deleted, (std::vector<std::pair<uint32_t, uint32_t>>{{two, 1}, {r3, 1}, {one, 1}, {r2, 1}, {r1, 1}}));
  EXPECT_TRUE(g.freed(list_one) && g.freed(list_two) && g.freed(storage));
  EXPECT_EQ(g.elements(kObjectList), 0u);
  EXPECT_EQ(g.count(kObjectList), 0);
  EXPECT_EQ(g.capacity(kObjectList), 0);
}

TEST_F(ObjectListTest, TheStaticInitialiserZeroesTheListAndQueuesItsRelease) {
  g.words(kObjectList, {0x1234, 5, 6});
  g.call_c(kInitialiseObjectList);
  EXPECT_EQ(g.elements(kObjectList), 0u);
  EXPECT_EQ(g.count(kObjectList), 0);
  find(g.string("x"));
  const uint32_t storage = g.elements(kObjectList);
  g.call_c(kFreeObjectList);
  EXPECT_TRUE(g.freed(storage));
  EXPECT_EQ(g.elements(kObjectList), 0u);
  EXPECT_EQ(g.count(kObjectList), 0);
}

TEST(GameCallForEach, RunsBothStepsOnEveryElementInOrder) {
  ListGuest g;
  std::vector<std::pair<char, uint32_t>> calls;
  for (const auto& [address, step] : {std::pair{kRunStepA, 'A'}, std::pair{kRunStepB, 'B'}})
    g.stub_at(address, [&calls, step](CpuContext& c) {
      EXPECT_EQ(arg(c, 1), 77u);
      calls.emplace_back(step, c.ecx);
      ret(c, 4);
    });
  const uint32_t owner = g.alloc(20);
  const uint32_t nodes = g.alloc(8);
  g.words(nodes, {0x500, 0x600});
  g.words(owner, {0, 0, nodes, 2, 2});
  g.call_this<void>(kCallForEach, owner, 77u);
  EXPECT_EQ(calls, (std::vector<std::pair<char, uint32_t>>{{'A', 0x500}, {'B', 0x500}, {'A', 0x600}, {'B', 0x600}}));
}

}  // namespace
}  // namespace recomp::game::object_list_test
