#pragma once
// Bodies of args.h, included only where a module instantiates them.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include "modules/framework/args.h"
#include "modules/framework/array.h"
#include "modules/framework/object_impl.h"
#include "modules/framework/string.h"
#include "modules/framework/text.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::fw {
namespace args_detail {

using A = EventArgument;

inline int16_t kind_of(const CpuContext& c, uint32_t self) { return static_cast<int16_t>(r16(c, self + A::kKind)); }
inline bool stale(const CpuContext& c, uint32_t self, uint16_t bit) {
  return (r16(c, self + A::kStaleBits) & bit) != 0;
}
inline void clear_stale(CpuContext& c, uint32_t self, uint16_t bit) {
  w16(c, self + A::kStaleBits, static_cast<uint16_t>(r16(c, self + A::kStaleBits) & ~bit));
}

inline uint32_t text_of(const CpuContext& c, uint32_t self) { return string_text(c, self + A::kText); }
inline uint8_t first_char(const CpuContext& c, uint32_t text) { return text == 0 ? 0 : r8(c, text); }

inline void copy_vector(CpuContext& c, uint32_t from, uint32_t to) {
  for (uint32_t k = 0; k < 12; k += 4) w32(c, to + k, r32(c, from + k));
}

// The C runtime's float-to-integer conversion: truncation to 64 bits, the low 32 kept.
inline int32_t ftol(const CpuContext& c, double v) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x87_truncate_to_int64(c, v))));
}

template <class P, class... V>
uint32_t format_static(CpuContext& c, uint32_t format, const V&... values) {
  return format_to_static<P, P::kArgs.format_to_static>(c, format, values...);
}

template <class P, class... V>
void report(CpuContext& c, uint32_t owner, uint32_t format, const V&... values) {
  call_c<void, kReportArgumentError<P>>(c, owner, format, values...);
}

// The ScriptValue a variable reference names, or 0.
template <class P>
uint32_t resolve(CpuContext& c, uint32_t text) {
  return call_this<uint32_t>(c, P::kArgs.resolve_variable_reference, P::kArgs.script_tasks, text);
}

template <class P>
uint32_t find_entity(CpuContext& c, uint32_t name) {
  return call_c<uint32_t>(c, P::kArgs.find_entities_by_name, 0u, name);
}

// The game object of entity n; a number outside the engine's entities ends the frame.
template <class P>
uint32_t entity_object(CpuContext& c, int32_t n) {
  constexpr const ArgsProfile& k = P::kArgs;
  if (n < 0 || n >= static_cast<int32_t>(r32(c, k.entity_count))) {
    call_c(c, route_target(c, k.error_report), 1, k.entity_number_text, n);
    returned(P::kName, "the entity-number error report");
  }
  using R = EntityRecordFields;
  return r32(c, r32(c, k.entity_records) + static_cast<uint32_t>(n) * R::kSize + R::kObject);
}

// An entity number past the allocated records is reported; within them, its game object.
template <class P>
uint32_t entity_in_range(CpuContext& c, uint32_t owner, int32_t n) {
  if (n < 0 || n > static_cast<int32_t>(r32(c, P::kArgs.allocated_records))) {
    report<P>(c, owner, P::kArgs.entity_range_format, n);
    return 0;
  }
  return entity_object<P>(c, n);
}

inline bool console_origin(const CpuContext& c, uint32_t event) {
  return (r32(c, event + Event::kFlags) & Event::kOriginMask) == Event::kConsoleOrigin;
}

// The fields every constructor writes first: ClassRoot's table and no weak references, an empty
// text, a zero vector, then the argument's own table.
template <class P>
void common_start(CpuContext& c, uint32_t self) {
  w32(c, self + A::kVtable, P::kArgs.root_vtable);
  w32(c, self + A::kWeakReferences, 0);
  w32(c, self + A::kText, 0);
  call_this<void, kReserve<P>>(c, self + A::kText, 1, 1u);
  const StringRep::View v{c, r32(c, self + A::kText)};
  w8(c, v.data(), 0);
  v.set_length(0);
  for (uint32_t f : {A::kX, A::kY, A::kZ}) w32(c, self + f, 0);
  w32(c, self + A::kVtable, P::kArgs.argument_vtable);
}

template <class P>
int16_t text_kind(CpuContext& c, uint32_t text) {
  if constexpr (P::kArgs.script_variables) {
    if (call_this<bool>(c, P::kArgs.is_variable_reference, P::kArgs.script_tasks, text)) return A::kKindVariable;
  }
  return A::kKindText;
}

// Stores the vector a text gives: "(x y z" or "x y z" through the scan format; a component the text
// does not give is 0.
template <class P>
void scan_vector(CpuContext& c, uint32_t self) {
  constexpr const ArgsProfile& k = P::kArgs;
  uint32_t text = text_of(c, self);
  Local tmp(c, 12);
  for (uint32_t i = 0; i < 12; i += 4) w32(c, tmp.address() + i, 0);
  if (text != 0) {
    if (r8(c, text) == '(') ++text;
    Local pointers(c, 12);
    for (uint32_t i = 0; i < 12; i += 4) w32(c, pointers.address() + i, tmp.address() + i);
    crt::api<typename P::Crt>::sscanf(c, text, k.scan_format, VaArgs{pointers.address()});
  }
  if constexpr (k.vector_assign != 0)
    call_this<void>(c, k.vector_assign, self + A::kX, std::bit_cast<float>(r32(c, tmp.address())),
                    std::bit_cast<float>(r32(c, tmp.address() + 4)), std::bit_cast<float>(r32(c, tmp.address() + 8)));
  else
    copy_vector(c, tmp.address(), self + A::kX);
}

enum class VectorCase { Text, Zero, Keep, Entity, Variable };

template <class P>
VectorCase vector_case(const CpuContext& c, int16_t kind) {
  constexpr const ArgsProfile& k = P::kArgs;
  if constexpr (k.vector_cases != 0) {
    // The module's switch: kinds 0-5 go where its case table says, others keep.
    if (kind < 0 || kind > 5) return VectorCase::Keep;
    const uint32_t block = r32(c, k.vector_cases + 4 * static_cast<uint32_t>(kind));
    if (block == k.vector_case_text) return VectorCase::Text;
    if (block == k.vector_case_zero || block == k.vector_case_zero_b) return VectorCase::Zero;
    if (block == k.vector_case_keep) return VectorCase::Keep;
    char where[16];
    std::snprintf(where, sizeof where, "0x%08x", block);
    stop(std::string(P::kName) + ": EventArgument::AsVector: the case table sends kind " + std::to_string(kind) +
         " to " + where + ", which is no case block");
  } else {
    switch (kind) {
      case A::kKindText:
        return VectorCase::Text;
      case A::kKindInteger:
      case A::kKindFloat:
        return VectorCase::Zero;
      case A::kKindEntity:
        return k.entity_arguments ? VectorCase::Entity : VectorCase::Zero;
      case A::kKindVariable:
        return k.script_variables ? VectorCase::Variable : VectorCase::Keep;
      default:  // vector, boolean, other codes
        return VectorCase::Keep;
    }
  }
}

// The readers as the front-ends call them: guest calls of this module's entries.
template <class P>
int32_t read_int(CpuContext& c, uint32_t arg, uint32_t owner) {
  if constexpr (P::kArgs.readers_take_owner)
    return call_this<int32_t, kArgumentAsInt<P>>(c, arg, owner);
  else
    return call_this<int32_t, kArgumentAsInt<P>>(c, arg);
}
template <class P>
double read_float(CpuContext& c, uint32_t arg, uint32_t owner) {
  if constexpr (P::kArgs.readers_take_owner)
    return call_this<double, kArgumentAsFloat<P>>(c, arg, owner);
  else
    return call_this<double, kArgumentAsFloat<P>>(c, arg);
}
template <class P>
uint32_t read_vector(CpuContext& c, uint32_t arg, uint32_t result, uint32_t owner) {
  if constexpr (P::kArgs.readers_take_owner)
    return call_this<uint32_t, kArgumentAsVector<P>>(c, arg, result, owner);
  else
    return call_this<uint32_t, kArgumentAsVector<P>>(c, arg, result);
}
template <class P>
uint32_t read_text(CpuContext& c, uint32_t arg, uint32_t owner) {
  if constexpr (P::kArgs.script_variables)
    return call_this<uint32_t, kArgumentAsTextResolved<P>>(c, arg, owner);
  else
    return call_this<uint32_t, kArgumentAsText<P>>(c, arg, owner);
}

// The index-testing front-end: argument index (from 1) of the event, or a report and the neutral
// value.
template <class P, class Neutral, class Read>
auto front(CpuContext& c, uint32_t event, int32_t index, Neutral neutral, Read read) {
  constexpr const ArgsProfile& k = P::kArgs;
  const uint32_t list = r32(c, event + Event::kArguments);
  const int32_t count = list == 0 ? 0 : static_cast<int32_t>(r32(c, list + ObjectArray::kCount));
  if (list == 0 || index < 1 || index > count) {
    report<P>(c, event, k.index_format, index);
    return neutral();
  }
  if constexpr (k.list_index_text != 0) {
    // The element access checks again; after the test above it cannot fail.
    if (index <= 0 || index > count) {
      call_c(c, route_target(c, k.error_report), 1, k.list_index_text);
      returned(P::kName, "the list-index error report");
    }
  }
  return read(r32(c, list + ObjectArray::kElements) + static_cast<uint32_t>(index - 1) * A::kSize);
}

}  // namespace args_detail

// ---------------------------------------------------------------- constructors

template <class P>
uint32_t Args<P>::ConstructDefault(CpuContext& c, uint32_t self) {
  using A = EventArgument;
  args_detail::common_start<P>(c, self);
  w16(c, self + A::kKind, static_cast<uint16_t>(A::kKindInteger));
  w16(c, self + A::kStaleBits, A::kStaleAll);
  w32(c, self + A::kInteger, 0);
  w32(c, self + A::kReal, 0);
  return self;
}

template <class P>
uint32_t Args<P>::ConstructFromText(CpuContext& c, uint32_t self, uint32_t text) {
  using A = EventArgument;
  args_detail::common_start<P>(c, self);
  if (text == 0) text = P::kArgs.empty_text;
  w16(c, self + A::kStaleBits, A::kStaleAll & ~A::kStaleText);
  call_this<uint32_t, kAssignText<P>>(c, self + A::kText, text);
  w16(c, self + A::kKind, static_cast<uint16_t>(args_detail::text_kind<P>(c, text)));
  return self;
}

template <class P>
uint32_t Args<P>::ConstructFromString(CpuContext& c, uint32_t self, uint32_t source) {
  using A = EventArgument;
  using V = StringRep::View;
  args_detail::common_start<P>(c, self);
  w16(c, self + A::kStaleBits, A::kStaleAll & ~A::kStaleText);
  // Share the source's representation; the empty one made above loses its only owner.
  const uint32_t rep = r32(c, source);
  if (rep != 0) V{c, rep}.set_extra_owners(V{c, rep}.extra_owners() + 1);  // a destroyed source has none
  const V own{c, r32(c, self + A::kText)};
  own.set_extra_owners(own.extra_owners() - 1);
  if (own.extra_owners() < 0) {
    if (own.data() != 0) crt::api<typename P::Crt>::operator_delete(c, own.data());
    crt::api<typename P::Crt>::operator_delete(c, own.address);
  }
  w32(c, self + A::kText, rep);
  w16(c, self + A::kKind, static_cast<uint16_t>(args_detail::text_kind<P>(c, args_detail::text_of(c, self))));
  return self;
}

template <class P>
uint32_t Args<P>::ConstructFromEntity(CpuContext& c, uint32_t self, uint32_t entity) {
  using A = EventArgument;
  args_detail::common_start<P>(c, self);
  w16(c, self + A::kKind, static_cast<uint16_t>(A::kKindEntity));
  w16(c, self + A::kStaleBits, A::kStaleAll & ~A::kStaleInteger);
  w32(c, self + A::kInteger,
      entity == 0 ? static_cast<uint32_t>(A::kNoEntity) : r32(c, entity + EntityFields::kNumber));
  return self;
}

template <class P>
uint32_t Args<P>::ConstructFromFloat(CpuContext& c, uint32_t self, float value) {
  using A = EventArgument;
  args_detail::common_start<P>(c, self);
  w16(c, self + A::kKind, static_cast<uint16_t>(A::kKindFloat));
  w16(c, self + A::kStaleBits, A::kStaleAll & ~A::kStaleReal);
  w32(c, self + A::kReal, std::bit_cast<uint32_t>(value));
  return self;
}

// ---------------------------------------------------------------- readers

template <class P>
uint32_t Args<P>::AsText(CpuContext& c, uint32_t self, uint32_t) {
  using namespace args_detail;
  constexpr const ArgsProfile& k = P::kArgs;
  if (!stale(c, self, A::kStaleText)) return text_of(c, self);
  bool formatted = true;
  uint32_t text = 0;
  switch (kind_of(c, self)) {
    case A::kKindVector:
      text = format_static<P>(c, k.vector_format, ldf(c, self + A::kX), ldf(c, self + A::kY), ldf(c, self + A::kZ));
      break;
    case A::kKindInteger:
      text = format_static<P>(c, k.integer_format, r32(c, self + A::kInteger));
      break;
    case A::kKindFloat:
      text = format_static<P>(c, k.float_format, ldf(c, self + A::kReal));
      break;
    case A::kKindEntity:
      text = format_static<P>(c, k.entity_format, r32(c, self + A::kInteger));
      break;
    default:  // text, boolean, variable reference, other codes: the text stays
      formatted = false;
  }
  if (formatted) call_this<uint32_t, kAssignText<P>>(c, self + A::kText, text);
  clear_stale(c, self, A::kStaleText);
  return text_of(c, self);
}

template <class P>
uint32_t Args<P>::AsTextResolved(CpuContext& c, uint32_t self, uint32_t owner) {
  using namespace args_detail;
  constexpr const ArgsProfile& k = P::kArgs;
  const uint32_t text = AsText(c, self, owner);
  if constexpr (k.script_variables) {
    if (kind_of(c, self) == A::kKindVariable) {
      const uint32_t value = resolve<P>(c, text);
      if (value != 0) return string_text(c, value + ScriptValueFields::kText);
      report<P>(c, owner, k.missing_variable_format, text);
      return k.empty_text;
    }
  }
  return text;
}

template <class P>
int32_t Args<P>::AsInt(CpuContext& c, uint32_t self, uint32_t owner) {
  using namespace args_detail;
  constexpr const ArgsProfile& k = P::kArgs;
  if (!stale(c, self, A::kStaleInteger)) return static_cast<int32_t>(r32(c, self + A::kInteger));
  switch (kind_of(c, self)) {
    case A::kKindText:
      w32(c, self + A::kInteger, crt::api<typename P::Crt>::atoi(c, text_of(c, self)));
      break;
    case A::kKindVector:
      w32(c, self + A::kInteger, 0);
      break;
    case A::kKindFloat:
      w32(c, self + A::kInteger, ftol(c, ldf(c, self + A::kReal)));
      break;
    case A::kKindVariable:
      if constexpr (k.script_variables) {
        // Resolved at every read: nothing is stored and the bit stays.
        const uint32_t text = text_of(c, self);
        const uint32_t value = resolve<P>(c, text);
        if (value == 0) {
          if constexpr (k.reader_reports) report<P>(c, owner, k.missing_variable_format, text);
          return 0;
        }
        const uint32_t value_text = string_text(c, value + ScriptValueFields::kText);
        if (!call_c<bool>(c, k.is_number_text, value_text)) {
          if constexpr (k.reader_reports) report<P>(c, owner, k.not_a_number_format, text, value_text);
        }
        return ftol(c, ldf(c, value + ScriptValueFields::kReal));
      }
      break;
    default:  // boolean, integer, entity, other codes: the integer stands
      break;
  }
  clear_stale(c, self, A::kStaleInteger);
  return static_cast<int32_t>(r32(c, self + A::kInteger));
}

template <class P>
double Args<P>::AsFloat(CpuContext& c, uint32_t self, uint32_t owner) {
  using namespace args_detail;
  constexpr const ArgsProfile& k = P::kArgs;
  if (!stale(c, self, A::kStaleReal)) return ldf(c, self + A::kReal);
  switch (kind_of(c, self)) {
    case A::kKindText:
      stf(c, self + A::kReal, crt::api<typename P::Crt>::atof(c, text_of(c, self)));
      break;
    case A::kKindVector:
      w32(c, self + A::kReal, 0);  // 0.0
      break;
    case A::kKindInteger:
    case A::kKindEntity:
      stf(c, self + A::kReal, static_cast<double>(static_cast<int32_t>(r32(c, self + A::kInteger))));
      break;
    case A::kKindVariable:
      if constexpr (k.script_variables) {
        const uint32_t text = text_of(c, self);
        const uint32_t value = resolve<P>(c, text);
        if (value == 0) {
          if constexpr (k.reader_reports) report<P>(c, owner, k.missing_variable_format, text);
          return ldf(c, k.float_zero);
        }
        const uint32_t value_text = string_text(c, value + ScriptValueFields::kText);
        if (!call_c<bool>(c, k.is_number_text, value_text)) {
          if constexpr (k.reader_reports) report<P>(c, owner, k.not_a_number_format, text, value_text);
        }
        return ldf(c, value + ScriptValueFields::kReal);
      }
      break;
    default:  // boolean, float, other codes: the float stands
      break;
  }
  clear_stale(c, self, A::kStaleReal);
  return ldf(c, self + A::kReal);
}

template <class P>
uint32_t Args<P>::AsVector(CpuContext& c, uint32_t self, uint32_t result, uint32_t owner) {
  using namespace args_detail;
  constexpr const ArgsProfile& k = P::kArgs;
  if (stale(c, self, A::kStaleVector)) {
    switch (vector_case<P>(c, kind_of(c, self))) {
      case VectorCase::Text:
        if constexpr (k.entity_arguments) {
          const uint32_t text = text_of(c, self);
          if (first_char(c, text) == '$') {
            // The position at this first read is kept; no entity of that name keeps the zero vector.
            const uint32_t entity = find_entity<P>(c, text + 1);
            copy_vector(c, entity != 0 ? entity + EntityFields::kPosition : k.zero_vector, self + A::kX);
            break;
          }
        }
        scan_vector<P>(c, self);
        break;
      case VectorCase::Zero:
        copy_vector(c, k.zero_vector, self + A::kX);
        break;
      case VectorCase::Entity:
        if constexpr (k.entity_arguments) {
          const uint32_t object = entity_object<P>(c, static_cast<int32_t>(r32(c, self + A::kInteger)));
          copy_vector(c, object != 0 ? object + EntityFields::kPosition : k.zero_vector, self + A::kX);
        }
        break;
      case VectorCase::Variable:
        if constexpr (k.script_variables) {
          // Resolved at every read: nothing is stored and the bit stays.
          const uint32_t text = text_of(c, self);
          const uint32_t value = resolve<P>(c, text);
          if (value != 0) return call_this<uint32_t>(c, k.value_vector, value, result);
          if constexpr (k.reader_reports) report<P>(c, owner, k.missing_variable_format, text);
          copy_vector(c, k.zero_vector, result);
          return result;
        }
        break;
      case VectorCase::Keep:
        break;
    }
    clear_stale(c, self, A::kStaleVector);
  }
  copy_vector(c, self + A::kX, result);
  return result;
}

template <class P>
uint32_t Args<P>::AsEntity(CpuContext& c, uint32_t self, uint32_t owner) {
  using namespace args_detail;
  constexpr const ArgsProfile& k = P::kArgs;
  if (stale(c, self, A::kStaleInteger)) {
    const int16_t kind = kind_of(c, self);
    if (kind == A::kKindVector) {
      w32(c, self + A::kInteger, 0);
    } else if (kind == A::kKindFloat) {
      w32(c, self + A::kInteger, ftol(c, ldf(c, self + A::kReal)));
    } else if (kind == A::kKindText && console_origin(c, owner)) {
      // A client's command names the entity by its whole text.
      const uint32_t text = text_of(c, self);
      const uint32_t entity = find_entity<P>(c, text);
      if (entity == 0) {
        report<P>(c, owner, k.no_entity_format, text);
        return 0;
      }
      w32(c, self + A::kInteger, r32(c, entity + EntityFields::kNumber));
    } else if (kind == A::kKindText || (k.script_variables && kind == A::kKindVariable)) {
      // "$name" or "*number", from the argument's text or from the variable it names.
      uint32_t text = text_of(c, self);
      if (kind == A::kKindVariable) {
        const uint32_t value = resolve<P>(c, text);
        if (value == 0) {
          report<P>(c, owner, k.missing_variable_format, text);
          return 0;
        }
        text = string_text(c, value + ScriptValueFields::kText);
      }
      int32_t n = 0;
      const uint8_t first = first_char(c, text);
      if (first == '$') {
        const uint32_t entity = find_entity<P>(c, text + 1);
        if (entity == 0) {
          report<P>(c, owner, k.no_entity_format, text + 1);
          return 0;
        }
        n = static_cast<int32_t>(r32(c, entity + EntityFields::kNumber));
      } else if (first == '*') {
        if (!call_c<bool>(c, k.is_number_text, text + 1)) {
          report<P>(c, owner, k.star_format, text + 1);
          return 0;
        }
        n = crt::api<typename P::Crt>::atoi(c, text + 1);
      } else {
        report<P>(c, owner, console_origin(c, owner) ? k.no_entity_format : k.no_reference_format, text);
        return 0;
      }
      if (kind == A::kKindVariable) return entity_in_range<P>(c, owner, n);  // resolved at every read
      w32(c, self + A::kInteger, static_cast<uint32_t>(n));
    }
    clear_stale(c, self, A::kStaleInteger);
  }
  return entity_in_range<P>(c, owner, static_cast<int32_t>(r32(c, self + A::kInteger)));
}

template <class P>
int32_t Args<P>::IsVector(CpuContext& c, uint32_t self, uint32_t) {
  using namespace args_detail;
  switch (kind_of(c, self)) {
    case A::kKindVector:
      return 1;
    case A::kKindText:
      return first_char(c, text_of(c, self)) == '(' ? 1 : 0;
    case A::kKindVariable:
      if constexpr (P::kArgs.script_variables) {
        const uint32_t value = resolve<P>(c, text_of(c, self));  // a missing variable: 0, no report
        return value != 0 && first_char(c, string_text(c, value + ScriptValueFields::kText)) == '(' ? 1 : 0;
      }
      return 0;
    default:
      return 0;
  }
}

template <class P>
int32_t Args<P>::AsIntNoOwner(CpuContext& c, uint32_t self) {
  return AsInt(c, self, 0);
}
template <class P>
double Args<P>::AsFloatNoOwner(CpuContext& c, uint32_t self) {
  return AsFloat(c, self, 0);
}
template <class P>
uint32_t Args<P>::AsVectorNoOwner(CpuContext& c, uint32_t self, uint32_t result) {
  return AsVector(c, self, result, 0);
}

// ---------------------------------------------------------------- front-ends

template <class P>
int32_t Args<P>::GetIntegerArg(CpuContext& c, uint32_t event, int32_t index) {
  using namespace args_detail;
  return front<P>(
      c, event, index, [] { return int32_t{0}; }, [&](uint32_t arg) { return read_int<P>(c, arg, event); });
}

template <class P>
double Args<P>::GetFloatArg(CpuContext& c, uint32_t event, int32_t index) {
  using namespace args_detail;
  return front<P>(
      c, event, index, [&] { return P::kArgs.float_zero != 0 ? ldf(c, P::kArgs.float_zero) : 0.0; },
      [&](uint32_t arg) { return read_float<P>(c, arg, event); });
}

template <class P>
uint32_t Args<P>::GetStringArg(CpuContext& c, uint32_t event, int32_t index) {
  using namespace args_detail;
  return front<P>(
      c, event, index, [] { return P::kArgs.empty_text; }, [&](uint32_t arg) { return read_text<P>(c, arg, event); });
}

template <class P>
uint32_t Args<P>::GetVectorArg(CpuContext& c, uint32_t event, uint32_t result, int32_t index) {
  using namespace args_detail;
  return front<P>(
      c, event, index,
      [&] {
        copy_vector(c, P::kArgs.zero_vector, result);
        return result;
      },
      [&](uint32_t arg) { return read_vector<P>(c, arg, result, event); });
}

template <class P>
uint32_t Args<P>::GetEntityArg(CpuContext& c, uint32_t event, int32_t index)
  requires(P::kArgs.as_entity != 0)
{
  using namespace args_detail;
  return front<P>(
      c, event, index, [] { return uint32_t{0}; },
      [&](uint32_t arg) { return call_this<uint32_t, kArgumentAsEntity<P>>(c, arg, event); });
}

template <class P>
int32_t Args<P>::ArgumentIsVector(CpuContext& c, uint32_t event, int32_t index)
  requires(P::kArgs.is_vector != 0)
{
  using namespace args_detail;
  return front<P>(
      c, event, index, [] { return int32_t{0}; },
      [&](uint32_t arg) { return call_this<int32_t, kArgumentIsVector<P>>(c, arg, event); });
}

// ---------------------------------------------------------------- reports and sources

template <class P>
void Args<P>::ReportArgumentError(CpuContext& c, uint32_t event, uint32_t format, VaArgs values) {
  using namespace args_detail;
  constexpr const ArgsProfile& k = P::kArgs;
  constexpr uint32_t kMessageBytes = 1024;
  Local message(c, kMessageBytes);
  // The module's code formatted without a bound into these 1,024 bytes; cut at 1,023 characters.
  const int32_t length = crt::api<typename P::Crt>::format_cut(c, message.address(), kMessageBytes, format, values);
  if (length >= static_cast<int32_t>(kMessageBytes))
    trace_note(std::string(P::kName) + " Event::ReportArgumentError: a " + std::to_string(length) +
               "-character message cut to 1,023");
  Local name(c, String::kSize);
  call_this<uint32_t, kEventNameString<P>>(c, event, name.address());
  const uint32_t name_text = string_text(c, name.address());
  if constexpr (k.origin_rules) {
    const uint32_t flags = r32(c, event + Event::kFlags);
    switch (flags & Event::kOriginMask) {
      case Event::kConsoleOrigin: {
        // To the client that sent the command.
        const uint32_t record = call_this<uint32_t, kSourceEntityRecord<P>>(c, event);
        const int32_t client =
            static_cast<int32_t>(record - r32(c, k.entity_records)) / static_cast<int32_t>(EntityRecordFields::kSize);
        call_c(c, route_target(c, k.client_print), client, k.client_line_format, name_text, message.address());
        break;
      }
      case Event::kScriptOrigin: {
        const uint32_t task = call_this<uint32_t, kGetSourceScript<P>>(c, event);
        const uint32_t file = task != 0 ? string_text(c, task + ScriptTaskFields::kFileName) : k.no_script_text;
        call_c(c, route_target(c, k.developer_print), k.script_line_format, file, flags >> Event::kSourceShift,
               name_text, message.address());
        break;
      }
      default:
        call_c(c, route_target(c, k.developer_print), k.developer_line_format, name_text, message.address());
    }
  } else {
    call_c(c, route_target(c, k.console_print), k.error_line_format, name_text, message.address());
  }
  call_this<void, kStringDestroy<P>>(c, name.address());
}

template <class P>
void Args<P>::SetSourceScript(CpuContext& c, uint32_t event, uint32_t task) {
  using namespace args_detail;
  w32(c, event + Event::kSource, task != 0 ? r32(c, task + ScriptTaskFields::kNumber) : 0xFFFFFFFFu);
}

template <class P>
uint32_t Args<P>::GetSourceScript(CpuContext& c, uint32_t event) {
  using namespace args_detail;
  const auto number = static_cast<int32_t>(r32(c, event + Event::kSource));
  if (number == -1) return 0;
  return call_this<uint32_t>(c, P::kArgs.thread_at, P::kArgs.script_tasks, number);
}

template <class P>
void Args<P>::SetSourceEntity(CpuContext& c, uint32_t event, uint32_t record) {
  using namespace args_detail;
  const uint32_t low = r32(c, event + Event::kFlags) & Event::kLowFlags;
  const uint32_t number = record != 0 ? r32(c, record + EntityRecordFields::kNumber) << Event::kSourceShift : 0;
  w32(c, event + Event::kFlags, number | low);
}

template <class P>
uint32_t Args<P>::SourceEntityRecord(CpuContext& c, uint32_t event) {
  using namespace args_detail;
  constexpr const ArgsProfile& k = P::kArgs;
  const uint32_t flags = r32(c, event + Event::kFlags);
  const uint32_t n = flags >> Event::kSourceShift;
  const uint32_t table = r32(c, k.entity_records);
  if ((flags & Event::kOriginMask) == Event::kConsoleOrigin && n < r32(c, k.client_count))
    return table + n * EntityRecordFields::kSize;
  return table;
}

// PrintToStream's body with the argument area's console.
template <class P>
void Args<P>::WriteEventListingText(CpuContext& c, uint32_t file, uint32_t format, VaArgs values) {
  object_detail::print_to_stream<P>(c, file, format, values, P::kArgs.console_print, "WriteEventListingText");
}

// ---------------------------------------------------------------- entries

template <class P>
std::vector<DispatchEntry> Args<P>::entries() {
  constexpr const ArgsProfile& k = P::kArgs;
  std::vector<DispatchEntry> out;
  add_this<k.construct_default, &ConstructDefault, 0>(out);
  add_this<k.construct_from_text, &ConstructFromText, 4>(out);
  add_this<k.construct_from_string, &ConstructFromString, 4>(out);
  add_this<k.construct_from_entity, &ConstructFromEntity, 4>(out);
  add_this<k.construct_from_float, &ConstructFromFloat, 4>(out);
  add_this<k.as_text, &AsText, 4>(out);
  add_this<k.as_text_second, &AsText, 4>(out);
  add_this<k.as_text_resolved, &AsTextResolved, 4>(out);
  if constexpr (k.readers_take_owner) {
    add_this<k.as_int, &AsInt, 4>(out);
    add_this<k.as_float, &AsFloat, 4>(out);
    add_this<k.as_vector, &AsVector, 8>(out);
  } else {
    add_this<k.as_int, &AsIntNoOwner, 0>(out);
    add_this<k.as_float, &AsFloatNoOwner, 0>(out);
    add_this<k.as_vector, &AsVectorNoOwner, 4>(out);
  }
  add_this<k.as_entity, &AsEntity, 4>(out);
  add_this<k.is_vector, &IsVector, 4>(out);
  add_c<k.report_argument_error, &ReportArgumentError>(out);
  if constexpr (k.argument_is_vector != 0) add_this<k.argument_is_vector, &ArgumentIsVector, 4>(out);
  add_this<k.argument_as_text, &GetStringArg, 4>(out);
  add_this<k.get_integer_arg, &GetIntegerArg, 4>(out);
  add_this<k.get_float_arg, &GetFloatArg, 4>(out);
  add_this<k.get_string_arg, &GetStringArg, 4>(out);
  add_this<k.get_vector_arg, &GetVectorArg, 8>(out);
  add_this<k.set_source_script, &SetSourceScript, 4>(out);
  add_this<k.get_source_script, &GetSourceScript, 0>(out);
  add_this<k.set_source_entity, &SetSourceEntity, 4>(out);
  add_this<k.source_entity_record, &SourceEntityRecord, 0>(out);
  add_c<k.write_listing_text, &WriteEventListingText>(out);
  return out;
}

}  // namespace recomp::fw
