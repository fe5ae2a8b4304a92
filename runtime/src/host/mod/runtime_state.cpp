#include "runtime/src/host/mod/runtime_state.h"

#include <cstdlib>

#include "runtime/src/cpu/cpu.h"

namespace recomp {

std::unique_ptr<RuntimeState> runtime_state_new(std::string_view folder) {
  auto runtime = std::make_unique<RuntimeState>();
  runtime->folder = std::string(folder);
  runtime->script = load_script_settings(std::getenv("RECOMP_SCRIPT"), std::getenv("RECOMP_OUT"));
  runtime->run_start = runtime->clock->now();
  runtime->last_frame = runtime->clock->now();
  runtime->previous_deadline = runtime->last_frame;
  runtime->limiter_instant = runtime->last_frame;
  return runtime;
}

uint32_t HandleCounter(RuntimeState& runtime) {
  runtime.next_handle += 4;
  return runtime.next_handle;
}

std::optional<uint64_t> option_value(const CpuContext& c, std::string_view key) {
  for (const auto& [name, index] : c.runtime->option_values)
    if (name == key) return index;
  return std::nullopt;
}

}  // namespace recomp
