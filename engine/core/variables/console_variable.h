#pragma once
// The engine's console variable record (40 bytes, in fixed storage), whose fields the renderer
// and the modules read directly.
#include <cstdint>

namespace recomp::engine {

struct ConsoleVariable {
  static constexpr uint32_t kName = 0;          // char*
  static constexpr uint32_t kText = 4;          // char*
  static constexpr uint32_t kDefaultText = 8;   // char*
  static constexpr uint32_t kPendingText = 12;  // char*
  static constexpr uint32_t kFlags = 16;        // uint32
  static constexpr uint32_t kModified = 20;     // int32
  static constexpr uint32_t kChangeCount = 24;  // int32
  static constexpr uint32_t kFloat = 28;        // float
  static constexpr uint32_t kInteger = 32;      // int32
  static constexpr uint32_t kNext = 36;         // ConsoleVariable*
  static constexpr uint32_t kSize = 40;
};

}  // namespace recomp::engine
