#pragma once
// SelfPostingEntity: an entity kind with nothing of its own but its constructor, which queues the
// deferred-delete event on the new object, due at once; the next queue service delivers it.
#include <cstdint>
#include <vector>

#include "game/framework/entity_base.h"
#include "game/framework/profile.h"
#include "modules/framework/registry.h"

namespace recomp::game {

inline constexpr uint32_t kSelfPostingVtable = 0x11155550;  // slot 0 GetClassRecord, slot 1 DeletingDestructor

inline constexpr uint32_t kSelfPostingEntityAddress = 0x1109cfd0;  // SelfPostingEntity::SelfPostingEntity
inline constexpr uint32_t kSelfPostingDeletingDestructorAddress = 0x1109d050;
inline constexpr uint32_t kSelfPostingGetClassRecordAddress = 0x1109cfc0;
inline constexpr uint32_t kSelfPostingCreateInstanceAddress = 0x1109cf60;  // the class's factory

// Static initialiser, RegisterClass, removal routine; name, second name (the text of one of the
// entity base's definitions), the superclass name (EntityBase's), the response table.
inline constexpr fw::ClassRow kSelfPostingClass{.initialiser = 0x1109cef0,
                                                .registration = 0x1109cf00,
                                                .exit = 0x1109cf40,
                                                .record = kSelfPostingRecord,
                                                .guard = kSelfPostingGuard,
                                                .guard_mask = 1,
                                                .name = 0x11179c20,
                                                .second_name = 0x11175d44,
                                                .super_name = 0x1116f1f4,
                                                .responses = 0x11179b98,
                                                .factory = kSelfPostingCreateInstanceAddress,
                                                .size = EntityBase::kSize};

uint32_t SelfPostingEntity(CpuContext& c, uint32_t self);
uint32_t SelfPostingEntityDeletingDestructor(CpuContext& c, uint32_t self, uint32_t flags);
uint32_t SelfPostingEntityGetClassRecord(CpuContext& c, uint32_t self);
uint32_t SelfPostingEntityCreateInstance(CpuContext& c);

inline constexpr DispatchEntry kSelfPostingEntity = this_entry<kSelfPostingEntityAddress, &SelfPostingEntity, 0>;

std::vector<DispatchEntry> self_posting_entity_entries();

}  // namespace recomp::game
