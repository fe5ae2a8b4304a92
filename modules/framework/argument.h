#pragma once
// EventArgument: one typed value of an event, with lazily filled caches of its other forms.
#include <cstdint>

namespace recomp::fw {

// 36 bytes, a ClassRoot descendant; an event's arguments lie inline in its argument list.
struct EventArgument {
  static constexpr uint32_t kVtable = 0;
  static constexpr uint32_t kWeakReferences = 4;  // ClassRoot: 0 after construction
  static constexpr uint32_t kKind = 8;            // int16, the kinds below
  static constexpr uint32_t kStale = 10;          // uint16, the stale bits below
  static constexpr uint32_t kText = 12;           // String
  static constexpr uint32_t kX = 16;              // float
  static constexpr uint32_t kY = 20;              // float
  static constexpr uint32_t kZ = 24;              // float
  static constexpr uint32_t kInteger = 28;        // int32; an entity argument's entity number
  static constexpr uint32_t kReal = 32;           // float
  static constexpr uint32_t kSize = 36;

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
