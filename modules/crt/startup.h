#pragma once
// Module entry points (EXE and DLL start-up) and the initialiser-table search.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "modules/crt/profile.h"
#include <cstddef>  // dispatch_map.h uses size_t without including it

#include "runtime/src/cpu/dispatch_map.h"

namespace recomp {
struct CpuContext;
}

namespace recomp::crt {

// The engine's Windows main (stdcall, 16 bytes).
inline constexpr uint32_t kWindowsMain = 0x459030;

// Where the command line's program name ends and the game's arguments begin.
uint32_t skip_program_name(const CpuContext& c, uint32_t command_line);

// The start-up natives the loader binds at each image's header entry address.
DispatchEntry exe_startup_entry(uint32_t entry_address);
DispatchEntry dll_startup_entry(Module m, uint32_t entry_address);

// Appends the start-up native of module m at its image's entry address (base +
// AddressOfEntryPoint); an address that already has an entry stops the run, naming both.
void add_startup_entry(std::vector<DispatchEntry>& entries, Module m, uint32_t entry_address);

// The initialiser table a module's start-up walks: found at load, else the profile's.
void set_initializer_table(CpuContext& c, Module m, uint32_t begin, uint32_t end);

// One section of a loaded image: its guest address and bytes.
struct ImageSection {
  uint32_t address;
  std::span<const uint8_t> bytes;
};
struct TableRange {
  uint32_t begin, end;
  bool operator==(const TableRange&) const = default;
};
// The section holding known_word (a 4-aligned word) is the initialiser table's: it starts at the
// section's first word and ends before the first word that is neither 0 nor an address of module
// code [base, runtime_start).
std::optional<TableRange> find_initializer_table(std::span<const ImageSection> sections, uint32_t known_word,
                                                 uint32_t base, uint32_t runtime_start);

}  // namespace recomp::crt
