// The value-track table at its engine addresses, over whole-file reads and a FreeFile of the
// test's own (the files by name, the names asked for, the buffers given back).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/core/browsing/browsing.h"
#include "engine/globals.h"
#include "engine/services.h"
#include "engine/testing/engine_guest.h"
#include "engine/utilities/memory/memory.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kLoadValueTrackAt = 0x432d70;
constexpr uint32_t kGetValueTrackNumberAt = 0x432f90;
constexpr uint32_t kGetValueTrackValuesAt = 0x433000;
constexpr double kNoTrackNumber = -1.0;  // the fixture's float at kJoystickAxisLowest

class ValueTracks : public EngineGuest {
 public:
  ValueTracks() {
    stand_in_whole_files();
    stub_at(service::kFreeFile, [this](CpuContext& g) {
      files_freed.push_back(arg(g, 1));
      recomp::call_c(g, kFreeMemory.address, arg(g, 1));
      ret(g);
    });
  }

  std::vector<uint32_t> files_freed;

  double number(const std::string& name) { return call_c<double>(kGetValueTrackNumberAt, put_text(name)); }
  // The values and their count; the count is -1 when the result is a null pointer.
  std::vector<int> values(const std::string& name) {
    const uint32_t count = alloc(4);
    w32(c, count, 0xdeadbeef);
    const uint32_t at = call_c<uint32_t>(kGetValueTrackValuesAt, put_text(name), count);
    if (at == 0) {
      EXPECT_EQ(word(count), 0);
      return {-1};
    }
    std::vector<int> out;
    for (int32_t i = 0; i < word(count); ++i) out.push_back(r8(c, at + static_cast<uint32_t>(i)));
    return out;
  }
  int32_t load(const std::string& name) { return call_c<int32_t>(kLoadValueTrackAt, put_text(name)); }
  std::string key(int32_t slot) { return text_at(kValueTracks + static_cast<uint32_t>(slot) * ValueTrack::kSize); }
  size_t asked(const std::string& file) {
    return static_cast<size_t>(std::count(files_asked.begin(), files_asked.end(), file));
  }
};

TEST(ValueTrackTable, LoadedOnceAndFoundIgnoringCase) {
  ValueTracks g;
  g.files["sound/door.dat"] = "1.5 4\n10 300\n-1";
  EXPECT_EQ(g.number("sound/door.wav"), 1.5);
  EXPECT_EQ(g.number("SOUND/Door.WAV"), 1.5);
  // 300 keeps its low byte, -1 is 255, a missing token reads as 0.
  EXPECT_EQ(g.values("Sound/door.wav"), (std::vector<int>{10, 44, 255, 0}));
  EXPECT_EQ(g.files_asked, (std::vector<std::string>{"sound/door.dat"}));
  EXPECT_EQ(g.files_freed.size(), 1u);
  EXPECT_EQ(g.key(0), "sound/door.wav");  // the name as first asked
  EXPECT_EQ(g.word(kValueTrackCount), 1);
  EXPECT_EQ(g.word(kValueTrackNext), 1);

  // A missing file is not remembered: every query asks again.
  EXPECT_EQ(g.number("sound/none.wav"), kNoTrackNumber);
  EXPECT_EQ(g.values("sound/none.wav"), (std::vector<int>{-1}));
  EXPECT_EQ(g.asked("sound/none.dat"), 2u);
  EXPECT_EQ(g.word(kValueTrackCount), 1);
}

TEST(ValueTrackTable, CountsUpTo512) {
  ValueTracks g;
  g.set_developer(1);
  std::string values;
  for (int i = 0; i < 513; ++i) values += " " + std::to_string(i);
  g.files["full.dat"] = "2 512" + values;
  g.files["over.dat"] = "3 513" + values;
  EXPECT_EQ(g.load("full.wav"), 0);
  const std::vector<int> full = g.values("full.wav");
  ASSERT_EQ(full.size(), 512u);
  EXPECT_EQ(full[511], 511 & 0xff);

  EXPECT_EQ(g.load("over.wav"), -1);
  EXPECT_EQ(g.key(1), "");  // refused: the slot is reused by the next load
  EXPECT_EQ(g.word(kValueTrackNext), 1);
  EXPECT_EQ(g.word(kValueTrackCount), 1);
  EXPECT_EQ(g.printed_on(kConsole), (std::vector<std::string>{"too many values: over.wav\n"}));
  EXPECT_EQ(g.files_freed.size(), 2u);
  EXPECT_EQ(g.number("over.wav"), kNoTrackNumber);
  g.files["next.dat"] = "4 0";
  EXPECT_EQ(g.load("next.wav"), 1);
}

TEST(ValueTrackTable, The65thLoadReplacesTheOldest) {
  ValueTracks g;
  for (int i = 0; i <= 64; ++i) g.files["t" + std::to_string(i) + ".dat"] = std::to_string(i) + " 0";
  for (int i = 0; i <= 64; ++i) EXPECT_EQ(g.number("t" + std::to_string(i) + ".wav"), i);
  EXPECT_EQ(g.key(0), "t64.wav");
  EXPECT_EQ(g.word(kValueTrackCount), 64);
  // The first name is in no slot any more: it loads again, into slot 1, over the second name.
  EXPECT_EQ(g.number("t0.wav"), 0);
  EXPECT_EQ(g.asked("t0.dat"), 2u);
  EXPECT_EQ(g.key(1), "t0.wav");
  EXPECT_EQ(g.number("t1.wav"), 1);
  EXPECT_EQ(g.asked("t1.dat"), 2u);
  EXPECT_EQ(g.key(2), "t1.wav");
}

TEST(ValueTrackTable, NamesThatDoNotFitAreRefusedAsMissing) {
  ValueTracks g;
  g.files[".dat"] = "7 1 9";
  g.files[std::string(59, 'n') + ".dat"] = "8 1 9";
  EXPECT_EQ(g.load("abcd"), 0);
  EXPECT_EQ(g.load(std::string(59, 'n') + ".wav"), 1);  // a key of 63 characters fits

  const std::vector<std::string> refused = {"abc", "", std::string(60, 'n') + ".wav"};
  for (const std::string& name : refused) {
    SCOPED_TRACE(name.size());
    if (name.size() >= 4) g.files[name.substr(0, name.size() - 4) + ".dat"] = "7 1 9";
    const size_t asked_before = g.files_asked.size();
    std::string trace = g.trace_of([&] { EXPECT_EQ(g.load(name), -1); });
    EXPECT_NE(trace.find("LoadValueTrack"), std::string::npos);
    EXPECT_EQ(g.number(name), kNoTrackNumber);
    EXPECT_EQ(g.values(name), (std::vector<int>{-1}));
    EXPECT_EQ(g.files_asked.size(), asked_before);
  }
  // A file name past 263 characters; the extension text makes it so here.
  g.text(kValueTrackExtension, std::string(210, 'x'));
  const size_t asked_before = g.files_asked.size();
  EXPECT_EQ(g.load(std::string(53, 'm') + ".wav"), -1);  // 53 + 210 = 263 characters: looked for
  EXPECT_EQ(g.files_asked.size(), asked_before + 1);
  EXPECT_EQ(g.load(std::string(54, 'm') + ".wav"), -1);
  EXPECT_EQ(g.files_asked.size(), asked_before + 1);
  EXPECT_EQ(g.word(kValueTrackCount), 2);
}

}  // namespace
}  // namespace recomp::engine::testing
