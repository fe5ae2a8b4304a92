#pragma once
// The engine's test fixture: ModuleGuest<EngineFw> with every engine native installed, the
// supplied engine data written, the engine image's texts and constants that the utilities read
// seeded with values of the tests' choosing, the tracked heap started, and recording stand-ins at
// the addresses of the engine routines that other folders build. When such a routine's native
// lands, its folder drops the stand-in here. See docs/module-code.md, "The engine".
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/supplied.h"
#include "engine/framework/profile.h"
#include "modules/framework/testing/module_guest.h"

namespace recomp::engine::testing {

using fw::testing::Printed;
using fw::testing::Reported;

// Print channels of the stand-ins.
inline constexpr const char* kConsole = "console";      // PrintMessage
inline constexpr const char* kDeveloper = "developer";  // PrintDeveloperMessage, whatever the variable says

class EngineGuest : public fw::testing::ModuleGuest<EngineFw> {
 public:
  EngineGuest();

  // ReadWholeFile (behind the options-menu override) finds these by name, exactly as given, and
  // reads them into a block of AllocateFileMemory; FreeFile records the buffer and frees it.
  std::map<std::string, std::string> files;
  std::vector<std::string> files_asked;
  std::vector<uint32_t> files_freed;

  // GetMilliseconds answers clock, then moves it on by clock_step.
  int32_t clock = 0;
  int32_t clock_step = 0;

  // AddCommand records; GetCommandArgCount answers arg_count (the name counted).
  struct Command {
    std::string name;
    uint32_t handler;
    bool operator==(const Command&) const = default;
  };
  std::vector<Command> commands;
  int32_t arg_count = 1;

  // The developer variable's record (its pointer is at kDeveloperVariable); 0 at first.
  uint32_t developer_variable = 0;
  void set_developer(int32_t value);

  // A stand-in for the Windows function behind one of the engine's import slots: a thunk named
  // name, whose address goes into the slot. It pops its own arguments, as the stdcall import does.
  uint32_t import_at(uint32_t slot, std::string name, recomp::testing::HostFn fn) {
    const uint32_t target = thunk(std::move(name), std::move(fn));
    w32(c, slot, target);
    return target;
  }

  uint32_t supplied(Supplied item) { return engine::supplied(c, item); }
  std::string supplied_text(Supplied item) { return text_at(supplied(item)); }
  int32_t word(uint32_t address) { return static_cast<int32_t>(r32(c, address)); }
  // The texts printed on one channel, in order.
  std::vector<std::string> printed_on(const std::string& channel) const;

  // The ReportError that a call makes (a host unwind, as the report's long jump); a failure when
  // it makes none.
  template <class F>
  Reported report_of(F&& call) {
    try {
      call();
    } catch (const Reported& r) {
      return r;
    }
    ADD_FAILURE() << "no ReportError";
    return {-1, ""};
  }

  // What the call leaves under RECOMP_TRACE (the mended faults' notes); a report it makes ends it.
  std::string trace_of(const std::function<void()>& call);
};

}  // namespace recomp::engine::testing
