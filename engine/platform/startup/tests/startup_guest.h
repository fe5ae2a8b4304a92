#pragma once
// The engine fixture with what the start-up tests add: recording stand-ins at the routines that
// other folders build (server, client, sound, network, file system, registry, event journal),
// and recording stand-ins in the import slots the start-up calls. Every call lands in log, in
// order, with its arguments where they tell something.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/platform/imports.h"
#include "engine/services.h"
#include "engine/testing/engine_guest.h"
#include "engine/utilities/memory/memory.h"

namespace recomp::engine::testing {

class StartupGuest : public EngineGuest {
 public:
  StartupGuest() {
    stand_in_whole_files();
    // FreeFile gives the block back; the real one refuses while the file system (a stand-in
    // here) has not started.
    stub_at(service::kFreeFile, [](CpuContext& g) {
      recomp::call_c(g, kFreeMemory.address, arg(g, 1));
      ret(g);
    });
    // Platform start-up.
    slot(import_slot::kTimeBeginPeriod, "timeBeginPeriod", 1, [](CpuContext&) { return 0u; });
    slot(import_slot::kGetVersionEx, "GetVersionExA", 1, [this](CpuContext& g) {
      const uint32_t record = arg(g, 1);
      w32(g, record + 4, major);
      w32(g, record + 8, minor);
      w32(g, record + 12, build);
      w32(g, record + 16, platform);
      return version_answer;
    });
    slot(import_slot::kLoadLibrary, "LoadLibraryA", 1, [](CpuContext&) { return 0u; }, true);
    standin(service::kIdentifyProcessor, "IdentifyProcessor", [this](CpuContext&) { return processor_code; });
    // The processor-code tables of the image, the test's own: every code leads to the first text.
    w32(c, kProcessorJumpTable, 0x458dbc);
    user_name = alloc(16);
    text(user_name, "player");
    standin(service::kGetUserLoginName, "GetUserLoginName", [this](CpuContext&) { return user_name; });

    // Engine start-up.
    for (const auto& [address, name] :
         {std::pair{service::kRegisterKeyBindingCommands, "RegisterKeyBindingCommands"},
          {service::kInitFileSystem, "InitFileSystem"}, {service::kInitEventJournal, "InitEventJournal"},
          {service::kInitServer, "InitServer"}, {service::kInitClient, "InitClient"},
          {service::kInitNetwork, "InitNetwork"}})
      standin(address, name, nullptr);
    standin(service::kInitNetChannels, "InitNetChannels", nullptr, 1);
    standin(service::kInitSound, "InitSound", nullptr, 1);
    standin(service::kGetEngineMilliseconds, "GetEngineMilliseconds", [this](CpuContext&) {
      const int32_t now = engine_time;
      engine_time += engine_step;
      return static_cast<uint32_t>(now);
    });
    stub_at(service::kWriteRegistryValue, [this](CpuContext& g) {
      log.push_back("WriteRegistryValue " + std::to_string(arg(g, 1)) + " " + text_at(arg(g, 2)) + " " +
                    text_at(arg(g, 3)) + " " + std::to_string(arg(g, 4)));
      g.eax = 1;
      ret(g);
    });
    // (current user, name, buffer, size in/out): the stored name when there is one.
    stub_at(service::kReadRegistryValue, [this](CpuContext& g) {
      log.push_back("ReadRegistryValue " + std::to_string(arg(g, 1)) + " " + text_at(arg(g, 2)) + " " +
                    std::to_string(r32(g, arg(g, 4))));
      g.eax = 0;
      if (registry) {
        text(arg(g, 3), *registry);
        w32(g, arg(g, 4), static_cast<uint32_t>(registry->size() + 1));
        g.eax = 1;
      }
      ret(g);
    });
    // (name, out) -> length: through the whole-file read, as the real one reads.
    stub_at(service::kLoadFile, [](CpuContext& g) {
      g.eax = recomp::call_c<uint32_t>(g, service::kReadWholeFile, arg(g, 1), arg(g, 2), 0u);
      ret(g);
    });
  }

  // A stand-in at a C-convention routine: logs its name (and its first argument when it takes
  // one) and answers what answer gives, 0 without one.
  void standin(uint32_t address, const std::string& name, std::function<uint32_t(CpuContext&)> answer,
               uint32_t words = 0) {
    stub_at(address, [this, name, answer, words](CpuContext& g) {
      log.push_back(words == 0 ? name : name + " " + std::to_string(arg(g, 1)));
      g.eax = answer ? answer(g) : 0;
      ret(g);
    });
  }

  // A recording stand-in in an import slot: pops its words and logs its name, with the first
  // word (or the text it points at, when text is set).
  void slot(uint32_t address, const std::string& name, uint32_t words, std::function<uint32_t(CpuContext&)> answer,
            bool text_argument = false) {
    import_at(address, name, [this, name, words, answer, text_argument](CpuContext& g) {
      std::string line = name;
      if (words > 0) line += " " + (text_argument ? text_at(arg(g, 1)) : std::to_string(arg(g, 1)));
      log.push_back(line);
      g.eax = answer ? answer(g) : 0;
      ret(g, 4 * words);
    });
  }

  // The text of a variable, by name ("" when there is none).
  std::string variable_text(const std::string& name) {
    return text_at(call_c<uint32_t>(service::kGetVariableString, put_text(name)));
  }
  double variable_value(const std::string& name) { return call_c<double>(service::kGetVariableValue, put_text(name)); }
  uint32_t variable_flags(uint32_t global) { return r32(c, r32(c, global) + ConsoleVariable::kFlags); }

  std::vector<std::string> log;
  // What GetVersionExA fills and answers.
  uint32_t major = 4, minor = 10, build = 1998, platform = 1, version_answer = 1;
  uint32_t processor_code = 0;
  int32_t engine_time = 1000, engine_step = 0;
  std::optional<std::string> registry;
  uint32_t user_name = 0;
};

}  // namespace recomp::engine::testing
