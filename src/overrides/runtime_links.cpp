#include "src/overrides/runtime_links.h"

#include <cstdio>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/sys/stop.h"

namespace recomp::overrides {
namespace {

std::vector<DispatchEntry> displaced_bodies;
std::vector<std::pair<std::string, uint64_t>> option_values;

}  // namespace

GuestFn replaced_body(uint64_t address) {
  for (const DispatchEntry& e : displaced_bodies)
    if (e.address == address) return e.fn;
  return nullptr;
}

std::optional<uint64_t> option_value(const CpuContext&, std::string_view key) {
  for (const auto& [k, index] : option_values)
    if (k == key) return index;
  return std::nullopt;
}

void set_displaced_bodies(std::vector<DispatchEntry> displaced) { displaced_bodies = std::move(displaced); }
void set_option_values(std::vector<std::pair<std::string, uint64_t>> values) { option_values = std::move(values); }

void call_replaced(CpuContext& c, uint32_t address) {
  GuestFn body = replaced_body(address);
  if (!body) {
    char text[112];
    std::snprintf(text, sizeof text, "no recompiled code at 0x%08x, called from 0x%x: discovery missed it", address,
                  r32(c, c.esp));
    stop(text);
  }
  body(c);
}

}  // namespace recomp::overrides
