#pragma once
// The engine's fixture with stand-ins for the log file's routines, and console variables made at
// the globals that printing reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/testing/engine_guest.h"

namespace recomp::engine::testing {

inline constexpr uint32_t kPrintMessageAt = 0x42d110;
inline constexpr uint32_t kPrintDeveloperMessageAt = 0x42d2a0;
inline constexpr uint32_t kPrintDebuggerMessageAt = 0x42d2f0;
inline constexpr uint32_t kReportErrorAt = 0x42d340;
inline constexpr uint32_t kQuitAt = 0x42d4e0;
inline constexpr uint32_t kCopyStringAt = 0x42d740;
inline constexpr uint32_t kPrintInfoTextAt = 0x42d790;
inline constexpr uint32_t kFindSubstringAt = 0x42d880;
inline constexpr uint32_t kMatchWildcardAt = 0x42d950;

inline constexpr uint32_t kRunFrameAt = 0x42e850;
inline constexpr uint32_t kSetPureArchiveListAt = 0x432500;
inline constexpr uint32_t kShutdownServerAt = 0x4467c0;
inline constexpr uint32_t kShowSystemErrorAndExitAt = 0x457f40;
inline constexpr uint32_t kOpenFileForAppendUncheckedAt = 0x430100;
inline constexpr uint32_t kWriteToFileAt = 0x430b00;
inline constexpr uint32_t kSetFileUnbufferedAt = 0x42fc10;
inline constexpr uint32_t kIsFileSystemInitialisedAt = 0x42fc00;
inline constexpr uint32_t kShutdownFileSystemAt = 0x42eb60;

class Printing : public EngineGuest {
 public:
  Printing() {
    // (name) -> handle: records the name, runs on_open, answers open_handle.
    stub_at(kOpenFileForAppendUncheckedAt, [this](CpuContext& g) {
      opened.push_back(text_at(arg(g, 1)));
      if (on_open) on_open(g);
      g.eax = open_handle;
      ret(g);
    });
    // (buffer, length, handle) -> length
    stub_at(kWriteToFileAt, [this](CpuContext& g) {
      const uint32_t length = arg(g, 2);
      written.push_back({arg(g, 3), std::string(reinterpret_cast<const char*>(guest_span(g, arg(g, 1), length)), length)});
      g.eax = length;
      ret(g);
    });
    stub_at(kSetFileUnbufferedAt, [this](CpuContext& g) {
      unbuffered.push_back(arg(g, 1));
      g.eax = 0;
      ret(g);
    });
    stub_at(kIsFileSystemInitialisedAt, [this](CpuContext& g) {
      g.eax = file_system_started ? 1 : 0;
      ret(g);
    });
    // Recorded among the routines a report reaches.
    stub_at(kShutdownFileSystemAt, [this](CpuContext& g) {
      called.push_back("ShutdownFileSystem");
      ret(g);
    });
  }

  // A console variable record holding value, its pointer stored at global.
  uint32_t variable(uint32_t global, int32_t value) {
    const uint32_t record = alloc(ConsoleVariable::kSize);
    std::memset(guest_span(c, record, ConsoleVariable::kSize), 0, ConsoleVariable::kSize);
    w32(c, record + ConsoleVariable::kInteger, static_cast<uint32_t>(value));
    w32(c, global, record);
    return record;
  }
  void set(uint32_t record, int32_t value) { w32(c, record + ConsoleVariable::kInteger, static_cast<uint32_t>(value)); }

  void print(const std::string& message) { call_c(kPrintMessageAt, put_text("%s"), put_text(message)); }

  struct Write {
    uint32_t handle;
    std::string bytes;
    bool operator==(const Write&) const = default;
  };
  std::vector<std::string> opened;
  std::function<void(CpuContext&)> on_open;
  uint32_t open_handle = 3;
  std::vector<Write> written;
  std::vector<uint32_t> unbuffered;
  bool file_system_started = true;
};

}  // namespace recomp::engine::testing
