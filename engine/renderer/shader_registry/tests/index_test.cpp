// The script name index, the built-in and listed shaders, the level reset and the release.
#include <gtest/gtest.h>

#include <string>

#include "engine/globals.h"
#include "engine/renderer/shader_registry/shader_registry.h"
#include "engine/renderer/shader_registry/tests/registry_guest.h"

namespace recomp::engine::testing {
namespace {

using namespace shader_registry;
using S = Shader;

struct Index : RegistryGuest {
  Index() {
    w32(c, kDefaultImage, image("*default"));
    w32(c, kWhiteImage, image("*white"));
    w32(c, kRampImage, image("*fog"));
  }
  void script(const std::string& name, const std::string& text) {
    scripts.push_back(name);
    files["sh/" + name] = text;
  }
  void build() { call_c(static_cast<uint32_t>(kBuildShaderTextIndex.address)); }
  // The entry of a name, 0 when the index has none.
  uint32_t entry_of(const std::string& name) {
    return find_name_entry(c, put_text(name), name_hash(c, put_text(name)), false);
  }
  std::string script_of(const std::string& name) {
    const std::string all = text_at(r32(c, entry_of(name) + NameEntry::kScriptText));
    return all.substr(0, all.find('}') + 1);
  }
};

TEST(BuildShaderTextIndex, FirstListedFileWinsAndBracesWithoutNameAreSkipped) {
  Index g;
  g.script("a.shd", "dup { first }\n{ lost { inner } }\nafter { }\n");
  g.script("b.shd", "dup { second }\n");
  g.build();
  EXPECT_EQ(g.script_of("dup"), " { first }");
  EXPECT_EQ(g.entry_of("lost"), 0u);
  EXPECT_EQ(g.entry_of("inner"), 0u);
  EXPECT_EQ(g.script_of("after"), " { }");
  EXPECT_EQ(g.lists_freed, 1);
  EXPECT_EQ(g.files_held, 0) << "every script file given back";
  EXPECT_EQ(g.prints_of(kScriptReadingFormat), 2);
}

TEST(BuildShaderTextIndex, BuiltInsAndStartupShaders) {
  Index g;
  g.no_script_list = true;
  g.files["list.txt"] = "one\n" + std::string(64, 'x') + "\n";
  std::string trace;
  trace = g.trace_of([&] { g.build(); });
  EXPECT_EQ(g.prints_of(kNoScriptsMessage), 1);
  EXPECT_NE(trace.find("64 characters or more is skipped"), std::string::npos);
  ASSERT_EQ(g.count(), 3);
  EXPECT_EQ(g.shader(0), r32(g.c, kDefaultShader));
  EXPECT_EQ(g.shader(2), r32(g.c, kShadowVolumeShader));
  EXPECT_EQ(g.text_at(g.shader(1)), "<wh>");
  EXPECT_EQ(g.float_of(g.shader(2), S::kSort), 15.0f);
  EXPECT_EQ(r32(g.c, layer_at(g.stage(g.shader(2), 0), 0)), r32(g.c, kWhiteImage)) << "inherited from the second";
  EXPECT_EQ(g.at(g.shader(0), S::kLightmapNumber), -1);
  EXPECT_EQ(r32(g.c, kStartupShaderA), r32(g.c, kDefaultShader));
  EXPECT_EQ(r32(g.c, kStartupShaderB), r32(g.c, kDefaultShader));
  EXPECT_EQ(g.prints_of(kShaderImageMissingMessage), 3) << "one, startA, startB";
  EXPECT_EQ(g.files_held, 0);

  g.files.erase("list.txt");
  g.call_c(static_cast<uint32_t>(kResetShaderTable.address));
  EXPECT_EQ(g.prints_of(kStartupListMissingMessage), 1);
  EXPECT_EQ(g.count(), 3);
}

TEST(ResetShaderTable, ScriptNamesAreParsedAgain) {
  Index g;
  g.script("a.shd", "glow { }\n");
  g.build();
  const uint32_t before = g.look_up("glow", -1);
  EXPECT_EQ(g.look_up("glow", -1), before);
  EXPECT_EQ(g.parsed.size(), 1u);
  g.call_c(static_cast<uint32_t>(kResetShaderTable.address));
  EXPECT_EQ(r32(g.c, g.entry_of("glow") + NameEntry::kFirstShader), 0u);
  EXPECT_EQ(g.at(g.look_up("glow", -1), S::kHandle), 3);
  EXPECT_EQ(g.parsed.size(), 2u);
  EXPECT_EQ(g.at(r32(g.c, kDefaultShader), S::kHandle), 0);
}

TEST(BuildShaderTextIndex, AtMost1024FilesAndAnEmptyBlock) {
  Index g;
  for (int i = 0; i < 1025; ++i) g.script("f" + std::to_string(i) + ".shd", "n" + std::to_string(i) + " { }\n");
  g.build();
  EXPECT_EQ(g.prints_of(kScriptReadingFormat), 1024);
  EXPECT_NE(g.entry_of("n1023"), 0u);
  EXPECT_EQ(g.entry_of("n1024"), 0u);

  Index empty;
  std::string trace;
  trace = empty.trace_of([&] { empty.build(); });
  EXPECT_NE(trace.find("empty text block"), std::string::npos);
  EXPECT_EQ(r8(empty.c, r32(empty.c, kShaderTextBuffer)), 0);
}

TEST(FreeShaderNames, ReleasesTheTextAndEveryEntry) {
  Index g;
  g.script("a.shd", "a { } b { } c { }\n");
  g.build();
  g.call_c(static_cast<uint32_t>(kFreeShaderNames.address));
  EXPECT_EQ(r32(g.c, kShaderTextBuffer), 0u);
  for (uint32_t h = 0; h < kHashChains; ++h) ASSERT_EQ(r32(g.c, chain_head(h)), 0u);
}

TEST(NameEntries, FoundOrCreated) {
  Index g;
  const uint32_t made = g.call_c<uint32_t>(static_cast<uint32_t>(kFindOrCreateNameEntry.address), g.put_text("Some/Name"));
  EXPECT_EQ(g.call_c<uint32_t>(static_cast<uint32_t>(kFindOrCreateNameEntry.address), g.put_text("some/name")), made);
  EXPECT_EQ(r32(g.c, made + NameEntry::kScriptText), 0u);
  EXPECT_EQ(r32(g.c, kCurrentNameEntry), 0u);
  const uint32_t other = g.call_c<uint32_t>(static_cast<uint32_t>(kCreateNameEntry.address), g.put_text("x"), 5u);
  EXPECT_EQ(r32(g.c, chain_head(5)), other);
  EXPECT_EQ(name_hash(g.c, g.put_text("A\\B.TGA")), name_hash(g.c, g.put_text("a/b")));
  EXPECT_EQ(name_hash(g.c, g.put_text("")), 0u);
}

}  // namespace
}  // namespace recomp::engine::testing
