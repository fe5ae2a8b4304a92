#pragma once
// The display folder's test fixture: an EngineGuest whose renderer import copy prints and reports
// into records, with recording thunks in the GL cells, the import slots and at the addresses of
// other folders' routines that a test names. Every call lands in one ordered log.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/renderer/interface.h"
#include "engine/testing/engine_guest.h"

namespace recomp::engine::testing {

struct Call {
  std::string name;
  std::vector<uint32_t> args;
  bool operator==(const Call&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Call& call) {
  os << call.name << "(";
  for (size_t k = 0; k < call.args.size(); ++k) os << (k ? ", " : "") << "0x" << std::hex << call.args[k] << std::dec;
  return os << ")";
}

struct Print {
  int32_t level;
  uint32_t format;
  std::vector<uint32_t> args;
  bool operator==(const Print&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Print& p) {
  os << "print " << p.level << " 0x" << std::hex << p.format;
  for (uint32_t a : p.args) os << " " << a;
  return os << std::dec;
}

// What the ReportError stand-in throws: the report does not come back.
struct RendererError {
  int32_t code;
  uint32_t format;
  uint32_t arg;
};

inline uint32_t fbits(float v) { return std::bit_cast<uint32_t>(v); }

class DisplayGuest {
 public:
  using Answer = std::function<uint32_t(CpuContext&)>;

  EngineGuest g;
  CpuContext& c = g.c;
  std::vector<Call> calls;
  std::vector<Print> prints;
  uint32_t print_words = 0;  // argument words kept after the format

  DisplayGuest() {
    import(renderer_import::kPrint, [this](CpuContext& cx) {
      Print p{static_cast<int32_t>(arg(cx, 1)), arg(cx, 2), {}};
      for (uint32_t k = 0; k < print_words; ++k) p.args.push_back(arg(cx, 3 + k));
      prints.push_back(p);
      ret(cx);
    });
    import(renderer_import::kReportError, [](CpuContext& cx) {
      throw RendererError{static_cast<int32_t>(arg(cx, 1)), arg(cx, 2), arg(cx, 3)};
    });
  }

  // Slot k of the renderer's import copy.
  void import(uint32_t slot, recomp::testing::HostFn fn) {
    w32(c, kRendererImportCopy + 4 * slot, g.stub(std::move(fn)));
  }

  // A stdcall function (GL, wgl or Windows) of `words` argument words in a cell or import slot.
  void stdcall(uint32_t cell, const std::string& name, uint32_t words, Answer answer = nullptr) {
    w32(c, cell, g.thunk(name, [this, name, words, answer](CpuContext& cx) {
      record(cx, name, words);
      const uint32_t result = answer ? answer(cx) : 0;
      cx.eax = result;
      ret(cx, 4 * words);
    }));
  }
  void stdcall(uint32_t cell, const std::string& name, uint32_t words, uint32_t constant) {
    stdcall(cell, name, words, [constant](CpuContext&) { return constant; });
  }

  // A C-convention routine of another folder at its address, recording `words` arguments.
  void routine(uint32_t address, const std::string& name, uint32_t words, Answer answer = nullptr) {
    g.stub_at(address, [this, name, words, answer](CpuContext& cx) {
      record(cx, name, words);
      const uint32_t result = answer ? answer(cx) : 0;
      cx.eax = result;
      ret(cx);
    });
  }

  // A console variable record whose pointer lies at `pointer`.
  uint32_t variable(uint32_t pointer, int32_t value, const std::string& text = "") {
    const uint32_t record = g.alloc(ConsoleVariable::kSize);
    std::memset(guest_span(c, record, ConsoleVariable::kSize), 0, ConsoleVariable::kSize);
    w32(c, record + ConsoleVariable::kInteger, static_cast<uint32_t>(value));
    w32(c, record + ConsoleVariable::kFloat, fbits(static_cast<float>(value)));
    w32(c, record + ConsoleVariable::kText, g.put_text(text.empty() ? std::to_string(value) : text));
    w32(c, pointer, record);
    return record;
  }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Call& call : calls) out.push_back(call.name);
    return out;
  }
  std::vector<uint32_t> printed() const {
    std::vector<uint32_t> out;
    for (const Print& p : prints) out.push_back(p.format);
    return out;
  }
  std::vector<Call> of(const std::string& name) const {
    std::vector<Call> out;
    for (const Call& call : calls)
      if (call.name == name) out.push_back(call);
    return out;
  }

  // Runs a call that ends in the ReportError stand-in; what it reported.
  template <class F>
  RendererError error_of(F&& call) {
    try {
      call();
    } catch (const RendererError& e) {
      return e;
    }
    ADD_FAILURE() << "no report";
    return {-1, 0, 0};
  }

  uint32_t word(uint32_t address) { return r32(c, address); }
  void set(uint32_t address, uint32_t value) { w32(c, address, value); }

 private:
  void record(CpuContext& cx, const std::string& name, uint32_t words) {
    Call call{name, {}};
    for (uint32_t k = 1; k <= words; ++k) call.args.push_back(arg(cx, k));
    calls.push_back(std::move(call));
  }
};

}  // namespace recomp::engine::testing
