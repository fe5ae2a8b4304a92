#pragma once
// A TestGuest with one module's runtime installed and kernel32 stand-ins in its import slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/crt/api.h"
#include "modules/crt/entries.h"
#include "modules/crt/startup.h"
#include "modules/crt/state.h"
#include "runtime/src/host/mod/guest_strings.h"
#include "runtime/testing/test_guest.h"

namespace recomp::crt::testing {

template <class M>
std::vector<DispatchEntry> entries_for() {
  if constexpr (M::kProfile.module == Module::Engine) return engine_crt_entries();
  if constexpr (M::kProfile.module == Module::Game) return game_crt_entries();
  if constexpr (M::kProfile.module == Module::Cgame) return cgame_crt_entries();
}

struct CrtGuest : recomp::testing::TestGuest {
  // A guest word holding the thunk's address, registered as m's import slot for name.
  uint32_t import(Module m, const std::string& name, recomp::testing::HostFn handler = nullptr) {
    const uint32_t target = handler ? thunk(name, std::move(handler)) : thunk(name);
    const uint32_t slot = alloc(4);
    w32(c, slot, target);
    set_import_slot(c, m, name, slot);
    return slot;
  }
  // Calls a routine that keeps its own stack conventions: pushes a return address and
  // dispatches; the caller checks ESP and the x87 top.
  void call_raw(uint32_t target) {
    push(c, kReturnMarker);
    dispatch_indirect(c, target);
  }
  std::string text_at(uint32_t a) { return read_guest_bytes(c, a); }
};

}  // namespace recomp::crt::testing
