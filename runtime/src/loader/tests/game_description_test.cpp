#include "runtime/src/loader/game_description.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace recomp {
namespace {

std::vector<std::string> calls;

std::optional<LauncherWarning> silent(std::string_view folder, std::string_view language) {
  calls.push_back("silent " + std::string(folder) + " [" + std::string(language) + "]");
  return std::nullopt;
}
std::optional<LauncherWarning> first(std::string_view, std::string_view language) {
  calls.push_back("first");
  return LauncherWarning{"first", std::string(language)};
}
std::optional<LauncherWarning> second(std::string_view, std::string_view) {
  calls.push_back("second");
  return LauncherWarning{"second", ""};
}

TEST(StatusHooks, FirstAnswerWinsAndALanguageBeyondTheListIsEmpty) {
  const LanguageChoice languages[] = {{"+set lang de", "Deutsch"}};
  GameDescription d{};
  d.languages = languages;
  calls.clear();
  EXPECT_FALSE(evaluate_status_hooks(d, "/game", 0).has_value());  // no hooks
  EXPECT_TRUE(calls.empty());

  const StatusHook hooks[] = {&silent, &first, &second};
  d.status_hooks = hooks;
  std::optional<LauncherWarning> w = evaluate_status_hooks(d, "/game", 0);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->first, "first");
  EXPECT_EQ(w->second, "Deutsch");
  EXPECT_EQ(calls, (std::vector<std::string>{"silent /game [Deutsch]", "first"}));

  calls.clear();
  w = evaluate_status_hooks(d, "/game", 1);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->second, "");
  EXPECT_EQ(calls.front(), "silent /game []");
}

void module_body(CpuContext&) {}
void other_body(CpuContext&) {}
void override_body(CpuContext&) {}

TEST(MergeDispatch, OverrideTakesTheAddressAndKeepsTheDisplacedBody) {
  const DispatchEntry engine[] = {{0x401000, &module_body}, {0x42E850, &module_body}};
  const DispatchEntry game[] = {{0x11001000, &other_body}};
  const DispatchEntry overrides[] = {{0x42E850, &override_body}};
  const std::span<const DispatchEntry> lists[] = {engine, game};
  const MergedDispatch m = merge_dispatch(lists, overrides);
  EXPECT_TRUE(m.duplicates.empty());
  ASSERT_EQ(m.entries.size(), 3u);
  const DispatchMap map = build_dispatch_map(m.entries);
  EXPECT_EQ(map.find(0x42E850), &override_body);
  EXPECT_EQ(map.find(0x401000), &module_body);
  EXPECT_EQ(map.find(0x11001000), &other_body);
  EXPECT_EQ(replaced_body(m, 0x42E850), &module_body);
  EXPECT_EQ(replaced_body(m, 0x401000), nullptr);
}

TEST(MergeDispatch, AnAddressInTwoModuleListsIsReported) {
  const DispatchEntry engine[] = {{0x401000, &module_body}};
  const DispatchEntry crt[] = {{0x401000, &other_body}, {0x402000, &other_body}};
  const std::span<const DispatchEntry> lists[] = {engine, crt};
  const MergedDispatch m = merge_dispatch(lists, {});
  EXPECT_EQ(m.duplicates, (std::vector<uint64_t>{0x401000}));
}

}  // namespace
}  // namespace recomp
