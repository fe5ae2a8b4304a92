#pragma once
// What the tests of the game's saved events and self-posting entity stand on: the game's own
// framework natives (event tables, pool, queue, arguments, strings, weak references) on a running
// event system, receiver classes that answer every event, and a stand-in SaveArchive that writes
// its operations into a byte vector and reads them back, recording each operation.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/framework/entity_base.h"
#include "game/framework/profile.h"
#include "game/framework/saved_events.h"
#include "modules/framework/argument.h"
#include "modules/framework/array.h"
#include "modules/framework/events.h"
#include "modules/framework/object.h"
#include "modules/framework/string.h"
#include "modules/framework/tests/class_fixture.h"

namespace recomp::game::testing {

using fw::Event;
using fw::EventArgument;
using fw::ObjectArray;
using fw::WeakReference;

// The six fields of an argument's saved form.
struct ArgumentFields {
  int16_t kind = 3;
  uint16_t stale = 0;
  std::string text;
  float x = 0, y = 0, z = 0;
  int32_t integer = 0;
  uint32_t real = 0;  // a float's bits
  bool operator==(const ArgumentFields&) const = default;
};

class EventScene : public fw::testing::ClassGuest<GameFw> {
 public:
  static constexpr const fw::EventsProfile& E = GameFw::kEvents;
  static constexpr const fw::DeliveryProfile& D = GameFw::kDelivery;
  static constexpr int32_t kNoObject = -654321;  // the archive's reference to no object

  EventScene() {
    print_service(0, "console");
    for (uint32_t global : {kFreeEventList, kEventQueue, kLiveEventList}) {
      const uint32_t sentinel = zeroed(Event::kSize);
      words(sentinel + Event::kNext, {sentinel, sentinel});
      words(global, {sentinel});
    }
    // Module data: the Event vtable (slot 2 is the saved form) and the argument vtable, whose
    // deleting destructor has no known address.
    words(E.event_vtable, {E.get_class_record, E.deleting_destructor, kEventArchiveAddress});
    words(GameFw::kArgs.argument_vtable, {0, stub([](CpuContext& x) {
                                            x.eax = fw::Array<GameFw>::DeletingDestructor(x, x.ecx, arg(x, 1));
                                            ret(x, 4);
                                          })});
    text(E.list_index_text, "index out of range");
    text(E.unknown_name_format, "unknown event '%s'");
    text(kStringNumberFormat, "%d");
    install_archive();
    w8(c, D.running, 1);
    f32(kLevelTime, 2.5f);
    call_c(E.pool_initialise);
  }

  // ---- events ----

  uint32_t zeroed(uint32_t bytes) {
    const uint32_t p = alloc(bytes);
    for (uint32_t i = 0; i < bytes; i += 4) w32(c, p + i, 0);
    return p;
  }
  uint32_t define(std::string_view name) {
    const uint32_t object = zeroed(Event::kSize);
    call_this<uint32_t>(E.define, object, put_text(name), -1, 0u, 0u, 0u);
    return object;
  }
  // A dynamic event made from the definition, on the live list.
  uint32_t make(uint32_t definition) {
    const uint32_t event = call_c<uint32_t>(E.allocate_from_pool, Event::kSize);
    return call_this<uint32_t>(E.construct_from_definition, event, definition);
  }
  void schedule(uint32_t receiver, uint32_t event, float delay, int32_t tag) {
    call_this(D.schedule, receiver, event, delay, tag);
  }
  // Appends an argument with these fields to the event's list (made empty first when it has none).
  void add_argument(uint32_t event, const ArgumentFields& f) {
    if (word(event + Event::kArguments) == 0) w32(c, event + Event::kArguments, zeroed(ObjectArray::kSize));
    const uint32_t a = alloc(EventArgument::kSize);
    call_this<uint32_t>(GameFw::kArgs.construct_default, a);
    call_this<uint32_t>(GameFw::kString.assign_text, a + EventArgument::kText, put_text(f.text));
    w16(c, a + EventArgument::kKind, static_cast<uint16_t>(f.kind));
    w16(c, a + EventArgument::kStaleBits, f.stale);
    f32(a + EventArgument::kX, f.x);
    f32(a + EventArgument::kY, f.y);
    f32(a + EventArgument::kZ, f.z);
    w32(c, a + EventArgument::kInteger, static_cast<uint32_t>(f.integer));
    w32(c, a + EventArgument::kReal, f.real);
    call_this<int32_t>(GameFw::kArray.append_argument, word(event + Event::kArguments), a);
    call_this(GameFw::kArray.destroy_argument, a);
  }
  uint32_t argument_at(uint32_t event, int32_t i) {
    return word(word(event + Event::kArguments)) + static_cast<uint32_t>(i - 1) * EventArgument::kSize;
  }
  ArgumentFields fields(uint32_t a) {
    const uint32_t rep = word(a + EventArgument::kText);
    return {static_cast<int16_t>(r16(c, a + EventArgument::kKind)),
            r16(c, a + EventArgument::kStaleBits),
            rep == 0 ? "" : text_at(word(rep + fw::StringRep::kData)),
            static_cast<float>(ldf(c, a + EventArgument::kX)),
            static_cast<float>(ldf(c, a + EventArgument::kY)),
            static_cast<float>(ldf(c, a + EventArgument::kZ)),
            static_cast<int32_t>(word(a + EventArgument::kInteger)),
            word(a + EventArgument::kReal)};
  }
  int32_t argument_count(uint32_t event) {
    const uint32_t list = word(event + Event::kArguments);
    return list == 0 ? -1 : static_cast<int32_t>(word(list + ObjectArray::kCount));
  }
  uint32_t target(uint32_t event) { return word(event + Event::kReceiver + WeakReference::kTarget); }
  std::vector<uint32_t> list(uint32_t global) {
    std::vector<uint32_t> out;
    const uint32_t sentinel = word(global);
    for (uint32_t n = word(sentinel + Event::kNext); n != sentinel && out.size() < 10000; n = word(n + Event::kNext))
      out.push_back(n);
    return out;
  }
  std::vector<uint32_t> queue() { return list(kEventQueue); }
  std::vector<uint32_t> live() { return list(kLiveEventList); }
  int32_t counter(uint32_t global) { return static_cast<int32_t>(word(global)); }

  // ---- receivers ----

  // A class that answers every event number below 64, under superclass record super.
  uint32_t receiver_class(uint32_t super = 0) {
    const uint32_t record = zeroed(fw::ClassRecord::kSize);
    const uint32_t pair = zeroed(fw::ResponsePair::kSize);
    const uint32_t table = alloc(64 * 4);
    for (uint32_t i = 0; i < 64; ++i) w32(c, table + 4 * i, pair + fw::ResponsePair::kHandler);
    words(record + fw::ClassRecord::kHandlerCount, {64, table, super});
    const uint32_t vtable = alloc(8);
    words(vtable, {stub([record](CpuContext& x) {
                     x.eax = record;
                     ret(x);
                   }),
                   0});
    vtables_.emplace_back(record, vtable);
    return record;
  }
  // An object of the class, with room for the entity fields.
  uint32_t receiver(uint32_t record) {
    const uint32_t object = zeroed(EntityBase::kSize);
    for (const auto& [r, vtable] : vtables_)
      if (r == record) words(object, {vtable});
    return object;
  }

  // ---- the stand-in archive ----

  struct Archive {
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
    size_t at = 0;
    std::vector<std::string> ops;
    std::vector<uint32_t> objects;  // reference i stands for objects[i]
    std::vector<std::pair<uint32_t, int32_t>> pending;
  } archive;

  void save() {
    archive.bytes.clear();
    archive.ops.clear();
    w32(c, archive.address + SaveArchive::kMode, SaveArchive::kWriting);
    call_c(kSaveScheduledEventsAddress, archive.address);
  }
  // Reads the bytes back, then fills in the receivers as the archive does after the whole file.
  void load(std::vector<uint8_t> bytes) {
    archive.bytes = std::move(bytes);
    archive.at = 0;
    archive.ops.clear();
    w32(c, archive.address + SaveArchive::kMode, SaveArchive::kReading);
    call_c(kLoadScheduledEventsAddress, archive.address);
    for (const auto& [ref, index] : archive.pending)
      call_this(GameFw::kClass.weak_set, ref, index < 0 ? 0u : archive.objects.at(static_cast<size_t>(index)));
    archive.pending.clear();
  }

  int32_t saved_int(size_t offset) {
    int32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= static_cast<int32_t>(archive.bytes.at(offset + i)) << (8 * i);
    return v;
  }
  void patch_int(std::vector<uint8_t>& bytes, size_t offset, int32_t value) {
    for (size_t i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
  }

  // The trace lines a call leaves.
  std::string trace_of(const std::function<void()>& call) {
    const char* before = std::getenv("RECOMP_TRACE");
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    setenv("RECOMP_TRACE", "1", 1);
    std::string out = recomp::testing::capture_stdout(call);
    if (saved)
      setenv("RECOMP_TRACE", saved->c_str(), 1);
    else
      unsetenv("RECOMP_TRACE");
    return out;
  }

 private:
  bool writing(const CpuContext& x) const {
    return r32(x, archive.address + SaveArchive::kMode) == SaveArchive::kWriting;
  }
  // Writes n bytes from the guest, or reads them back into it.
  void move(CpuContext& x, uint32_t address, uint32_t n) {
    const bool out = writing(x);
    for (uint32_t i = 0; i < n; ++i) {
      if (out) {
        archive.bytes.push_back(r8(x, address + i));
      } else if (archive.at < archive.bytes.size()) {
        w8(x, address + i, archive.bytes[archive.at++]);
      } else {
        ADD_FAILURE() << "read past the end of the saved bytes";
        return;
      }
    }
  }
  uint32_t typed(uint32_t address, std::string name, uint32_t n) {
    return stub_at(address, [this, name, n](CpuContext& x) {
      archive.ops.push_back(name);
      move(x, arg(x, 1), n);
      ret(x, 4);
    });
  }
  void install_archive() {
    archive.address = zeroed(SaveArchive::kSize);
    typed(kArchiveShort, "short", 2);
    typed(kArchiveInteger, "int", 4);
    typed(kArchiveVector, "vector", 12);
    stub_at(kArchiveRaw, [this](CpuContext& x) {
      archive.ops.push_back("raw" + std::to_string(arg(x, 2)));
      move(x, arg(x, 1), arg(x, 2));
      ret(x, 8);
    });
    stub_at(kArchiveString, [this](CpuContext& x) {
      archive.ops.push_back("string");
      const uint32_t s = arg(x, 1);
      const bool out = writing(x);
      const uint32_t length_word = alloc(4);
      if (out) {
        const uint32_t rep = r32(x, s);
        const std::string t = rep == 0 ? "" : text_at(r32(x, rep + fw::StringRep::kData));
        w32(x, length_word, static_cast<uint32_t>(t.size()));
        move(x, length_word, 4);
        archive.bytes.insert(archive.bytes.end(), t.begin(), t.end());
      } else {
        move(x, length_word, 4);
        const uint32_t length = r32(x, length_word);
        const uint32_t buffer = zeroed(length + 4);
        move(x, buffer, length);
        recomp::call_this<uint32_t>(x, GameFw::kString.assign_text, s, buffer);
      }
      ret(x, 4);
    });
    stub_at(kArchiveWeakReference, [this](CpuContext& x) {
      archive.ops.push_back("ref");
      const uint32_t ref = arg(x, 1);
      const bool out = writing(x);
      const uint32_t index_word = alloc(4);
      if (out) {
        const uint32_t object = r32(x, ref + WeakReference::kTarget);
        int32_t index = kNoObject;
        for (size_t i = 0; i < archive.objects.size(); ++i)
          if (object != 0 && archive.objects[i] == object) index = static_cast<int32_t>(i);
        if (object != 0 && index == kNoObject) ADD_FAILURE() << "a receiver the archive does not know";
        w32(x, index_word, static_cast<uint32_t>(index));
        move(x, index_word, 4);
      } else {
        move(x, index_word, 4);
        archive.pending.emplace_back(ref, static_cast<int32_t>(r32(x, index_word)));
      }
      ret(x, 4);
    });
    stub_at(kArchiveEvent, [this](CpuContext& x) {
      archive.ops.push_back("event");
      const uint32_t self = x.ecx;
      const bool out = writing(x);
      const bool skip = r32(x, self + SaveArchive::kSkip) != 0;
      if (out || !skip) {
        const uint32_t event = out && arg(x, 1) == 0 ? kEmptyEvent : arg(x, 1);
        call_virtual<void>(x, event, 2, self);
      }
      ret(x, 4);
    });
  }

  std::vector<std::pair<uint32_t, uint32_t>> vtables_;
};

}  // namespace recomp::game::testing
