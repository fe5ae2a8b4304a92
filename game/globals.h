#pragma once
// The game module's globals, one line each, sorted by address, with the type they hold.
#include <cstdint>

namespace recomp::game {

inline constexpr uint32_t kEngineImports = 0x111969d8;  // EngineImportTable copy: 105 words

}  // namespace recomp::game
