#include "modules/crt/state.h"

#include "modules/crt/api.h"

#include <cstring>
#include <memory>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/mod/guest_heap.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/sys/stop.h"

namespace recomp::crt {

// A stop keeps what the game's files had buffered (the log's last lines).
CrtRuntime::CrtRuntime() {
  add_stop_flush(this, [this] { body::flush_runtime(*this); });
}

CrtRuntime::~CrtRuntime() { remove_stop_flush(this); }

CrtRuntime& crt_runtime(CpuContext& c) {
  if (!c.runtime) stop("the C runtime needs the runtime state");
  if (!c.runtime->crt) c.runtime->crt = std::make_shared<CrtRuntime>();
  return *c.runtime->crt;
}

ModuleCrt& module_crt(CpuContext& c, Module m) { return crt_runtime(c).modules[static_cast<size_t>(m)]; }

uint32_t ptd_block(CpuContext& c, Module m) {
  ModuleCrt& s = module_crt(c, m);
  if (s.ptd == 0) {
    s.ptd = guest_heap_alloc(c, kPtdSize);
    std::memset(guest_span(c, s.ptd, kPtdSize), 0, kPtdSize);
    w32(c, s.ptd + kPtdSeed, 1);
  }
  return s.ptd;
}

void reset_module(CpuContext& c, Module m) {
  ModuleCrt& s = module_crt(c, m);
  const uint32_t ptd = ptd_block(c, m);
  std::memset(guest_span(c, ptd, kPtdSize), 0, kPtdSize);
  w32(c, ptd + kPtdSeed, 1);
  s.exit_list.clear();
  s.strtok_next.reset();
  s.error_number = 0;
  for (const EnvironmentEntry& e : s.environment) guest_heap_free(c, e.value);
  s.environment.clear();
  // Streams left open were flushed at detach; the records go back to the heap.
  for (const auto& [record, stream] : s.streams) guest_heap_free(c, record);
  s.streams.clear();
  s.searches.clear();
  s.next_search = 1;
}

void set_import_slot(CpuContext& c, Module m, const std::string& name, uint32_t slot) {
  module_crt(c, m).import_slots[name] = slot;
}

uint32_t import_target(CpuContext& c, Module m, const std::string& name) {
  const ModuleCrt& s = module_crt(c, m);
  const auto it = s.import_slots.find(name);
  if (it == s.import_slots.end()) stop(std::string(profile_of(m).name) + " doesn't import " + name);
  return r32(c, it->second);
}

}  // namespace recomp::crt
