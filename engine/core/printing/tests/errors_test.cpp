// ReportError end to end: the frame function's body runs behind the real frame override, a
// native in it reports, and the real longjmp override unwinds to the frame. Quit's two paths.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/printing/tests/printing_fixture.h"
#include "engine/platform/imports.h"
#include "engine/utilities/memory/memory.h"
#include "modules/crt/api.h"
#include "modules/crt/state.h"
#include "runtime/testing/test_guest.h"

namespace recomp::engine::testing {
namespace {

using Strings = std::vector<std::string>;

constexpr uint32_t kRecoveryPoint = 0xad6560;
constexpr uint32_t kEmpty = 0x500a98;
const Strings kDropCalls = {"DropToMenu", "StopClientGameAndSounds", "StartClientSubsystems"};

struct Registers {
  uint32_t esp, ebx, ebp, esi, edi, top;
  bool operator==(const Registers&) const = default;
};
Registers registers(const CpuContext& c) { return {c.esp, c.ebx, c.ebp, c.esi, c.edi, c.top & 7}; }

// A native that reports (code, "%s", text) and would go on afterwards; what the fatal report
// hands ShowSystemErrorAndExit, and the lists SetPureArchiveList is given.
class Errors : public Printing {
 public:
  Errors() {
    reporter = stub([this](CpuContext& c) {
      recomp::call_c(c, kReportErrorAt, code, put_text("%s"), put_text(message));
      ++went_on;
      ret(c);
    });
    stub_at(kShowSystemErrorAndExitAt, [this](CpuContext& c) {
      shown.push_back({arg(c, 1), text_at(arg(c, 2))});
      called.push_back("ShowSystemErrorAndExit");
      throw Reported{0, text_at(arg(c, 2))};
    });
    stub_at(kSetPureArchiveListAt, [this](CpuContext& c) {
      pure_lists.push_back(arg(c, 1));
      ret(c);
    });
    // The frame clobbers what the recovery must restore, then calls the reporter.
    frame = [this](CpuContext& c) {
      c.ebx = c.esi = c.edi = 0xBAD;
      c.ebp = c.esp - 0x40;
      fpush(c, 2.0);
      recomp::call_c(c, reporter);
      ++went_on;
    };
    c.ebx = 0x11, c.esi = 0x22, c.edi = 0x33, c.ebp = 0x44;
    clock = 1000;
  }

  // One frame as the main loop runs it: its result, or -1 when a fatal report ended it.
  int64_t RunFrame() {
    try {
      return call_c<uint32_t>(kRunFrameAt);
    } catch (const Reported&) {
      return -1;
    }
  }
  // One frame with a report of this code; the frame's "back to the main loop" line, if any.
  std::string frame_reporting(int32_t c_code, std::string text = "boom") {
    code = c_code;
    message = std::move(text);
    return recomp::testing::capture_stdout([&] { result = RunFrame(); });
  }

  struct Shown {
    uint32_t format;
    std::string message;
    bool operator==(const Shown&) const = default;
  };
  uint32_t reporter = 0;
  int32_t code = 1;
  std::string message = "boom";
  int went_on = 0;
  int64_t result = 0;
  std::vector<Shown> shown;
  std::vector<uint32_t> pure_lists;
};

const std::string kBackToTheLoop = "Com_Error: back to the main loop\n";

TEST(ReportError, EachCodeInAFrame) {
  struct Case {
    int32_t code;
    Strings printed, called;
  };
  const Strings fatal = {"ShutdownClient", "ShutdownServer: server stopped for good: boom", "ShutdownFileSystem",
                         "ShowSystemErrorAndExit"};
  Strings drop = {"ShutdownServer: server stopped: boom"};
  drop.insert(drop.end(), kDropCalls.begin(), kDropCalls.end());
  for (const Case& k : {Case{1, {"ERROR: boom\n"}, drop}, Case{2, {}, kDropCalls}, Case{0, {}, fatal},
                        Case{5, {}, fatal}}) {
    Errors g;
    const Registers before = registers(g.c);
    const std::string out = g.frame_reporting(k.code);
    EXPECT_EQ(g.printed_on(kConsole), k.printed) << k.code;
    EXPECT_EQ(g.called, k.called) << k.code;
    EXPECT_EQ(g.pure_lists, std::vector<uint32_t>{kEmpty}) << k.code;
    EXPECT_EQ(g.went_on, 0) << k.code;  // neither the reporter nor the frame went on
    EXPECT_EQ(g.text_at(kErrorMessageBuffer), "boom");
    if (k.code == 1 || k.code == 2) {
      EXPECT_EQ(g.result, 0) << k.code;
      EXPECT_EQ(registers(g.c), before) << k.code;
      EXPECT_EQ(out, kBackToTheLoop);
      EXPECT_EQ(g.word(kErrorInProgress), 0) << k.code;
      EXPECT_TRUE(g.shown.empty());
    } else {
      EXPECT_EQ(g.result, -1) << k.code;
      EXPECT_EQ(out, "");
      EXPECT_EQ(g.word(kErrorInProgress), 1) << k.code;  // a fatal path never clears it
      EXPECT_EQ(g.shown, (std::vector<Errors::Shown>{{kTextFormat, "boom"}})) << k.code;
    }
  }
}

TEST(ReportError, TheFifthOfReportsLessThan100MsApartIsFatal) {
  for (const bool pause : {false, true}) {
    Errors g;
    g.clock_step = 99;
    for (int i = 1; i <= 5; ++i) {
      if (pause && i == 5) g.clock += 1;  // 100 ms after the fourth
      g.called.clear();
      g.frame_reporting(1);
      const bool fatal = i == 5 && !pause;
      EXPECT_EQ(g.result, fatal ? -1 : 0) << i << pause;
      EXPECT_EQ(g.called.back(), fatal ? "ShowSystemErrorAndExit" : "StartClientSubsystems") << i << pause;
    }
    EXPECT_EQ(g.word(kErrorRepeatCount), pause ? 0 : 4);
  }
}

TEST(ReportError, TheFatalVariableMakesADropFatal) {
  Errors g;
  const uint32_t fatal = g.variable(kErrorsFatalVariable, 0);
  g.frame_reporting(1);
  EXPECT_EQ(g.result, 0);
  g.clock += 1000;
  g.set(fatal, 1);
  g.frame_reporting(1);
  EXPECT_EQ(g.result, -1);
  EXPECT_EQ(g.shown, (std::vector<Errors::Shown>{{kTextFormat, "boom"}}));
}

TEST(ReportError, AReportDuringAReportShowsTheFirstMessage) {
  Errors g;
  g.stub_at(kShutdownServerAt, [&](CpuContext& c) {
    call_c(c, kReportErrorAt, 1, g.put_text("%s"), g.put_text("second"));
    ret(c);
  });
  g.frame_reporting(1, "first");
  EXPECT_EQ(g.result, -1);
  EXPECT_EQ(g.shown, (std::vector<Errors::Shown>{{kErrorDuringErrorFormat, "first"}}));
  EXPECT_EQ(g.pure_lists.size(), 2u);
}

TEST(ReportError, ADropOutsideAnyFrameOrScopeEndsAsAFatalReport) {
  Errors g;
  g.code = 1;
  ASSERT_EQ(overrides::error_recovery_depth, 0u);
  // Under RECOMP_TRACE, but not as in a frame as trace_of runs it.
  std::optional<Reported> report;
  setenv("RECOMP_TRACE", "1", 1);
  const std::string trace =
      recomp::testing::capture_stdout([&] { report = fw::testing::report_of([&] { g.call_c(g.reporter); }); });
  unsetenv("RECOMP_TRACE");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->code, 0);
  EXPECT_EQ(report->text, "boom");
  EXPECT_EQ(g.went_on, 0);
  EXPECT_EQ(g.called, (Strings{"ShutdownClient", "ShutdownServer: server stopped for good: boom", "ShutdownFileSystem",
                               "ShowSystemErrorAndExit"}));
  EXPECT_EQ(g.shown, (std::vector<Errors::Shown>{{kTextFormat, "boom"}}));
  EXPECT_TRUE(g.printed_on(kConsole).empty());
  EXPECT_EQ(trace, "  vorn2.exe: ReportError: code 1 outside any frame ended as a fatal report\n");
}

TEST(ReportError, ADropInsideTheStartUpScopeReturnsMinusOneThere) {
  Errors g;
  crt::SetJmpScope scope(g.c, kRecoveryPoint);
  const uint32_t esp = g.c.esp;
  EXPECT_EQ(scope.run([&] { g.call_c(g.reporter); }), -1);
  EXPECT_EQ(g.c.esp, esp);
  EXPECT_EQ(g.went_on, 0);
  EXPECT_EQ(g.called.front(), "ShutdownServer: server stopped: boom");
  EXPECT_EQ(g.word(kErrorInProgress), 0);
}

// Quit's end: ExitProcess through the C runtime's exit.
struct Exited {
  uint32_t code;
};

class Quitting : public Errors {
 public:
  Quitting() {
    const uint32_t slot = alloc(4);
    w32(c, slot, thunk("kernel32.dll!ExitProcess", recomp::testing::HostFn([](CpuContext& g) { throw Exited{arg(g, 1)}; })));
    crt::set_import_slot(c, crt::Module::Engine, "kernel32.dll!ExitProcess", slot);
    w32(c, import_slot::kTimeEndPeriod, thunk("winmm.dll!timeEndPeriod", recomp::testing::HostFn([this](CpuContext& g) {
                                    called.push_back("timeEndPeriod " + std::to_string(arg(g, 1)));
                                    g.eax = 0;
                                    ret(g, 4);
                                  })));
    for (const auto& [address, name] :
         {std::pair{uint32_t{0x4575c0}, "ShutdownInput"}, {uint32_t{0x45f1b0}, "DestroySystemConsole"}})
      stub_at(address, [this, name](CpuContext& g) {
        called.push_back(name);
        ret(g);
      });
  }
  // The exit code, or -1 when Quit came back.
  int64_t quit() {
    try {
      call_c(kQuitAt);
    } catch (const Exited& e) {
      return e.code;
    }
    return -1;
  }
};

TEST(Quit, ShutsTheEngineDownUnlessAnErrorIsInProgressAndAlwaysEndsTheProcess) {
  for (const bool error : {false, true}) {
    Quitting g;
    const uint32_t block = call_c<uint32_t, kAllocateMemory>(g.c, 100, memory_tag::kCommands);
    ASSERT_NE(block, 0u);
    if (error) w32(g.c, kErrorInProgress, 1);
    EXPECT_EQ(g.quit(), 0) << error;
    Strings expected = {"timeEndPeriod 1", "ShutdownInput", "DestroySystemConsole"};
    if (!error) expected.insert(expected.begin(), {"ShutdownServer: quitting", "ShutdownClient", "ShutdownFileSystem"});
    EXPECT_EQ(g.called, expected) << error;
    const uint32_t head = kMemoryTagLists + MemoryBlockHeader::kSize * memory_tag::kCommands;
    EXPECT_EQ(r32(g.c, head + MemoryBlockHeader::kNext), head) << error;  // the heap released
  }
}

}  // namespace
}  // namespace recomp::engine::testing
