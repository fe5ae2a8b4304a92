#pragma once
// A fresh guest per test: guest memory, a RuntimeState with its heap, a CpuContext with the game
// thread's start values, an empty dispatch map and a stop handler that throws Stopped.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include "runtime/src/sys/source_location.h"
#include <string>
#include <string_view>
#include <vector>

#include "runtime/src/cpu/abi.h"
#include "runtime/src/cpu/cpu.h"
#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/mod/guest_heap.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/sys/guest_memory.h"
#include "runtime/src/sys/stop.h"

namespace recomp::testing {

// What stop() throws while a TestGuest exists.
struct Stopped {
  std::string message;
  std::source_location where;
};

using HostFn = std::function<void(CpuContext&)>;

class TestGuest {
 public:
  TestGuest();
  ~TestGuest();
  TestGuest(const TestGuest&) = delete;
  TestGuest& operator=(const TestGuest&) = delete;

  // Adds natives and rebuilds the dispatch map.
  void install(const std::vector<DispatchEntry>& entries);
  // A stand-in for a guest function a test doesn't build: a fresh address 0xE0000000 + 16i.
  uint32_t stub(HostFn fn);
  // A stand-in at a given guest address (a routine of another module or a later issue); it
  // replaces whatever entry the address had. Returns the address.
  uint32_t stub_at(uint32_t address, HostFn fn);
  // Appends an import thunk; returns its guest address.
  uint32_t thunk(std::string name, GuestFn handler = nullptr);
  uint32_t thunk(std::string name, HostFn handler);

  // Seeders.
  void words(uint32_t address, std::initializer_list<uint32_t> values);
  void text(uint32_t address, std::string_view bytes);  // with its 0 byte
  void f32(uint32_t address, float value);
  void f64(uint32_t address, double value);
  uint32_t alloc(uint32_t size) { return guest_heap_alloc(c, size); }

  template <class R = void, class... A>
  R call_c(uint32_t target, const A&... args) {
    return recomp::call_c<R>(c, target, args...);
  }
  template <class R = void, class... A>
  R call_std(uint32_t target, const A&... args) {
    return recomp::call_std<R>(c, target, args...);
  }
  template <class R = void, class... A>
  R call_this(uint32_t target, uint32_t self, const A&... args) {
    return recomp::call_this<R>(c, target, self, args...);
  }

  GuestMemory memory;
  RuntimeState runtime;
  CpuContext c;

 private:
  GuestFn bind(HostFn fn);
  std::vector<DispatchEntry> entries_;
  StopHandler previous_stop_ = nullptr;
  uint32_t next_stub_ = 0xE0000000u;
};

// Everything the statement printed on standard output.
std::string capture_stdout(const std::function<void()>& statement);

}  // namespace recomp::testing

// Checks that the statement stops the run with exactly this message.
#define EXPECT_STOP(statement, expected_message)                                       \
  do {                                                                                 \
    try {                                                                              \
      statement;                                                                       \
      ADD_FAILURE() << "expected a stop with: " << (expected_message);                 \
    } catch (const ::recomp::testing::Stopped& stopped_) {                             \
      EXPECT_EQ(stopped_.message, (expected_message));                                 \
    }                                                                                  \
  } while (0)
