// The key/value text ("\key\value" pairs) at its engine addresses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/globals.h"
#include "engine/testing/engine_guest.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kGetInfoValueAt = 0x43dfa0;
constexpr uint32_t kRemoveInfoKeyAt = 0x43e1b0;
constexpr uint32_t kSetInfoValueAt = 0x43e3d0;
constexpr uint32_t kNextInfoPairAt = 0x43e570;

const std::string kText = "\\name\\Ann\\mode\\fast";

// A 1,024-byte text buffer holding text.
uint32_t info(EngineGuest& g, const std::string& text) {
  const uint32_t a = g.alloc(1024 + 16);
  g.text(a, text);
  return a;
}

TEST(EngineInfo, GetInfoValueFindsKeysByteForByte) {
  EngineGuest g;
  struct Row {
    std::string text;
    std::string key;
    std::string value;
  };
  const Row rows[] = {
      {kText, "mode", "fast"},
      {kText, "Mode", ""},
      {"name\\Ann\\mode\\fast", "mode", "fast"},  // no leading backslash
      {kText, "name", "Ann"},
      {kText, "Ann", ""},  // a value is no key
      {"\\a\\1\\a\\2", "a", "1"},
      {"\\solo", "solo", ""},
      {"", "x", ""},
  };
  for (const Row& r : rows)
    EXPECT_EQ(g.text_at(g.call_c<uint32_t>(kGetInfoValueAt, info(g, r.text), g.put_text(r.key))), r.value)
        << r.text << " " << r.key;

  // Two results live together; a missing key answers the image's empty text.
  const uint32_t text = info(g, kText);
  const uint32_t first = g.call_c<uint32_t>(kGetInfoValueAt, text, g.put_text("name"));
  const uint32_t second = g.call_c<uint32_t>(kGetInfoValueAt, text, g.put_text("mode"));
  EXPECT_NE(first, second);
  EXPECT_EQ(g.text_at(first), "Ann");
  EXPECT_EQ(g.call_c<uint32_t>(kGetInfoValueAt, text, g.put_text("none")), kEmptyText);
  EXPECT_EQ(g.call_c<uint32_t>(kGetInfoValueAt, 0u, g.put_text("name")), kEmptyText);

  // Over 1,023 characters: dropped back to the menu (code 1).
  const uint32_t long_text = g.put_text("\\k\\" + std::string(1021, 'v'));
  const Reported too_long = g.report_of([&] { g.call_c<uint32_t>(kGetInfoValueAt, long_text, g.put_text("k")); });
  EXPECT_EQ(too_long.code, 1);
  EXPECT_EQ(too_long.text, "GetInfoValue: text too long");

  // A value of 512 characters or more keeps its first 511.
  uint32_t found = 0;
  const std::string note = g.trace_of(
      [&] { found = g.call_c<uint32_t>(kGetInfoValueAt, info(g, "\\k\\" + std::string(600, 'v')), g.put_text("k")); });
  EXPECT_EQ(g.text_at(found), std::string(511, 'v'));
  EXPECT_NE(note.find("511"), std::string::npos) << note;
}

TEST(EngineInfo, RemoveInfoKeyTakesTheFirstMatchingPair) {
  EngineGuest g;
  struct Row {
    std::string text;
    std::string key;
    std::string result;
  };
  const Row rows[] = {
      {kText, "mode", "\\name\\Ann"},
      {kText, "name", "\\mode\\fast"},
      {"name\\Ann\\mode\\fast", "name", "\\mode\\fast"},
      {kText, "Mode", kText},
      {"\\a\\1\\a\\2", "a", "\\a\\2"},
      {"\\a\\1\\b", "b", "\\a\\1\\b"},  // ends inside a key: unchanged
  };
  for (const Row& r : rows) {
    const uint32_t text = info(g, r.text);
    g.call_c(kRemoveInfoKeyAt, text, g.put_text(r.key));
    EXPECT_EQ(g.text_at(text), r.result) << r.text << " " << r.key;
  }
  EXPECT_TRUE(g.printed.empty());

  const uint32_t text = info(g, kText);
  g.call_c(kRemoveInfoKeyAt, text, g.put_text("na\\me"));
  EXPECT_EQ(g.text_at(text), kText);
  EXPECT_EQ(g.printed_on(kConsole), std::vector<std::string>{"RemoveInfoKey: refused"});

  const uint32_t long_text = g.put_text(std::string(1024, 'x'));
  const Reported too_long = g.report_of([&] { g.call_c(kRemoveInfoKeyAt, long_text, g.put_text("x")); });
  EXPECT_EQ(too_long.code, 1);
  EXPECT_EQ(too_long.text, "RemoveInfoKey: text too long");

  // A key of 512 characters or more is compared by its first 511.
  const std::string long_key(600, 'k');
  const uint32_t with_long = info(g, "\\" + long_key + "\\v\\b\\2");
  const std::string note = g.trace_of([&] { g.call_c(kRemoveInfoKeyAt, with_long, g.put_text(long_key.substr(0, 511))); });
  EXPECT_EQ(g.text_at(with_long), "\\b\\2");
  EXPECT_NE(note.find("511"), std::string::npos) << note;
}

TEST(EngineInfo, SetInfoValueMovesTheChangedPairToTheEnd) {
  EngineGuest g;
  const uint32_t text = info(g, kText);
  auto set = [&](const std::string& key, const std::string& value) {
    g.call_c(kSetInfoValueAt, text, g.put_text(key), g.put_text(value));
    return g.text_at(text);
  };
  EXPECT_EQ(set("mode", "slow"), "\\name\\Ann\\mode\\slow");
  EXPECT_EQ(set("name", "Bob"), "\\mode\\slow\\name\\Bob");
  EXPECT_EQ(set("rate", "25000"), "\\mode\\slow\\name\\Bob\\rate\\25000");
  EXPECT_EQ(set("mode", ""), "\\name\\Bob\\rate\\25000");  // an empty value removes the key
  g.call_c(kSetInfoValueAt, text, g.put_text("name"), 0u);
  EXPECT_EQ(g.text_at(text), "\\rate\\25000");
  EXPECT_TRUE(g.printed.empty());

  // Refused characters: printed, nothing changed; the first test that hits speaks.
  struct Refusal {
    std::string key;
    std::string value;
    std::string message;
  };
  const Refusal refusals[] = {
      {"rate", "1;quit", "SetInfoValue: semicolon"},
      {"ra;te", "1", "SetInfoValue: semicolon"},
      {"rate", "a\"b", "SetInfoValue: quote"},
      {"ra\\te", "1", "SetInfoValue: backslash"},
      {"rate;", "\\", "SetInfoValue: backslash"},
      {"\"", ";", "SetInfoValue: semicolon"},
  };
  for (const Refusal& r : refusals) {
    g.printed.clear();
    EXPECT_EQ(set(r.key, r.value), "\\rate\\25000") << r.key << " " << r.value;
    EXPECT_EQ(g.printed_on(kConsole), std::vector<std::string>{r.message}) << r.key << " " << r.value;
  }

  // A text of 1,024 characters is refused with code 1.
  const uint32_t long_text = info(g, std::string(1024, 'x'));
  const Reported too_long =
      g.report_of([&] { g.call_c(kSetInfoValueAt, long_text, g.put_text("k"), g.put_text("v")); });
  EXPECT_EQ(too_long.code, 1);
  EXPECT_EQ(too_long.text, "SetInfoValue: text too long");

  // No room for the new pair: printed, and the old pair stays removed.
  g.printed.clear();
  const std::string filler = "\\f\\" + std::string(1010, 'v');  // 1,013 characters
  const uint32_t full = info(g, filler + "\\k\\old");
  g.call_c(kSetInfoValueAt, full, g.put_text("k"), g.put_text("longer value"));
  EXPECT_EQ(g.text_at(full), filler);
  EXPECT_EQ(g.printed_on(kConsole), std::vector<std::string>{"SetInfoValue: no room"});
  g.printed.clear();
  g.call_c(kSetInfoValueAt, full, g.put_text("k"), g.put_text("12345"));  // 1,013 + 8 = 1,021
  EXPECT_EQ(g.text_at(full), filler + "\\k\\12345");
  EXPECT_TRUE(g.printed.empty());
}

TEST(EngineInfo, NextInfoPairWalksThePairsInOrder) {
  EngineGuest g;
  const uint32_t key = g.alloc(1024), value = g.alloc(1024), cursor = g.alloc(4);
  struct Row {
    std::string text;
    std::vector<std::pair<std::string, std::string>> pairs;  // one call each
  };
  const Row rows[] = {
      {"\\a\\1\\bb\\22\\c\\333", {{"a", "1"}, {"bb", "22"}, {"c", "333"}}},
      {"a\\1\\b\\2", {{"a", "1"}, {"b", "2"}}},
      {"", {{"", ""}}},
      {"\\a\\1\\b", {{"a", "1"}, {"b", ""}}},
      {"\\a\\\\b\\2", {{"a", ""}, {"b", "2"}}},
  };
  for (const Row& r : rows) {
    const uint32_t text = g.put_text(r.text);
    g.words(cursor, {text});
    std::vector<std::pair<std::string, std::string>> got;
    for (size_t i = 0; i < r.pairs.size(); ++i) {
      g.text(key, "stale");
      g.text(value, "stale");
      g.call_c(kNextInfoPairAt, cursor, key, value);
      got.emplace_back(g.text_at(key), g.text_at(value));
    }
    EXPECT_EQ(got, r.pairs) << r.text;
    EXPECT_EQ(r32(g.c, cursor), text + static_cast<uint32_t>(r.text.size())) << r.text;  // on the terminator
  }
}

}  // namespace
}  // namespace recomp::engine::testing
