#include "modules/crt/load.h"

#include <cstdio>
#include <optional>

#include "modules/crt/startup.h"
#include "modules/crt/state.h"
#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/mod/import_binding.h"
#include "runtime/src/sys/run_log.h"
#include "runtime/src/sys/stop.h"

namespace recomp::crt {
namespace {

std::optional<Module> module_at(uint32_t base) {
  for (Module m : {Module::Engine, Module::Game, Module::Cgame})
    if (profile_of(m).base == base) return m;
  return std::nullopt;
}

std::string range_text(uint32_t begin, uint32_t end) {
  char text[40];
  std::snprintf(text, sizeof text, "0x%08x..0x%08x", begin, end);
  return text;
}

// The end once trailing zero words are dropped.
uint32_t end_without_zeros(CpuContext& c, uint32_t begin, uint32_t end) {
  while (end >= begin + 4 && r32(c, end - 4) == 0) end -= 4;
  return end;
}

}  // namespace

void add_image_entries(std::span<const LoadedModule> modules, std::vector<DispatchEntry>& entries) {
  for (const LoadedModule& loaded : modules) {
    const std::optional<Module> m = module_at(loaded.image.base);
    if (m && loaded.image.entry != 0) add_startup_entry(entries, *m, loaded.image.entry);
  }
}

std::string settle_initializer_table(CpuContext& c, Module m, std::span<const SectionRecord> sections) {
  const CrtProfile& p = profile_of(m);
  std::vector<ImageSection> data;
  for (const SectionRecord& s : sections) {
    if (s.executable || s.end <= s.start) continue;
    data.push_back({s.start, std::span<const uint8_t>(guest_span(c, s.start, s.end - s.start), s.end - s.start)});
  }
  const std::string name = p.name;
  if (p.init_end == 0) {
    const std::optional<TableRange> found = find_initializer_table(data, p.init_known_word, p.base, p.runtime_start);
    char word[16];
    std::snprintf(word, sizeof word, "0x%08x", p.init_known_word);
    if (!found) stop(name + ": its initialiser table can't be found: no data section holds " + word);
    set_initializer_table(c, m, found->begin, found->end);
    return name + ": initialiser table " + range_text(found->begin, found->end) + " (found by " + word + ")";
  }
  // A given table: the same rule, keyed on its first initialiser, must find it.
  uint32_t known = 0;
  for (uint32_t a = p.init_begin; a < p.init_end && known == 0; a += 4) known = r32(c, a);
  TableRange found{0, 0};
  bool any = false;
  if (known != 0) {
    if (const std::optional<TableRange> range = find_initializer_table(data, known, p.base, p.runtime_start)) {
      found = *range;
      any = true;
    }
  }
  const std::string given = range_text(p.init_begin, p.init_end);
  if (any && found.begin == p.init_begin &&
      end_without_zeros(c, found.begin, found.end) == end_without_zeros(c, p.init_begin, p.init_end))
    return name + ": initialiser table " + given;
  return "warning: " + name + ": the initialiser table search gives " +
         (any ? range_text(found.begin, found.end) : std::string("nothing")) + ", not " + given +
         "; the given table is used";
}

void images_bound(CpuContext& c, std::span<const LoadedModule> modules) {
  for (const LoadedModule& loaded : modules) {
    const std::optional<Module> m = module_at(loaded.image.base);
    if (!m) continue;
    for (const ImageImport& import : loaded.image.imports)
      set_import_slot(c, *m, import_thunk_name(import), import.slot);
    log_line(settle_initializer_table(c, *m, loaded.image.sections));
  }
}

}  // namespace recomp::crt
