#pragma once
// Recording stand-ins for the Windows functions behind the engine's import slots, for the tests
// of the platform layer: each call is kept with its argument words, in order, and answered as
// the test chooses; the window messages come from a host queue.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/imports.h"
#include "engine/services.h"
#include "engine/testing/engine_guest.h"

namespace recomp::engine::testing {

struct ImportCall {
  std::string name;
  std::vector<uint32_t> args;
  bool operator==(const ImportCall&) const = default;
};

class Imports {
 public:
  using Answer = std::function<uint32_t(CpuContext&)>;

  explicit Imports(EngineGuest& g) : g_(g) {}

  // The slot's function takes `words` argument words and answers `answer` (0 when none).
  void put(uint32_t slot, const std::string& name, uint32_t words, Answer answer = nullptr) {
    g_.import_at(slot, name, [this, name, words, answer](CpuContext& c) {
      ImportCall call{name, {}};
      for (uint32_t k = 1; k <= words; ++k) call.args.push_back(arg(c, k));
      calls.push_back(call);
      const uint32_t result = answer ? answer(c) : 0;
      c.eax = result;
      ret(c, 4 * words);
    });
  }
  void put(uint32_t slot, const std::string& name, uint32_t words, uint32_t constant) {
    put(slot, name, words, [constant](CpuContext&) { return constant; });
  }

  // The argument words of every call of one function, in order.
  std::vector<std::vector<uint32_t>> of(const std::string& name) const {
    std::vector<std::vector<uint32_t>> out;
    for (const ImportCall& call : calls)
      if (call.name == name) out.push_back(call.args);
    return out;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const ImportCall& call : calls) out.push_back(call.name);
    return out;
  }

  std::vector<ImportCall> calls;

 private:
  EngineGuest& g_;
};

struct WindowMessage {
  uint32_t window = 0, message = 0, wparam = 0, lparam = 0, time = 0;
};

// PeekMessageA, GetMessageA, TranslateMessage and DispatchMessageA over a host queue: GetMessageA
// answers 0 for WM_QUIT (0x12), and DispatchMessageA hands the message to on_dispatch.
class MessagePump {
 public:
  static constexpr uint32_t kQuit = 0x12;

  explicit MessagePump(Imports& imports) {
    imports.put(import_slot::kPeekMessage, "PeekMessageA", 5, [this](CpuContext&) { return queue.empty() ? 0u : 1u; });
    imports.put(import_slot::kGetMessage, "GetMessageA", 4, [this](CpuContext& c) {
      const WindowMessage m = queue.front();
      queue.pop_front();
      write_message(c, arg(c, 1), m);
      return m.message == kQuit ? 0u : 1u;
    });
    imports.put(import_slot::kTranslateMessage, "TranslateMessage", 1);
    imports.put(import_slot::kDispatchMessage, "DispatchMessageA", 1, [this](CpuContext& c) {
      const uint32_t msg = arg(c, 1);
      const WindowMessage m{r32(c, msg), r32(c, msg + 4), r32(c, msg + 8), r32(c, msg + 12), r32(c, msg + 16)};
      dispatched.push_back(m);
      if (on_dispatch) on_dispatch(c, m);
      return 0u;
    });
  }

  std::deque<WindowMessage> queue;
  std::vector<WindowMessage> dispatched;
  std::function<void(CpuContext&, const WindowMessage&)> on_dispatch;

 private:
  static void write_message(CpuContext& c, uint32_t msg, const WindowMessage& m) {
    w32(c, msg + 0, m.window);
    w32(c, msg + 4, m.message);
    w32(c, msg + 8, m.wparam);
    w32(c, msg + 12, m.lparam);
    w32(c, msg + win::kMessageTime, m.time);
    w32(c, msg + 20, 0);
    w32(c, msg + 24, 0);
  }
};

// What the Quit stand-in throws: the program ends there.
struct QuitCalled {};

inline void stub_quit(EngineGuest& g) {
  g.stub_at(service::kQuit, [](CpuContext&) { throw QuitCalled{}; });
}

}  // namespace recomp::engine::testing
