#include "runtime/src/loader/game_thread.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "runtime/src/cpu/cpu.h"
#include "runtime/src/host/audio/mixer.h"
#include "runtime/src/host/ddraw/ddraw_connect.h"
#include "runtime/src/host/dinput/gamepad.h"
#include "runtime/src/host/kernel32/hooks.h"
#include "runtime/src/host/miles/miles.h"
#include "runtime/src/host/opengl/opengl32.h"
#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/mod/import_table.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/host/video/event_pump.h"
#include "runtime/src/host/video/window_connect.h"
#include "runtime/src/host/registry/registry.h"
#include "runtime/src/host/script/script_runner.h"
#include "runtime/src/loader/module_file.h"
#include "runtime/src/pe/pe_image.h"
#include "runtime/src/sys/guest_memory.h"
#include "runtime/src/sys/stop.h"
#include "runtime/src/sys/utf8.h"

namespace recomp {
namespace {

// The interfaces reached other than through an import table: OpenGL and the sound library by
// LoadLibraryA, and the mixer from every message fetch.
void connect_served_interfaces(RuntimeState& runtime) {
  serve_opengl_library(ServedLibrary{
      &is_opengl32_name, [](CpuContext& c, const std::string& name) { return resolve_opengl32(c, name); }});
  serve_sound_library(ServedLibrary{
      &is_miles_dll, [](CpuContext& c, const std::string& name) { return resolve_miles(c.thunks, name); }});
  runtime.pump.audio_mix = &mix_audio;
  connect_host_window(runtime);
  connect_gamepad(runtime);
  connect_directdraw(runtime);
}


constexpr uint32_t kThreadBlockPageEnd = kThreadBlock + 0x1000;

std::string hex_address(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

// Step 9 copies each image without a range of its own; a description or file that would put
// one over the stack, the thread block, another image or the thunks stops here instead.
void check_placement(const GameDescription& description, const std::vector<LoadedModule>& modules) {
  struct Region {
    uint64_t start, end;
    std::string what;
  };
  std::vector<Region> taken = {
      {kStackLimit, kStackBase, "the game's stack"},
      {kThreadBlock, kThreadBlockPageEnd, "the thread block"},
  };
  for (size_t i = 0; i < modules.size(); ++i) {
    const ModuleSpec& module = description.modules[i];
    const uint64_t start = module.base;
    const uint64_t end = start + modules[i].image.image.size();
    auto refuse = [&](const std::string& what) {
      stop(std::string(module.file) + " doesn't fit at " + hex_address(start) + ": it would overlap " + what);
    };
    if (end > kThunkBase) refuse("the import thunks");
    for (const Region& r : taken)
      if (start < r.end && r.start < end) refuse(r.what);
    taken.push_back({start, end, std::string(module.file)});
  }
}

void script_start_steps(CpuContext& c, RuntimeState& runtime, const std::vector<LoadedModule>& modules) {
  std::deque<std::string>& steps = runtime.script.steps;
  if (!steps.empty() && steps.front().starts_with("errors:")) {
    c.watched_function = parse_watched_function(std::string_view(steps.front()).substr(7));
    c.profile = 1;
    steps.pop_front();
  }
  if (!steps.empty() && steps.front().starts_with("watch:")) {
    const std::string wanted = lower_case_text(std::string_view(steps.front()).substr(6));
    steps.pop_front();
    for (const LoadedModule& m : modules) {
      if (m.name != wanted) continue;
      for (const ImageExport& e : m.image.exports) c.watch[e.address] = e.name.value_or("");
    }
  }
}

void write_import_list(const CpuContext& c) {
  const char* path = std::getenv("RECOMP_IMPORTS");
  if (!path || !is_valid_utf8(path)) return;
  std::string text;
  for (const ImportThunk& t : c.thunks) {
    if (t.handler) continue;
    if (!text.empty()) text += '\n';
    text += t.name;
  }
  // A failure to write only loses the list.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace

std::optional<uint32_t> parse_watched_function(std::string_view text) {
  if (text.starts_with("+")) text.remove_prefix(1);
  if (text.empty() || text.size() > 8) return std::nullopt;
  uint32_t value = 0;
  for (char ch : text) {
    uint32_t digit;
    if (ch >= '0' && ch <= '9')
      digit = ch - '0';
    else if (ch >= 'a' && ch <= 'f')
      digit = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F')
      digit = ch - 'A' + 10;
    else
      return std::nullopt;
    value = value << 4 | digit;
  }
  return value;
}

void run_game(const GameDescription& description, std::string_view folder, const std::vector<bool>& switch_flags,
              const std::vector<uint64_t>& option_values, std::string_view command_line) {
  run_game(description, folder, switch_flags, option_values, command_line, ImportLookup(&resolve_import));
}

void run_game(const GameDescription& description, std::string_view folder, const std::vector<bool>& switch_flags,
              const std::vector<uint64_t>& option_values, std::string_view command_line,
              const ImportLookup& lookup) {
  // 1. Module files, rebased to their bases.
  std::vector<LoadedModule> modules;
  for (const ModuleSpec& module : description.modules) modules.push_back(load_module_file(module, folder));

  // 2. Guest memory, released when the run ends.
  GuestMemory memory = reserve_guest_memory();

  // 3-5. Dispatch map, an empty thunk table, the runtime state.
  auto c = std::make_unique<CpuContext>();
  std::vector<DispatchEntry> entries(description.dispatch.begin(), description.dispatch.end());
  if (description.add_image_entries) description.add_image_entries(modules, entries);
  c->dispatch = build_dispatch_map(entries);
  std::unique_ptr<RuntimeState> runtime = runtime_state_new(folder);
  c->runtime = runtime.get();
  connect_served_interfaces(*runtime);
  runtime->video_events = &pump_host_events;

  // 6. Import log: on for any value of RECOMP_TRACE; a text other than "1" filters it.
  if (const char* trace = std::getenv("RECOMP_TRACE")) {
    c->import_log = 1;
    if (is_valid_utf8(trace) && std::strcmp(trace, "1") != 0) c->import_filter = trace;
  }

  // 7. Processor start values.
  c->esp = kInitialEsp;
  c->fs_base = kThreadBlock;
  c->fpu_control = 0x27F;
  c->parity_source = 1;
  c->memory = memory.base();

  // 8. Script steps that only work before the engine starts.
  script_start_steps(*c, *runtime, modules);
  install_script_step(*runtime);

  // 9. Images.
  check_placement(description, modules);
  for (LoadedModule& m : modules) {
    const std::vector<uint8_t>& image = m.image.image;
    std::memcpy(guest_span(*c, m.image.base, image.size()), image.data(), image.size());
  }

  // 10. Imports. The host copies of the images aren't needed afterwards.
  bind_imports(*c, modules, lookup);
  if (description.images_bound) description.images_bound(*c, modules);
  std::vector<uint32_t> image_sizes;
  for (LoadedModule& m : modules) {
    image_sizes.push_back(static_cast<uint32_t>(m.image.image.size()));
    std::vector<uint8_t>().swap(m.image.image);
  }

  // 11. Switches.
  for (size_t i = 0; i < description.switches.size() && i < switch_flags.size(); ++i)
    if (switch_flags[i]) w32(*c, description.switches[i].address, 1);

  // 12. Thread block.
  w32(*c, kThreadBlock + 0x00, 0xFFFFFFFFu);
  w32(*c, kThreadBlock + 0x04, kStackBase);
  w32(*c, kThreadBlock + 0x08, kStackLimit);
  w32(*c, kThreadBlock + 0x18, kThreadBlock);

  // 13-14.
  std::printf("%zu modules loaded, %zu functions, %zu imports for the runtime\n", modules.size(),
              description.dispatch.size(), c->thunks.size());
  std::fflush(stdout);
  write_import_list(*c);

  // 15. What the served interfaces show of the game.
  runtime->title = std::string(description.title);
  runtime->command_line = std::string(command_line);
  runtime->icon.assign(description.icon.begin(), description.icon.end());
  runtime->music_track_sets.assign(description.music_track_sets.begin(), description.music_track_sets.end());
  runtime->short_name = std::string(description.short_name);

  // 16. The registry: the description's defaults under the file's values.
  runtime->registry = load_registry(folder, description.registry_defaults);

  // 17. Option values.
  for (size_t i = 0; i < description.options.size() && i < option_values.size(); ++i)
    runtime->option_values.emplace_back(std::string(description.options[i].key), option_values[i]);

  // 18. Entry address: the EXE's.
  if (modules.empty()) stop("the game description has no modules");
  const uint32_t entry = modules.front().image.entry;

  // 19. Module records. A DLL keeps its image as it stands now, bound and switched.
  for (size_t i = 0; i < modules.size(); ++i) {
    LoadedModule& m = modules[i];
    GuestModuleRecord record;
    record.name = m.name;
    record.exports = std::move(m.image.exports);
    record.base = m.image.base;
    record.entry = m.image.entry;
    record.image_size = image_sizes[i];
    record.attached = !m.image.is_dll;
    if (m.image.is_dll) {
      const uint8_t* bytes = guest_span(*c, record.base, record.image_size);
      record.saved_image.emplace(bytes, bytes + record.image_size);
    }
    runtime->modules.push_back(std::move(record));
  }
  // The heap hands out no block inside an image placed in its range.
  for (const GuestModuleRecord& r : runtime->modules) runtime->heap.images.push_back({r.base, r.image_size});

  // 20. DllMain of the C-runtime modules, when one is loaded.
  for (const char* name : {"msvcrt.dll", "msvcirt.dll", "newtoolsr.dll"}) {
    auto it = std::find_if(runtime->modules.begin(), runtime->modules.end(),
                           [&](const GuestModuleRecord& r) { return r.name == name; });
    if (it == runtime->modules.end() || it->attached) continue;
    it->attached = true;
    if (it->entry == 0) continue;
    const uint32_t dll_entry = it->entry;  // the list may grow during the call
    push(*c, 0);         // lpvReserved
    push(*c, 1);         // DLL_PROCESS_ATTACH
    push(*c, it->base);  // hinstDLL
    push(*c, 0);         // return address
    dispatch_indirect(*c, dll_entry);
  }

  // 21. The game runs inside this call.
  push(*c, 0);
  dispatch_indirect(*c, entry);

  // 22.
  std::printf("the game's entry point returned\n");
  std::fflush(stdout);
}

}  // namespace recomp
