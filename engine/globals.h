#pragma once
// The engine module's globals, one line each, sorted by address, with the type they hold.
#include <cstdint>

namespace recomp::engine {

}  // namespace recomp::engine
