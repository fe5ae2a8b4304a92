#pragma once
// The 36-byte EventArgument record and the 68-byte ArgumentSpec, as far as their layouts go; the
// routines live with the areas that own them (array.h: assignment and destruction; the argument
// area: construction and the readers).
#include <cstdint>

namespace recomp::fw {

// EventArgument: a ClassRoot (vtable, first weak reference), the kind and its stale bits, the
// text, and the cached vector, integer and float.
struct EventArgument {
  static constexpr uint32_t kVtable = 0;
  static constexpr uint32_t kWeakReferences = 4;
  static constexpr uint32_t kKind = 8;       // int16: 0 text, 1 vector, 2 boolean, 3 integer, 4 float, 5 entity
  static constexpr uint32_t kStaleBits = 10;  // uint16
  static constexpr uint32_t kText = 12;       // String
  static constexpr uint32_t kX = 16;          // float
  static constexpr uint32_t kY = 20;          // float
  static constexpr uint32_t kZ = 24;          // float
  static constexpr uint32_t kInteger = 28;    // int32
  static constexpr uint32_t kReal = 32;       // float
  static constexpr uint32_t kSize = 36;
  // Virtual slots.
  static constexpr uint32_t kDeletingDestructorSlot = 1;
};

// ArgumentSpec: the description of one argument of a documented event; its destructor is
// EventArgument's body, its String at the same place.
struct ArgumentSpec {
  static constexpr uint32_t kText = 12;  // String
  static constexpr uint32_t kSize = 68;
};

}  // namespace recomp::fw
