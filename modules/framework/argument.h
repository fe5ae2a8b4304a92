#pragma once
// The 36-byte EventArgument record, as far as its layout goes; the routines live with the areas
// that own them (array.h: assignment and destruction; args.h: construction and the readers). The
// 68-byte ArgumentSpec is formats.h's EventArgumentFormat.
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
  static constexpr uint32_t kInteger = 28;    // int32; an entity argument's entity number
  static constexpr uint32_t kReal = 32;       // float
  static constexpr uint32_t kSize = 36;
  // Virtual slots.
  static constexpr uint32_t kDeletingDestructorSlot = 1;

  // Kinds: which field holds the primary value.
  static constexpr int16_t kKindText = 0;
  static constexpr int16_t kKindVector = 1;
  static constexpr int16_t kKindBoolean = 2;  // no constructor makes it; readers keep every field
  static constexpr int16_t kKindInteger = 3;
  static constexpr int16_t kKindFloat = 4;
  static constexpr int16_t kKindEntity = 5;
  static constexpr int16_t kKindVariable = 6;  // the text names a script variable (game only)

  // A set bit: that form is still to be computed from the primary value. Constructors set all
  // fifteen low bits but their own form's.
  static constexpr uint16_t kStaleText = 1;
  static constexpr uint16_t kStaleVector = 2;
  static constexpr uint16_t kStaleInteger = 4;
  static constexpr uint16_t kStaleReal = 8;
  static constexpr uint16_t kStaleAll = 0x7FFF;

  static constexpr int32_t kNoEntity = 1023;  // an entity argument built from no entity
};

}  // namespace recomp::fw
