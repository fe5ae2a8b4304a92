// The event loop, the event journal and the ring of events read ahead by GetEngineMilliseconds.
#include <cstring>
#include <string>

#include "engine/core/commands/commands.h"
#include "engine/core/frame/frame.h"
#include "engine/core/variables/console_variable.h"
#include "engine/core/variables/variables.h"
#include "engine/globals.h"
#include "engine/platform/events/events.h"
#include "engine/services.h"
#include "engine/utilities/memory/memory.h"
#include "engine/utilities/message/message.h"
#include "engine/utilities/random/random.h"

namespace recomp::engine {
namespace {

using E = SystemEvent;
using V = ConsoleVariable;

int32_t word_at(const CpuContext& c, uint32_t address) { return static_cast<int32_t>(r32(c, address)); }

int32_t variable_integer(const CpuContext& c, uint32_t global) {
  return word_at(c, r32(c, global) + V::kInteger);
}

int32_t journal_mode_now(const CpuContext& c) { return variable_integer(c, kEventJournalVariable); }

uint32_t pushed_slot(int32_t count) {
  return kPushedEventRing + E::kSize * (static_cast<uint32_t>(count) & (kPushedEventRingSize - 1));
}

void copy_event(CpuContext& c, uint32_t to, uint32_t from) {
  std::memcpy(guest_span(c, to, E::kSize), guest_span(c, from, E::kSize), E::kSize);
}

[[noreturn]] void journal_read_failed(CpuContext& c) {
  report_error(c, "GetJournaledEvent", 0, kJournalReadErrorText);
}

void read_journal_record(CpuContext& c, uint32_t event) {
  const uint32_t file = r32(c, kEventJournalFile);
  if (call_c<int32_t>(c, service::kReadFromFile, event, static_cast<int32_t>(E::kSize), file) <
      static_cast<int32_t>(E::kSize))
    journal_read_failed(c);
  const int32_t length = word_at(c, event + E::kDataLength);
  if (length == 0) return;
  // The journal is user data: a length no event of the engine has would otherwise become an
  // allocation of that size (a negative one a refused or huge block).
  if (length < 0 || length > kLargestEventData) {
    note_mended("GetJournaledEvent", "a recorded data length of " + std::to_string(length) + " is a read error");
    journal_read_failed(c);
  }
  const uint32_t block = call_c<uint32_t, kAllocateGeneralMemory>(c, length);
  w32(c, event + E::kData, block);
  if (call_c<int32_t>(c, service::kReadFromFile, block, length, file) < length) journal_read_failed(c);
}

void write_journal(CpuContext& c, uint32_t buffer, int32_t length) {
  if (call_c<int32_t>(c, service::kWriteToFile, buffer, length, r32(c, kEventJournalFile)) < length)
    report_error(c, "GetJournaledEvent", 0, kJournalWriteErrorText);
}

void deliver_to_client(CpuContext& c, uint32_t sender, uint32_t message) {
  call_c(c, service::kClientPacketEvent, InSlot<kNetAddressSize>{[sender](CpuContext& g, uint32_t at) {
           std::memcpy(guest_span(g, at, kNetAddressSize), guest_span(g, sender, kNetAddressSize), kNetAddressSize);
         }},
         message);
}

void deliver_packet(CpuContext& c, uint32_t sender, uint32_t message) {
  if (variable_integer(c, kServerRunningVariable) != 0)
    call_c<void, kRunServerPacket>(c, sender, message);
  else
    deliver_to_client(c, sender, message);
}

// The packet-drop simulation: a share of the packets, by the variable's value, is lost.
bool drop_simulated(CpuContext& c) {
  const double share = ldf(c, r32(c, kPacketDropVariable) + V::kFloat);
  if (x87::cmp(share, ldf(c, kFloatZero)) != x87::Order::Greater) return false;
  const double draw = call_c<double, kRandomFraction>(c, kPacketDropSeed);
  return x87::cmp(draw, share) == x87::Order::Less;
}

void handle_packet(CpuContext& c, uint32_t event, uint32_t sender, uint32_t message) {
  if (drop_simulated(c)) return;
  const uint32_t data = r32(c, event + E::kData);
  std::memcpy(guest_span(c, sender, kNetAddressSize), guest_span(c, data, kNetAddressSize), kNetAddressSize);
  const int32_t size = word_at(c, event + E::kDataLength) - static_cast<int32_t>(kNetAddressSize);
  w32(c, message + MessageBuffer::kCurSize, static_cast<uint32_t>(size));
  // Unsigned, so that data shorter than the sender counts as oversize too.
  if (static_cast<uint32_t>(size) > r32(c, message + MessageBuffer::kMaxSize)) {
    print_message(c, kOversizePacketText);
    return;
  }
  const auto n = static_cast<uint32_t>(size);
  std::memcpy(guest_span(c, r32(c, message + MessageBuffer::kData), n), guest_span(c, data + kNetAddressSize, n), n);
  deliver_packet(c, sender, message);
}

}  // namespace

void InitEventJournal(CpuContext& c) {
  call_c(c, service::kApplyStartupSettings, kEventJournalVariableName);
  const uint32_t variable = call_c<uint32_t, kGetConsoleVariable>(c, kEventJournalVariableName, kZeroText,
                                                                  variable_flag::kProtected);
  w32(c, kEventJournalVariable, variable);
  const int32_t mode = word_at(c, variable + V::kInteger);
  if (mode == 0) return;
  if (mode == journal_mode::kRecord) {
    print_message(c, kJournalRecordText);
    w32(c, kEventJournalFile, call_c<uint32_t>(c, service::kOpenFileForWrite, kEventJournalFileName));
    w32(c, kDataJournalFile, call_c<uint32_t>(c, service::kOpenFileForWrite, kDataJournalFileName));
  } else if (mode == journal_mode::kReplay) {
    print_message(c, kJournalReplayText);
    call_c<int32_t>(c, service::kOpenFileForRead, kEventJournalFileName, kEventJournalFile, 1, 0);
    call_c<int32_t>(c, service::kOpenFileForRead, kDataJournalFileName, kDataJournalFile, 1, 0);
  }
  if (r32(c, kEventJournalFile) == 0 || r32(c, kDataJournalFile) == 0) {
    call_c<uint32_t, kSetConsoleVariable>(c, kJournalResetVariableName, kZeroText);
    w32(c, kEventJournalFile, 0);
    w32(c, kDataJournalFile, 0);
    print_message(c, kJournalOffText);
  }
}

uint32_t GetJournaledEvent(CpuContext& c, uint32_t out) {
  Local event(c, E::kSize);
  if (journal_mode_now(c) == journal_mode::kReplay) {
    read_journal_record(c, event.address());
  } else {
    call_c<uint32_t, kGetNextSystemEvent>(c, event.address());
    if (journal_mode_now(c) == journal_mode::kRecord) {
      write_journal(c, event.address(), static_cast<int32_t>(E::kSize));
      const int32_t length = word_at(c, event.address() + E::kDataLength);
      if (length != 0) write_journal(c, r32(c, event.address() + E::kData), length);
    }
  }
  copy_event(c, out, event.address());
  return out;
}

void PushEngineEvent(CpuContext& c, uint32_t event) {
  const int32_t write = word_at(c, kPushedEventWriteCount);
  const uint32_t slot = pushed_slot(write);
  if (write - word_at(c, kPushedEventReadCount) >= kPushedEventRingSize) {
    // Full: the slot holds the oldest event, dropped with its data.
    if (r32(c, kPushedEventOverflowReported) == 0) {
      w32(c, kPushedEventOverflowReported, 1);
      print_message(c, kPushedEventOverflowText);
    }
    const uint32_t old = r32(c, slot + E::kData);
    if (old != 0) call_c<void, kFreeMemory>(c, old);
    w32(c, kPushedEventReadCount, static_cast<uint32_t>(word_at(c, kPushedEventReadCount) + 1));
  } else {
    w32(c, kPushedEventOverflowReported, 0);
  }
  copy_event(c, slot, event);
  w32(c, kPushedEventWriteCount, static_cast<uint32_t>(write + 1));
}

uint32_t GetEngineEvent(CpuContext& c, uint32_t out) {
  const int32_t read = word_at(c, kPushedEventReadCount);
  if (word_at(c, kPushedEventWriteCount) > read) {
    copy_event(c, out, pushed_slot(read));
    w32(c, kPushedEventReadCount, static_cast<uint32_t>(read + 1));
  } else {
    call_c<uint32_t, kGetJournaledEvent>(c, out);
  }
  return out;
}

void RunServerPacket(CpuContext& c, uint32_t sender, uint32_t message) {
  int32_t start = 0;
  if (variable_integer(c, kTimingVariable) != 0) start = call_c<int32_t>(c, service::kGetMilliseconds);
  call_c(c, service::kServerPacketEvent, InSlot<kNetAddressSize>{[sender](CpuContext& g, uint32_t at) {
           std::memcpy(guest_span(g, at, kNetAddressSize), guest_span(g, sender, kNetAddressSize), kNetAddressSize);
         }},
         message);
  if (variable_integer(c, kTimingVariable) != 0) {
    const int32_t elapsed = call_c<int32_t>(c, service::kGetMilliseconds) - start;
    if (variable_integer(c, kTimingVariable) == 3) print_message(c, kServerPacketTimeFormat, elapsed);
  }
}

int32_t RunEventLoop(CpuContext& c) {
  Local data(c, kPacketBufferSize);
  Local message(c, MessageBuffer::kSize);
  Local sender(c, kNetAddressSize);
  Local event(c, E::kSize);
  call_c<void, kInitMessageBuffer>(c, message.address(), data.address(), static_cast<int32_t>(kPacketBufferSize));
  const uint32_t e = event.address();
  for (;;) {
    call_c<uint32_t, kGetEngineEvent>(c, e);
    const int32_t time = word_at(c, e + E::kTime);
    const int32_t value = word_at(c, e + E::kValue);
    const int32_t value2 = word_at(c, e + E::kValue2);
    const uint32_t block = r32(c, e + E::kData);
    switch (word_at(c, e + E::kType)) {
      case event_type::kNone:
        // Loopback packets last: what the server sent during the drain reaches the client.
        while (call_c<int32_t>(c, service::kGetLoopbackPacket, 0, sender.address(), message.address()) != 0)
          deliver_to_client(c, sender.address(), message.address());
        while (call_c<int32_t>(c, service::kGetLoopbackPacket, 1, sender.address(), message.address()) != 0)
          if (variable_integer(c, kServerRunningVariable) != 0)
            call_c<void, kRunServerPacket>(c, sender.address(), message.address());
        return time;
      case event_type::kKey:
        call_c(c, service::kHandleKeyEvent, value, value2, time);
        break;
      case event_type::kCharacter:
        call_c(c, service::kHandleCharEvent, value);
        break;
      case event_type::kMouse:
        call_c(c, service::kCursorUpdate, value, value2, time);
        break;
      case event_type::kJoystickAxis:
        call_c(c, service::kHandleJoystickAxisEvent, value, value2, time);
        break;
      case event_type::kConsoleText:
        call_c<void, kAppendCommandText>(c, block);
        call_c<void, kAppendCommandText>(c, kLineEndText);
        break;
      case event_type::kPacket:
        handle_packet(c, e, sender.address(), message.address());
        break;
      default:
        report_error(c, "RunEventLoop", 0, kBadEventTypeFormat, time);
    }
    if (block != 0) call_c<void, kFreeMemory>(c, block);
  }
}

int32_t GetEngineMilliseconds(CpuContext& c) {
  Local event(c, E::kSize);
  for (;;) {
    call_c<uint32_t, kGetJournaledEvent>(c, event.address());
    if (word_at(c, event.address() + E::kType) == event_type::kNone) return word_at(c, event.address() + E::kTime);
    call_c<void, kPushEngineEvent>(c, event.address());
  }
}

}  // namespace recomp::engine
