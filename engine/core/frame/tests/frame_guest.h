#pragma once
// The engine fixture for the frame and its event loop: a scripted timeGetTime behind its import
// slot, the engine's core variables made with the real variable code, recording stand-ins for the
// server, client and loopback routines, and file routines over host files in a folder of the
// test's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/platform/testing/windows.h"
#include "engine/testing/engine_guest.h"

namespace recomp::engine::testing {

// The routines under test, at their engine addresses.
namespace at {
inline constexpr uint32_t kInitEventJournal = 0x42da40;
inline constexpr uint32_t kGetJournaledEvent = 0x42db20;
inline constexpr uint32_t kPushEngineEvent = 0x42dc40;
inline constexpr uint32_t kGetEngineEvent = 0x42dcc0;
inline constexpr uint32_t kRunServerPacket = 0x42dd20;
inline constexpr uint32_t kRunEventLoop = 0x42dd90;
inline constexpr uint32_t kGetEngineMilliseconds = 0x42e010;
inline constexpr uint32_t kToggleFlagVariable = 0x42e060;
inline constexpr uint32_t kSaveConfiguration = 0x42e650;
inline constexpr uint32_t kSaveConfigurationIfChanged = 0x42e710;
inline constexpr uint32_t kWriteConfigurationCommand = 0x42e750;
inline constexpr uint32_t kComputeFrameTime = 0x42e7c0;
inline constexpr uint32_t kRunFrame = 0x42e850;  // the frame override, with RunFrame behind it
// Natives of other folders the tests drive.
inline constexpr uint32_t kQueueSystemEvent = 0x4589a0;
inline constexpr uint32_t kAllocateGeneralMemory = 0x4392e0;
inline constexpr uint32_t kRandomFraction = 0x43bba0;
inline constexpr uint32_t kInitMessageBuffer = 0x439310;
inline constexpr uint32_t kSetConsoleVariable = 0x42f2a0;
inline constexpr uint32_t kGetConsoleVariable = 0x42ee00;
inline constexpr uint32_t kSetAlias = 0x42c7c0;
inline constexpr uint32_t kTokenize = 0x42cc30;
inline constexpr uint32_t kReportError = 0x42d340;
inline constexpr uint32_t kSetVariableWithForce = 0x42f030;
}  // namespace at

struct Event {
  int32_t time = 0, type = 0, value = 0, value2 = 0;
  std::string data;
  bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Event& e);

// A report as "code: text", to compare.
inline std::string described(const Reported& r) { return std::to_string(r.code) + ": " + r.text; }

class FrameGuest : public EngineGuest {
 public:
  explicit FrameGuest(std::filesystem::path folder = {});
  ~FrameGuest();

  // timeGetTime answers the script's next value, then the last one plus step on every call.
  std::deque<uint32_t> times;
  uint32_t now = 0;
  uint32_t step = 0;

  // What the stand-ins saw, in order: "key 65 1 @500", "char 97", "mouse 3 -4 @7", "axis 1 9 @7",
  // "server packet <sender bytes> <message>", "client packet …", "server frame 16",
  // "client frame 16", "InitClient" (ShutdownClient lands in `called`).
  std::vector<std::string> seen;
  std::function<void(CpuContext&)> on_server_frame;
  // Packets GetLoopbackPacket hands out per channel (0 client, 1 server): sender tag, bytes.
  std::deque<std::pair<uint8_t, std::string>> loopback[2];

  // The core variables, by the global that holds their pointer.
  uint32_t variable(uint32_t global) { return r32(c, global); }
  void set(uint32_t global, const std::string& value);
  int32_t integer(uint32_t global) { return word(variable(global) + ConsoleVariable::kInteger); }

  void queue(int32_t time, int32_t type, int32_t value, int32_t value2 = 0, const std::string& data = "");
  // A packet event from the sender whose 20 address bytes are tag, tag + 1, …
  void queue_packet(uint8_t tag, const std::string& bytes, int32_t length = -1);
  Event engine_event();
  int32_t event_loop() { return call_c<int32_t>(at::kRunEventLoop); }
  // One frame through the frame override, as the main loop runs it.
  uint32_t run_frame() { return call_c<uint32_t>(at::kRunFrame); }
  int32_t general_blocks();
  // The text waiting in the command buffer.
  std::string queued_commands();

  // Host files behind the file routines: the folder, and the contents of one file.
  std::filesystem::path folder;
  std::string file(const std::string& name);
  std::vector<std::string> opened_for_write;
  bool refuse_writes = false;

  Imports imports;
  MessagePump pump;

 private:
  bool own_folder_ = false;
  std::map<uint32_t, std::FILE*> open_;
  uint32_t format_buffer_ = 0;
  uint32_t open(const std::string& name, const char* mode);
  std::string sender_of(uint32_t at);
  std::string message_of(uint32_t message);
};

}  // namespace recomp::engine::testing
