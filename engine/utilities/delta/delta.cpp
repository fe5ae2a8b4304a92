#include "engine/utilities/delta/delta.h"

#include <bit>
#include <cstring>

#include "engine/core/variables/console_variable.h"
#include "engine/data/supplied.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/services.h"
#include "engine/utilities/maths/maths.h"
#include "engine/utilities/message/message.h"
#include "runtime/src/cpu/guest.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::engine {
namespace {

using ES = EntityState;
using DF = DeltaField;
using CP = ChangePatterns;
using M = MessageBuffer;

void put_bits(CpuContext& c, uint32_t m, int32_t value, int32_t count) {
  call_c<void, kWriteMessageBits>(c, m, value, count);
}
int32_t get_bits(CpuContext& c, uint32_t m, int32_t count) { return call_c<int32_t, kReadMessageBits>(c, m, count); }

// The reader's bit position, for the trace's bit counts.
int32_t read_position(const CpuContext& c, uint32_t m) {
  const int32_t count = static_cast<int32_t>(r32(c, m + M::kReadCount));
  const int32_t bit = static_cast<int32_t>(r32(c, m + M::kBit));
  return bit == 0 ? count * 8 : (count - 1) * 8 + bit;
}

int32_t net_trace_level(CpuContext& c) {
  const uint32_t variable = r32(c, supplied(c, Supplied::NetTraceVariable));
  return variable == 0 ? 0 : static_cast<int32_t>(r32(c, variable + ConsoleVariable::kInteger));
}

uint32_t field_name(CpuContext& c, uint32_t entry) {
  const uint32_t name = r32(c, entry + DF::kName);
  return name != 0 ? name : supplied(c, Supplied::DeltaTraceNoName);
}

// A float field: a whole number from -4,096 to 4,095 in 13 bits, anything else as its raw bits.
// t is what _ftol leaves in a 32-bit integer; the comparison is made in double precision.
void write_float_field(CpuContext& c, uint32_t m, uint32_t bits) {
  const double f = static_cast<double>(std::bit_cast<float>(bits));
  const int32_t t = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x87_truncate_to_int64(c, f))));
  const int64_t biased = static_cast<int64_t>(t) + 4096;
  if (static_cast<double>(t) == f && biased >= 0 && biased <= 8191) {
    put_bits(c, m, 0, 1);
    put_bits(c, m, static_cast<int32_t>(biased), 13);
  } else {
    put_bits(c, m, 1, 1);
    put_bits(c, m, static_cast<int32_t>(bits), 32);
  }
}

// Reads one table field into word at; traces its value when asked to.
void read_field(CpuContext& c, uint32_t m, uint32_t entry, uint32_t at, bool trace) {
  const int32_t bits = static_cast<int32_t>(r32(c, entry + DF::kBits));
  if (bits != 0) {
    const int32_t value = get_bits(c, m, bits);
    w32(c, at, static_cast<uint32_t>(value));
    if (trace) print_message(c, supplied(c, Supplied::DeltaTraceInteger), field_name(c, entry), value);
  } else if (get_bits(c, m, 1) == 0) {
    const int32_t value = get_bits(c, m, 13) - 4096;
    w32(c, at, std::bit_cast<uint32_t>(static_cast<float>(value)));
    if (trace) print_message(c, supplied(c, Supplied::DeltaTraceInteger), field_name(c, entry), value);
  } else {
    const uint32_t raw = static_cast<uint32_t>(get_bits(c, m, 32));
    w32(c, at, raw);
    if (trace)
      print_message(c, supplied(c, Supplied::DeltaTraceFloat), field_name(c, entry),
                    static_cast<double>(std::bit_cast<float>(raw)));
  }
}

void write_field(CpuContext& c, uint32_t m, uint32_t entry, uint32_t value) {
  const int32_t bits = static_cast<int32_t>(r32(c, entry + DF::kBits));
  if (bits != 0)
    put_bits(c, m, static_cast<int32_t>(value), bits);
  else
    write_float_field(c, m, value);
}

void copy_guest(CpuContext& c, uint32_t to, uint32_t from, uint32_t n) {
  std::memmove(guest_span(c, to, n), guest_span(c, from, n), n);
}

bool mask_bit(const uint8_t* mask, uint32_t i) { return (mask[i >> 3] >> (i & 7) & 1) != 0; }

}  // namespace

uint32_t entity_field_table(CpuContext& c) { return supplied(c, Supplied::EntityFieldTable); }
uint32_t change_patterns(CpuContext& c) { return supplied(c, Supplied::ChangePatterns); }
uint32_t move_field_table(CpuContext& c) { return supplied(c, Supplied::MoveFieldTable); }

// ---- input commands ----

void WriteDeltaValue(CpuContext& c, uint32_t message, int32_t old_value, int32_t new_value, int32_t bits) {
  if (old_value == new_value) {
    put_bits(c, message, 0, 1);
    return;
  }
  put_bits(c, message, 1, 1);
  put_bits(c, message, new_value, bits);
}

int32_t ReadDeltaValue(CpuContext& c, uint32_t message, int32_t old_value, int32_t bits) {
  return get_bits(c, message, 1) != 0 ? get_bits(c, message, bits) : old_value;
}

void WriteInputCommandDelta(CpuContext& c, uint32_t message, uint32_t from, uint32_t to) {
  using IC = InputCommand;
  const int32_t to_time = static_cast<int32_t>(r32(c, to + IC::kTime));
  const int32_t d = to_time - static_cast<int32_t>(r32(c, from + IC::kTime));
  if (d >= 0 && d <= 255) {
    put_bits(c, message, 1, 1);
    put_bits(c, message, d, 8);
  } else {
    put_bits(c, message, 0, 1);
    put_bits(c, message, to_time, 32);
  }
  auto value = [&](uint32_t field, int32_t bits) {
    auto of = [&](uint32_t record) -> int32_t {
      if (bits == 16) return static_cast<int16_t>(r16(c, record + field));
      return static_cast<int8_t>(r8(c, record + field));
    };
    call_c<void, kWriteDeltaValue>(c, message, of(from), of(to), bits);
  };
  for (uint32_t i = 0; i < 3; ++i) value(IC::kAngles + 2 * i, 16);
  for (uint32_t i = 0; i < 3; ++i) value(IC::kMovement + i, 8);
  call_c<void, kWriteDeltaValue>(c, message, static_cast<int32_t>(r8(c, from + IC::kButtons)),
                                 static_cast<int32_t>(r8(c, to + IC::kButtons)), 8);
  call_c<void, kWriteDeltaValue>(c, message, static_cast<int32_t>(r8(c, from + IC::kAux)),
                                 static_cast<int32_t>(r8(c, to + IC::kAux)), 8);
}

void ReadInputCommandDelta(CpuContext& c, uint32_t message, uint32_t from, uint32_t to) {
  using IC = InputCommand;
  if (get_bits(c, message, 1) != 0)
    w32(c, to + IC::kTime, r32(c, from + IC::kTime) + static_cast<uint32_t>(get_bits(c, message, 8)));
  else
    w32(c, to + IC::kTime, static_cast<uint32_t>(get_bits(c, message, 32)));
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t at = IC::kAngles + 2 * i;
    const int32_t v =
        call_c<int32_t, kReadDeltaValue>(c, message, static_cast<int32_t>(static_cast<int16_t>(r16(c, from + at))), 16);
    w16(c, to + at, static_cast<uint16_t>(v));
  }
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t at = IC::kMovement + i;
    const int32_t v =
        call_c<int32_t, kReadDeltaValue>(c, message, static_cast<int32_t>(static_cast<int8_t>(r8(c, from + at))), 8);
    w8(c, to + at, static_cast<uint8_t>(v));
  }
  for (uint32_t at : {IC::kButtons, IC::kAux}) {
    const int32_t v = call_c<int32_t, kReadDeltaValue>(c, message, static_cast<int32_t>(r8(c, from + at)), 8);
    w8(c, to + at, static_cast<uint8_t>(v));
  }
}

// ---- entity states ----

void ClearEntityState(CpuContext& c, uint32_t state) {
  std::memset(guest_span(c, state, ES::kSize), 0, ES::kSize);
  w32(c, state + ES::kWord144, 0xFFFFFF);
  w32(c, state + ES::kOtherEntity, 1023);
  for (uint32_t i = 0; i < ES::kControls; ++i) w32(c, state + ES::kControlTags + 4 * i, 0xFFFFFFFFu);
  w32(c, state + ES::kScale1, 0x3F800000);  // 1.0
  w32(c, state + ES::kScale2, 0x3F800000);
  w32(c, state + ES::kFlags428, 16);
}

int32_t FindChangePattern(CpuContext& c, uint32_t mask) {
  const uint32_t dictionary = change_patterns(c);
  int32_t count = static_cast<int32_t>(r32(c, dictionary + CP::kCount));
  // Index 31 on the wire means "explicit mask": entries past 31 could never be sent.
  if (count > static_cast<int32_t>(CP::kMaxEntries)) count = CP::kMaxEntries;
  const uint8_t* wanted = guest_span(c, mask, CP::kMaskBytes);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t entry = dictionary + CP::kEntries + CP::kEntrySize * static_cast<uint32_t>(i);
    if (std::memcmp(guest_span(c, entry + CP::kEntryMask, CP::kMaskBytes), wanted, CP::kMaskBytes) == 0) {
      w32(c, entry + CP::kEntryUses, r32(c, entry + CP::kEntryUses) + 1);
      return i;
    }
  }
  return -1;
}

void WriteEntityDelta(CpuContext& c, uint32_t message, uint32_t from, uint32_t to, int32_t force) {
  if (to == 0) {
    if (from == 0) return;
    put_bits(c, message, static_cast<int32_t>(r32(c, from + ES::kNumber)), 10);
    put_bits(c, message, 1, 1);
    return;
  }
  const int32_t number = static_cast<int32_t>(r32(c, to + ES::kNumber));
  if (number < 0 || number > 1023)
    report_error(c, "WriteEntityDelta", 0, supplied(c, Supplied::DeltaBadWriteNumber), number);

  const uint32_t table = entity_field_table(c);
  Local mask(c, 12);
  uint8_t* bytes = guest_span(c, mask.address(), CP::kMaskBytes);
  std::memset(bytes, 0, CP::kMaskBytes);
  bool changed = false;
  for (uint32_t i = 0; i < kEntityFieldCount; ++i) {
    const uint32_t offset = r32(c, table + DF::kSize * i + DF::kOffset);
    if (r32(c, from + offset) != r32(c, to + offset)) {
      bytes[i >> 3] = static_cast<uint8_t>(bytes[i >> 3] | 1u << (i & 7));
      changed = true;
    }
  }
  uint32_t surfaces = 0;
  for (uint32_t j = 0; j < ES::kSurfaces; ++j)
    if (r8(c, from + ES::kSurfaceFlags + j) != r8(c, to + ES::kSurfaceFlags + j)) surfaces |= 1u << j;

  if (!changed && surfaces == 0) {
    if (force == 0) return;
    put_bits(c, message, number, 10);
    put_bits(c, message, 0, 1);
    put_bits(c, message, 0, 1);
    return;
  }
  const int32_t k = call_c<int32_t, kFindChangePattern>(c, mask.address());
  put_bits(c, message, number, 10);
  put_bits(c, message, 0, 1);
  put_bits(c, message, 1, 1);
  put_bits(c, message, k < 0 ? 31 : k, 5);
  bytes = guest_span(c, mask.address(), CP::kMaskBytes);
  if (k < 0) {
    for (uint32_t b = 0; b < 9; ++b) call_c<void, kWriteMessageByte>(c, message, static_cast<int32_t>(bytes[b]));
    put_bits(c, message, bytes[9] & 1, 1);
  }
  for (uint32_t i = 0; i < kEntityFieldCount; ++i) {
    if (!mask_bit(guest_span(c, mask.address(), CP::kMaskBytes), i)) continue;
    const uint32_t entry = table + DF::kSize * i;
    write_field(c, message, entry, r32(c, to + r32(c, entry + DF::kOffset)));
  }
  if (surfaces == 0) {
    put_bits(c, message, 0, 1);
    return;
  }
  put_bits(c, message, 1, 1);
  call_c<void, kWriteMessageLong>(c, message, static_cast<int32_t>(surfaces));
  for (uint32_t j = 0; j < ES::kSurfaces; ++j)
    if ((surfaces >> j & 1) != 0)
      call_c<void, kWriteMessageByte>(c, message, static_cast<int32_t>(r8(c, to + ES::kSurfaceFlags + j)));
}

void ReadEntityDelta(CpuContext& c, uint32_t message, uint32_t from, uint32_t to, int32_t number) {
  if (number < 0 || number > 1023)
    report_error(c, "ReadEntityDelta", 1, supplied(c, Supplied::DeltaBadReadNumber), number);
  const int32_t start = read_position(c, message) - 10;
  const int32_t level = net_trace_level(c);
  const bool trace = level >= 2 || level == -1;

  if (get_bits(c, message, 1) != 0) {
    std::memset(guest_span(c, to, ES::kSize), 0, ES::kSize);
    w32(c, to + ES::kNumber, 1023);
    if (trace)
      print_message(c, supplied(c, Supplied::DeltaTraceRemoved), static_cast<int32_t>(r32(c, message + M::kReadCount)),
                    number);
    return;
  }
  if (get_bits(c, message, 1) == 0) {
    copy_guest(c, to, from, ES::kSize);
    w32(c, to + ES::kNumber, static_cast<uint32_t>(number));
    return;
  }
  if (trace)
    print_message(c, supplied(c, Supplied::DeltaTraceEntity), static_cast<int32_t>(r32(c, message + M::kReadCount)),
                  number);

  uint8_t mask[CP::kMaskBytes] = {};
  const int32_t k = get_bits(c, message, 5);
  if (k == 31) {
    w32(c, kExplicitMasks, r32(c, kExplicitMasks) + 1);
    for (uint32_t b = 0; b < 9; ++b) mask[b] = static_cast<uint8_t>(call_c<int32_t, kReadMessageByte>(c, message));
    mask[9] = static_cast<uint8_t>(get_bits(c, message, 1));
    if (trace) print_message(c, supplied(c, Supplied::DeltaTraceExplicitMask));
  } else {
    const uint32_t dictionary = change_patterns(c);
    // An index the dictionary does not hold would take its mask from the data behind it.
    if (k >= static_cast<int32_t>(r32(c, dictionary + CP::kCount))) {
      note_mended("ReadEntityDelta", "change pattern index past the dictionary: message refused");
      report_error(c, "ReadEntityDelta", 1, supplied(c, Supplied::DeltaBadPattern), k);
    }
    w32(c, kPatternHits, r32(c, kPatternHits) + 1);
    std::memcpy(mask,
                guest_span(c, dictionary + CP::kEntries + CP::kEntrySize * static_cast<uint32_t>(k) + CP::kEntryMask,
                           CP::kMaskBytes),
                CP::kMaskBytes);
    if (trace) print_message(c, supplied(c, Supplied::DeltaTracePattern), k);
  }

  w32(c, to + ES::kNumber, static_cast<uint32_t>(number));
  const uint32_t table = entity_field_table(c);
  for (uint32_t i = 0; i < kEntityFieldCount; ++i) {
    const uint32_t entry = table + DF::kSize * i;
    const uint32_t offset = r32(c, entry + DF::kOffset);
    if (!mask_bit(mask, i))
      w32(c, to + offset, r32(c, from + offset));
    else
      read_field(c, message, entry, to + offset, trace);
  }

  copy_guest(c, to + ES::kSurfaceFlags, from + ES::kSurfaceFlags, ES::kSurfaces);
  if (get_bits(c, message, 1) != 0) {
    const uint32_t surfaces = static_cast<uint32_t>(call_c<int32_t, kReadMessageLong>(c, message));
    for (uint32_t j = 0; j < ES::kSurfaces; ++j)
      if ((surfaces >> j & 1) != 0)
        w8(c, to + ES::kSurfaceFlags + j, static_cast<uint8_t>(call_c<int32_t, kReadMessageByte>(c, message)));
  }
  if (trace) print_message(c, supplied(c, Supplied::DeltaTraceBits), read_position(c, message) - start);

  copy_guest(c, to + ES::kOriginCopy, to + ES::kOrigin, 12);
  copy_guest(c, to + ES::kAnglesCopy, to + ES::kAngles, 12);
  call_c<void, kEulerToQuaternion>(c, to + ES::kAnglesCopy, to + ES::kRotation);
  for (uint32_t i = 0; i < ES::kControls; ++i)
    if (static_cast<int32_t>(r32(c, to + ES::kControlTags + 4 * i)) >= 0)
      call_c<void, kEulerToQuaternion>(c, to + ES::kControlAngles + 12 * i, to + ES::kControlRotations + 16 * i);
}

void PrintDeltaPatternStatistics(CpuContext& c) {
  print_message(c, kDeltaStatisticsHeading);
  const int64_t hits = static_cast<int32_t>(r32(c, kPatternHits));
  const int32_t total = static_cast<int32_t>(r32(c, kPatternHits)) + static_cast<int32_t>(r32(c, kExplicitMasks));
  int32_t percent = 0;
  if (total == 0)
    note_mended("PrintDeltaPatternStatistics", "no deltas read yet: 0 printed");  // the divisor would be 0
  else
    percent = static_cast<int32_t>(static_cast<int32_t>(hits * 100) / static_cast<int64_t>(total));
  print_message(c, kDeltaStatisticsFormat, percent);
}

// ---- movement states ----

void WriteMoveStateDelta(CpuContext& c, uint32_t message, uint32_t from, uint32_t to) {
  Local zero(c, MoveState::kSize);
  if (from == 0) {
    std::memset(guest_span(c, zero.address(), MoveState::kSize), 0, MoveState::kSize);
    from = zero.address();
  }
  const uint32_t table = move_field_table(c);
  for (uint32_t i = 0; i < kMoveFieldCount; ++i) {
    const uint32_t entry = table + DF::kSize * i;
    const uint32_t offset = r32(c, entry + DF::kOffset);
    const uint32_t value = r32(c, to + offset);
    if (r32(c, from + offset) == value) {
      put_bits(c, message, 0, 1);
      continue;
    }
    put_bits(c, message, 1, 1);
    write_field(c, message, entry, value);
  }
  for (uint32_t array : MoveState::kArrays) {
    uint32_t mask = 0;
    for (uint32_t i = 0; i < 32; ++i)
      if (r32(c, from + array + 4 * i) != r32(c, to + array + 4 * i)) mask |= 1u << i;
    if (mask == 0) {
      put_bits(c, message, 0, 1);
      continue;
    }
    put_bits(c, message, 1, 1);
    call_c<void, kWriteMessageLong>(c, message, static_cast<int32_t>(mask));
    for (uint32_t i = 0; i < 32; ++i)
      if ((mask >> i & 1) != 0)
        call_c<void, kWriteMessageShort>(c, message, static_cast<int32_t>(r32(c, to + array + 4 * i)));
  }
}

void ReadMoveStateDelta(CpuContext& c, uint32_t message, uint32_t from, uint32_t to) {
  Local zero(c, MoveState::kSize);
  if (from == 0) {
    std::memset(guest_span(c, zero.address(), MoveState::kSize), 0, MoveState::kSize);
    from = zero.address();
  }
  const int32_t start = read_position(c, message);
  const int32_t level = net_trace_level(c);
  const bool trace = level >= 2 || level == -2;
  if (trace)
    print_message(c, supplied(c, Supplied::MoveTraceHeading), static_cast<int32_t>(r32(c, message + M::kReadCount)));

  copy_guest(c, to, from, MoveState::kSize);
  const uint32_t table = move_field_table(c);
  for (uint32_t i = 0; i < kMoveFieldCount; ++i) {
    if (get_bits(c, message, 1) == 0) continue;
    const uint32_t entry = table + DF::kSize * i;
    read_field(c, message, entry, to + r32(c, entry + DF::kOffset), trace);
  }
  static constexpr Supplied kArrayNames[6] = {Supplied::MoveTraceArray1, Supplied::MoveTraceArray2,
                                              Supplied::MoveTraceArray3, Supplied::MoveTraceArray4,
                                              Supplied::MoveTraceArray5, Supplied::MoveTraceArray6};
  for (uint32_t a = 0; a < 6; ++a) {
    if (get_bits(c, message, 1) == 0) continue;
    const uint32_t array = MoveState::kArrays[a];
    if (level == 4) print_message(c, supplied(c, kArrayNames[a]));
    const uint32_t mask = static_cast<uint32_t>(call_c<int32_t, kReadMessageLong>(c, message));
    for (uint32_t i = 0; i < 32; ++i)
      if ((mask >> i & 1) != 0)
        w32(c, to + array + 4 * i, static_cast<uint32_t>(call_c<int32_t, kReadMessageShort>(c, message)));
  }
  if (trace) print_message(c, supplied(c, Supplied::DeltaTraceBits), read_position(c, message) - start);
}

// ---- sound events ----

void WriteSoundEvents(CpuContext& c, uint32_t message, uint32_t entries, int32_t count) {
  using SE = SoundEvent;
  if (count == 0) {
    put_bits(c, message, 0, 1);
    return;
  }
  put_bits(c, message, 1, 1);
  put_bits(c, message, count, 6);
  auto f = [&](uint32_t at) { return static_cast<double>(std::bit_cast<float>(r32(c, at))); };
  for (int32_t n = 0; n < count; ++n) {
    const uint32_t e = entries + SE::kSize * static_cast<uint32_t>(n);
    const int32_t entity = static_cast<int32_t>(r32(c, e + SE::kEntity));
    const int32_t channel = static_cast<int32_t>(r32(c, e + SE::kChannel));
    if (r32(c, e + SE::kStop) != 0) {
      put_bits(c, message, 1, 1);
      put_bits(c, message, entity, 10);
      put_bits(c, message, channel, 6);
      continue;
    }
    put_bits(c, message, 0, 1);
    if (f(e + SE::kOrigin) == 0.0 && f(e + SE::kOrigin + 4) == 0.0 && f(e + SE::kOrigin + 8) == 0.0) {
      put_bits(c, message, 0, 1);
    } else {
      put_bits(c, message, 1, 1);
      for (uint32_t i = 0; i < 3; ++i) call_c<void, kWriteMessageFloat>(c, message, r32(c, e + SE::kOrigin + 4 * i));
    }
    put_bits(c, message, entity, 10);
    put_bits(c, message, channel, 6);
    put_bits(c, message, static_cast<int16_t>(r16(c, e + SE::kSoundIndex)), 8);
    // A parameter that was not given is -1.0 at both ends.
    for (uint32_t at : {SE::kParameter1, SE::kParameter2}) {
      if (f(e + at) == -1.0) {
        put_bits(c, message, 0, 1);
      } else {
        put_bits(c, message, 1, 1);
        call_c<void, kWriteMessageFloat>(c, message, r32(c, e + at));
      }
    }
  }
}

void ReadSoundEvents(CpuContext& c, uint32_t message, uint32_t entries, uint32_t count) {
  using SE = SoundEvent;
  if (get_bits(c, message, 1) == 0) return;
  const int32_t n = get_bits(c, message, 6);
  if (n > SE::kMaxCount) return;
  w32(c, count, static_cast<uint32_t>(n));
  auto read_float = [&](uint32_t at) {
    w32(c, at, std::bit_cast<uint32_t>(static_cast<float>(call_c<double, kReadMessageFloat>(c, message))));
  };
  for (int32_t k = 0; k < n; ++k) {
    const uint32_t e = entries + SE::kSize * static_cast<uint32_t>(k);
    if (get_bits(c, message, 1) != 0) {
      w32(c, e + SE::kEntity, static_cast<uint32_t>(get_bits(c, message, 10)));
      w32(c, e + SE::kChannel, static_cast<uint32_t>(get_bits(c, message, 6)));
      w32(c, e + SE::kStop, 1);
      continue;
    }
    w32(c, e + SE::kStop, 0);
    if (get_bits(c, message, 1) != 0) {
      for (uint32_t i = 0; i < 3; ++i) read_float(e + SE::kOrigin + 4 * i);
    } else {
      for (uint32_t i = 0; i < 3; ++i) w32(c, e + SE::kOrigin + 4 * i, 0);
    }
    w32(c, e + SE::kEntity, static_cast<uint32_t>(get_bits(c, message, 10)));
    w32(c, e + SE::kChannel, static_cast<uint32_t>(get_bits(c, message, 6)));
    w16(c, e + SE::kSoundIndex, static_cast<uint16_t>(get_bits(c, message, 8)));
    for (uint32_t at : {SE::kParameter1, SE::kParameter2}) {
      if (get_bits(c, message, 1) != 0)
        read_float(e + at);
      else
        w32(c, e + at, 0xBF800000);  // -1.0
    }
  }
}

std::vector<DispatchEntry> delta_entries() {
  return {kPrintDeltaPatternStatistics, kWriteInputCommandDelta, kWriteEntityDelta, kReadEntityDelta,
          kClearEntityState,            kReadMoveStateDelta,     kReadSoundEvents};
}

}  // namespace recomp::engine
