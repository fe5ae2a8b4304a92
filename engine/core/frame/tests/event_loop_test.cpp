// The event loop's dispatch, packets and loopback, the read-ahead ring of GetEngineMilliseconds,
// and how the journal starts.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/frame/tests/frame_guest.h"
#include "engine/platform/events/events.h"
#include "engine/utilities/message/message.h"

namespace recomp::engine::testing {
namespace {

using Strings = std::vector<std::string>;

TEST(PushedEvents, SeventyPushesDropTheFirstSixWithTheirDataAndReportOncePerOverflow) {
  FrameGuest g;
  const uint32_t event = g.alloc(SystemEvent::kSize);
  const auto push = [&](int32_t k) {
    const uint32_t block = g.call_c<uint32_t>(at::kAllocateGeneralMemory, 4);
    g.words(event, {static_cast<uint32_t>(k), event_type::kKey, static_cast<uint32_t>(k), 1, 4, block});
    g.call_c(at::kPushEngineEvent, event);
  };
  for (int32_t k = 1; k <= 70; ++k) push(k);
  const Strings overflow = {"pushed events overflowed\n"};
  EXPECT_EQ(g.printed_on(kConsole), overflow);
  EXPECT_EQ(g.general_blocks(), 64);  // the six dropped took their data with them
  EXPECT_EQ(g.engine_event().value, 7);

  push(71);  // fits again: the next overflow is reported anew
  EXPECT_EQ(g.printed_on(kConsole), overflow);
  push(72);
  EXPECT_EQ(g.printed_on(kConsole), (Strings{overflow[0], overflow[0]}));
  EXPECT_EQ(g.engine_event().value, 9);
}

TEST(EngineMilliseconds, KeysReadOnTheWayAreHandledByTheNextLoopInOrder) {
  FrameGuest g;
  g.queue(500, event_type::kKey, 65, 1);
  g.queue(505, event_type::kKey, 66, 1);
  g.queue(510, event_type::kKey, 65, 0);
  g.times = {700, 720};
  EXPECT_EQ(g.call_c<int32_t>(at::kGetEngineMilliseconds), 700);
  EXPECT_TRUE(g.seen.empty());

  g.queue(715, event_type::kCharacter, 'a');  // came later: handled after the three
  EXPECT_EQ(g.event_loop(), 720);
  EXPECT_EQ(g.seen, (Strings{"key 65 1 @500", "key 66 1 @505", "key 65 0 @510", "char 97"}));
}

TEST(EventLoop, EachEventReachesItsHandlerAndItsDataIsFreed) {
  FrameGuest g;
  g.queue(7, event_type::kMouse, 3, -4);
  g.queue(8, event_type::kJoystickAxis, 1, 9);
  g.queue(9, event_type::kConsoleText, 0, 0, std::string("map one\0", 8));
  g.queue(10, event_type::kKey, 13, 1);
  g.times = {900};
  EXPECT_EQ(g.event_loop(), 900);
  EXPECT_EQ(g.seen, (Strings{"mouse 3 -4 @7", "axis 1 9 @8", "key 13 1 @10"}));
  EXPECT_EQ(g.queued_commands(), "map one\n");
  EXPECT_EQ(g.general_blocks(), 0);
}

TEST(EventLoop, AnEventTypeAboveSixIsFatal) {
  FrameGuest g;
  g.queue(42, 7, 0);
  EXPECT_EQ(described(g.report_of([&] { g.event_loop(); })), "0: bad event type at 42");
}

TEST(EventLoop, PacketsGoToTheServerWhileItRunsElseToTheClient) {
  struct Case {
    const char* name;
    const char* server_running;
    std::string bytes;
    int32_t length;  // -1: the data's own
    Strings seen, printed;
  };
  const Case cases[] = {
      {"client", "0", "abcd", -1, {"client packet 16-35 \"abcd\""}, {}},
      {"server", "1", "abcd", -1, {"server packet 16-35 \"abcd\""}, {}},
      {"sender only", "0", "", 20, {"client packet 16-35 \"\""}, {}},
      {"shorter than a sender", "0", "", 19, {}, {"oversize packet\n"}},
      {"one byte over the message", "1", std::string(49153, 'x'), -1, {}, {"oversize packet\n"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    FrameGuest g;
    g.set(kServerRunningVariable, k.server_running);
    g.queue_packet(16, k.bytes, k.length);
    g.times = {50};
    EXPECT_EQ(g.event_loop(), 50);
    EXPECT_EQ(g.seen, k.seen);
    EXPECT_EQ(g.printed_on(kConsole), k.printed);
    EXPECT_EQ(g.general_blocks(), 0);
  }
}

TEST(EventLoop, APacketIsDroppedExactlyWhenItsDrawIsBelowTheDropShare) {
  constexpr uint32_t kSeed = 12345;
  constexpr int kPackets = 12;
  for (const char* share : {"0", "-1", "0.5"}) {
    SCOPED_TRACE(share);
    FrameGuest g;
    g.set(kPacketDropVariable, share);
    w32(g.c, kPacketDropSeed, kSeed);
    // The draws the loop is expected to make, on a seed of our own.
    const uint32_t seed = g.alloc(4);
    w32(g.c, seed, kSeed);
    const bool drawing = std::string(share) == "0.5";
    Strings expected;
    for (int k = 0; k < kPackets; ++k) {
      g.queue_packet(static_cast<uint8_t>(k), "p");
      if (!drawing || g.call_c<double>(at::kRandomFraction, seed) >= 0.5)
        expected.push_back("client packet " + std::to_string(k) + "-" + std::to_string(k + 19) + " \"p\"");
    }
    g.times = {50};
    g.event_loop();
    EXPECT_EQ(g.seen, expected);
    EXPECT_EQ(r32(g.c, kPacketDropSeed), drawing ? r32(g.c, seed) : kSeed);  // no draw at all below the share
    if (drawing) {
      EXPECT_GT(expected.size(), 0u);
      EXPECT_LT(expected.size(), static_cast<size_t>(kPackets));
    }
    EXPECT_EQ(g.general_blocks(), 0);
  }
}

TEST(EventLoop, LoopbackPacketsFollowTheEventsAndWithoutAServerTheServersAreDiscarded) {
  for (const char* running : {"0", "1"}) {
    SCOPED_TRACE(running);
    FrameGuest g;
    g.set(kServerRunningVariable, running);
    g.loopback[0] = {{1, "to client"}};
    g.loopback[1] = {{2, "to server"}, {3, "again"}};
    g.queue(5, event_type::kKey, 65, 1);
    g.times = {60};
    EXPECT_EQ(g.event_loop(), 60);
    Strings expected = {"key 65 1 @5", "client packet 1-20 \"to client\""};
    if (std::string(running) == "1") {
      expected.push_back("server packet 2-21 \"to server\"");
      expected.push_back("server packet 3-22 \"again\"");
    }
    EXPECT_EQ(g.seen, expected);
    EXPECT_TRUE(g.loopback[1].empty());  // read either way
  }
}

TEST(RunServerPacket, TimingThreePrintsTheServersTime) {
  for (const char* timing : {"1", "3"}) {
    FrameGuest g;
    g.set(kTimingVariable, timing);
    g.clock = 100;
    g.clock_step = 4;
    const uint32_t sender = g.alloc(20), message = g.alloc(MessageBuffer::kSize);
    g.call_c(at::kInitMessageBuffer, message, g.put_text("hello"), 64);
    w32(g.c, message + MessageBuffer::kCurSize, 5);
    w8(g.c, sender, 9);
    g.call_c(at::kRunServerPacket, sender, message);
    EXPECT_EQ(g.seen, Strings{"server packet 9-0 \"hello\""});
    EXPECT_EQ(g.printed_on(kConsole), std::string(timing) == "3" ? Strings{"packet 4 ms\n"} : Strings{}) << timing;
  }
}

TEST(EventJournal, StartsFromTheVariableAsTheCommandLineLeftIt) {
  struct Case {
    const char* mode;
    Strings printed;
    bool files;     // both journal files open
    int32_t after;  // the variable afterwards
  };
  const Case cases[] = {
      {"0", {}, false, 0},
      {"1", {"recording journal\n"}, true, 1},
      {"2", {"replaying the journal\n", "no journal\n"}, false, 0},  // nothing to replay
      {"3", {"no journal\n"}, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    FrameGuest g;
    g.set(kEventJournalVariable, k.mode);
    g.call_c(at::kInitEventJournal);
    EXPECT_EQ(g.seen, Strings{"ApplyStartupSettings journal"});
    EXPECT_EQ(g.printed_on(kConsole), k.printed);
    EXPECT_EQ(g.integer(kEventJournalVariable), k.after);
    EXPECT_EQ(r32(g.c, kEventJournalFile) != 0, k.files);
    EXPECT_EQ(r32(g.c, kDataJournalFile) != 0, k.files);
    EXPECT_EQ(std::filesystem::exists(g.folder / "ev.journal"), k.files);
    EXPECT_EQ(std::filesystem::exists(g.folder / "data.journal"), k.files);
  }
}

}  // namespace
}  // namespace recomp::engine::testing
