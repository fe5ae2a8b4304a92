#pragma once
// A guest with kernel32 reachable by name, a temporary game folder inside a parent folder the
// test controls, and an injected clock.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/src/host/kernel32/kernel32.h"
#include "runtime/src/host/mod/guest_strings.h"
#include "runtime/src/host/mod/host_clock.h"
#include "runtime/testing/fake_clock.h"
#include "runtime/testing/temp_folder.h"
#include "runtime/testing/test_guest.h"

namespace recomp::testing {

class Kernel32Test : public ::testing::Test {
 protected:
  Kernel32Test() : clock(std::make_shared<FakeClock>()) {
    std::filesystem::create_directories(game());
    g.runtime.folder = game().native();
    g.runtime.short_name = "VORN2";
    g.runtime.clock = clock;
    g.runtime.run_start = clock->monotonic;
  }

  // The game folder, inside the test's own parent folder.
  std::filesystem::path game() const { return parent / "game"; }

  // Calls the kernel32 function by name with these argument words; the call helper checks that
  // the handler popped exactly their number.
  template <class... A>
  uint32_t call(const std::string& name, A... args) {
    auto it = thunks.find(name);
    if (it == thunks.end()) {
      GuestApiHandler handler = resolve_kernel32(name);
      if (!handler) ADD_FAILURE() << "kernel32 doesn't serve " << name;
      it = thunks.emplace(name, g.thunk("kernel32.dll!" + name, handler)).first;
    }
    return g.call_std<uint32_t>(it->second, static_cast<uint32_t>(args)...);
  }

  // 8-bit guest text in a fresh heap block.
  uint32_t text(std::string_view bytes) {
    const uint32_t at = g.alloc(static_cast<uint32_t>(bytes.size()) + 1);
    g.text(at, bytes);
    return at;
  }

  std::string guest_text(uint32_t at) { return read_guest_bytes(g.c, at); }

  TempFolder parent;
  TestGuest g;
  std::shared_ptr<FakeClock> clock;
  std::map<std::string, uint32_t> thunks;
};

}  // namespace recomp::testing
