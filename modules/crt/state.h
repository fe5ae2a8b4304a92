#pragma once
// The runtime state of each module's C runtime. What module code reads (the per-thread block
// with the rand seed, the jump buffer) lives in guest memory; the rest is host side.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "modules/crt/profile.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/sys/host_file.h"

namespace recomp {
struct CpuContext;
}

namespace recomp::crt {

inline constexpr uint32_t kPtdSize = 256;
inline constexpr uint32_t kPtdSeed = 20;  // rand seed word of the per-thread block

struct EnvironmentEntry {
  std::string name;
  uint32_t value = 0;  // guest copy of the value text
};

// An open stream behind a guest FILE record. Buffering is host side: at most one of the read
// buffer (raw file bytes not yet handed out) and the write buffer holds bytes at a time.
struct Stream {
  HostFd fd;
  bool text = true, readable = false, writable = false, unbuffered = false;
  std::string pending_write;
  std::vector<uint8_t> read_buffer;
  size_t read_at = 0;
};

// A directory search: its snapshot, handed out entry by entry.
struct FindSearch {
  std::string host_folder;
  std::vector<FoundEntry> entries;
  size_t next = 0;
};

struct ModuleCrt {
  // Guest blocks, allocated once and kept across attaches.
  uint32_t ptd = 0;
  uint32_t tm_block = 0;
  uint32_t time_text = 0;
  uint32_t error_text = 0;
  // Reset at every attach.
  std::vector<uint32_t> exit_list;
  std::optional<uint32_t> strtok_next;
  int32_t error_number = 0;
  std::vector<EnvironmentEntry> environment;
  std::map<uint32_t, std::unique_ptr<Stream>> streams;  // by guest FILE record
  std::map<int32_t, FindSearch> searches;
  int32_t next_search = 1;
  // The module's import slots by "dll!name"; set when its imports are bound, kept across attaches.
  std::unordered_map<std::string, uint32_t> import_slots;
  // The initialiser table actually walked (a profile without one has it found at load).
  uint32_t init_begin = 0, init_end = 0;
};

struct CrtRuntime {
  CrtRuntime();
  ~CrtRuntime();
  CrtRuntime(const CrtRuntime&) = delete;
  CrtRuntime& operator=(const CrtRuntime&) = delete;
  std::array<ModuleCrt, kModuleCount> modules;
  // The guest's current folder, one for the process: "C:\GAME" or a folder below it, in the
  // game folder's own letter case. Relative paths of every module start here.
  std::string current_folder = "C:\\GAME";
  // Buffers with an open set-jump scope, innermost last.
  std::vector<uint32_t> open_scopes;
};

CrtRuntime& crt_runtime(CpuContext& c);
ModuleCrt& module_crt(CpuContext& c, Module m);

// Back to the first state: seed 1, empty lists, no strtok position, no environment.
void reset_module(CpuContext& c, Module m);

// The guest address of the per-thread block, created zeroed with seed 1 on first use.
uint32_t ptd_block(CpuContext& c, Module m);

// Records the import slot (the guest word the loader filled with the thunk address) of
// "dll!name" for module m.
void set_import_slot(CpuContext& c, Module m, const std::string& name, uint32_t slot);
// The target in that slot; stops when the module doesn't import it.
uint32_t import_target(CpuContext& c, Module m, const std::string& name);

}  // namespace recomp::crt
