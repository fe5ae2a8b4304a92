// WindowsMain's start and main loop, InitPlatform and the millisecond clock, each called at its
// engine address with stand-ins around it.
#include "engine/platform/startup/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/platform/imports.h"
#include "engine/platform/startup/tests/startup_guest.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kWindowsMainAt = 0x459030;
constexpr uint32_t kInitPlatformAt = 0x458c10;
constexpr uint32_t kGetMillisecondsAt = 0x45a670;
constexpr uint32_t kInitEngineAt = 0x42e0b0;
constexpr uint32_t kRestartInputAt = 0x458bf0;
constexpr uint32_t kRestartNetworkAt = 0x458c00;
constexpr uint32_t kWindowProcedureAt = 0x45f490;

// The multimedia clock behind timeGetTime: time, moved on by step at every reading.
class ClockGuest : public StartupGuest {
 public:
  ClockGuest() {
    import_at(import_slot::kTimeGetTime, "timeGetTime", [this](CpuContext& g) {
      ++readings;
      g.eax = time;
      time += step;
      ret(g);
    });
  }
  uint32_t time = 0, step = 0;
  int readings = 0;
};

TEST(Clock, CountsFromTheFirstReadingAndWraps) {
  ClockGuest g;
  g.install({kGetMilliseconds});  // the fixture has a fake clock there
  g.time = 0xfffffff0;
  EXPECT_EQ(g.call_c<int32_t>(kGetMillisecondsAt), 0);
  EXPECT_EQ(g.readings, 2);  // the base, then the time
  g.time = 0x10;
  EXPECT_EQ(g.call_c<int32_t>(kGetMillisecondsAt), 0x20);
  EXPECT_EQ(g.readings, 3);  // the base is kept
  g.time = 0xfffffff0 + 0x80000000u;
  EXPECT_EQ(g.call_c<int32_t>(kGetMillisecondsAt), INT32_MIN);
}

// ---- InitPlatform ----

TEST(Platform, StartsInOrderAndPublishesTheSystem) {
  StartupGuest g;
  w32(g.c, kInstanceHandle, 0x400000);
  g.call_c(kInitPlatformAt);
  EXPECT_EQ(g.log, (std::vector<std::string>{"timeBeginPeriod 1", "GetVersionExA 10174264", "IdentifyProcessor",
                                             "GetUserLoginName", "LoadLibraryA input.dll"}));
  EXPECT_EQ(g.word(kVersionRecord), 148);
  const std::vector<EngineGuest::Command> commands = g.registered_commands();
  const auto has = [&](const std::string& name, uint32_t handler) {
    for (const EngineGuest::Command& k : commands)
      if (k.name == name) return k.handler == handler;
    return false;
  };
  EXPECT_TRUE(has("inrestart", kRestartInputAt));
  EXPECT_TRUE(has("netrestart", kRestartNetworkAt));
  EXPECT_EQ(g.variable_text("osmajor"), "4");
  EXPECT_EQ(g.variable_text("osminor"), "10");
  EXPECT_EQ(g.variable_text("instance"), "4194304");
  EXPECT_EQ(g.variable_text("winproc"), std::to_string(kWindowProcedureAt));
  EXPECT_EQ(g.variable_text("username"), "player");
  // The input start closes the platform start.
  EXPECT_EQ(g.printed_on(kConsole).back(), "input ready");
}

TEST(Platform, TheSystemFamilyLooksAtTheBuildsLowHalfOnly) {
  struct Case {
    uint32_t platform, build;
    const char* family;
  };
  const Case cases[] = {
      {1, 1998, "os-c"}, {1, 0xabcd07ce, "os-c"}, {1, 0xffff, "os-c"},  {1, 1997, "os-b"},
      {1, 0x000107cd, "os-b"}, {1, 1111, "os-b"}, {1, 1110, "os-a"}, {1, 0x10000, "os-a"},
      {2, 0, "os-nt"},   {3, 5000, "os-other"}, {7, 1998, "os-other"},
  };
  for (const Case& k : cases) {
    StartupGuest g;
    g.platform = k.platform;
    g.build = k.build;
    g.call_c(kInitPlatformAt);
    EXPECT_EQ(g.variable_text("os"), k.family) << k.platform << " " << k.build;
  }
}

TEST(Platform, AnUnusableSystemEndsTheEngine) {
  struct Case {
    uint32_t answer, major, platform;
    const char* message;
  };
  const Case cases[] = {
      {0, 4, 1, "no version"}, {1, 3, 1, "version too old"}, {1, 0, 2, "version too old"}, {1, 5, 0, "no platform"}};
  for (const Case& k : cases) {
    StartupGuest g;
    g.version_answer = k.answer;
    g.major = k.major;
    g.platform = k.platform;
    EXPECT_THROW(g.call_c(kInitPlatformAt), Reported) << k.message;
    EXPECT_EQ(g.called.back(), std::string("ShowSystemErrorAndExit: ") + k.message);
    EXPECT_EQ(g.variable_text("osmajor"), "");
  }
}

// The image's tables, as the fixture writes them: index entry k for code k, and the targets in an
// order of the test's own, so that only the tables lead to a block.
struct ProcessorTables {
  static constexpr uint32_t kBlocks[8] = {0x458e5d, 0x458e46, 0x458e2f, 0x458e18,
                                          0x458e01, 0x458dea, 0x458dd3, 0x458dbc};
  explicit ProcessorTables(StartupGuest& g) : g(g) {
    for (uint32_t k = 0; k < 8; ++k) w32(g.c, kProcessorJumpTable + 4 * k, kBlocks[k]);
    for (uint32_t code = 0; code <= kLastProcessorCode; ++code) w8(g.c, kProcessorCodeIndex + code, 0);
  }
  void lead(uint32_t code, uint32_t entry) { w8(g.c, kProcessorCodeIndex + code, static_cast<uint8_t>(entry)); }
  StartupGuest& g;
};

TEST(Platform, ADetectedProcessorIsNamedThroughTheImagesTables) {
  struct Case {
    uint32_t code, entry;
    const char* text;
  };
  const Case cases[] = {{1, 7, "cpu-a"}, {2, 6, "cpu-b"},  {5, 5, "cpu-c"},  {16, 4, "cpu-d"},
                        {33, 3, "cpu-e"}, {34, 2, "cpu-f"}, {48, 1, "cpu-g"}, {0, 7, "cpu-a"}};
  for (const Case& k : cases) {
    StartupGuest g;
    ProcessorTables tables(g);
    tables.lead(k.code, k.entry);
    g.processor_code = k.code;
    g.call_c(kInitPlatformAt);
    EXPECT_EQ(g.variable_text("cpu"), k.text) << k.code;
    EXPECT_EQ(g.variable_value("cpucode"), k.code);
    const std::vector<std::string> printed = g.printed_on(kConsole);
    ASSERT_GE(printed.size(), 2u);
    EXPECT_EQ(printed[0], "detecting processor\n");
    EXPECT_EQ(printed[1], std::string(k.text) + "\n");
  }
}

TEST(Platform, AProcessorCodeWithoutATextIsFatal) {
  for (const uint32_t code : {49u, 0xffffffffu, 12u}) {
    StartupGuest g;
    ProcessorTables tables(g);  // every code up to 48 leads to entry 0: the report's block
    g.processor_code = code;
    const Reported r = g.report_of([&] { g.call_c(kInitPlatformAt); });
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text, "bad processor " + std::to_string(static_cast<int32_t>(code)));
  }
}

TEST(Platform, AnUnknownTargetInTheTableStops) {
  StartupGuest g;
  ProcessorTables tables(g);
  w32(g.c, kProcessorJumpTable + 4 * 3, 0x458e00);
  tables.lead(20, 3);
  g.processor_code = 20;
  EXPECT_STOP(g.call_c(kInitPlatformAt),
              "the jump table at 0x00458fd8 leads to 0x00458e00 (entry 3), which is no branch known here");
}

TEST(Platform, ATypedProcessorIsOneOfSixKeywordsOrCodeZero) {
  struct Case {
    const char* typed;
    uint32_t code;
  };
  const Case cases[] = {{"K33", 33}, {"k34", 34}, {"k48", 48}, {"K35", 35}, {"k16", 16}, {"CPU-A", 0}, {"fast", 0}};
  for (const Case& k : cases) {
    StartupGuest g;
    g.call_c(service::kSetConsoleVariable, g.put_text("cpu"), g.put_text(k.typed));
    g.call_c(kInitPlatformAt);
    EXPECT_EQ(g.variable_value("cpucode"), k.code) << k.typed;
    EXPECT_EQ(g.variable_text("cpu"), k.typed);
    std::vector<std::string> expected = {"processor named\n"};
    if (std::string(k.typed) == "fast") expected.push_back("unknown processor fast\n");
    expected.push_back(std::string(k.typed) + "\n");
    std::vector<std::string> printed = g.printed_on(kConsole);
    printed.resize(std::min(printed.size(), expected.size()));
    EXPECT_EQ(printed, expected) << k.typed;
    for (const std::string& line : g.log) EXPECT_NE(line, "IdentifyProcessor");
  }
}

// ---- WindowsMain ----

// WindowsMain's surroundings: a console class that does not register (so no console is made), a
// stand-in InitEngine, and a frame body that counts the passes and ends the run at the one after
// last_pass.
class MainGuest : public ClockGuest {
 public:
  MainGuest() {
    slot(import_slot::kLoadIcon, "LoadIconA", 2, nullptr);
    slot(import_slot::kLoadCursor, "LoadCursorA", 2, nullptr);
    import_at(import_slot::kRegisterClass, "RegisterClassA", [this](CpuContext& g) {
      log.push_back("RegisterClassA");
      g.eax = 0;  // not registered: no console is made
      ret(g, 4);
    });
    slot(import_slot::kStartupKernelCall, "kernel32 0x4d50c8", 1, nullptr);
    slot(import_slot::kSleep, "Sleep", 1, nullptr);
    stub_at(kInitEngineAt, [this](CpuContext& g) {
      log.push_back("InitEngine");
      command_line = text_at(arg(g, 1));
      if (on_init) on_init(g);
      ret(g);
    });
    frame = [this](CpuContext& g) {
      ++passes;
      log.push_back("frame " + std::to_string(passes));
      if (on_pass) on_pass(g, passes);
      if (passes > last_pass) recomp::stop("the test's passes are over");
    };
  }

  void run(const std::string& line, uint32_t previous = 0) {
    EXPECT_STOP(call_std(kWindowsMainAt, 0x400000u, previous, put_text(line), 10),
                "the test's passes are over");
  }

  std::string command_line;
  std::function<void(CpuContext&)> on_init;
  std::function<void(CpuContext&, int)> on_pass;
  int passes = 0, last_pass = 3;
};

TEST(Main, APreviousInstanceEndsAtOnce) {
  MainGuest g;
  EXPECT_EQ(g.call_std<uint32_t>(kWindowsMainAt, 0x400000u, 0x500000u, g.put_text("x"), 10), 0u);
  EXPECT_TRUE(g.log.empty());
  EXPECT_EQ(g.word(kInstanceHandle), 0);
}

TEST(Main, StartsTheEngineThenRunsPassesThatAFrameErrorDoesNotEnd) {
  MainGuest g;
  g.step = 7;  // every clock reading moves 7 ms on
  w32(g.c, kConsoleLevel, 1);
  std::vector<uint32_t> stacks, control_words;
  g.on_pass = [&](CpuContext& c, int pass) {
    stacks.push_back(c.esp);
    control_words.push_back(c.fpu_control);
    if (pass != 2) return;
    // A frame that leaves registers and the rounding mode changed when its report unwinds it.
    c.ebx = 0x0bad, c.esi = 0x0bad, c.edi = 0x0bad, c.ebp = 0x0bad;
    c.fpu_control = 0xf7f;
    recomp::call_c(c, service::kReportError, 1, g.put_text("frame %d failed"), pass);
  };
  g.c.ebx = 1, g.c.esi = 2, g.c.edi = 3, g.c.ebp = 4;
  const std::string out = recomp::testing::capture_stdout([&] { g.run("+set a 1"); });
  EXPECT_EQ(g.word(kInstanceHandle), 0x400000);
  EXPECT_EQ(g.command_line, "+set a 1");
  EXPECT_EQ(g.log, (std::vector<std::string>{"LoadIconA 4194304", "LoadCursorA 0", "RegisterClassA", "kernel32 0x4d50c8 1",
                                             "InitEngine", "InitNetwork", "InitSound 1", "frame 1", "frame 2",
                                             "frame 3", "frame 4"}));
  const std::vector<std::string> printed = g.printed_on(kConsole);
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed[0], "folder C:\\GAME\n");
  EXPECT_NE(std::find(printed.begin(), printed.end(), "ERROR: frame 2 failed\n"), printed.end());
  // The error ended the second frame and the loop went on; three passes counted, 7 ms each.
  EXPECT_EQ(g.word(kMainLoopPasses), 3);
  EXPECT_EQ(g.word(kMainLoopMilliseconds), 21);
  // Each pass finds the frame as the first did.
  EXPECT_EQ(stacks, std::vector<uint32_t>(4, stacks[0]));
  EXPECT_EQ(control_words, std::vector<uint32_t>(4, control_words[0]));
  EXPECT_EQ((std::vector<uint32_t>{g.c.ebx, g.c.esi, g.c.edi, g.c.ebp}), (std::vector<uint32_t>{1, 2, 3, 4}));
  // The console was hidden once, before the loop.
  EXPECT_EQ(g.word(kConsoleLevel), 0);
}

TEST(Main, SleepsWhileMinimisedOrServerOnly) {
  for (const bool server_only : {false, true}) {
    MainGuest g;
    g.last_pass = 2;
    w32(g.c, kConsoleLevel, 1);
    if (server_only) {
      g.on_init = [&](CpuContext& c) {
        w32(c, kServerOnlyVariable, recomp::call_c<uint32_t>(c, service::kGetConsoleVariable, g.put_text("dedicated"),
                                                             g.put_text("1"), 0u));
      };
    } else {
      w32(g.c, kApplicationMinimised, 1);
    }
    g.run("");
    std::vector<std::string> loop(g.log.begin() + 7, g.log.end());
    EXPECT_EQ(loop, (std::vector<std::string>{"Sleep 5", "frame 1", "Sleep 5", "frame 2", "Sleep 5", "frame 3"}));
    // A server-only engine keeps its console.
    EXPECT_EQ(g.word(kConsoleLevel), server_only ? 1 : 0);
  }
}

TEST(Main, TheCommandLineCopyHoldsItsFirst1023Characters) {
  MainGuest g;
  g.last_pass = 0;
  std::string line;
  for (int i = 0; i < 1500; ++i) line += static_cast<char>('a' + i % 26);
  g.run(line);
  EXPECT_EQ(g.command_line, line.substr(0, 1023));
  EXPECT_EQ(g.text_at(kCommandLineCopy), line.substr(0, 1023));
}

}  // namespace
}  // namespace recomp::engine::testing
