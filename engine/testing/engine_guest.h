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
#include <string_view>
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

  // The registered commands, read from the real list (most recently used first).
  struct Command {
    std::string name;
    uint32_t handler;
    bool operator==(const Command&) const = default;
  };
  std::vector<Command> registered_commands();

  // The developer variable's record (its pointer is at kDeveloperVariable); 0 at first.
  uint32_t developer_variable = 0;
  void set_developer(int32_t value);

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

 private:
  // Seeds an image text the natives read; a text that runs into another seeded one is a fixture
  // fault (several folders seed neighbouring addresses, some only 4 bytes apart).
  void image_text(uint32_t address, std::string_view words);
  std::map<uint32_t, uint32_t> seeded_;  // address -> end
};

}  // namespace recomp::engine::testing
