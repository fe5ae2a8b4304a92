#include "game/framework/self_posting_entity.h"

#include "modules/framework/delivery.h"
#include "modules/framework/events.h"
#include "modules/framework/object.h"

namespace recomp::game {

uint32_t SelfPostingEntity(CpuContext& c, uint32_t self) {
  call_this<uint32_t>(c, kEntityBaseConstruct, self);
  w32(c, self + fw::ClassRoot::kVtable, kSelfPostingVtable);
  uint32_t event = call_c<uint32_t, fw::kAllocateEvent<GameFw>>(c, fw::Event::kSize);
  if (event != 0)
    event = call_this<uint32_t, fw::kConstructEventFromDefinition<GameFw>>(c, event, kDeferredDeleteEvent);
  if (event != 0) call_this<void, fw::kSchedule<GameFw>>(c, self, event, 0.0f, 0);
  return self;
}

uint32_t SelfPostingEntityDeletingDestructor(CpuContext& c, uint32_t self, uint32_t flags) {
  // The class has nothing of its own to destroy.
  call_this<void>(c, kEntityBaseDestruct, self);
  if ((flags & 1) != 0) call_c<void, fw::kFreeObject<GameFw>>(c, self);
  return self;
}

uint32_t SelfPostingEntityGetClassRecord(CpuContext&, uint32_t) { return kSelfPostingRecord; }

uint32_t SelfPostingEntityCreateInstance(CpuContext& c) {
  const uint32_t object = call_c<uint32_t, fw::kAllocateObject<GameFw>>(c, EntityBase::kSize);
  if (object == 0) return 0;
  return call_this<uint32_t, kSelfPostingEntity>(c, object);
}

std::vector<DispatchEntry> self_posting_entity_entries() {
  std::vector<DispatchEntry> out{
      kSelfPostingEntity,
      this_entry<kSelfPostingDeletingDestructorAddress, &SelfPostingEntityDeletingDestructor, 4>,
      this_entry<kSelfPostingGetClassRecordAddress, &SelfPostingEntityGetClassRecord, 0>,
      c_entry<kSelfPostingCreateInstanceAddress, &SelfPostingEntityCreateInstance>,
  };
  fw::ClassStatic<GameFw, kSelfPostingClass>::add_entries(out);
  return out;
}

}  // namespace recomp::game
