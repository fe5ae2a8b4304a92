// Start-up, exit lists, throw and set-jump.
#include "modules/crt/startup.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "modules/crt/api.h"
#include "modules/crt/rand.h"
#include "modules/crt/state.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::crt {
namespace body {

int32_t rand(CpuContext& c, Module m) {
  const uint32_t at = ptd_block(c, m) + kPtdSeed;
  uint32_t seed = r32(c, at);
  const int32_t v = rand_step(seed);
  w32(c, at, seed);
  return v;
}

void srand(CpuContext& c, Module m, uint32_t seed) { w32(c, ptd_block(c, m) + kPtdSeed, seed); }

int32_t atexit(CpuContext& c, Module m, uint32_t fn) {
  module_crt(c, m).exit_list.push_back(fn);
  return 0;
}

void initterm(CpuContext& c, uint32_t begin, uint32_t end) {
  // [begin, end) as the guest walks it; zero words are empty slots. Initialisers' EAX is ignored.
  for (uint32_t p = begin; p < end; p += 4) {
    const uint32_t fn = r32(c, p);
    if (fn != 0) call_c(c, fn);
    if (p > UINT32_MAX - 4) break;
  }
}

void run_exit_list(CpuContext& c, Module m) {
  // Last first; a routine registered meanwhile runs next. Each runs once.
  std::vector<uint32_t>& list = module_crt(c, m).exit_list;
  while (!list.empty()) {
    const uint32_t fn = list.back();
    list.pop_back();
    call_c(c, fn);
  }
}

void exit(CpuContext& c, Module m, int32_t code) {
  run_exit_list(c, m);
  close_streams(c, m);
  std::fflush(stdout);
  call_std(c, import_target(c, m, "kernel32.dll!ExitProcess"), code);
  stop("kernel32.dll!ExitProcess returned to exit");
}

void throw_object(CpuContext& c, Module m, uint32_t object, uint32_t info) {
  const ModuleCrt& s = module_crt(c, m);
  if (!s.import_slots.contains("kernel32.dll!RaiseException"))
    stop(std::string(profile_of(m).name) + " throws a C++ exception but doesn't import kernel32.dll!RaiseException");
  Local block(c, 12);
  w32(c, block.address() + 0, 0x19930520u);
  w32(c, block.address() + 4, object);
  w32(c, block.address() + 8, info);
  call_std(c, import_target(c, m, "kernel32.dll!RaiseException"), 0xE06D7363u, 1u, 3u, block.address());
  stop("kernel32.dll!RaiseException returned from a C++ throw");
}

int32_t setjmp3(CpuContext& c, uint32_t buffer) {
  uint8_t* out = guest_span(c, buffer, 64);
  std::memset(out, 0, 64);
  const uint32_t head = r32(c, c.fs_base);
  w32(c, buffer + 0, c.ebp);
  w32(c, buffer + 4, c.ebx);
  w32(c, buffer + 8, c.edi);
  w32(c, buffer + 12, c.esi);
  w32(c, buffer + 16, c.esp);
  w32(c, buffer + 20, r32(c, c.esp));
  w32(c, buffer + 24, head);
  // The try level of the innermost registration, -1 without one.
  w32(c, buffer + 28, head == 0xFFFFFFFFu ? 0xFFFFFFFFu : r32(c, head + 12));
  return 0;
}

void longjmp(CpuContext& c, uint32_t buffer, int32_t value) {
  if (value == 0) value = 1;
  if (scope_open(c, buffer)) throw LongjmpUnwind{buffer, value};
  char text[120];
  std::snprintf(text, sizeof text, "longjmp to jump buffer 0x%08x (value %" PRId32 ") has no active set-jump point",
                buffer, value);
  stop(text);
}

}  // namespace body

bool scope_open(CpuContext& c, uint32_t buffer) {
  const std::vector<uint32_t>& open = crt_runtime(c).open_scopes;
  return std::find(open.begin(), open.end(), buffer) != open.end();
}

SetJmpScope::SetJmpScope(CpuContext& c, uint32_t buffer)
    : c_(c),
      buffer_(buffer),
      esp_(c.esp),
      ebx_(c.ebx),
      ebp_(c.ebp),
      esi_(c.esi),
      edi_(c.edi),
      top_(c.top),
      chain_(r32(c, c.fs_base)) {
  crt_runtime(c).open_scopes.push_back(buffer);
}

SetJmpScope::~SetJmpScope() { crt_runtime(c_).open_scopes.pop_back(); }

void SetJmpScope::restore() {
  c_.esp = esp_;
  c_.ebx = ebx_;
  c_.ebp = ebp_;
  c_.esi = esi_;
  c_.edi = edi_;
  c_.top = top_;
  w32(c_, c_.fs_base, chain_);
}

// ---- module entry points ----

uint32_t skip_program_name(const CpuContext& c, uint32_t command_line) {
  uint32_t a = command_line;
  if (r8(c, a) == '"') {
    ++a;
    while (r8(c, a) != 0 && r8(c, a) != '"') ++a;
    if (r8(c, a) == '"') ++a;
  } else {
    while (r8(c, a) > 0x20) ++a;
  }
  while (r8(c, a) != 0 && r8(c, a) <= 0x20) ++a;
  return a;
}

void set_initializer_table(CpuContext& c, Module m, uint32_t begin, uint32_t end) {
  ModuleCrt& s = module_crt(c, m);
  s.init_begin = begin;
  s.init_end = end;
}

namespace {

void walk_initializers(CpuContext& c, Module m) {
  const ModuleCrt& s = module_crt(c, m);
  const CrtProfile& p = profile_of(m);
  if (s.init_end != 0)
    body::initterm(c, s.init_begin, s.init_end);
  else if (p.init_end != 0)
    body::initterm(c, p.init_begin, p.init_end);
  else
    stop(std::string(p.name) + ": its initialiser table wasn't found at load");
}

void exe_startup(CpuContext& c) {
  constexpr Module m = Module::Engine;
  reset_module(c, m);
  walk_initializers(c, m);
  const uint32_t line = call_std<uint32_t>(c, import_target(c, m, "kernel32.dll!GetCommandLineA"));
  const uint32_t arguments = skip_program_name(c, line);
  uint32_t show = 10;  // SW_SHOWDEFAULT
  {
    Local info(c, 68);
    std::memset(guest_span(c, info.address(), 68), 0, 68);
    w32(c, info.address(), 68);
    call_std(c, import_target(c, m, "kernel32.dll!GetStartupInfoA"), info.address());
    if (r32(c, info.address() + 44) & 1) show = r16(c, info.address() + 48);  // STARTF_USESHOWWINDOW
  }
  const uint32_t instance = call_std<uint32_t>(c, import_target(c, m, "kernel32.dll!GetModuleHandleA"), 0u);
  const int32_t code = call_std<int32_t>(c, kWindowsMain, instance, 0u, arguments, show);
  body::exit(c, m, code);
}

template <Module M>
int32_t dll_startup(CpuContext& c, uint32_t, uint32_t reason, uint32_t) {
  if (reason == 1) {
    reset_module(c, M);
    walk_initializers(c, M);
  } else if (reason == 0) {
    body::run_exit_list(c, M);
    body::close_streams(c, M);
  }
  return 1;
}

template <Module M>
void dll_entry(CpuContext& c) {
  // Bound at an address known only at load (the image header), so the entry is written by hand.
  const uint32_t base = arg(c, 1), reason = arg(c, 2), reserved = arg(c, 3);
  c.eax = static_cast<uint32_t>(dll_startup<M>(c, base, reason, reserved));
  ret(c, 12);
}

}  // namespace

DispatchEntry exe_startup_entry(uint32_t entry_address) { return raw_entry(entry_address, &exe_startup); }

DispatchEntry dll_startup_entry(Module m, uint32_t entry_address) {
  switch (m) {
    case Module::Game:
      return raw_entry(entry_address, &dll_entry<Module::Game>);
    case Module::Cgame:
      return raw_entry(entry_address, &dll_entry<Module::Cgame>);
    default:
      stop("the engine image is started by the EXE start-up, not a DLL start-up");
  }
}

void add_startup_entry(std::vector<DispatchEntry>& entries, Module m, uint32_t entry_address) {
  for (const DispatchEntry& e : entries) {
    if (static_cast<uint32_t>(e.address) == entry_address) {
      char text[160];
      std::snprintf(text, sizeof text, "%s: its entry point 0x%08x is already the address of a registered function",
                    profile_of(m).name, entry_address);
      stop(text);
    }
  }
  entries.push_back(m == Module::Engine ? exe_startup_entry(entry_address) : dll_startup_entry(m, entry_address));
}

std::optional<TableRange> find_initializer_table(std::span<const ImageSection> sections, uint32_t known_word,
                                                 uint32_t base, uint32_t runtime_start) {
  for (const ImageSection& s : sections) {
    const size_t words = s.bytes.size() / 4;
    auto word = [&](size_t i) {
      uint32_t w;
      std::memcpy(&w, s.bytes.data() + 4 * i, 4);
      return w;
    };
    bool holds = false;
    for (size_t i = 0; i < words && !holds; ++i) holds = word(i) == known_word;
    if (!holds) continue;
    size_t end = 0;
    while (end < words && (word(end) == 0 || (word(end) >= base && word(end) < runtime_start))) ++end;
    return TableRange{s.address, s.address + static_cast<uint32_t>(4 * end)};
  }
  return std::nullopt;
}

}  // namespace recomp::crt
