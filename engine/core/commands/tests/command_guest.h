#pragma once
// The engine fixture with the command buffer started, recording commands, and stand-ins for the
// routines past the alias step of a line's dispatch (variables, the two modules, the server).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/commands/commands.h"
#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/testing/engine_guest.h"
#include "engine/utilities/message/message.h"

namespace recomp::engine::testing {

// The routines at their engine addresses.
inline constexpr uint32_t kRunWaitAt = 0x42c410;
inline constexpr uint32_t kInitBufferAt = 0x42c440;
inline constexpr uint32_t kAppendAt = 0x42c460;
inline constexpr uint32_t kInsertAt = 0x42c4b0;
inline constexpr uint32_t kExecuteTextAt = 0x42c540;
inline constexpr uint32_t kExecuteBufferAt = 0x42c590;
inline constexpr uint32_t kScriptFileAt = 0x42c690;
inline constexpr uint32_t kVariableTextAt = 0x42c740;
inline constexpr uint32_t kPrintArgumentsAt = 0x42c780;
inline constexpr uint32_t kSetAliasAt = 0x42c7c0;
inline constexpr uint32_t kAliasCommandAt = 0x42c8a0;
inline constexpr uint32_t kWriteAliasesAt = 0x42cab0;
inline constexpr uint32_t kArgCountAt = 0x42cb50;
inline constexpr uint32_t kArgAt = 0x42cb60;
inline constexpr uint32_t kArgLineAt = 0x42cb80;
inline constexpr uint32_t kTokenizeAt = 0x42cc30;
inline constexpr uint32_t kAddCommandAt = 0x42cd30;
inline constexpr uint32_t kRemoveCommandAt = 0x42cdd0;
inline constexpr uint32_t kCompleteAt = 0x42ce30;
inline constexpr uint32_t kExecuteLineAt = 0x42cec0;
inline constexpr uint32_t kListCommandsAt = 0x42cfd0;
inline constexpr uint32_t kRegisterAt = 0x42d040;
inline constexpr uint32_t kBeginRedirectAt = 0x42d0a0;
inline constexpr uint32_t kEndRedirectAt = 0x42d0d0;

// Callees of other folders, at their addresses.
inline constexpr uint32_t kClientGameCommandAt = 0x41d400;
inline constexpr uint32_t kForwardAt = 0x4209e0;
inline constexpr uint32_t kMatchWildcardAt = 0x42d950;
inline constexpr uint32_t kGetVariableStringAt = 0x42ed80;
inline constexpr uint32_t kVariableCommandAt = 0x42f380;
inline constexpr uint32_t kPrintToFileAt = 0x430bc0;
inline constexpr uint32_t kGameCommandAt = 0xd0000070;  // assigned: the image's address is not known

class CommandGuest : public EngineGuest {
 public:
  CommandGuest();

  // The arguments of the current line.
  std::vector<std::string> args();
  // Registers name with a handler that records the arguments of each line it runs in ran.
  uint32_t add_recorder(const std::string& name);
  std::vector<std::vector<std::string>> ran;

  // Which dispatch steps past the aliases a line reached, with its argument 0: "variable",
  // "client", "game", "forward". Each answers its answer_* (non-zero: the line was taken).
  std::vector<std::string> offered;
  int32_t answer_variable = 0, answer_client = 0, answer_game = 0;
  // Points the client's or the server's running variable at a record with that integer.
  void set_running(uint32_t pointer_at, int32_t value);

  void add(const std::string& name, uint32_t handler) { call_c(kAddCommandAt, put_text(name), handler); }
  void line(const std::string& text) { call_c(kExecuteLineAt, put_text(text)); }
  void tokenize(const std::string& text) { call_c(kTokenizeAt, put_text(text)); }
  void append(const std::string& text) { call_c(kAppendAt, put_text(text)); }
  void insert(const std::string& text) { call_c(kInsertAt, put_text(text)); }
  void run(int32_t elapsed) { call_c(kExecuteBufferAt, elapsed); }
  std::string queued();
  int32_t wait_count() { return word(kCommandWaitCount); }

  // Blocks of the tracked heap's command tag.
  int32_t command_blocks();
};

}  // namespace recomp::engine::testing
