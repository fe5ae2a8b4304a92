#pragma once
// Modules loaded and unloaded by name over the runtime's module list, and the libraries the
// runtime serves itself (OpenGL, the sound library) under pseudo handles.
#include <cstdint>
#include <optional>
#include <string_view>

namespace recomp {

struct CpuContext;
struct RuntimeState;

// The index of the module the guest names ("VORN\GAMEX86.DLL", "gamex86"): the file name after
// the last separator, lower-cased, ".dll" added when it has no ".". Takes 8-bit guest text.
std::optional<size_t> find_guest_module(const RuntimeState& runtime, std::string_view guest_name);

// Calls the module's entry point as DllMain(base, reason, 0); a callee that doesn't pop its
// three arguments stops the run.
void run_dll_entry(CpuContext& c, size_t module, uint32_t reason);

}  // namespace recomp

namespace recomp::kernel32 {

uint32_t LoadLibraryA(CpuContext& c, uint32_t name);
uint32_t FreeLibrary(CpuContext& c, uint32_t module);
uint32_t GetProcAddress(CpuContext& c, uint32_t module, uint32_t proc);
uint32_t GetModuleHandleA(CpuContext& c, uint32_t name);
uint32_t GetModuleFileNameA(CpuContext& c, uint32_t module, uint32_t buffer, uint32_t size);

}  // namespace recomp::kernel32
