#include "runtime/src/host/kernel32/modules.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/src/cpu/abi.h"
#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/kernel32/guest_text.h"
#include "runtime/src/host/kernel32/hooks.h"
#include "runtime/src/host/kernel32/support.h"
#include "runtime/src/host/kernel32/text.h"
#include "runtime/src/host/mod/guest_strings.h"
#include "runtime/src/host/mod/runtime_state.h"

namespace recomp {
namespace {

constexpr uint32_t kAttach = 1, kDetach = 0;

std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    if (b < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

GuestModuleRecord* module_at(RuntimeState& runtime, uint32_t base) {
  for (GuestModuleRecord& r : runtime.modules)
    if (r.base == base) return &r;
  return nullptr;
}

}  // namespace

std::optional<size_t> find_guest_module(const RuntimeState& runtime, std::string_view guest_name) {
  const size_t slash = guest_name.find_last_of("\\/");
  std::string name(slash == std::string_view::npos ? guest_name : guest_name.substr(slash + 1));
  for (char& ch : name) ch = static_cast<char>(kernel32::latin1_lower(static_cast<uint8_t>(ch)));
  if (name.find('.') == std::string::npos) name += ".dll";
  const std::string wanted = latin1_to_utf8(name);
  for (size_t i = 0; i < runtime.modules.size(); ++i)
    if (runtime.modules[i].name == wanted) return i;
  return std::nullopt;
}

void run_dll_entry(CpuContext& c, size_t module, uint32_t reason) {
  // Copies: the entry point may load or free libraries while it runs.
  const uint32_t entry = c.runtime->modules[module].entry;
  const uint32_t base = c.runtime->modules[module].base;
  call_std<uint32_t>(c, ReturnTo{0}, entry, base, reason, 0u);
}

}  // namespace recomp

namespace recomp::kernel32 {

uint32_t LoadLibraryA(CpuContext& c, uint32_t name) {
  RuntimeState& runtime = *c.runtime;
  const std::string bytes = read_guest_bytes(c, name);
  if (const std::optional<size_t> found = find_guest_module(runtime, bytes)) {
    GuestModuleRecord& record = runtime.modules[*found];
    const bool was_freed = std::exchange(record.freed, false);
    if (was_freed && record.saved_image) {
      // Back to the image as it stood after binding: code and data, every global included.
      const std::vector<uint8_t>& image = *record.saved_image;
      std::memcpy(guest_span(c, record.base, image.size()), image.data(), image.size());
      record.attached = false;
    }
    const uint32_t base = record.base;
    if (!record.attached) {
      record.attached = true;
      if (record.entry != 0) run_dll_entry(c, *found, kAttach);
    }
    return base;
  }
  const std::string text = read_guest_string(c, name);
  for (size_t i = 0; i < kServedLibraryCount; ++i) {
    const ServedLibrarySlot slot = served_library(i);
    if (slot.library.accepts && slot.library.accepts(text)) return slot.handle;
  }
  std::printf("LoadLibrary: no %s\n", terminal_text(text).c_str());
  std::fflush(stdout);
  return 0;
}

uint32_t FreeLibrary(CpuContext& c, uint32_t module) {
  std::vector<GuestModuleRecord>& modules = c.runtime->modules;
  for (size_t i = 0; i < modules.size(); ++i) {
    GuestModuleRecord& record = modules[i];
    if (record.base != module || !record.saved_image) continue;
    if (record.freed) return 0;
    const bool was_attached = std::exchange(record.attached, false);
    record.freed = true;
    if (was_attached && record.entry != 0) run_dll_entry(c, i, kDetach);
    return 1;
  }
  return 1;
}

uint32_t GetProcAddress(CpuContext& c, uint32_t module, uint32_t proc) {
  for (size_t i = 0; i < kServedLibraryCount; ++i) {
    const ServedLibrarySlot slot = served_library(i);
    if (module != slot.handle) continue;
    return slot.library.resolve ? slot.library.resolve(c, read_guest_string(c, proc)) : 0;
  }
  const GuestModuleRecord* record = module_at(*c.runtime, module);
  if (!record) return 0;
  if (proc > 0xFFFF) {
    const std::string name = read_guest_bytes(c, proc);
    for (const ImageExport& e : record->exports)
      if (e.name && *e.name == name) return e.address;
  } else {
    for (const ImageExport& e : record->exports)
      if (e.ordinal == proc) return e.address;
  }
  return 0;
}

uint32_t GetModuleHandleA(CpuContext& c, uint32_t name) {
  const RuntimeState& runtime = *c.runtime;
  if (name == 0) return runtime.modules.empty() ? 0 : runtime.modules.front().base;
  const std::optional<size_t> found = find_guest_module(runtime, read_guest_bytes(c, name));
  return found ? runtime.modules[*found].base : 0;
}

uint32_t GetModuleFileNameA(CpuContext& c, uint32_t module, uint32_t buffer, uint32_t) {
  const GuestModuleRecord* record = module == 0 ? nullptr : module_at(*c.runtime, module);
  const std::string text = "C:\\GAME\\" + to_guest_bytes(record ? record->name : std::string("marvelundo.exe"));
  put_guest_text(c, buffer, text);
  return static_cast<uint32_t>(text.size());
}

}  // namespace recomp::kernel32
