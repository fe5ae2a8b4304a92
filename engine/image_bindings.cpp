#include "engine/image_bindings.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "modules/crt/profile.h"
#include "runtime/src/sys/run_log.h"
#include "runtime/src/sys/stop.h"

namespace recomp::engine {
namespace {

const LoadedModule* engine_image(std::span<const LoadedModule> modules) {
  for (const LoadedModule& m : modules)
    if (m.image.base == crt::EngineCrt::kProfile.base) return &m;
  return nullptr;
}

std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", v);
  return text;
}

std::string place(const ImageBinding& b) {
  return "engine: table " + hex(b.table) + " slot " + std::to_string(b.slot) + " (" + std::string(b.name) + ")";
}

// A stand-in image smaller than the game's (the loader's fixtures) has no tables: nothing is bound.
bool holds_slot(const LoadedModule& m, const ImageBinding& b) {
  const uint32_t at = b.table + 4 * b.slot;
  return at >= m.image.base && at - m.image.base + 4 <= m.image.image.size();
}

// The word the binding's slot holds; the run stops when it is not the image's code.
uint32_t bound_word(const LoadedModule& m, const ImageBinding& b) {
  const uint32_t at = b.table + 4 * b.slot;
  const std::vector<uint8_t>& bytes = m.image.image;
  uint32_t word = 0;
  std::memcpy(&word, bytes.data() + (at - m.image.base), 4);
  for (const SectionRecord& s : m.image.sections)
    if (s.executable && word >= s.start && word < s.end) return word;
  stop(place(b) + " holds " + hex(word) + ", not the image's code");
}

}  // namespace

void add_image_entries(std::span<const LoadedModule> modules, std::vector<DispatchEntry>& entries,
                       std::span<const ImageBinding> bindings) {
  const LoadedModule* m = engine_image(modules);
  if (m == nullptr) return;
  for (const ImageBinding& b : bindings) {
    if (!holds_slot(*m, b)) continue;
    const uint32_t word = bound_word(*m, b);
    for (const DispatchEntry& e : entries)
      if (e.address == word) stop(place(b) + " holds " + hex(word) + ", which already has a native");
    entries.push_back({word, b.native.fn});
  }
}

void images_bound(CpuContext&, std::span<const LoadedModule> modules, std::span<const ImageBinding> bindings) {
  const LoadedModule* m = engine_image(modules);
  if (m == nullptr) return;
  for (const ImageBinding& b : bindings)
    log_line(holds_slot(*m, b) ? place(b) + " bound at " + hex(bound_word(*m, b)) : place(b) + ": not in this image");
}

}  // namespace recomp::engine
