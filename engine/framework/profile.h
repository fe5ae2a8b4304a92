#pragma once
// The engine module's copy of the object framework: where each shared routine and its data lie.
#include <cstdint>
#include <vector>

#include "engine/globals.h"
#include "modules/crt/profile.h"
#include "modules/framework/string.h"

namespace recomp::engine {

struct EngineFw {
  using Crt = crt::EngineCrt;
  static constexpr const char* kName = Crt::kProfile.name;

  static constexpr fw::StringProfile kString{};

  // Every framework native of this module (framework.cpp).
  static std::vector<DispatchEntry> entries();
};

}  // namespace recomp::engine
