// The engine frame behind the real frame override: its pacing by event time, the time step, the
// server-only switch, the configuration save, the statistics, and an error inside a frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/frame/tests/frame_guest.h"
#include "modules/crt/api.h"
#include "runtime/testing/test_guest.h"

namespace recomp::engine::testing {
namespace {

using Strings = std::vector<std::string>;

class Frames : public FrameGuest {
 public:
  Frames() {
    use_engine_frame();
    w32(c, kPreviousFrameTime, 1000);
    now = 1000;
  }
  // The frame times of n frames, each after the one before.
  std::vector<int32_t> frame_times(int n) {
    std::vector<int32_t> out;
    for (int k = 0; k < n; ++k) {
      run_frame();
      out.push_back(word(kFrameTime));
    }
    return out;
  }
  // What the frames passed to the server: "server frame N".
  Strings server_steps() {
    Strings out;
    for (const std::string& s : seen)
      if (s.starts_with("server frame")) out.push_back(s);
    return out;
  }
  // An unforced change, as typed.
  void type_set(uint32_t global, const std::string& value) {
    call_c(at::kSetVariableWithForce, r32(c, variable(global) + ConsoleVariable::kName), put_text(value), 0);
  }
};

TEST(Frame, TheCapSetsTheShortestFrameInEventTime) {
  struct Case {
    const char* name;
    const char *cap, *cap_off, *server_only;
    int32_t shortest;
  };
  const Case cases[] = {
      {"cap 100", "100", "0", "0", 10},  {"cap 0", "0", "0", "0", 1},
      {"cap switched off", "100", "1", "0", 1},
      {"server only", "100", "0", "1", 1},  // a server-only engine ignores the cap
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Frames g;
    g.set(kFrameRateCapVariable, k.cap);
    g.set(kFrameRateCapOffVariable, k.cap_off);
    g.set(kServerOnlyVariable, k.server_only);
    // A timer that moves one millisecond every fourth reading.
    for (uint32_t t = 1000; t < 1200; ++t) g.times.insert(g.times.end(), {t, t, t, t});
    int32_t previous = 1000;
    for (const int32_t t : g.frame_times(8)) {
      EXPECT_GE(t - previous, k.shortest);
      EXPECT_LE(t - previous, k.shortest + 1);  // and not much longer: the wait ends when it may
      previous = t;
    }
    EXPECT_GE(g.word(kMeasuredFrameTime), k.shortest);
    EXPECT_EQ(g.word(kFrameNumber), 8);
  }
}

TEST(Frame, TimeGoingBackwardsRestartsTheWaitFromTheNewTime) {
  Frames g;
  g.times = {900, 900, 901, 901};
  g.run_frame();
  EXPECT_EQ(g.word(kFrameTime), 901);
  EXPECT_EQ(g.word(kPreviousFrameTime), 901);
  EXPECT_EQ(g.word(kMeasuredFrameTime), 1);
  EXPECT_EQ(g.server_steps(), Strings{"server frame 1"});
}

TEST(ComputeFrameTime, TheStepFollowsTheSwitchesAndIsClamped) {
  struct Case {
    const char* name;
    const char *fixed, *scale, *server_only, *server_running;
    int32_t msec, step;
    Strings printed;
  };
  const Case cases[] = {
      {"fixed", "50", "1", "0", "1", 7, 50, {}},
      {"fixed over a stall", "50", "1", "0", "0", 3000, 50, {}},
      {"half", "0", "0.5", "0", "0", 7, 3, {}},
      {"half of one", "0", "0.5", "0", "0", 1, 1, {}},
      {"scale 0 leaves it", "0", "0", "0", "0", 7, 7, {}},
      {"below one", "0", "1", "0", "0", -5, 1, {}},
      {"stall, local server", "0", "1", "0", "1", 1000, 200, {}},
      {"stall, remote server's client", "0", "1", "0", "0", 1000, 1000, {}},
      {"longer stall, remote", "0", "1", "0", "0", 6000, 5000, {}},
      {"stall, server only", "0", "1", "1", "1", 1000, 1000, {"server frame 1000 ms\n"}},
      {"short, server only", "0", "1", "1", "1", 500, 500, {}},
      {"longer stall, server only", "0", "1", "1", "1", 6000, 5000, {"server frame 6000 ms\n"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    FrameGuest g;
    g.set(kFixedFrameTimeVariable, k.fixed);
    g.set(kTimeScaleVariable, k.scale);
    g.set(kServerOnlyVariable, k.server_only);
    g.set(kServerRunningVariable, k.server_running);
    EXPECT_EQ(g.call_c<int32_t>(at::kComputeFrameTime, k.msec), k.step);
    EXPECT_EQ(g.printed_on(kConsole), k.printed);
  }
}

TEST(Frame, AStallReachesTheServerAndTheClientClamped) {
  struct Case {
    const char* name;
    const char *server_only, *server_running;
    Strings seen;
  };
  const Case cases[] = {
      {"local server", "0", "1", {"server frame 200", "client frame 200"}},
      {"remote server", "0", "0", {"server frame 1000", "client frame 1000"}},
      {"server only", "1", "1", {"server frame 1000"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Frames g;
    g.set(kServerOnlyVariable, k.server_only);
    g.set(kServerRunningVariable, k.server_running);
    w32(g.c, g.variable(kServerOnlyVariable) + ConsoleVariable::kModified, 0);  // as start-up leaves it
    g.times = {2000, 2001};
    g.run_frame();
    EXPECT_EQ(g.seen, k.seen);
  }
}

TEST(Frame, TheServerOnlySwitchStopsAndStartsTheClient) {
  Frames g;
  g.step = 16;
  g.type_set(kServerOnlyVariable, "1");  // waits as the pending text
  EXPECT_EQ(g.integer(kServerOnlyVariable), 0);
  g.run_frame();
  EXPECT_EQ(g.integer(kServerOnlyVariable), 1);
  EXPECT_EQ(g.called, Strings{"ShutdownClient"});
  EXPECT_EQ(g.seen, Strings{"server frame 16"});  // no client frame
  EXPECT_EQ(g.word(kConsoleLevel), 1);
  EXPECT_EQ(g.word(kConsoleQuitOnClose), 1);

  g.seen.clear();
  g.run_frame();  // the switch acts once
  EXPECT_EQ(g.called, Strings{"ShutdownClient"});

  g.type_set(kServerOnlyVariable, "0");
  g.seen.clear();
  g.run_frame();
  EXPECT_EQ(g.seen, (Strings{"server frame 16", "InitClient", "client frame 16"}));
  EXPECT_EQ(g.word(kConsoleLevel), 0);
  EXPECT_EQ(g.word(kConsoleQuitOnClose), 0);
}

TEST(Frame, AChangedConsoleWindowLevelIsShownAtTheNextFrame) {
  Frames g;
  g.step = 16;
  g.set(kConsoleWindowVariable, "2");
  g.run_frame();
  EXPECT_EQ(g.word(kConsoleLevel), 2);
  EXPECT_EQ(r32(g.c, g.variable(kConsoleWindowVariable) + ConsoleVariable::kModified), 0u);
}

TEST(Frame, TheConfigurationIsWrittenAtTheFirstFrameAfterASavedVariableChanged) {
  Frames g;
  g.step = 16;
  g.set(kConfigurationFileVariable, "my.cfg");
  g.call_c<uint32_t>(at::kGetConsoleVariable, g.put_text("sensitivity"), g.put_text("3"), 0x1);
  g.call_c(at::kSetAlias, g.put_text("hop"), g.put_text("+up\n"));  // as the alias command stores it
  w32(g.c, kModifiedVariableFlags, 0);  // as start-up leaves it
  w32(g.c, kEngineStarted, 1);
  g.run_frame();
  EXPECT_TRUE(g.opened_for_write.empty());

  g.call_c(at::kSetConsoleVariable, g.put_text("sensitivity"), g.put_text("5"));
  g.run_frame();
  EXPECT_EQ(g.opened_for_write, Strings{"my.cfg"});
  EXPECT_EQ(g.file("my.cfg"),
            "// written by the engine\n\n// bindings\n\nbind x \"jump\"\n\n// vars\n\n"
            "set sensitivity \"5\"\n\n// aliases\n\nalias hop \"+up\"\n");
  EXPECT_EQ(r32(g.c, kModifiedVariableFlags) & 1, 0u);
  g.run_frame();
  EXPECT_EQ(g.opened_for_write.size(), 1u);

  // A file that cannot be made is reported, and the change is not tried again until the next.
  g.refuse_writes = true;
  g.call_c(at::kSetConsoleVariable, g.put_text("sensitivity"), g.put_text("6"));
  g.run_frame();
  g.run_frame();
  EXPECT_EQ(g.opened_for_write.size(), 2u);
  EXPECT_EQ(g.printed_on(kConsole), Strings{"cannot write my.cfg\n"});
}

TEST(Frame, NothingIsSavedBeforeStartUpEnds) {
  Frames g;
  g.step = 16;
  g.set(kConfigurationFileVariable, "my.cfg");
  g.set(kFrameRateCapVariable, "85");
  g.run_frame();
  EXPECT_TRUE(g.opened_for_write.empty());
  EXPECT_EQ(r32(g.c, kModifiedVariableFlags) & 1, 1u);  // kept for the first frame after start-up
}

TEST(WriteConfigurationCommand, WritesTheNamedFileWithTheScriptExtension) {
  FrameGuest g;
  const uint32_t flags = 0x1 | 0x4;
  w32(g.c, kModifiedVariableFlags, flags);
  g.call_c(at::kTokenize, g.put_text("writeconfig"));
  g.call_c(at::kWriteConfigurationCommand);
  EXPECT_EQ(g.printed_on(kConsole), Strings{"usage: writeconfig <file>\n"});

  g.printed.clear();
  g.call_c(at::kTokenize, g.put_text("writeconfig mine"));
  g.call_c(at::kWriteConfigurationCommand);
  EXPECT_EQ(g.printed_on(kConsole), Strings{"writing mine.cfg\n"});
  EXPECT_EQ(g.opened_for_write, Strings{"mine.cfg"});
  EXPECT_TRUE(g.file("mine.cfg").starts_with("// written by the engine\n"));
  EXPECT_EQ(r32(g.c, kModifiedVariableFlags), flags);
}

TEST(ToggleFlagVariable, TurnsTheFlagOnOnlyWithALocalServer) {
  struct Case {
    const char *flag, *guard, *server_running;
    int32_t after;
  };
  const Case cases[] = {
      {"0", "0", "1", 1}, {"0", "0", "0", 0}, {"0", "1", "1", 0},
      {"1", "0", "0", 0}, {"1", "1", "1", 0},  // off whatever else holds
  };
  for (const Case& k : cases) {
    FrameGuest g;
    g.set(kToggledFlagVariable, k.flag);
    g.set(kToggleGuardVariable, k.guard);
    g.set(kServerRunningVariable, k.server_running);
    g.call_c(at::kToggleFlagVariable);
    EXPECT_EQ(g.integer(kToggledFlagVariable), k.after) << k.flag << k.guard << k.server_running;
  }
}

TEST(Frame, TraceCountersArePrintedInTheirOrderAndCleared) {
  Frames g;
  g.step = 16;
  const uint32_t counters[] = {kTraceCounter1, kTraceCounter2, kTraceCounter3, kTraceCounter4};
  for (uint32_t k = 0; k < 4; ++k) w32(g.c, counters[k], k + 1);
  g.run_frame();
  EXPECT_TRUE(g.printed.empty());  // the switch is off
  g.set(kTraceStatisticsVariable, "1");
  g.run_frame();
  EXPECT_EQ(g.printed_on(kConsole), Strings{"traces 1 2 3 4\n"});
  for (uint32_t counter : counters) EXPECT_EQ(g.word(counter), 0);
}

TEST(Frame, TheTimingReportSplitsTheFrame) {
  Frames g;
  g.step = 16;
  g.set(kTimingVariable, "1");
  g.clock = 100;
  g.clock_step = 10;  // before events 100, server 110, client events 120, client 130, after 140
  w32(g.c, kGameFrameTime, 3);
  w32(g.c, kFrontEndTime, 2);
  w32(g.c, kBackEndTime, 1);
  g.run_frame();
  EXPECT_EQ(g.printed_on(kConsole), Strings{"frame 0: 30 all, 7 sv, 20 ev, 7 cl, 3 gm, 2 fe, 1 be\n"});
}

TEST(Frame, TheFrameRateIsTakenOverTheLastSixteenFrames) {
  Frames g;
  g.step = 16;
  g.set(kFrameRateVariable, "1");
  g.clock_step = 20;  // GetMilliseconds: a frame every 20 ms
  g.f64(kFrameDurations, 99.0);  // slot 0 lies outside the ring
  g.run_frame();
  EXPECT_FLOAT_EQ(ldf(g.c, kFrameRate), 0.0f);  // the first duration from time 0 is 0 seconds
  for (int k = 0; k < 16; ++k) g.run_frame();
  EXPECT_FLOAT_EQ(ldf(g.c, kFrameRate), 50.0f);
  EXPECT_EQ(g.word(kFrameRatePosition), 1);
  EXPECT_EQ(load<double>(g.c, kFrameDurations), 99.0);
  EXPECT_NEAR(load<double>(g.c, kFrameDurations + 8 * 16), 0.02, 1e-6);
}

// A report inside the server frame ends the frame through the real overrides; the next one runs.
TEST(Frame, AnErrorInAFrameEndsItAndTheNextFrameRunsNormally) {
  Frames g;
  g.step = 16;
  int frame = 0;
  g.on_server_frame = [&](CpuContext& c) {
    if (++frame != 2) return;
    c.ebx = c.esi = c.edi = 0xBAD;
    c.ebp = c.esp - 0x40;
    c.fpu_control = 0x7F;
    recomp::call_c(c, at::kReportError, 1, g.put_text("%s"), g.put_text("boom"));
  };
  g.c.ebx = 0x11, g.c.esi = 0x22, g.c.edi = 0x33, g.c.ebp = 0x44;
  const auto registers = [&] {
    return std::vector<uint32_t>{g.c.esp, g.c.ebx, g.c.ebp, g.c.esi, g.c.edi, g.c.fpu_control};
  };
  const auto before = registers();
  g.run_frame();
  EXPECT_EQ(g.word(kFrameNumber), 1);

  g.seen.clear();
  uint32_t result = 1;
  const std::string out = recomp::testing::capture_stdout([&] { result = g.run_frame(); });
  EXPECT_EQ(result, 0u);
  EXPECT_FALSE(out.empty());  // the override's notice
  EXPECT_EQ(registers(), before);
  EXPECT_EQ(g.word(kFrameNumber), 1);  // the frame did not complete
  EXPECT_EQ(g.seen, Strings{"server frame 32"});  // 16 more ms went to the first frame's client drain
  EXPECT_EQ(g.printed_on(kConsole), Strings{"ERROR: boom\n"});

  g.seen.clear();
  g.run_frame();
  EXPECT_EQ(g.word(kFrameNumber), 2);
  EXPECT_EQ(g.seen, (Strings{"server frame 16", "client frame 16"}));
}

}  // namespace
}  // namespace recomp::engine::testing
