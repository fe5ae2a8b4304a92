#pragma once
// A TestGuest with one module's C runtime and framework natives installed, and stand-ins for the
// services module code calls: recording print stubs, error stubs that unwind like the real
// report, slots of the module's service table. See docs/module-code.md, "Tests".
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/crt/entries.h"
#include "modules/crt/profile.h"
#include "runtime/src/host/mod/guest_strings.h"
#include "runtime/testing/test_guest.h"

namespace recomp::fw::testing {

using recomp::testing::HostFn;

// What an error stub throws: a host unwind standing for the report's long jump.
struct Reported {
  int32_t code;
  std::string text;
};

// The report a call ends in (an error stub's unwind), or none when it returns.
template <class F>
std::optional<Reported> report_of(F&& call) {
  try {
    call();
  } catch (const Reported& r) {
    return r;
  }
  return std::nullopt;
}

// One text a print stub received, formatted.
struct Printed {
  std::string channel;
  std::string text;
  bool operator==(const Printed&) const = default;
};

std::vector<DispatchEntry> crt_entries(crt::Module module);

class ModuleGuestBase : public recomp::testing::TestGuest {
 public:
  explicit ModuleGuestBase(crt::Module module);

  // A host text copied into fresh guest memory; its address.
  uint32_t put_text(std::string_view bytes);
  std::string text_at(uint32_t address) { return read_guest_bytes(c, address); }

  // C-convention print stand-ins: the format is argument format_arg (1-based), the rest follow
  // it; the formatted text is recorded under channel. At a fresh address, or at a given one.
  uint32_t print_stub(std::string channel, uint32_t format_arg = 1);
  uint32_t print_at(uint32_t address, std::string channel, uint32_t format_arg = 1);
  // C-convention error stand-ins: code is argument 1, the format argument 2; throws Reported.
  uint32_t error_stub();
  uint32_t error_at(uint32_t address);

  // Calls a routine that keeps its own stack conventions; the caller checks ESP and the x87 top.
  void call_raw(uint32_t target) {
    push(c, kReturnMarker);
    dispatch_indirect(c, target);
  }

  std::vector<Printed> printed;

 private:
  HostFn printer(std::string channel, uint32_t format_arg);
  HostFn reporter();
  uint32_t scratch_ = 0;
};

template <class P>
class ModuleGuest : public ModuleGuestBase {
 public:
  ModuleGuest() : ModuleGuestBase(P::Crt::kProfile.module) { install(P::entries()); }

  // Slot k of the module's service table (game, client game) gets a stand-in; other slots stay
  // 0, so a stray call stops. Returns the stand-in's address.
  uint32_t service(uint32_t slot, HostFn fn) {
    const uint32_t address = stub(std::move(fn));
    w32(c, P::kServiceTable + 4 * slot, address);
    return address;
  }
  uint32_t print_service(uint32_t slot, std::string channel, uint32_t format_arg = 1) {
    const uint32_t address = print_stub(std::move(channel), format_arg);
    w32(c, P::kServiceTable + 4 * slot, address);
    return address;
  }
  uint32_t error_service(uint32_t slot) {
    const uint32_t address = error_stub();
    w32(c, P::kServiceTable + 4 * slot, address);
    return address;
  }
};

}  // namespace recomp::fw::testing
