// Tests of the command text buffer and its executor at their engine addresses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/commands/tests/command_guest.h"

namespace recomp::engine::testing {
namespace {

using Lines = std::vector<std::vector<std::string>>;

TEST(CommandBuffer, AppendStopsShortOfTheLastByteWhileInsertMayFillIt) {
  CommandGuest g;
  g.append(std::string(100, 'a'));
  g.append(std::string(8192 - 100, 'b'));  // would make exactly 8,192
  EXPECT_EQ(g.queued(), std::string(100, 'a'));
  EXPECT_EQ(g.printed_on(kConsole), std::vector<std::string>{"command buffer full\n"});
  g.append(std::string(8191 - 100, 'b'));
  EXPECT_EQ(g.queued().size(), 8191u);

  CommandGuest h;
  h.append(std::string(100, 'a'));
  h.insert(std::string(8192 - 101, 'c'));  // with its line feed: exactly 8,192
  EXPECT_EQ(h.queued(), std::string(8091, 'c') + "\n" + std::string(100, 'a'));
  EXPECT_TRUE(h.printed.empty());
  h.insert("");  // one more byte, the line feed, does not fit
  EXPECT_EQ(h.queued().size(), 8192u);
  EXPECT_EQ(h.printed_on(kConsole), std::vector<std::string>{"no room to insert\n"});
}

TEST(CommandBuffer, LinesEndAtLineBreaksAndAtSemicolonsOutsideQuotes) {
  const struct {
    const char* queued;
    Lines lines;
  } rows[] = {
      {"rec a;rec b", {{"rec", "a"}, {"rec", "b"}}},
      {"rec \"a;b\" c", {{"rec", "a;b", "c"}}},            // ';' after one quote
      {"rec x\"y;z", {{"rec", "x", "y;z"}}},                // odd: no split, the quote runs to the end
      {"rec \"a\";rec b", {{"rec", "a"}, {"rec", "b"}}},    // even: split
      {"rec \"open\nrec b", {{"rec", "open"}, {"rec", "b"}}},  // a line feed ends an open quote
      {"rec \"open\rrec b", {{"rec", "open"}, {"rec", "b"}}},
      {"rec a\r\nrec b\n", {{"rec", "a"}, {"rec", "b"}}},  // CR LF: the empty line between runs nothing
      {";;rec a;", {{"rec", "a"}}},
  };
  for (const auto& r : rows) {
    CommandGuest g;
    g.add_recorder("rec");
    g.append(r.queued);
    g.run(0);
    EXPECT_EQ(g.ran, r.lines) << r.queued;
    EXPECT_TRUE(g.offered.empty()) << r.queued;  // empty lines reach no dispatch step
    EXPECT_EQ(g.queued(), "") << r.queued;
  }
}

TEST(CommandBuffer, InsertedTextRunsFirstAndTextAppendedByALineRunsInTheSameCall) {
  CommandGuest g;
  g.add_recorder("rec");
  const uint32_t more = g.put_text("rec appended\n");
  g.add("more", g.stub([&](CpuContext& c) {
    g.ran.push_back({"more"});
    recomp::call_c(c, kAppendAt, more);
    ret(c);
  }));
  g.append("rec b\nmore\n");
  g.insert("rec a");
  EXPECT_EQ(g.queued(), "rec a\nrec b\nmore\n");
  g.run(0);
  EXPECT_EQ(g.ran, (Lines{{"rec", "a"}, {"rec", "b"}, {"more"}, {"rec", "appended"}}));
}

TEST(CommandBuffer, AWaitLeavesTheRestQueuedForTheNextCall) {
  CommandGuest g;
  g.add_recorder("rec");
  g.add("wait", kRunWaitAt);
  g.append("rec a;wait;rec b\nrec c");
  g.run(0);
  EXPECT_EQ(g.ran, (Lines{{"rec", "a"}}));
  EXPECT_EQ(g.queued(), "rec b\nrec c");
  g.run(0);
  EXPECT_EQ(g.ran, (Lines{{"rec", "a"}, {"rec", "b"}, {"rec", "c"}}));
  EXPECT_EQ(g.wait_count(), 0);

  // The count the command sets: its argument with exactly one, else 1.
  const struct {
    const char* line;
    int32_t count;
  } rows[] = {{"wait", 1}, {"wait 5", 5}, {"wait -2", -2}, {"wait 7 8", 1}, {"wait x", 0}};
  for (const auto& r : rows) {
    g.line(r.line);
    EXPECT_EQ(g.wait_count(), r.count) << r.line;
  }
}

TEST(CommandBuffer, ALongerWaitIsChargedTheElapsedTimeOfEachCall) {
  const struct {
    int32_t wait;
    std::vector<int32_t> elapsed;
    std::vector<int32_t> left;  // the counter after each call
    int32_t runs_at;            // the call that runs the queue, -1: none
  } rows[] = {
      {5, {0, 2, 2, 0, 0}, {5, 3, 1, 0, 0}, 4},  // remaining 1 counts as a plain wait
      {3, {3}, {0}, 0},
      {3, {4}, {0}, 0},
      {-4, {0}, {0}, 0},
      {1, {100, 0}, {0, 0}, 1},
  };
  for (const auto& r : rows) {
    CommandGuest g;
    g.add_recorder("rec");
    g.append("rec x");
    w32(g.c, kCommandWaitCount, static_cast<uint32_t>(r.wait));
    int32_t ran_at = -1;
    for (size_t i = 0; i < r.elapsed.size(); ++i) {
      g.run(r.elapsed[i]);
      EXPECT_EQ(g.wait_count(), r.left[i]) << r.wait << " call " << i;
      if (ran_at < 0 && !g.ran.empty()) ran_at = static_cast<int32_t>(i);
    }
    EXPECT_EQ(ran_at, r.runs_at) << r.wait;
  }
}

TEST(CommandBuffer, ExecuteTextRunsAtOnceInsertsOrAppendsByMode) {
  CommandGuest g;
  g.add_recorder("rec");
  g.append("rec queued\n");
  g.call_c(kExecuteTextAt, 0, g.put_text("rec a;b \"c\nd\" e\nf"));
  EXPECT_EQ(g.ran, (Lines{{"rec", "a;b", "c\nd", "e", "f"}}));  // one line, ';' kept
  EXPECT_EQ(g.queued(), "rec queued\n");

  g.call_c(kExecuteTextAt, 1, g.put_text("rec first"));
  g.call_c(kExecuteTextAt, 2, g.put_text("rec last\n"));
  EXPECT_EQ(g.queued(), "rec first\nrec queued\nrec last\n");

  const Reported r = g.report_of([&] { g.call_c(kExecuteTextAt, 3, g.put_text("rec x")); });
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.text, "bad execution mode");
}

TEST(CommandBuffer, TheExecutorResetsTheAliasExpansionCountEvenWhenEmpty) {
  CommandGuest g;
  w32(g.c, kAliasExpansionCount, 9);
  g.run(0);
  EXPECT_EQ(g.word(kAliasExpansionCount), 0);
}

}  // namespace
}  // namespace recomp::engine::testing
