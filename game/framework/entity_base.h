#pragma once
// The entity base class, as far as the framework's game code uses it. Its natives belong to the
// entities' folder; until they land they are called by address.
#include <cstdint>

namespace recomp::game {

struct EntityBase {
  static constexpr uint32_t kFlags = 352;  // uint32
  static constexpr uint32_t kSize = 404;
  // A flag: the events aimed at the entity are left out of a saved level.
  static constexpr uint32_t kNotSaved = 0x2000;
};

inline constexpr uint32_t kEntityBaseConstruct = 0x11074900;  // EntityBase::EntityBase, no arguments
inline constexpr uint32_t kEntityBaseDestruct = 0x11074d50;   // EntityBase::~EntityBase, no arguments

}  // namespace recomp::game
