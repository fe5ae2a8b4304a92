// The event journal with real files: a recorded run replays with the same events, data and times;
// a damaged journal ends the engine with the read error.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/frame/tests/frame_guest.h"
#include "engine/platform/events/events.h"
#include "engine/utilities/message/message.h"

namespace recomp::engine::testing {
namespace {

using Strings = std::vector<std::string>;

struct Drains {
  std::vector<int32_t> times;  // what each drain and the clock gave
  Strings seen;
  std::string commands;
};

FrameGuest& start_journal(FrameGuest& g, const char* mode) {
  g.set(kEventJournalVariable, mode);
  g.call_c(at::kInitEventJournal);
  g.seen.clear();
  return g;
}

// Two frames' drains and a clock reading between them, with keys, a typed line and a packet.
Drains scripted_run(FrameGuest& g, bool feed) {
  Drains run;
  if (feed) {
    g.queue(100, event_type::kKey, 65, 1);
    g.queue(101, event_type::kConsoleText, 0, 0, std::string("echo hi\0", 8));
    g.queue_packet(5, "data");
    g.times = {1000};
  }
  run.times.push_back(g.event_loop());
  if (feed) {
    g.queue(1010, event_type::kCharacter, 'q');
    g.times = {1016, 1020};
  }
  run.times.push_back(g.event_loop());
  run.times.push_back(g.call_c<int32_t>(at::kGetEngineMilliseconds));
  run.seen = g.seen;
  run.commands = g.queued_commands();
  return run;
}

class Journal : public ::testing::Test {
 protected:
  Journal() {
    static int serial = 0;
    folder = std::filesystem::temp_directory_path() /
             ("engine_journal_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
              std::to_string(++serial) + "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(folder);
  }
  ~Journal() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  Drains record() {
    FrameGuest g(folder);
    start_journal(g, "1");
    return scripted_run(g, true);
  }  // the files close with the fixture
  std::string journal() {
    std::ifstream in(folder / "ev.journal", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The event journal with these bytes; the data journal beside it, which replay opens too.
  void rewrite(const std::string& bytes) {
    std::ofstream(folder / "ev.journal", std::ios::binary | std::ios::trunc) << bytes;
    std::ofstream(folder / "data.journal", std::ios::binary | std::ios::app).flush();
  }

  std::filesystem::path folder;
};

TEST_F(Journal, ARecordedRunReplaysWithTheSameEventsDataAndTimes) {
  const Drains recorded = record();
  EXPECT_EQ(recorded.times, (std::vector<int32_t>{1000, 1016, 1020}));
  EXPECT_EQ(recorded.seen, (Strings{"key 65 1 @100", "client packet 5-24 \"data\"", "char 113"}));
  EXPECT_EQ(recorded.commands, "echo hi\n");
  // Each event as it was in memory, then its data: four events and three empty ones.
  EXPECT_EQ(journal().size(), 7 * 24 + 8 + 24u);

  FrameGuest g(folder);
  start_journal(g, "2");
  g.times = {5, 6, 7};  // the system's clock is not asked
  const Drains replayed = scripted_run(g, false);
  EXPECT_EQ(replayed.times, recorded.times);
  EXPECT_EQ(replayed.seen, recorded.seen);
  EXPECT_EQ(replayed.commands, recorded.commands);
  EXPECT_TRUE(g.imports.of("timeGetTime").empty());
  EXPECT_EQ(g.general_blocks(), 0);
}

TEST_F(Journal, ATruncatedJournalEndsWithTheReadErrorAtItsFirstShortRecord) {
  record();
  const std::string whole = journal();
  struct Case {
    const char* name;
    size_t keep;
    Strings seen;  // handled before the error
    std::string commands;
  };
  const Case cases[] = {
      {"inside the first event", 10, {}, ""},
      {"inside the typed line's data", 24 + 24 + 3, {"key 65 1 @100"}, ""},
      {"inside the packet's event", 24 + 24 + 8 + 20, {"key 65 1 @100"}, "echo hi\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    rewrite(whole.substr(0, k.keep));
    FrameGuest g(folder);
    start_journal(g, "2");
    EXPECT_EQ(described(g.report_of([&] { g.event_loop(); })), "0: journal read failed");
    EXPECT_EQ(g.seen, k.seen);
    EXPECT_EQ(g.queued_commands(), k.commands);
  }
}

TEST_F(Journal, ARecordedLengthNoEventHasIsTheReadErrorNotAnAllocation) {
  for (const uint32_t length : {0x7FFFFFFFu, 0xFFFFFFFFu, 49173u}) {
    SCOPED_TRACE(length);
    std::string record(24, '\0');
    const uint32_t words[6] = {100, event_type::kPacket, 0, 0, length, 0x12345678};
    std::memcpy(record.data(), words, sizeof words);
    rewrite(record + std::string(64, 'x'));
    FrameGuest g(folder);
    start_journal(g, "2");
    const int32_t blocks = g.general_blocks();
    const std::string trace = g.trace_of([&] { g.event_loop(); });
    EXPECT_NE(trace.find("a recorded data length of " + std::to_string(static_cast<int32_t>(length)) +
                         " is a read error"),
              std::string::npos)
        << trace;
    ASSERT_FALSE(g.called.empty());
    EXPECT_EQ(g.called.back(), "ShowSystemErrorAndExit: journal read failed");
    EXPECT_EQ(g.general_blocks(), blocks);
  }
  // The largest event the engine makes still replays.
  std::string record(24, '\0');
  const uint32_t words[6] = {100, event_type::kPacket, 0, 0, 49172, 0};
  std::memcpy(record.data(), words, sizeof words);
  rewrite(record + std::string(49172, 'x'));
  FrameGuest g(folder);
  start_journal(g, "2");
  EXPECT_EQ(described(g.report_of([&] { g.event_loop(); })), "0: journal read failed");  // then the end
  EXPECT_EQ(g.seen, Strings{"client packet 120-120 \"" + std::string(49152, 'x') + "\""});
}

}  // namespace
}  // namespace recomp::engine::testing
