#include "runtime/testing/test_guest.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "runtime/src/host/mod/guest_strings.h"

namespace recomp::testing {
namespace {

// Host lambdas reach the dispatch map through a fixed pool of plain functions.
constexpr size_t kPoolSize = 256;
thread_local std::vector<HostFn>* pool = nullptr;

template <size_t I>
void trampoline(CpuContext& c) {
  (*pool)[I](c);
}

template <size_t... I>
constexpr std::array<GuestFn, sizeof...(I)> make_trampolines(std::index_sequence<I...>) {
  return {&trampoline<I>...};
}
constexpr auto kTrampolines = make_trampolines(std::make_index_sequence<kPoolSize>{});

thread_local std::vector<HostFn> callbacks;

[[noreturn]] void throwing_stop(const std::string& message, const std::source_location& where) {
  throw Stopped{message, where};
}

}  // namespace

TestGuest::TestGuest() : memory(reserve_guest_memory()) {
  callbacks.clear();
  callbacks.reserve(kPoolSize);
  pool = &callbacks;
  previous_stop_ = set_stop_handler(&throwing_stop);
  c.memory = memory.base();
  c.runtime = &runtime;
  c.esp = kInitialEsp;
  c.fs_base = kThreadBlock;
  c.fpu_control = 0x27F;
  c.parity_source = 1;
  w32(c, kThreadBlock + 0x00, 0xFFFFFFFFu);
  w32(c, kThreadBlock + 0x04, kStackBase);
  w32(c, kThreadBlock + 0x08, kStackLimit);
  w32(c, kThreadBlock + 0x18, kThreadBlock);
  import_times.clear();
}

TestGuest::~TestGuest() {
  set_stop_handler(previous_stop_);
  callbacks.clear();
  pool = nullptr;
  import_times.clear();
}

void TestGuest::install(const std::vector<DispatchEntry>& entries) {
  entries_.insert(entries_.end(), entries.begin(), entries.end());
  c.dispatch = build_dispatch_map(entries_);
}

GuestFn TestGuest::bind(HostFn fn) {
  if (callbacks.size() >= kPoolSize) throw std::runtime_error("TestGuest: too many host stand-ins");
  callbacks.push_back(std::move(fn));
  return kTrampolines[callbacks.size() - 1];
}

uint32_t TestGuest::stub_at(uint32_t address, HostFn fn) {
  install({DispatchEntry{address, bind(std::move(fn))}});
  return address;
}

uint32_t TestGuest::stub(HostFn fn) {
  const uint32_t address = next_stub_;
  next_stub_ += 16;
  install({DispatchEntry{address, bind(std::move(fn))}});
  return address;
}

uint32_t TestGuest::thunk(std::string name, GuestFn handler) {
  c.thunks.push_back(ImportThunk{std::move(name), handler});
  return kThunkBase + static_cast<uint32_t>(c.thunks.size() - 1);
}

uint32_t TestGuest::thunk(std::string name, HostFn handler) { return thunk(std::move(name), bind(std::move(handler))); }

void TestGuest::words(uint32_t address, std::initializer_list<uint32_t> values) {
  for (uint32_t v : values) {
    w32(c, address, v);
    address += 4;
  }
}

void TestGuest::text(uint32_t address, std::string_view bytes) { write_guest_string(c, address, bytes); }
void TestGuest::f32(uint32_t address, float value) { store(c, address, value); }
void TestGuest::f64(uint32_t address, double value) { store(c, address, value); }

std::string capture_stdout(const std::function<void()>& statement) {
  std::fflush(stdout);
  FILE* sink = std::tmpfile();
  const int saved = dup(STDOUT_FILENO);
  dup2(fileno(sink), STDOUT_FILENO);
  auto restore = [&] {
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
  };
  try {
    statement();
  } catch (...) {
    restore();
    std::fclose(sink);
    throw;
  }
  restore();
  std::string out;
  std::rewind(sink);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, sink)) > 0) out.append(buffer, n);
  std::fclose(sink);
  return out;
}

}  // namespace recomp::testing
