// Tests of the path-name routines and the short-name table at their engine addresses.
#include "engine/utilities/paths/paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/data/supplied.h"
#include "engine/globals.h"
#include "engine/testing/engine_guest.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kLookupShortNameAt = 0x43d170;
constexpr uint32_t kFileNameAfterPathAt = 0x43d1a0;
constexpr uint32_t kCopyNameWithoutExtensionAt = 0x43d1e0;
constexpr uint32_t kAppendMissingExtensionAt = 0x43d2b0;

TEST(EnginePaths, FileNameAfterPathSplitsAtTheLastSlashOnly) {
  EngineGuest g;
  const struct {
    const char* path;
    uint32_t offset;
  } rows[] = {{"maps/test.bsp", 5}, {"test.bsp", 0}, {"a/b/", 4}, {"a\\b/c", 4}, {"a\\b", 0}, {"", 0}};
  for (const auto& r : rows) {
    const uint32_t path = g.put_text(r.path);
    EXPECT_EQ(g.call_c<uint32_t>(kFileNameAfterPathAt, path), path + r.offset) << r.path;
  }
}

TEST(EnginePaths, CopyNameWithoutExtensionCutsAtTheFirstDotAnywhere) {
  EngineGuest g;
  const struct {
    const char* in;
    const char* out;
  } rows[] = {{"textures/wall.tga", "textures/wall"}, {"noext", "noext"}, {"a.b/c.d", "a"}, {".tik", ""}};
  for (const auto& r : rows) {
    const uint32_t out = g.alloc(32);
    g.call_c(kCopyNameWithoutExtensionAt, g.put_text(r.in), out);
    EXPECT_EQ(g.text_at(out), r.out) << r.in;
  }
  // In place, as the engine's callers use it.
  const uint32_t same = g.put_text("models/box.tik");
  g.call_c(kCopyNameWithoutExtensionAt, same, same);
  EXPECT_EQ(g.text_at(same), "models/box");
}

TEST(EnginePaths, FileExtensionKeepsSevenCharactersInItsOneBuffer) {
  EngineGuest g;
  const auto extension_of = [&](const char* name) {
    return recomp::call_c<uint32_t, kFileExtension>(g.c, g.put_text(name));
  };
  const struct {
    const char* name;
    const char* extension;
  } rows[] = {{"model.tik", "tik"}, {"archive.longextension", "longext"}, {"a.b.c", "b.c"}, {"dir.d/file", "d/file"},
              {"trailing.", ""}};
  for (const auto& r : rows) {
    EXPECT_EQ(extension_of(r.name), kFileExtensionBuffer) << r.name;
    EXPECT_EQ(g.text_at(kFileExtensionBuffer), r.extension) << r.name;
  }
  EXPECT_EQ(extension_of("noext"), kEmptyText);
  EXPECT_EQ(extension_of(""), kEmptyText);
}

TEST(EnginePaths, AppendMissingExtensionLooksAtTheLastComponentOnly) {
  EngineGuest g;
  const uint32_t extension = g.put_text(".cfg");
  const struct {
    std::string path;
    int32_t size;
    std::string result;
  } rows[] = {
      {"cfg/startup.cfg", 64, "cfg/startup.cfg"},
      {"startup", 64, "startup.cfg"},
      {"saves.old/startup", 64, "saves.old/startup.cfg"},
      {"saves/", 64, "saves/.cfg"},
      {".hidden", 64, ".hidden.cfg"},  // the first character is only tested for '/'
      {"a.b", 64, "a.b"},
      {"", 64, ".cfg"},
      {std::string(70, 'x'), 128, std::string(63, 'x') + ".cfg"},  // the copy keeps 63 characters
      {"abcdef", 8, "abcdef."},                                     // bounded as FormatString bounds it
  };
  for (const auto& r : rows) {
    const uint32_t path = g.alloc(128);
    g.text(path, r.path);
    g.call_c(kAppendMissingExtensionAt, path, r.size, extension);
    EXPECT_EQ(g.text_at(path), r.result) << r.path;
  }
  EXPECT_EQ(g.printed_on(kConsole), std::vector<std::string>{"10 chars do not fit in 8 bytes"});
}

// The walk back from the last character stops at the first: an empty path behind a '.' reads
// nothing before itself and is completed.
TEST(EnginePaths, AnEmptyPathReadsNothingBeforeItsStart) {
  EngineGuest g;
  const uint32_t block = g.alloc(64);
  g.text(block, "x.");
  const uint32_t path = block + 2;
  g.call_c(kAppendMissingExtensionAt, path, 62, g.put_text(".cfg"));
  EXPECT_EQ(g.text_at(path), ".cfg");
}

TEST(EnginePaths, ShortNamesAreFoundWithoutCaseAndLookedUpInRange) {
  EngineGuest g;
  const uint32_t table = g.supplied(Supplied::ShortNameTable);
  const auto find = [&](uint32_t name) { return recomp::call_c<int32_t, kFindShortName>(g.c, name); };
  for (int32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(g.call_c<uint32_t>(kLookupShortNameAt, i), table + 16 * static_cast<uint32_t>(i));
    const std::string name = g.text_at(table + 16 * static_cast<uint32_t>(i));
    std::string upper = name;
    for (char& ch : upper) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    EXPECT_EQ(find(g.put_text(upper)), i) << name;
  }
  for (int32_t index : {16, -1, 1000})
    EXPECT_EQ(g.call_c<uint32_t>(kLookupShortNameAt, index), kEmptyText) << index;
  EXPECT_EQ(find(0u), -1);
  EXPECT_EQ(find(g.put_text("no such mood")), -1);
  // The first equal entry wins.
  g.text(table + 16 * 9, "MOOD2");
  EXPECT_EQ(find(g.put_text("mood2")), 2);
}

}  // namespace
}  // namespace recomp::engine::testing
