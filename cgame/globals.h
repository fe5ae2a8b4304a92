#pragma once
// The cgame module's globals, one line each, sorted by address, with the type they hold.
#include <cstdint>

namespace recomp::cgame {

inline constexpr uint32_t kClientGameImports = 0x121a3a20;  // ClientGameImportTable copy: 124 words

}  // namespace recomp::cgame
