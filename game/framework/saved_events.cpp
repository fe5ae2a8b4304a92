#include "game/framework/saved_events.h"

#include <string>

#include "game/framework/entity_base.h"
#include "modules/framework/argument.h"
#include "modules/framework/array.h"
#include "modules/framework/delivery.h"
#include "modules/framework/events.h"
#include "modules/framework/events_impl.h"
#include "modules/framework/object.h"
#include "modules/framework/string.h"
#include "runtime/src/host/mod/guest_heap.h"
#include "runtime/src/host/mod/guest_strings.h"
#include "runtime/src/sys/stop.h"

namespace recomp::game {

namespace saved_events_detail {

using fw::Event;
using fw::EventArgument;
using fw::ObjectArray;
using fw::StringRep;
using fw::WeakReference;

inline constexpr DispatchEntry kConstructByNameVariant =
    fw::this_at<GameFw::kEvents.construct_by_name_variant, &fw::Events<GameFw>::ConstructByNameVariant, 4>;

// The most one block of the heap can ever hold.
constexpr uint64_t kLargestBlock = uint64_t{kHeapEnd} - kHeapStart;

bool writing(const CpuContext& c, uint32_t archive) {
  return r32(c, archive + SaveArchive::kMode) == SaveArchive::kWriting;
}
// The event lists' unlink and tail link, as the events area does them.
using EventLists = fw::events_detail::Guest<GameFw>;

bool reading(const CpuContext& c, uint32_t archive) {
  return r32(c, archive + SaveArchive::kMode) == SaveArchive::kReading;
}

void archive_short(CpuContext& c, uint32_t archive, uint32_t at) { call_this(c, kArchiveShort, archive, at); }
void archive_integer(CpuContext& c, uint32_t archive, uint32_t at) { call_this(c, kArchiveInteger, archive, at); }

uint32_t next(const CpuContext& c, uint32_t node) { return r32(c, node + Event::kNext); }

// Whether a queued event goes into the save. Events aimed at an entity flagged to be left out do
// not. Nor does one without a receiver: the module's code asked it for its class through a null
// object (the queue normally holds none, since a receiver cancels its events when it dies).
bool saved(CpuContext& c, uint32_t event, bool note) {
  const uint32_t receiver = r32(c, event + Event::kReceiver + WeakReference::kTarget);
  if (receiver == 0) {
    if (note) trace_note(std::string(GameFw::kName) + ": a queued event without a receiver was left out of the save");
    return false;
  }
  const uint32_t record = call_virtual<uint32_t>(c, receiver, fw::ClassRoot::kGetClassRecordSlot);
  if (call_c<int32_t, fw::kIsClassOrSubclass<GameFw>>(c, kEntityBaseRecord, record) == 0) return true;
  return (r32(c, receiver + EntityBase::kFlags) & EntityBase::kNotSaved) == 0;
}

// Reading: the event takes what a new event of the saved name has (Event's assignment, inline).
// The name decides the number, so a saved game survives renumbered events.
void rebuild_from_name(CpuContext& c, uint32_t self, uint32_t name) {
  const uint32_t list = r32(c, self + Event::kArguments);
  if (list != 0) {
    call_this<void, fw::kReleaseArguments<GameFw>>(c, list);
    crt::api<GameFw::Crt>::operator_delete(c, list);
    w32(c, self + Event::kArguments, 0);
  }
  Local temporary(c, Event::kSize);
  const uint32_t t = temporary.address();
  call_this<uint32_t, kConstructByNameVariant>(c, t, name);
  for (uint32_t field : {Event::kNumber, Event::kFlags, Event::kName}) w32(c, self + field, r32(c, t + field));
  // A by-name event has no arguments: the copy of its list is none.
  w32(c, self + Event::kArguments, 0);
  w32(c, self + Event::kFormats, 0);
  w32(c, self + Event::kSource, r32(c, t + Event::kSource));
  w16(c, self + Event::kShortA, r16(c, t + Event::kShortA));
  w16(c, self + Event::kShortB, r16(c, t + Event::kShortB));
  call_this<void, fw::kWeakReferenceSet<GameFw>>(c, self + Event::kReceiver,
                                                 r32(c, t + Event::kReceiver + WeakReference::kTarget));
  w32(c, self + Event::kFireTime, r32(c, t + Event::kFireTime));
  w32(c, self + Event::kTag, r32(c, t + Event::kTag));
  call_this<void, fw::kDestroyEvent<GameFw>>(c, t);
}

// Reading: a new list at +32, with room for exactly n arguments when n > 0. The guest code sized
// the block as n * 36 + 4 in 32 bits, so a count from a damaged file gave a short block that the
// appends overran; the size is taken in 64 bits and a count no heap can hold is a stop.
void new_argument_list(CpuContext& c, uint32_t self, uint32_t name, int32_t n) {
  const uint32_t list = fw::new_block<GameFw>(c, ObjectArray::kSize, "a loaded event's argument list");
  fw::zero_array(c, list);
  w32(c, self + Event::kArguments, list);
  if (n <= 0) return;
  const uint64_t bytes = ObjectArray::kCountWord + uint64_t{static_cast<uint32_t>(n)} * EventArgument::kSize;
  if (bytes > kLargestBlock) {
    const uint32_t text = fw::string_text(c, name);
    stop(std::string(GameFw::kName) + ": saved event " + (text == 0 ? std::string() : read_guest_string(c, text)) +
         " has " + std::to_string(n) + " arguments");
  }
  call_this<void, fw::kGrowArguments<GameFw>>(c, list, n);
}

}  // namespace saved_events_detail

void EventArgumentArchive(CpuContext& c, uint32_t self, uint32_t archive) {
  using namespace saved_events_detail;
  archive_short(c, archive, self + EventArgument::kKind);
  archive_short(c, archive, self + EventArgument::kStaleBits);
  call_this(c, kArchiveString, archive, self + EventArgument::kText);
  call_this(c, kArchiveVector, archive, self + EventArgument::kX);
  archive_integer(c, archive, self + EventArgument::kInteger);
  archive_integer(c, archive, self + EventArgument::kReal);
}

void EventArchive(CpuContext& c, uint32_t self, uint32_t archive) {
  using namespace saved_events_detail;
  Local name_string(c, fw::String::kSize);
  const uint32_t name = name_string.address();
  call_this<uint32_t, fw::kStringConstruct<GameFw>>(c, name);
  Local argument_record(c, EventArgument::kSize);
  const uint32_t argument = argument_record.address();
  call_this<uint32_t, fw::kArgumentDefault<GameFw>>(c, argument);

  if (writing(c, archive)) {
    Local result(c, fw::String::kSize);
    call_this<uint32_t, fw::kEventNameString<GameFw>>(c, self, result.address());
    call_this<uint32_t, fw::kAssignString<GameFw>>(c, name, result.address());
    call_this<void, fw::kStringDestroy<GameFw>>(c, result.address());
  }
  call_this(c, kArchiveString, archive, name);
  if (reading(c, archive)) rebuild_from_name(c, self, name);

  // When reading, these replace what the rebuild copied: of the definition only the number and
  // the name remain.
  call_this(c, kArchiveRaw, archive, self + Event::kFlags, 4u);
  archive_integer(c, archive, self + Event::kSource);
  archive_short(c, archive, self + Event::kShortA);
  archive_short(c, archive, self + Event::kShortB);
  call_this(c, kArchiveWeakReference, archive, self + Event::kReceiver);
  archive_integer(c, archive, self + Event::kFireTime);
  archive_integer(c, archive, self + Event::kTag);

  Local count_word(c, 4);
  uint32_t count = 0;
  if (writing(c, archive)) {
    const uint32_t list = r32(c, self + Event::kArguments);
    count = list == 0 ? 0 : r32(c, list + ObjectArray::kCount);
  }
  w32(c, count_word.address(), count);
  archive_integer(c, archive, count_word.address());
  const auto n = static_cast<int32_t>(r32(c, count_word.address()));
  // A count below 0 leaves the new list empty.
  if (reading(c, archive) && n != 0) new_argument_list(c, self, name, n);
  for (int32_t i = 1; i <= n; ++i) {
    if (writing(c, archive)) {
      const uint32_t element = call_this<uint32_t, fw::kArgumentAt<GameFw>>(c, r32(c, self + Event::kArguments), i);
      call_this<uint32_t, fw::kAssignArgument<GameFw>>(c, argument, element);
    }
    call_this<void, kEventArgumentArchive>(c, argument, archive);
    if (reading(c, archive))
      call_this<int32_t, fw::kAppendArgument<GameFw>>(c, r32(c, self + Event::kArguments), argument);
  }

  call_this<void, fw::kDestroyArgument<GameFw>>(c, argument);
  call_this<void, fw::kStringDestroy<GameFw>>(c, name);
}

void SaveScheduledEvents(CpuContext& c, uint32_t archive) {
  using namespace saved_events_detail;
  const uint32_t end = r32(c, kEventQueue);
  Local count_word(c, 4);
  uint32_t count = 0;
  for (uint32_t e = next(c, end); e != end; e = next(c, e))
    if (saved(c, e, true)) ++count;
  w32(c, count_word.address(), count);
  archive_integer(c, archive, count_word.address());
  for (uint32_t e = next(c, end); e != end; e = next(c, e)) {
    if (!saved(c, e, false)) continue;
    call_this(c, kArchiveEvent, archive, e);
    // The fire time and the tag a second time, after the event's own copy.
    archive_integer(c, archive, e + Event::kFireTime);
    archive_integer(c, archive, e + Event::kTag);
  }
}

void LoadScheduledEvents(CpuContext& c, uint32_t archive) {
  using namespace saved_events_detail;
  call_c<void, fw::kClearAllEvents<GameFw>>(c);
  archive_integer(c, archive, kEventQueueCount);
  int32_t loaded = 0;
  while (loaded < static_cast<int32_t>(r32(c, kEventQueueCount))) {
    uint32_t e = call_c<uint32_t, fw::kAllocateEvent<GameFw>>(c, Event::kSize);
    if (e != 0) e = call_this<uint32_t, fw::kConstructDefaultEvent<GameFw>>(c, e);
    // Off the live list the pool put it on, linked to itself.
    EventLists::unlink(c, e);

    call_this(c, kArchiveEvent, archive, e);
    archive_integer(c, archive, e + Event::kFireTime);
    archive_integer(c, archive, e + Event::kTag);

    // At the queue's end: the saved order was the queue's time order.
    EventLists::link_tail(c, kEventQueue, e);
    ++loaded;
  }
  // The guest code left a negative count in place, where every later change of the queue would
  // start from it; the count of events loaded replaces it.
  if (static_cast<int32_t>(r32(c, kEventQueueCount)) < 0) {
    trace_note(std::string(GameFw::kName) + ": a saved level's negative count of queued events was taken as " +
               std::to_string(loaded));
    w32(c, kEventQueueCount, static_cast<uint32_t>(loaded));
  }
}

std::vector<DispatchEntry> saved_events_entries() {
  return {
      kEventArgumentArchive,
      kEventArchive,
      c_entry<kSaveScheduledEventsAddress, &SaveScheduledEvents>,
      c_entry<kLoadScheduledEventsAddress, &LoadScheduledEvents>,
  };
}

}  // namespace recomp::game
