// Console variables: creation, registration, the flag rules of a change, the numeric readings and
// the fixed storage, each routine called at its engine address.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/variables/tests/variables_fixture.h"

namespace recomp::engine::testing {
namespace {

TEST(Variables, ATypedSetCreatesAVariableThatItsLaterRegistrationAdopts) {
  VariableGuest g;
  const uint32_t v = g.set("testvar", "5", 0);
  ASSERT_EQ(v, kVariableStorage);
  EXPECT_EQ(g.count(), 1);
  EXPECT_EQ(g.text_of(v), "5");
  EXPECT_EQ(g.default_of(v), "5");
  EXPECT_EQ(g.pending_of(v), "<none>");
  EXPECT_EQ(g.flags_of(v), 0x80u);
  EXPECT_EQ(g.modified_of(v), 1);
  EXPECT_EQ(g.changes_of(v), 1);
  EXPECT_EQ(g.value_of(v), 5.0);
  EXPECT_EQ(g.integer_of(v), 5);
  EXPECT_EQ(g.modified_flags(), 0u);

  // The code that owns it registers it: the default is replaced, the typed value kept.
  EXPECT_EQ(g.get("TESTVAR", "3", 0x1), v);
  EXPECT_EQ(g.text_of(v), "5");
  EXPECT_EQ(g.default_of(v), "3");
  EXPECT_EQ(g.flags_of(v), 0x1u);
  EXPECT_EQ(g.modified_flags(), 0x1u);
  EXPECT_EQ(g.count(), 1);

  // A later registration changes neither the text nor the default.
  EXPECT_EQ(g.get("testvar", "9", 0x4), v);
  EXPECT_EQ(g.text_of(v), "5");
  EXPECT_EQ(g.default_of(v), "3");
  EXPECT_EQ(g.flags_of(v), 0x5u);
  EXPECT_TRUE(g.printed.empty());
}

TEST(Variables, RegistrationReplacesTheDefaultOnlyWhenAskedOrWhenItWasEmpty) {
  VariableGuest g;
  g.set_developer(2);
  const uint32_t v = g.get("a", "1", 0);
  g.get("a", "2", 0);  // kept, with the developer's notice
  EXPECT_EQ(g.default_of(v), "1");
  EXPECT_EQ(g.printed_on(kConsole), (std::vector<std::string>{"a: default 1, asked 2\n"}));
  g.get("a", "2", 0x800);
  EXPECT_EQ(g.default_of(v), "2");
  EXPECT_EQ(g.modified_flags(), 0x800u);

  const uint32_t w = g.get("b", "", 0);
  g.get("b", "7", 0);
  EXPECT_EQ(g.default_of(w), "7");
  EXPECT_EQ(g.text_of(w), "");
}

TEST(Variables, AChangeFollowsTheFlagRules) {
  struct Step {
    const char* value;  // nullptr: the default
    int32_t force;
  };
  const struct Case {
    const char* what;
    uint32_t flags;
    int32_t switch_value;
    std::vector<Step> steps;
    std::string text, pending;
    int32_t changes;
    std::vector<std::string> printed;
  } cases[] = {
      {"the same text", 0, 0, {{"abc", 0}}, "abc", "<none>", 1, {}},
      {"letter case is a change", 0, 0, {{"ABC", 0}}, "ABC", "<none>", 2, {}},
      {"forced", 0x40, 0, {{"x", 1}}, "x", "<none>", 2, {}},
      {"read only", 0x40, 0, {{"x", 0}}, "abc", "<none>", 1, {"read only: V\n"}},
      {"read only tested first", 0x50, 0, {{"x", 0}}, "abc", "<none>", 1, {"read only: V\n"}},
      {"protected", 0x10, 0, {{"x", 0}}, "abc", "<none>", 1, {"protected: V\n"}},
      {"delayed, once", 0x20, 0, {{"x", 0}, {"x", 0}}, "abc", "x", 2, {"delayed: V\n"}},
      {"delayed, replaced", 0x1000, 0, {{"x", 0}, {"y", 0}}, "abc", "y", 3, {"delayed: V\n", "delayed: V\n"}},
      {"delayed to the same text", 0x20, 0, {{"abc", 0}}, "abc", "<none>", 1, {}},
      {"delayed, then forced", 0x20, 0, {{"x", 0}, {"z", 1}}, "z", "<none>", 3, {"delayed: V\n"}},
      {"restricted, switch off", 0x200, 0, {{"x", 0}}, "abc", "<none>", 1, {"restricted: V\n"}},
      {"restricted, switch on", 0x200, 1, {{"x", 0}}, "x", "<none>", 2, {}},
      {"back to the default", 0, 0, {{"x", 0}, {nullptr, 0}}, "abc", "<none>", 3, {}},
  };
  for (const Case& k : cases) {
    VariableGuest g;
    const uint32_t restricted = g.get("allow", "0", 0);
    w32(g.c, kRestrictedVariablesSwitch, restricted);
    w32(g.c, restricted + V::kInteger, static_cast<uint32_t>(k.switch_value));
    const uint32_t v = g.get("v", "abc", k.flags);
    w32(g.c, v + V::kModified, 0);
    for (const Step& s : k.steps) {
      const uint32_t value = s.value == nullptr ? 0u : g.put_text(s.value);
      EXPECT_EQ(g.call_c<uint32_t>(at::kSetWithForce, g.put_text("V"), value, s.force), v) << k.what;
    }
    EXPECT_EQ(g.text_of(v), k.text) << k.what;
    EXPECT_EQ(g.pending_of(v), k.pending) << k.what;
    EXPECT_EQ(g.changes_of(v), k.changes) << k.what;
    EXPECT_EQ(g.modified_of(v), k.changes > 1 ? 1 : 0) << k.what;
    EXPECT_EQ(g.printed_on(kConsole), k.printed) << k.what;
    // Refused or not, the variable's flags reach the collected word.
    EXPECT_EQ(g.modified_flags(), k.flags) << k.what;
  }
}

TEST(Variables, APendingTextTakesEffectWhenTheVariableIsRegisteredAgain) {
  VariableGuest g;
  const uint32_t v = g.get("mode", "1", 0x20);
  g.set("mode", "4", 0);
  ASSERT_EQ(g.pending_of(v), "4");
  EXPECT_EQ(g.get("mode", "1", 0x20), v);
  EXPECT_EQ(g.text_of(v), "4");
  EXPECT_EQ(g.integer_of(v), 4);
  EXPECT_EQ(g.pending_of(v), "<none>");
}

TEST(Variables, TextsAreReadAsNumbersByTheCRuntime) {
  const struct {
    const char* text;
    int32_t integer;
    double value;
  } cases[] = {{"12abc", 12, 12.0}, {"abc", 0, 0.0}, {"-2.5", -2, -2.5}, {" 7", 7, 7.0}, {"0.1", 0, 0.1f}};
  VariableGuest g;
  const uint32_t v = g.get("n", "0", 0);
  for (const auto& k : cases) {
    g.set("n", k.text, 1);
    EXPECT_EQ(g.integer_of(v), k.integer) << k.text;
    EXPECT_EQ(g.value_of(v), k.value) << k.text;
    EXPECT_EQ(g.call_c<double>(at::kValue, g.put_text("N")), k.value) << k.text;
  }
  EXPECT_EQ(g.call_c<double>(at::kValue, g.put_text("missing")), 0.0);
  EXPECT_EQ(g.call_c<uint32_t>(at::kString, g.put_text("missing")), kEmptyText);
  EXPECT_EQ(g.call_c<uint32_t>(at::kString, g.put_text("n")), r32(g.c, v + V::kText));
}

TEST(Variables, NumbersAreWrittenWithTheIntegerFormatOnlyWhenWhole) {
  const struct {
    float number;
    const char* text;
  } cases[] = {{3.0f, "3"}, {2.5f, "2.500000"}, {-2.5f, "-2.500000"}, {-7.0f, "-7"}, {1e10f, "10000000000.000000"}};
  VariableGuest g;
  const uint32_t v = g.get("n", "0", 0x40);  // a forced change passes the flag rules
  for (const auto& k : cases) {
    g.call_c(at::kSetNumber, g.put_text("n"), k.number);
    EXPECT_EQ(g.text_of(v), k.text) << k.number;
  }
}

TEST(Variables, NamesAreFoundAndCompletedIgnoringCaseNewestFirst) {
  VariableGuest g;
  const uint32_t alpha = g.get("alpha", "", 0);
  const uint32_t alps = g.get("Alps", "", 0);
  g.get("beta", "", 0);
  EXPECT_EQ(g.list(), (std::vector<std::string>{"beta", "Alps", "alpha"}));
  EXPECT_EQ(g.find("ALPHA"), alpha);
  EXPECT_EQ(g.find("alp"), 0u);
  const auto complete = [&](const std::string& partial, int32_t index) {
    const uint32_t name = g.call_c<uint32_t>(at::kComplete, g.put_text(partial), index);
    return name == 0 ? std::string("<none>") : g.text_at(name);
  };
  EXPECT_EQ(complete("aL", 0), "Alps");
  EXPECT_EQ(complete("aL", 1), "alpha");
  EXPECT_EQ(complete("aL", 2), "<none>");
  EXPECT_EQ(complete("", 0), "<none>");
  EXPECT_EQ(r32(g.c, alps + V::kNext), alpha);
}

TEST(Variables, AnInvalidNameIsReplacedAndNullArgumentsAreFatal) {
  VariableGuest g;
  for (const char* name : {"a\\b", "a\"b", "a;b"}) {
    EXPECT_EQ(g.call_c<int32_t>(at::kValidate, g.put_text(name)), 0) << name;
    const uint32_t v = g.get(name, "1", 0);
    EXPECT_EQ(g.name_of(v), "badname") << name;
    EXPECT_EQ(g.take_console(), std::vector<std::string>{"invalid name: " + std::string(name) + "\n"});
  }
  EXPECT_EQ(g.count(), 1);
  EXPECT_EQ(g.call_c<int32_t>(at::kValidate, 0u), 0);
  EXPECT_EQ(g.call_c<int32_t>(at::kValidate, g.put_text("fine.name")), 1);
  for (const auto& [name, value] : {std::pair{0u, g.put_text("1")}, std::pair{g.put_text("x"), 0u}}) {
    const Reported r = g.report_of([&] { g.call_c(at::kGet, name, value, 0); });
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text, "null name or default");
  }
}

TEST(Variables, TheStorageHoldsExactly1024VariablesAndDeletedSlotsAreNotReused) {
  VariableGuest g;
  g.call_c(at::kInit);
  ASSERT_EQ(g.count(), 1);  // the restricted-variables switch
  for (int32_t i = 1; i < 1000; ++i) {
    const uint32_t v = g.get("v" + std::to_string(i), "0", 0);
    ASSERT_EQ(v, kVariableStorage + V::kSize * static_cast<uint32_t>(i));
  }
  for (int32_t i = 1000; i < 1024; ++i) g.set("typed" + std::to_string(i), "1", 0);
  EXPECT_EQ(g.count(), 1024);
  const uint32_t last = g.find("typed1023");
  EXPECT_EQ(last, kVariableStorage + V::kSize * 1023);

  g.typed({"restore"});
  g.call_c(at::kRestoreDefaults);  // deletes the 24 typed variables
  EXPECT_EQ(g.find("typed1023"), 0u);
  EXPECT_EQ(r32(g.c, last + V::kName), 0u);
  EXPECT_EQ(g.list().size(), 1000u);
  EXPECT_EQ(g.count(), 1024);

  const Reported r = g.report_of([&] { g.get("one.more", "0", 0); });
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.text, "no room");
  EXPECT_EQ(g.count(), 1024);
}

TEST(Variables, ResetsGoBackToTheDefault) {
  VariableGuest g;
  g.call_c(at::kInit);  // the switch, 1
  const uint32_t restricted = g.get("fog", "1", 0x200);
  const uint32_t plain = g.get("plain", "2", 0);
  g.call_c(at::kSet, g.put_text("fog"), g.put_text("0"));
  g.call_c(at::kSet, g.put_text("plain"), g.put_text("5"));
  g.call_c(at::kResetRestricted);
  EXPECT_EQ(g.text_of(restricted), "1");
  EXPECT_EQ(g.text_of(plain), "5");
  EXPECT_EQ(g.call_c<uint32_t>(at::kReset, g.put_text("plain")), plain);
  EXPECT_EQ(g.text_of(plain), "2");
  EXPECT_EQ(g.call_c<uint32_t>(at::kReset, g.put_text("unknown")), 0u);
  EXPECT_EQ(g.find("unknown"), 0u);
}

TEST(Variables, ATypedLineShowsOrSetsAVariable) {
  VariableGuest g;
  const uint32_t v = g.get("sensitivity", "5", 0x20);
  g.set("sensitivity", "9", 0);
  g.printed.clear();
  g.typed({"Sensitivity"});
  EXPECT_EQ(g.call_c<int32_t>(at::kExecute), 1);
  EXPECT_EQ(g.take_console(), (std::vector<std::string>{"sensitivity is 5, default 5\n", "pending 9\n"}));

  g.typed({"sensitivity", "3", "ignored"});
  EXPECT_EQ(g.call_c<int32_t>(at::kExecute), 1);
  EXPECT_EQ(g.pending_of(v), "3");  // unforced, so the delay applies

  g.typed({"nothing", "1"});
  EXPECT_EQ(g.call_c<int32_t>(at::kExecute), 0);
  EXPECT_EQ(g.find("nothing"), 0u);
}

TEST(Variables, TheDeveloperSeesEveryChangeAtLevel2) {
  VariableGuest g;
  g.get("a", "1", 0);
  g.set_developer(1);
  g.set("a", "2", 1);
  EXPECT_TRUE(g.printed_on(kConsole).empty());
  g.set_developer(2);
  g.set("a", "3", 1);
  g.call_c(at::kReset, g.put_text("a"));
  EXPECT_EQ(g.printed_on(kConsole), (std::vector<std::string>{"set a 3\n", "set a (null)\n"}));
  // Before the developer variable exists, changes are made all the same.
  w32(g.c, kDeveloperVariable, 0);
  EXPECT_NE(g.set("a", "4", 1), 0u);
}

}  // namespace
}  // namespace recomp::engine::testing
