// The clipboard's text both ways: on a clipboard made of stand-ins, and once on the served
// functions, which never hold text.
#include "engine/platform/clipboard/clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/globals.h"
#include "engine/platform/imports.h"
#include "engine/testing/engine_guest.h"
#include "runtime/src/host/user32/user32.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kGetClipboardText = 0x4584e0;
constexpr uint32_t kSetClipboardText = 0x458560;

// A clipboard of one text block, its global memory handles and every call in a log.
class ClipboardGuest : public EngineGuest {
 public:
  ClipboardGuest() {
    slot(import_slot::kOpenClipboard, "user32.dll!OpenClipboard", [this](CpuContext& g) {
      EXPECT_EQ(arg(g, 1), 0u);
      log.push_back("open");
      g.eax = open ? 1 : 0;
      ret(g, 4);
    });
    slot(import_slot::kCloseClipboard, "user32.dll!CloseClipboard", [this](CpuContext& g) {
      log.push_back("close");
      g.eax = 1;
      ret(g);
    });
    slot(import_slot::kEmptyClipboard, "user32.dll!EmptyClipboard", [this](CpuContext& g) {
      log.push_back("empty");
      held.reset();
      g.eax = 1;
      ret(g);
    });
    slot(import_slot::kGetClipboardData, "user32.dll!GetClipboardData", [this](CpuContext& g) {
      EXPECT_EQ(arg(g, 1), 1u);
      log.push_back("get");
      g.eax = held.value_or(0);
      ret(g, 4);
    });
    slot(import_slot::kSetClipboardData, "user32.dll!SetClipboardData", [this](CpuContext& g) {
      EXPECT_EQ(arg(g, 1), 1u);
      log.push_back("set");
      if (accept) held = arg(g, 2);
      g.eax = accept ? arg(g, 2) : 0;
      ret(g, 8);
    });
    slot(import_slot::kGlobalAlloc, "kernel32.dll!GlobalAlloc", [this](CpuContext& g) {
      EXPECT_EQ(arg(g, 1), 0x2002u);
      log.push_back("alloc " + std::to_string(arg(g, 2)));
      const uint32_t handle = next_handle;
      next_handle += 4;
      blocks[handle] = alloc(arg(g, 2));
      g.eax = handle;
      ret(g, 8);
    });
    slot(import_slot::kGlobalLock, "kernel32.dll!GlobalLock", [this](CpuContext& g) {
      log.push_back("lock");
      g.eax = lockable ? blocks.at(arg(g, 1)) : 0;
      ret(g, 4);
    });
    slot(import_slot::kGlobalUnlock, "kernel32.dll!GlobalUnlock", [this](CpuContext& g) {
      log.push_back("unlock");
      g.eax = 0;
      ret(g, 4);
    });
    slot(import_slot::kGlobalFree, "kernel32.dll!GlobalFree", [this](CpuContext& g) {
      log.push_back("free " + std::to_string(arg(g, 1)));
      g.eax = 0;
      ret(g, 4);
    });
  }

  void slot(uint32_t address, std::string name, recomp::testing::HostFn fn) {
    w32(c, address, thunk(std::move(name), std::move(fn)));
  }
  // Text placed on the clipboard by someone else.
  void hold(const std::string& bytes) {
    const uint32_t block = alloc(static_cast<uint32_t>(bytes.size()) + 1);
    text(block, bytes);
    blocks[0x80] = block;
    held = 0x80;
  }
  std::string held_text() { return held ? text_at(blocks.at(*held)) : "(none)"; }
  std::string get() { return text_at(call_c<uint32_t>(kGetClipboardText)); }
  void set(const std::string& bytes) { call_c(kSetClipboardText, put_text(bytes)); }

  bool open = true, accept = true, lockable = true;
  uint32_t next_handle = 0x100;
  std::optional<uint32_t> held;
  std::map<uint32_t, uint32_t> blocks;  // handle -> guest block
  std::vector<std::string> log;
};

TEST(ClipboardGet, LineEndsLoseTheirCarriageReturns) {
  ClipboardGuest g;
  g.hold("a\r\nb\rc\n");
  EXPECT_EQ(g.call_c<uint32_t>(kGetClipboardText), kClipboardText);
  EXPECT_EQ(g.text_at(kClipboardText), "a\nbc\n");
  EXPECT_EQ(g.log, (std::vector<std::string>{"open", "get", "lock", "unlock", "close"}));
}

TEST(ClipboardGet, TextsOfTheLimitOrLongerGiveTheEmptyText) {
  ClipboardGuest g;
  const std::string longest(4095, 'x');
  g.hold(longest);
  EXPECT_EQ(g.get(), longest);
  g.hold(std::string(4096, 'y'));
  EXPECT_EQ(g.get(), "");
  // Four thousand returns do not bring a longer text under the limit.
  g.hold(std::string(4000, '\r') + std::string(100, 'z'));
  EXPECT_EQ(g.get(), "");
}

TEST(ClipboardGet, EachFailureGivesTheEmptyTextAndClosesWhatWasOpened) {
  ClipboardGuest g;
  g.hold("old");
  EXPECT_EQ(g.get(), "old");

  g.log.clear();
  g.open = false;
  EXPECT_EQ(g.get(), "");
  EXPECT_EQ(g.log, std::vector<std::string>{"open"});

  g.open = true;
  g.lockable = false;
  g.log.clear();
  EXPECT_EQ(g.get(), "");
  EXPECT_EQ(g.log, (std::vector<std::string>{"open", "get", "lock", "close"}));

  g.held.reset();
  g.log.clear();
  EXPECT_EQ(g.get(), "");
  EXPECT_EQ(g.log, (std::vector<std::string>{"open", "get", "close"}));
}

TEST(ClipboardSet, LineFeedsGainCarriageReturnsAndTheClipboardKeepsTheBlock) {
  ClipboardGuest g;
  g.set("a\nb");
  EXPECT_EQ(g.held_text(), "a\r\nb");
  EXPECT_EQ(g.log, (std::vector<std::string>{"open", "alloc 5", "lock", "unlock", "empty", "set", "close"}));
}

TEST(ClipboardSet, TheLimitsOfTheConvertedText) {
  struct Case {
    std::string text;
    std::optional<size_t> placed;  // bytes on the clipboard, terminator left out; none: untouched
  };
  const Case cases[] = {
      {std::string(4095, 'a'), 4095},
      {std::string(4096, 'a'), std::nullopt},
      {std::string(5000, 'a'), std::nullopt},
      {std::string(4094, 'a') + "\n", std::nullopt},  // the pair reaches 4,096 exactly
      {std::string(4095, 'a') + "\n", 4097},          // the pair passes the limit
      {std::string(4095, 'a') + "\nbbb", 4097},
      {"", 0},
  };
  for (const Case& k : cases) {
    ClipboardGuest g;
    g.hold("before");
    g.log.clear();
    g.set(k.text);
    if (!k.placed) {
      EXPECT_TRUE(g.log.empty()) << k.text.size();
      EXPECT_EQ(g.held_text(), "before");
      continue;
    }
    EXPECT_EQ(g.log[1], "alloc " + std::to_string(*k.placed + 1)) << k.text.size();
    std::string expected = k.text.substr(0, std::min<size_t>(k.text.size(), 4095));
    if (*k.placed == 4097) expected += "\r\n";
    EXPECT_EQ(g.held_text(), expected) << k.text.size();
  }
}

TEST(ClipboardSet, ABlockTheClipboardDidNotTakeIsFreed) {
  ClipboardGuest g;
  g.accept = false;
  g.set("x");
  EXPECT_EQ(g.log,
            (std::vector<std::string>{"open", "alloc 2", "lock", "unlock", "empty", "set", "close", "free 256"}));

  ClipboardGuest h;
  h.lockable = false;
  h.hold("kept");
  h.log.clear();
  h.set("x");
  EXPECT_EQ(h.log, (std::vector<std::string>{"open", "alloc 2", "lock", "close", "free 256"}));
  EXPECT_EQ(h.held_text(), "kept");

  ClipboardGuest k;
  k.open = false;
  k.set("x");
  EXPECT_EQ(k.log, std::vector<std::string>{"open"});
}

TEST(ClipboardServed, TheServedClipboardHoldsNoText) {
  EngineGuest g;
  const std::pair<uint32_t, const char*> served[] = {{import_slot::kOpenClipboard, "OpenClipboard"},
                                                     {import_slot::kCloseClipboard, "CloseClipboard"},
                                                     {import_slot::kEmptyClipboard, "EmptyClipboard"},
                                                     {import_slot::kGetClipboardData, "GetClipboardData"},
                                                     {import_slot::kSetClipboardData, "SetClipboardData"}};
  for (const auto& [slot, name] : served) {
    const GuestApiHandler handler = resolve_user32(name);
    ASSERT_NE(handler, nullptr) << name;
    w32(g.c, slot, g.thunk(std::string("user32.dll!") + name, handler));
  }
  w32(g.c, kClipboardText, 0x41414141);
  EXPECT_EQ(g.text_at(g.call_c<uint32_t>(kGetClipboardText)), "");
  // Not opened, so nothing is allocated: the kernel32 slots stay empty and are never called.
  const uint32_t text = g.put_text("a\nb");
  g.call_c(kSetClipboardText, text);
}

}  // namespace
}  // namespace recomp::engine::testing
