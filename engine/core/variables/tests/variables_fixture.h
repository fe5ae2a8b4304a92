#pragma once
// The engine fixture with a command line of the test's choosing and readers of variable records.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/testing/engine_guest.h"

namespace recomp::engine::testing {

namespace at {
inline constexpr uint32_t kGetCommandArgCount = 0x42cb50;
inline constexpr uint32_t kGetCommandArg = 0x42cb60;
inline constexpr uint32_t kFind = 0x42ed20;
inline constexpr uint32_t kValue = 0x42ed60;
inline constexpr uint32_t kString = 0x42ed80;
inline constexpr uint32_t kComplete = 0x42eda0;
inline constexpr uint32_t kGet = 0x42ee00;
inline constexpr uint32_t kValidate = 0x42efe0;
inline constexpr uint32_t kSetWithForce = 0x42f030;
inline constexpr uint32_t kSet = 0x42f2a0;
inline constexpr uint32_t kSetNumber = 0x42f2c0;
inline constexpr uint32_t kReset = 0x42f330;
inline constexpr uint32_t kResetRestricted = 0x42f350;
inline constexpr uint32_t kExecute = 0x42f380;
inline constexpr uint32_t kToggle = 0x42f400;
inline constexpr uint32_t kSetCommand = 0x42f460;
inline constexpr uint32_t kSetClientText = 0x42f560;
inline constexpr uint32_t kSetServerText = 0x42f5a0;
inline constexpr uint32_t kSetSaved = 0x42f5e0;
inline constexpr uint32_t kResetCommand = 0x42f620;
inline constexpr uint32_t kAdd = 0x42f650;
inline constexpr uint32_t kSubtract = 0x42f700;
inline constexpr uint32_t kMultiply = 0x42f7b0;
inline constexpr uint32_t kWriteConfiguration = 0x42f860;
inline constexpr uint32_t kList = 0x42f900;
inline constexpr uint32_t kRestoreDefaults = 0x42fa40;
inline constexpr uint32_t kBuildInfoText = 0x42fad0;
inline constexpr uint32_t kInit = 0x42fb20;
inline constexpr uint32_t kIsFileSystemInitialised = 0x42fc00;
}  // namespace at

using V = ConsoleVariable;

class VariableGuest : public EngineGuest {
 public:
  VariableGuest() {
    stub_at(at::kGetCommandArgCount, [this](CpuContext& g) {
      g.eax = static_cast<uint32_t>(line_.size());
      ret(g);
    });
    stub_at(at::kGetCommandArg, [this](CpuContext& g) {
      const uint32_t index = arg(g, 1);
      g.eax = index < line_.size() ? line_[index] : kEmptyText;
      ret(g);
    });
  }

  // The words the argument stand-ins serve, the command's name first.
  void typed(const std::vector<std::string>& line) {
    line_.clear();
    for (const std::string& w : line) line_.push_back(put_text(w));
  }

  uint32_t get(const std::string& name, const std::string& default_text, uint32_t flags) {
    return call_c<uint32_t>(at::kGet, put_text(name), put_text(default_text), flags);
  }
  uint32_t set(const std::string& name, const std::string& value, int32_t force) {
    return call_c<uint32_t>(at::kSetWithForce, put_text(name), put_text(value), force);
  }
  uint32_t find(const std::string& name) { return call_c<uint32_t>(at::kFind, put_text(name)); }
  // Runs a command handler on the given words.
  void command(uint32_t handler, const std::vector<std::string>& line) {
    typed(line);
    call_c(handler);
  }

  std::string name_of(uint32_t v) { return text_or_none(r32(c, v + V::kName)); }
  std::string text_of(uint32_t v) { return text_or_none(r32(c, v + V::kText)); }
  std::string default_of(uint32_t v) { return text_or_none(r32(c, v + V::kDefaultText)); }
  std::string pending_of(uint32_t v) { return text_or_none(r32(c, v + V::kPendingText)); }
  uint32_t flags_of(uint32_t v) { return r32(c, v + V::kFlags); }
  int32_t modified_of(uint32_t v) { return word(v + V::kModified); }
  int32_t changes_of(uint32_t v) { return word(v + V::kChangeCount); }
  double value_of(uint32_t v) { return ldf(c, v + V::kFloat); }
  int32_t integer_of(uint32_t v) { return word(v + V::kInteger); }
  uint32_t modified_flags() { return r32(c, kModifiedVariableFlags); }
  int32_t count() { return word(kVariableCount); }

  // The names along the variable list, newest first.
  std::vector<std::string> list() {
    std::vector<std::string> out;
    for (uint32_t v = r32(c, kVariableList); v != 0 && out.size() <= 1100; v = r32(c, v + V::kNext))
      out.push_back(name_of(v));
    return out;
  }

  // What was printed on the console, then forgotten.
  std::vector<std::string> take_console() {
    std::vector<std::string> out = printed_on(kConsole);
    printed.clear();
    return out;
  }

 private:
  std::string text_or_none(uint32_t address) { return address == 0 ? "<none>" : text_at(address); }
  std::vector<uint32_t> line_;
};

}  // namespace recomp::engine::testing
