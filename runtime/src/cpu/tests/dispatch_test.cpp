#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/src/cpu/cpu.h"
#include "runtime/src/cpu/dispatch_map.h"
#include "runtime/src/cpu/guest.h"
#include "runtime/src/cpu/stack_words.h"
#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

using testing::capture_stdout;
using testing::TestGuest;

constexpr uint32_t kCaller = 0x401234;

// Which plain native ran last.
thread_local std::string ran;
void top_native(CpuContext&) { ran = "top native"; }
void low_native(CpuContext&) { ran = "low native"; }
void thunk_handler(CpuContext&) { ran = "thunk"; }

template <int N>
void numbered(CpuContext& c) {
  c.eax = N;
}
constexpr GuestFn kNumbered[] = {&numbered<0>, &numbered<1>, &numbered<2>, &numbered<3>};

// The map must answer exactly like a plain hash map, including for keys that collide and for
// addresses it doesn't hold.
TEST(DispatchMap, FindsWhatAReferenceMapFinds) {
  std::mt19937 rng(7);
  std::vector<DispatchEntry> entries;
  std::unordered_map<uint32_t, GuestFn> reference;
  for (int i = 0; i < 20000; ++i) {
    // Few distinct high bits and 16-byte steps, so many keys share hash prefixes.
    const uint32_t address = 0x401000 + 16 * (rng() % 60000);
    const GuestFn fn = kNumbered[rng() % 4];
    entries.push_back({address, fn});
    reference[address] = fn;  // a later duplicate replaces an earlier one
  }
  // The key is the low 32 bits; an entry without a function is not an entry.
  entries.push_back({0x1'0000'0000ull | 0x0BAD0000u, kNumbered[2]});
  reference[0x0BAD0000u] = kNumbered[2];
  entries.push_back({0x0BAD0010u, nullptr});
  entries.push_back({0, kNumbered[3]});
  reference[0] = kNumbered[3];

  const DispatchMap map = build_dispatch_map(entries);
  EXPECT_EQ(map.size(), reference.size());
  for (const auto& [address, fn] : reference) ASSERT_EQ(map.find(address), fn) << std::hex << address;
  for (uint32_t a = 0x401000 - 64; a < 0x401000 + 16 * 60000 + 64; a += 4) {
    if (reference.contains(a)) continue;
    ASSERT_EQ(map.find(a), nullptr) << std::hex << a;
  }
  EXPECT_EQ(map.find(0x0BAD0010u), nullptr);
  EXPECT_EQ(map.find(0xFFFFFFFFu), nullptr);

  EXPECT_TRUE(build_dispatch_map({}).empty());
  EXPECT_EQ(build_dispatch_map({}).find(0), nullptr);
  EXPECT_EQ(DispatchMap().find(0x401000), nullptr);
}

TEST(Dispatch, TargetRangesAndTheirStops) {
  struct Case {
    const char* what;
    bool top_native_installed;
    uint32_t target;
    uint32_t caller;
    const char* runs;  // or nullptr
    const char* stop;  // or nullptr
  };
  const Case cases[] = {
      {"last native address", true, 0xEFFFFFFFu, kCaller, "top native", nullptr},
      {"last native address, absent", false, 0xEFFFFFFFu, kCaller, nullptr,
       "no recompiled code at 0xefffffff, called from 0x401234: discovery missed it"},
      {"absent beside a present one", true, 0x00000010u, 0x0000ABCDu, nullptr,
       "no recompiled code at 0x00000010, called from 0xabcd: discovery missed it"},
      {"first thunk", false, 0xF0000000u, kCaller, "thunk", nullptr},
      {"thunk without handler", false, 0xF0000001u, kCaller, nullptr, "the runtime doesn't have MissingCall yet"},
      {"index past the table", false, 0xF0000002u, kCaller, nullptr, "no import thunk at 0xf0000002 (2 thunks)"},
      {"last address", false, 0xFFFFFFFFu, kCaller, nullptr, "no import thunk at 0xffffffff (2 thunks)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestGuest g;
    if (k.top_native_installed) g.install({raw_entry(0xEFFFFFFFu, &top_native), raw_entry(0x20, &low_native)});
    g.thunk("PresentCall", &thunk_handler);
    g.thunk("MissingCall");
    g.words(g.c.esp, {k.caller});
    ran.clear();
    if (k.stop) {
      EXPECT_STOP(dispatch_indirect(g.c, k.target), k.stop);
    } else {
      dispatch_indirect(g.c, k.target);
      EXPECT_EQ(ran, k.runs);
    }
  }
}

TEST(Dispatch, EmptyMapStopsWithTheCaller) {
  TestGuest g;
  g.words(g.c.esp, {0x12001A40u});
  EXPECT_STOP(dispatch_indirect(g.c, 0x401000),
              "no recompiled code at 0x00401000, called from 0x12001a40: discovery missed it");
}

TEST(Dispatch, ImportLogFollowsTheFilter) {
  struct Case {
    uint8_t import_log;
    std::optional<std::string> filter;
    bool logged;
  };
  const Case cases[] = {
      {0, std::nullopt, false}, {1, std::nullopt, true}, {1, "", true},
      {1, "Sleep", true},       {1, "eepE", true},       {1, "Heap", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.filter) + " log " + std::to_string(k.import_log));
    TestGuest g;
    int calls = 0;
    const uint32_t thunk = g.thunk("SleepEx", [&](CpuContext&) { ++calls; });
    g.c.import_log = k.import_log;
    g.c.import_filter = k.filter;
    g.words(g.c.esp, {0x4C0A10u, 0x3E8u, 0u, 0xFFFFFFFFu, 0x77u});
    const std::string out = capture_stdout([&] { dispatch_indirect(g.c, thunk); });
    EXPECT_EQ(out, k.logged ? "SleepEx [3e8, 0, ffffffff] from 0x4c0a10\n" : "");
    EXPECT_EQ(calls, 1);
  }
}

TEST(Dispatch, ImportLogLineComesBeforeTheMissingHandlerStop) {
  TestGuest g;
  const uint32_t thunk = g.thunk("MissingCall");
  g.c.import_log = 1;
  g.words(g.c.esp, {kCaller, 1, 2, 3});
  const std::string out = capture_stdout([&] {
    EXPECT_STOP(dispatch_indirect(g.c, thunk), "the runtime doesn't have MissingCall yet");
  });
  EXPECT_EQ(out, "MissingCall [1, 2, 3] from 0x401234\n");
}

// A watched export: arguments that are pointer-like at entry are dumped after the call, even
// when the call overwrote its argument words.
class WatchedCall : public ::testing::Test {
 protected:
  void SetUp() override {
    target = g.stub([this](CpuContext& c) {
      ++calls;
      std::printf("inside %d\n", calls);
      w32(c, c.esp + 4, 0);  // the call reuses its argument words
      w32(c, c.esp + 12, 0x70000000u);
      w32(c, 0x00400000u, 0x1000u + calls);
      w32(c, 0x00400020u, 0xABCu);   // ninth word: shown
      w32(c, 0x00400024u, 0xDEADu);  // tenth word: not shown
      w32(c, 0x3F800004u, 0x55u);
      c.eax = 0xBEEF0000u + calls;
      c.top = 11;  // only the value modulo 8 counts
      c.st[3] = 2.5 * calls;
    });
    g.c.watch[target] = "Widget::update";
  }
  void seed_arguments() {
    g.words(g.c.esp, {kCaller,
                      0x00400000u,  // pointer-like: the lower bound counts
                      0x70000000u,  // not pointer-like: the stack base doesn't
                      0x3F800000u,  // 1.0f, also pointer-like
                      0x003FFFFFu, 0xC0490FDBu,
                      0x20000010u,  // pointer-like but sixth: not collected
                      0u, 0x11111111u});
  }

  TestGuest g;
  uint32_t target = 0;
  int calls = 0;
};

TEST_F(WatchedCall, PrintsTheFirstThreeCallsThenGoesStraightThrough) {
  const std::string args =
      "Widget::update(400000, 70000000, 3f800000, 3fffff, c0490fdb, 20000010, 0) floats "
      "(0.000, 158456325028528675187087900672.000, 1.000, 0.000, -3.142, 0.000, 0.000)\n";
  const char* st0[] = {"2.5000", "5.0000", "7.5000"};
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    seed_arguments();
    const std::string out = capture_stdout([&] { dispatch_indirect(g.c, target); });
    const std::string d = std::to_string(n);
    EXPECT_EQ(out, args + "inside " + d + "\n" +                             //
                       "  = eax beef000" + d + " st0 " + st0[n - 1] + " top 3\n" +  //
                       "    [400000]: 100" + d + " 0 0 0 0 0 0 0 abc\n" +    //
                       "    [3f800000]: 0 55 0 0 0 0 0 0 0\n");
    EXPECT_EQ(g.c.watch_counts[target], static_cast<uint32_t>(n));
  }
  seed_arguments();
  EXPECT_EQ(capture_stdout([&] { dispatch_indirect(g.c, target); }), "inside 4\n");
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(g.c.watch_counts[target], 4u);
}

TEST_F(WatchedCall, ACountAtItsLimitStaysSilent) {
  g.c.watch_counts[target] = UINT32_MAX;
  seed_arguments();
  EXPECT_EQ(capture_stdout([&] { dispatch_indirect(g.c, target); }), "inside 1\n");
  EXPECT_EQ(g.c.watch_counts[target], UINT32_MAX);
}

TEST_F(WatchedCall, OtherTargetsAreNotCounted) {
  int other_calls = 0;
  const uint32_t other = g.stub([&](CpuContext&) { ++other_calls; });
  seed_arguments();
  EXPECT_EQ(capture_stdout([&] { dispatch_indirect(g.c, other); }), "");
  EXPECT_EQ(other_calls, 1);
  EXPECT_FALSE(g.c.watch_counts.contains(other));
}

TEST(TraceEntry, CountsEntriesAndReportsTheWatchedFunction) {
  TestGuest g;
  const std::string long_text(100, 'a');
  g.text(0x20000000u, long_text);
  // Latin-1 characters take two bytes in UTF-8: the cut is at 80 characters, not bytes.
  g.text(0x00400000u, std::string(50, '\xE9') + std::string(50, 'x'));
  g.words(g.c.esp, {0x4A0B0Cu, 0x20000000u, 0x70000000u, 0x00400000u, 0x003FFFFFu, 0x6FFFFFFFu, 0x20000000u});

  g.c.watched_function = 0x42E850u;
  EXPECT_EQ(capture_stdout([&] { trace_entry(g.c, 0x401000u); }), "");
  const std::string out = capture_stdout([&] {
    trace_entry(g.c, 0x42E850u);
    trace_entry(g.c, 0x42E850u);
  });
  std::string e_acutes;
  for (int i = 0; i < 50; ++i) e_acutes += "\xC3\xA9";
  const std::string line = "game error from 0x4a0b0c: " + std::string(80, 'a') + " | 0x70000000 | " +
                           e_acutes + std::string(30, 'x') + " | 0x3fffff | \n";
  EXPECT_EQ(out, line + line);
  EXPECT_EQ(g.c.entry_counts[0x401000u], 1u);
  EXPECT_EQ(g.c.entry_counts[0x42E850u], 2u);

  g.c.watched_function.reset();
  EXPECT_EQ(capture_stdout([&] { trace_entry(g.c, 0x42E850u); }), "");
  EXPECT_EQ(g.c.entry_counts[0x42E850u], 3u);
}

// A clock that only moves when a handler moves it, and counts its reads.
thread_local uint64_t clock_now = 0;
thread_local int clock_reads = 0;
uint64_t fake_clock() {
  ++clock_reads;
  return clock_now;
}

class ImportProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = set_import_clock(&fake_clock);
    clock_now = 0;
    clock_reads = 0;
  }
  void TearDown() override { set_import_clock(previous); }
  MonotonicClock previous = nullptr;
  TestGuest g;
};

TEST_F(ImportProfile, ProfileOffNeverReadsTheClock) {
  const uint32_t thunk = g.thunk("Quick", +[](CpuContext&) { clock_now += 5; });
  dispatch_indirect(g.c, thunk);
  dispatch_indirect(g.c, thunk);
  EXPECT_EQ(clock_reads, 0);
  EXPECT_TRUE(import_times.empty());
}

TEST_F(ImportProfile, ProfileOnRecordsCallsAndTimeAroundEachHandler) {
  const uint32_t first = g.thunk("First", +[](CpuContext&) { clock_now += 700; });
  const uint32_t second = g.thunk("Second", +[](CpuContext&) { clock_now += 40; });
  g.c.profile = 1;
  dispatch_indirect(g.c, second);
  dispatch_indirect(g.c, first);
  dispatch_indirect(g.c, second);
  EXPECT_EQ(clock_reads, 6);
  ASSERT_EQ(import_times.size(), 2u);
  EXPECT_EQ(import_times[0].calls, 1u);
  EXPECT_EQ(import_times[0].nanoseconds, 700u);
  EXPECT_EQ(import_times[1].calls, 2u);
  EXPECT_EQ(import_times[1].nanoseconds, 80u);
}

TEST(StackWords, FormatsAndScansWords) {
  TestGuest g;
  const uint32_t esp = g.c.esp;
  g.words(esp, {0x0u, 0x1Fu, 0x8000ABCDu});
  EXPECT_EQ(format_stack_words(g.c, esp, 0, 3), (std::vector<std::string>{"0", "1f", "8000abcd"}));
  EXPECT_EQ(format_stack_words(g.c, esp, 1, 2), (std::vector<std::string>{"1f"}));

  g.words(esp, {kCaller, 0x003FFFFFu, 0x00400000u, 0x6FFFFFFFu, 0x70000000u, 0x11000010u, 0x00500000u});
  EXPECT_EQ(scan_guest_backtrace(g.c, esp, 1, 5), (std::vector<uint32_t>{0x00400000u, 0x6FFFFFFFu, 0x11000010u}));
}

TEST(StackWords, AddressesWrapAtTheTopOfTheSpace) {
  TestGuest g;
  g.words(0xFFFFFFF0u, {0x1u, 0x2u, 0x3u, 0x4u});
  g.words(0x0u, {0x00500000u, 0x00600000u});
  EXPECT_EQ(scan_guest_backtrace(g.c, 0xFFFFFFF0u, 5, 5), (std::vector<uint32_t>{0x00600000u}));
  EXPECT_EQ(format_stack_words(g.c, 0xFFFFFFF0u, 3, 6), (std::vector<std::string>{"4", "500000", "600000"}));
}

TEST(StackWords, FloatsHaveThreeDecimals) {
  const uint32_t words[] = {0x3F800000u, 0xC0490FDBu, 0x0u, 0x3A83126Fu};  // 1, -pi, 0, 0.001
  EXPECT_EQ(format_guest_floats(words, 4), "1.000, -3.142, 0.000, 0.001");
  EXPECT_EQ(format_guest_floats(words, 0), "");
}

}  // namespace
}  // namespace recomp
