#include "mods/video_modes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/mod/guest_strings.h"
#include "src/overrides/tests/stand_ins.h"

namespace recomp::mods {
namespace {

using recomp::testing::TestGuest;

// A menu script in the shape of the game's: the mode list, then the popup, CR LF line ends.
const std::string kMenu =
    "menu \"video\"\r\n"
    "linkstring 8 \"1280 x 1024\"\r\n"
    "linkstring 9 \"1600 x 1200\"\r\n"
    "endlist\r\n"
    "addpopup \"MENU\" \"1280 x 1024\" command \"set r_mode 8\"\r\n"
    "addpopup \"MENU\" \"1600 x 1200\" command \"set r_mode 9\"\r\n"
    "end\r\n";

std::string list_line(int index, int w, int h) {
  return "\r\nlinkstring " + std::to_string(index) + " \"" + std::to_string(w) + " x " + std::to_string(h) + "\"";
}
std::string popup_line(int index, int w, int h) {
  const std::string size = std::to_string(w) + " x " + std::to_string(h);
  return "\r\naddpopup \"MENU\" \"" + size + "\" command \"set ui_newvidmode " + std::to_string(index) +
         "; set r_customwidth " + std::to_string(w) + "; set r_customheight " + std::to_string(h) +
         "; set r_mode -1; vid_restart\"";
}

const std::vector<VideoMode> kAdded = {{1280, 720},  {1600, 900},  {1680, 1050}, {1920, 1080},
                                       {1920, 1200}, {2560, 1080}, {2560, 1440}, {3840, 2160}};

TEST(VideoModes, TheMenuGainsTheWideModesAndTheDesktopsNumberedFrom20) {
  std::vector<VideoMode> with_desktop = kAdded;
  with_desktop.insert(with_desktop.begin() + 7, VideoMode{2560, 1600});
  struct Case {
    DesktopMode desktop;
    std::vector<VideoMode> modes;
  };
  const Case cases[] = {
      {{true, 1920, 1080}, kAdded},   // a duplicate of an added mode
      {{true, 1024, 768}, kAdded},    // a standard mode
      {{true, 2560, 1600}, with_desktop},
      {{true, 639, 479}, kAdded},
      {{true, 640, 479}, kAdded},
      {{false, 2560, 1600}, kAdded},  // the query failed
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.desktop.width) + " x " + std::to_string(k.desktop.height));
    std::string a, b;
    for (size_t i = 0; i < k.modes.size(); ++i) {
      const int index = 20 + static_cast<int>(i);
      a += list_line(index, static_cast<int>(k.modes[i].width), static_cast<int>(k.modes[i].height));
      b += popup_line(index, static_cast<int>(k.modes[i].width), static_cast<int>(k.modes[i].height));
    }
    const std::string expected =
        "menu \"video\"\r\n"
        "linkstring 8 \"1280 x 1024\"\r\n"
        "linkstring 9 \"1600 x 1200\"" + a + "\r\n"
        "endlist\r\n"
        "addpopup \"MENU\" \"1280 x 1024\" command \"set r_mode 8\"\r\n"
        "addpopup \"MENU\" \"1600 x 1200\" command \"set r_mode 9\"" + b + "\r\n"
        "end\r\n";
    EXPECT_EQ(patch_menu_text(kMenu, k.desktop), expected);
  }
}

TEST(VideoModes, TheTextIsSplicedAsBytes) {
  const DesktopMode none;
  std::string a, b;
  for (size_t i = 0; i < kAdded.size(); ++i) {
    a += list_line(20 + static_cast<int>(i), static_cast<int>(kAdded[i].width), static_cast<int>(kAdded[i].height));
    b += popup_line(20 + static_cast<int>(i), static_cast<int>(kAdded[i].width), static_cast<int>(kAdded[i].height));
  }
  struct Case {
    const char* name;
    std::string in;
    std::optional<std::string> out;
  };
  const Case cases[] = {
      {"line feeds alone",
       "linkstring 9 \"1600 x 1200\"\nx\naddpopup \"MENU\" \"1600 x 1200\" c\nend",
       "linkstring 9 \"1600 x 1200\"" + a + "\nx\naddpopup \"MENU\" \"1600 x 1200\" c" + b + "\nend"},
      {"anchors on the last line without an end",
       "linkstring 9 \"1600 x 1200\"\r\naddpopup \"MENU\" \"1600 x 1200\"",
       "linkstring 9 \"1600 x 1200\"" + a + "\r\naddpopup \"MENU\" \"1600 x 1200\"" + b},
      {"Latin-1 before, between and after",
       "\xe9t\xe9\r\nlinkstring 9 \"1600 x 1200\" \xfc\r\n\xfc\xe9\r\naddpopup \"MENU\" \"1600 x 1200\"\xe9\r\n\xfc",
       "\xe9t\xe9\r\nlinkstring 9 \"1600 x 1200\" \xfc" + a + "\r\n\xfc\xe9\r\naddpopup \"MENU\" \"1600 x 1200\"\xe9" +
           b + "\r\n\xfc"},
      {"no list anchor", "linkstring 9 \"1600 x 1024\"\r\naddpopup \"MENU\" \"1600 x 1200\"\r\n", std::nullopt},
      {"no popup anchor", "linkstring 9 \"1600 x 1200\"\r\naddpopup \"MENU\" \"1600x1200\"\r\n", std::nullopt},
      {"popup before list", "addpopup \"MENU\" \"1600 x 1200\"\r\nlinkstring 9 \"1600 x 1200\"\r\n", std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(patch_menu_text(k.in, none), k.out);
  }
}

// ---- the guest side ----

constexpr uint32_t kAllocateFileMemory = 0x4392A0;
constexpr uint32_t kFreeFileMemory = 0x4392B0;
constexpr uint32_t kSetConsoleVariable = 0x42F2A0;

DesktopMode desktop_1920() { return {true, 1920, 1080}; }

// The engine's file read, allocation and release as stand-ins that record what they saw.
class MenuRead : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_query_ = set_desktop_query(&desktop_1920);
    buffer_ = g_.alloc(static_cast<uint32_t>(kMenu.size()) + 1);
    write_guest_string(g_.c, buffer_, kMenu);
    overrides::testing::install_overrides(g_, {{kReadWholeFile,
                                                [this](CpuContext& c) {
                                                  if (arg(c, 2) != 0) w32(c, arg(c, 2), buffer_);
                                                  c.eax = result_;
                                                  ret(c);
                                                }},
                                               {kAllocateFileMemory,
                                                [this](CpuContext& c) {
                                                  allocations_.push_back(arg(c, 1));
                                                  c.eax = fail_allocation_ ? 0 : g_.alloc(arg(c, 1));
                                                  ret(c);
                                                }},
                                               {kFreeFileMemory, [this](CpuContext& c) {
                                                  frees_.push_back(arg(c, 1));
                                                  ret(c);
                                                }}});
    name_ = g_.alloc(64);
    out_ = g_.alloc(4);
  }
  void TearDown() override { set_desktop_query(previous_query_); }

  uint32_t read(const char* name, bool with_out = true) {
    g_.text(name_, name);
    g_.words(out_, {0xAAAA});
    return g_.call_c<uint32_t>(kReadWholeFile, name_, with_out ? out_ : 0u, 0u);
  }

  TestGuest g_;
  DesktopQuery previous_query_ = nullptr;
  uint32_t buffer_ = 0, name_ = 0, out_ = 0;
  uint32_t result_ = static_cast<uint32_t>(kMenu.size());
  bool fail_allocation_ = false;
  std::vector<uint32_t> allocations_, frees_;
};

TEST_F(MenuRead, OnlyTheOptionsMenuIsPatched) {
  struct Case {
    const char* name;
    bool patched;
  };
  const Case cases[] = {
      {"ui/options.urc", true},
      {"UI\\OPTIONS.URC", true},
      {"ui/options.urc2", false},
      {"xui/options.urc", false},
      {"ui/options.ur", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    allocations_.clear();
    const uint32_t n = read(k.name);
    EXPECT_EQ(n != kMenu.size(), k.patched);
    EXPECT_EQ(allocations_.size(), k.patched ? 1u : 0u);
  }
}

TEST_F(MenuRead, APatchReplacesTheBlockAndTheLength) {
  const std::string expected = *patch_menu_text(kMenu, desktop_1920());
  const uint32_t m = read("ui/options.urc");
  EXPECT_EQ(m, expected.size());
  EXPECT_EQ(allocations_, std::vector<uint32_t>{m + 1});
  EXPECT_EQ(frees_, std::vector<uint32_t>{buffer_});
  const uint32_t block = r32(g_.c, out_);
  EXPECT_NE(block, buffer_);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(guest_span(g_.c, block, m + 1)), m + 1),
            expected + std::string(1, '\0'));
}

TEST_F(MenuRead, WhatTheServiceReturnedStandsWhenNothingIsPatched) {
  struct Case {
    const char* why;
    uint32_t name_address;  // 0: none
    bool with_out;
    uint32_t result;
    bool fail_allocation;
  };
  const uint32_t n = static_cast<uint32_t>(kMenu.size());
  const Case cases[] = {
      {"no name", 0, true, n, false},
      {"no out address", 1, false, n, false},
      {"nothing read", 1, true, 0, false},
      {"no file", 1, true, 0xFFFFFFFF, false},
      {"no memory", 1, true, n, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    allocations_.clear();
    frees_.clear();
    result_ = k.result;
    fail_allocation_ = k.fail_allocation;
    g_.text(name_, "ui/options.urc");
    g_.words(out_, {0xAAAA});
    const uint32_t got =
        g_.call_c<uint32_t>(kReadWholeFile, k.name_address ? name_ : 0u, k.with_out ? out_ : 0u, 0u);
    EXPECT_EQ(got, k.result);
    EXPECT_TRUE(frees_.empty());
    EXPECT_EQ(r32(g_.c, out_), k.with_out ? buffer_ : 0xAAAAu);
    EXPECT_EQ(read_guest_bytes(g_.c, buffer_), kMenu);
  }
}

TEST(VideoModes, ACustomSizeGetsItsLabel) {
  constexpr uint32_t kCustomModeVariable = 0x4DF828;
  for (const auto& [w, h, label] :
       std::vector<std::tuple<uint32_t, uint32_t, std::string>>{{1024, 768, ""}, {1280, 720, "1280 x 720"}}) {
    SCOPED_TRACE(label);
    TestGuest g;
    std::vector<std::pair<uint32_t, std::string>> sets;
    overrides::testing::install_overrides(g, {{kVideoMenuRefresh,
                                               [](CpuContext& c) {
                                                 c.eax = 0x11;
                                                 ret(c);
                                               }},
                                              {kSetConsoleVariable, [&](CpuContext& c) {
                                                 sets.emplace_back(arg(c, 1), read_guest_string(c, arg(c, 2)));
                                                 c.eax = 0x77;
                                                 ret(c);
                                               }}});
    g.words(0xB12868, {w, h});
    g.c.esp -= 2;  // not 4-aligned: the label area is aligned down first
    const uint32_t esp = g.c.esp;
    g.call_c(kVideoMenuRefresh);
    EXPECT_EQ(g.c.esp, esp);
    if (label.empty()) {
      EXPECT_TRUE(sets.empty());
      EXPECT_EQ(g.c.eax, 0x11u);
    } else {
      EXPECT_EQ(sets, (std::vector<std::pair<uint32_t, std::string>>{{kCustomModeVariable, label}}));
      EXPECT_EQ(g.c.eax, 0x77u);
    }
  }
}

}  // namespace
}  // namespace recomp::mods
