// Surface-shader lists from names and list files, the list tokenizer and the render-model table.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/renderer/display/display.h"
#include "engine/renderer/display/tests/display_guest.h"
#include "engine/services.h"

namespace recomp::engine::testing {
namespace {

class Lists : public ::testing::Test {
 protected:
  Lists() {
    d.import(renderer_import::kAllocateLevelMemory, [this](CpuContext& cx) {
      const uint32_t size = arg(cx, 1);
      cx.eax = d.g.alloc(size);
      std::fill_n(guest_span(cx, cx.eax, size), size, uint8_t{0});
      ret(cx);
    });
    d.import(renderer_import::kLoadFile, [this](CpuContext& cx) {
      const std::string name = d.g.text_at(arg(cx, 1));
      d.calls.push_back({"LoadFile " + name, {}});
      const auto it = files.find(name);
      w32(cx, arg(cx, 2), it == files.end() ? 0u : d.g.put_text(it->second));
      cx.eax = it == files.end() ? 0xffffffffu : static_cast<uint32_t>(it->second.size());
      ret(cx);
    });
    d.import(renderer_import::kFreeFile, [this](CpuContext& cx) {
      d.calls.push_back({"FreeFile", {}});
      ret(cx);
    });
    d.routine(service::kLookUpShader, "LookUpShader", 5, [this](CpuContext& cx) {
      shaders.push_back(d.g.text_at(arg(cx, 1)));
      return 0x5000u + static_cast<uint32_t>(shaders.size());
    });
    d.routine(service::kPrintMessage, "PrintMessage", 1);
    d.routine(service::kSubmitCommandList, "SubmitCommandList", 0);
    d.g.text(0x4f73ac, "skip");
    d.g.text(0x4f73b4, ".skin");
    d.g.text(0x4f740c, "default");
    d.set(kDefaultShader, 0x4444);
    d.g.call_c<void>(kInitSurfaceShaderLists.address);
  }
  int32_t reg(const std::string& name) { return d.g.call_c<int32_t>(kRegisterSurfaceShaderList.address, d.g.put_text(name)); }
  uint32_t list(int32_t handle) { return d.g.call_c<uint32_t>(kGetSurfaceShaderList.address, handle); }
  std::vector<std::pair<std::string, uint32_t>> entries(int32_t handle) {
    std::vector<std::pair<std::string, uint32_t>> out;
    const uint32_t l = list(handle);
    for (uint32_t k = 0; k < d.word(l + 64); ++k) {
      const uint32_t e = d.word(l + 68 + 4 * k);
      out.emplace_back(d.g.text_at(e), d.word(e + 64));
    }
    return out;
  }
  DisplayGuest d;
  std::map<std::string, std::string> files;
  std::vector<std::string> shaders;
};

TEST_F(Lists, NamesAndHandles) {
  EXPECT_EQ(d.g.text_at(list(0)), "default");
  EXPECT_EQ(entries(0), (std::vector<std::pair<std::string, uint32_t>>{{"", 0x4444}}));
  const std::string n63(63, 'n');
  EXPECT_EQ(reg(n63), 1);
  EXPECT_EQ(shaders, (std::vector<std::string>{n63}));
  EXPECT_EQ(d.of("LookUpShader").at(0).args, (std::vector<uint32_t>{d.of("LookUpShader").at(0).args[0], 0xffffffff, 1, 1, 1}));
  EXPECT_EQ(reg(std::string(64, 'n')), 0);
  EXPECT_EQ(d.of("PrintMessage").at(0).args[0], 0x4f73ecu);
  EXPECT_EQ(reg(""), 0);
  EXPECT_EQ(d.of("PrintMessage").at(1).args[0], 0x4f7384u);
  EXPECT_EQ(reg("abc"), 2);  // shorter than the extension: never a file
  EXPECT_EQ(reg(n63), 1);
  EXPECT_EQ(reg("ABC"), 3);
  EXPECT_EQ(d.of("SubmitCommandList").size(), 3u);
  for (int32_t h : {0, -1, 4, 99}) EXPECT_EQ(list(h), list(0)) << h;
  EXPECT_EQ(d.g.text_at(list(3)), "ABC");
}

TEST_F(Lists, FullTable) {
  const uint32_t filler = d.g.alloc(196);
  d.g.text(filler, "zzz");
  d.set(filler + 64, 1);
  for (uint32_t h = 1; h < 1024; ++h) d.set(kSurfaceShaderLists + 4 * h, filler);
  d.set(kSurfaceShaderListCount, 1024);
  d.print_words = 1;
  EXPECT_EQ(reg("new"), 0);
  EXPECT_EQ(d.prints.at(0).level, 3);
  EXPECT_EQ(d.prints.at(0).format, 0x4f73bcu);
  EXPECT_EQ(reg("zzz"), 1);
}

TEST_F(Lists, ListFile) {
  files["a.skin"] =
      "// comment\nSurfA shader1\nsurfB,shader2\nsurfC , next shader5\n\"quo ted\" /* c */ shader3\nskipme surfD shader4\n";
  EXPECT_EQ(reg("a.skin"), 1);
  EXPECT_EQ(shaders, (std::vector<std::string>{"shader1", "shader2", ",", "shader5", "shader3", "shader4"}));
  const auto e = entries(1);
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(e[0].first, "surfa");
  EXPECT_EQ(e[2].first, "surfc");
  EXPECT_EQ(e[3].first, "next");
  EXPECT_EQ(e[4].first, "quo ted");
  EXPECT_EQ(e[5].first, "surfd");
  EXPECT_EQ(d.of("FreeFile").size(), 1u);

  d.calls.clear();
  EXPECT_EQ(reg("missing.skin"), 0);
  EXPECT_EQ(reg("missing.skin"), 0);
  EXPECT_EQ(d.of("LoadFile missing.skin").size(), 1u);

  files["empty.skin"] = "  // nothing\n /* at all */ ";
  EXPECT_EQ(reg("empty.skin"), 0);
}

TEST_F(Lists, EntriesPastTheRecordAreDropped) {
  std::string text;
  for (int k = 0; k < 33; ++k) text += "s" + std::to_string(k) + " h" + std::to_string(k) + "\n";
  files["many.skin"] = text;
  int32_t handle = 0;
  const std::string trace = d.g.trace_of([&] { handle = reg("many.skin"); });
  EXPECT_EQ(handle, 1);
  EXPECT_EQ(entries(1).size(), 32u);
  EXPECT_EQ(shaders.size(), 32u);
  EXPECT_NE(trace.find("RegisterSurfaceShaderList"), std::string::npos);
}

TEST_F(Lists, Tokens) {
  const uint32_t cursor = d.g.alloc(4);
  const auto token = [&](const std::string& text) {
    d.set(cursor, d.g.put_text(text));
    return d.g.text_at(d.g.call_c<uint32_t>(kReadListToken.address, cursor));
  };
  EXPECT_EQ(token("  /* open"), "");
  EXPECT_EQ(token("\x81\x7f word"), "\x7f");  // bytes above 0x7f count as blanks
  EXPECT_EQ(token(std::string(1023, 'w')), std::string(1023, 'w'));
  EXPECT_EQ(token(std::string(1024, 'w')), "");
  EXPECT_EQ(token("\"" + std::string(1023, 'q') + "\""), std::string(1023, 'q'));
  std::string trace = d.g.trace_of([&] { EXPECT_EQ(token("\"" + std::string(1500, 'q') + "\" x"), ""); });
  EXPECT_NE(trace.find("ReadListToken"), std::string::npos);
  EXPECT_EQ(r8(d.c, kListTokenBuffer + 1024), 0);  // nothing written past the buffer
  d.set(cursor, 0);
  EXPECT_EQ(d.g.call_c<uint32_t>(kReadListToken.address, cursor), kListTokenBuffer);
  EXPECT_EQ(d.word(cursor), 0u);
}

TEST(RenderModels, Table) {
  DisplayGuest d;
  const auto record = [](uint32_t i) { return kRenderModels + 112 * i; };
  for (uint32_t i = 0; i < 10; ++i) {
    d.g.text(record(i), "m" + std::to_string(i));
    d.set(record(i) + 64, i == 7 ? 5 : 0);
  }
  d.set(kRenderModelCount, 10);
  d.set(kRegistrationSequence, 42);
  d.set(record(4), 0);
  EXPECT_EQ(d.g.call_c<uint32_t>(kAllocateRenderModel.address), record(4));
  EXPECT_EQ(d.word(record(4) + 68), 4u);
  EXPECT_EQ(d.word(record(4) + 108), 42u);
  EXPECT_EQ(d.word(kRenderModelCount), 10u);
  for (int32_t h : {0, -1, 10, 11}) EXPECT_EQ(d.g.call_c<uint32_t>(kGetIndexedRecord112.address, h), record(0)) << h;
  EXPECT_EQ(d.g.call_c<uint32_t>(kGetIndexedRecord112.address, 9), record(9));

  d.g.call_c<void>(kClearRenderModels.address);
  EXPECT_EQ(r8(d.c, record(0)), 0);
  EXPECT_EQ(d.g.text_at(record(7)), "m7");
  EXPECT_EQ(d.word(record(4) + 68), 4u);  // no name: left as it was
  EXPECT_EQ(d.word(kRenderModelCount), 10u);

  for (uint32_t i = 0; i < 700; ++i) d.g.text(record(i), "x");
  d.set(kRenderModelCount, 700);
  EXPECT_EQ(d.g.call_c<uint32_t>(kAllocateRenderModel.address), 0u);
  d.g.call_c<void>(kClearRenderModels.address);
  EXPECT_EQ(d.g.call_c<uint32_t>(kAllocateRenderModel.address), record(0));
}

}  // namespace
}  // namespace recomp::engine::testing
