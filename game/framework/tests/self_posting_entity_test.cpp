// SelfPostingEntity: its registration under the entity base, the one deferred-delete event each new
// object queues on itself, and its deleting destructor; with stand-ins for the entity base's
// constructor and destructor.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "game/framework/self_posting_entity.h"
#include "game/framework/tests/event_scene.h"

namespace recomp::game::testing {
namespace {

using fw::ClassRecord;

// The entity base registered, the deferred-delete definition made by its static routine, the class
// registered by its initialiser, with a response table answering the definition.
struct Scene {
  EventScene g;
  std::vector<uint32_t> built, destroyed;
  uint32_t handler = 0;

  Scene() {
    constexpr const fw::ClassRow& row = kSelfPostingClass;
    g.text(row.name, "Poster");  // 8 bytes of room before the event lists
    g.text(row.second_name, "remove");
    g.text(row.super_name, "EntityBase");
    g.text(0x11179c50, "deferred delete");  // the definition's name and documentation
    g.text(0x11179c60, "deletes the receiver later");
    g.call_this<uint32_t>(GameFw::kClass.construct_record, kEntityBaseRecord, row.super_name, 0u, 0x1116ee5cu, 0u,
                          0u, EntityBase::kSize);
    g.call_c(0x1109d080);  // the definition's constructor routine
    handler = g.stub([](CpuContext& x) { ret(x, 4); });
    g.words(row.responses, {kDeferredDeleteEvent, handler, 0, 0});
    g.words(kSelfPostingVtable, {kSelfPostingGetClassRecordAddress, kSelfPostingDeletingDestructorAddress});
    g.stub_at(kEntityBaseConstruct, [this](CpuContext& x) {
      built.push_back(x.ecx);
      w32(x, x.ecx + fw::ClassRoot::kWeakReferences, 0);
      x.eax = x.ecx;
      ret(x);
    });
    g.stub_at(kEntityBaseDestruct, [this](CpuContext& x) {
      destroyed.push_back(x.ecx);
      ret(x);
    });
    g.call_c(row.initialiser);
    g.events = fw::Events<GameFw>::CountDefinedEvents(g.c);
  }
};

TEST(SelfPostingEntity, RegistersUnderTheEntityBase) {
  Scene s;
  auto& g = s.g;
  const uint32_t r = kSelfPostingRecord;
  EXPECT_EQ(g.word(r + ClassRecord::kName), kSelfPostingClass.name);
  EXPECT_EQ(g.word(r + ClassRecord::kSecondName), kSelfPostingClass.second_name);
  EXPECT_EQ(g.word(r + ClassRecord::kSuperName), kSelfPostingClass.super_name);
  EXPECT_EQ(g.word(r + ClassRecord::kResponses), 0x11179b98u);
  EXPECT_EQ(g.word(r + ClassRecord::kFactory), kSelfPostingCreateInstanceAddress);
  EXPECT_EQ(g.word(r + ClassRecord::kInstanceSize), 404u);
  EXPECT_EQ(g.word(r + ClassRecord::kSuper), kEntityBaseRecord);
}

// Each new object queues exactly one event of the deferred-delete kind on itself, due now with tag
// 0 and no arguments; two objects queue theirs in the order made.
TEST(SelfPostingEntity, EachObjectQueuesOneDeferredDeleteOnItself) {
  Scene s;
  auto& g = s.g;
  g.call_this(GameFw::kClass.build_handler_table, kSelfPostingRecord);
  const uint32_t a = g.call_c<uint32_t>(kSelfPostingCreateInstanceAddress);
  const uint32_t b = g.call_c<uint32_t>(kSelfPostingCreateInstanceAddress);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(s.built, (std::vector<uint32_t>{a, b}));
  EXPECT_EQ(g.word(a), kSelfPostingVtable);
  EXPECT_EQ(call_virtual<uint32_t>(g.c, a, fw::ClassRoot::kGetClassRecordSlot), kSelfPostingRecord);
  const std::vector<uint32_t> q = g.queue();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(g.counter(kEventQueueCount), 2);
  EXPECT_TRUE(g.live().empty());
  const uint32_t receivers[] = {a, b};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(g.word(q[i] + Event::kNumber), g.word(kDeferredDeleteEvent + Event::kNumber));
    EXPECT_EQ(g.target(q[i]), receivers[i]);
    EXPECT_EQ(g.word(q[i] + Event::kTag), 0u);
    EXPECT_EQ(g.word(q[i] + Event::kArguments), 0u);
    EXPECT_EQ(g.word(q[i] + Event::kFireTime), g.word(kLevelTime));
  }
}

TEST(SelfPostingEntity, DeletingFreesTheMemoryOnlyWithFlagBitZero) {
  for (const uint32_t flags : {0u, 1u}) {
    SCOPED_TRACE(flags);
    Scene s;
    auto& g = s.g;
    g.call_this(GameFw::kClass.build_handler_table, kSelfPostingRecord);
    const uint32_t a = g.call_c<uint32_t>(kSelfPostingCreateInstanceAddress);
    EXPECT_EQ(call_virtual<uint32_t>(g.c, a, 1, flags), a);
    EXPECT_EQ(s.destroyed, std::vector<uint32_t>{a});
    EXPECT_EQ(g.releases, flags == 1 ? std::vector<uint32_t>{a - 4} : std::vector<uint32_t>{});
  }
}

}  // namespace
}  // namespace recomp::game::testing
