#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "runtime/src/sys/run_log.h"
#include "runtime/src/host/kernel32/beneath.h"
#include "runtime/src/host/kernel32/guest_paths.h"
#include "runtime/src/host/kernel32/hooks.h"
#include "runtime/src/host/kernel32/tests/kernel32_fixture.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using testing::Kernel32Test;
using testing::read_text_file;

constexpr uint32_t kRead = 0x80000000u, kWrite = 0x40000000u;
constexpr uint32_t kCreateNew = 1, kCreateAlways = 2, kOpenExisting = 3;

class PathTest : public Kernel32Test {
 protected:
  std::string resolve(std::string_view guest, PathIntent intent = PathIntent::Read) {
    return resolve_guest_path(g.runtime, guest, intent).host;
  }
  std::string under_game(std::string_view relative) { return (game() / relative).native(); }
};

TEST_F(PathTest, GuestFormsReachTheSameFile) {
  parent.write("game/vorn/pak0.pk3", "p");
  for (const char* guest : {"C:\\GAME\\VORN\\Pak0.pk3", "c:/game/vorn/pak0.pk3", "./vorn/pak0.pk3",
                            "/vorn/pak0.pk3", "vorn\\pak0.pk3", "VORN\\\\.\\PAK0.PK3"})
    EXPECT_EQ(resolve(guest), under_game("vorn/pak0.pk3")) << guest;
  EXPECT_EQ(resolve("C:\\GAMEDATA\\x"), under_game("DATA/x"));
  EXPECT_EQ(resolve("new/file.txt"), under_game("new/file.txt"));
  EXPECT_EQ(resolve("C:\\GAME"), game().native());
}

TEST_F(PathTest, DiscDriveFallsBackBesideTheGameFolderForReadsOnly) {
  parent.write("VORN/x", "beside");
  parent.write("x", "beside");
  EXPECT_EQ(resolve("D:\\VORN\\x"), (parent.path() / "VORN/x").native());
  EXPECT_EQ(resolve_guest_path(g.runtime, "D:\\VORN\\x", PathIntent::Read).kind, GuestPath::Kind::Fallback);
  EXPECT_EQ(resolve("D:\\VORN\\x", PathIntent::Write), under_game("VORN/x"));
  EXPECT_EQ(resolve("e:\\x"), under_game("x"));  // only the disc drive falls back
  EXPECT_EQ(resolve("D:\\VORN\\y"), under_game("VORN/y"));
  g.runtime.short_name.clear();
  EXPECT_EQ(resolve("D:\\VORN\\x"), under_game("VORN/x"));
}

TEST_F(PathTest, SameNamesDifferingInCaseAreReportedOnce) {
  parent.write("game/Foo.cfg", "upper");
  parent.write("game/foo.cfg", "lower");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(resolve("FOO.CFG"), under_game("Foo.cfg"));
  EXPECT_EQ(resolve("foo.cfg"), under_game("foo.cfg"));
  const std::string warnings = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(warnings, "warning: " + game().native() +
                          " has files that differ only in case: Foo.cfg, foo.cfg; keep one of them\n");
}

TEST_F(PathTest, LanguagePackRedirectWhenChosen) {
  EXPECT_EQ(resolve("vorn\\pak1.pk3"), under_game("vorn/pak1.pk3"));
  set_language_pack_path("/packs/de/pak1.pk3");
  EXPECT_EQ(resolve("C:\\GAME\\VORN\\PAK1.PK3"), "/packs/de/pak1.pk3");
  EXPECT_EQ(resolve("vorn/pak1.pk3x"), under_game("vorn/pak1.pk3x"));
  set_language_pack_path(std::nullopt);
}

// Paths that climb out of the game folder, whatever the operation.
TEST_F(PathTest, ClimbingOutIsRefusedForEveryOperation) {
  parent.write("x", "outside");
  parent.write("secret", "outside");
  // Refusals go to the run log; give this process one.
  open_log("test", "0", LogFolders{"paths-test", game().parent_path(), {}});
  ASSERT_TRUE(log_path().has_value());
  for (const char* guest : {"..\\x", "vorn\\..\\..\\x", "D:\\..\\secret", "c:\\game\\..\\x"}) {
    SCOPED_TRACE(guest);
    const uint32_t name = text(guest);
    for (PathIntent intent : {PathIntent::Read, PathIntent::Write})
      EXPECT_EQ(resolve_guest_path(g.runtime, guest, intent).kind, GuestPath::Kind::Refused);
    g.runtime.last_error = 0;
    EXPECT_EQ(call("CreateFileA", name, kRead, 0, 0, kOpenExisting, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(g.runtime.last_error, 2u);
    EXPECT_EQ(call("CreateFileA", name, kWrite, 0, 0, kCreateAlways, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(call("OpenFile", name, 0, 0), 0xFFFFFFFFu);
    g.runtime.last_error = 0;
    EXPECT_EQ(call("GetFileAttributesA", name), 0xFFFFFFFFu);
    EXPECT_EQ(g.runtime.last_error, 2u);
    EXPECT_EQ(call("DeleteFileA", name), 0u);
    EXPECT_EQ(call("MoveFileA", name, text("moved")), 0u);
    EXPECT_EQ(call("MoveFileA", text("inside"), name), 0u);
    EXPECT_EQ(call("CopyFileA", name, text("copy"), 0), 0u);
    EXPECT_EQ(call("CreateDirectoryA", name, 0), 0u);
    EXPECT_EQ(call("RemoveDirectoryA", name), 0u);
  }
  g.runtime.last_error = 0;
  EXPECT_EQ(call("FindFirstFileA", text("..\\*"), g.alloc(320)), 0xFFFFFFFFu);
  EXPECT_EQ(g.runtime.last_error, 2u);
  const std::string log = read_text_file(*log_path());
  EXPECT_EQ(read_text_file(parent / "x"), "outside");
  EXPECT_EQ(read_text_file(parent / "secret"), "outside");
  EXPECT_FALSE(fs::exists(game() / "copy"));
  // One line per distinct refused path, however often it comes.
  size_t lines = 0;
  for (size_t at = log.find("refused guest path ..\\x\n"); at != std::string::npos;
       at = log.find("refused guest path ..\\x\n", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u);
}

TEST_F(PathTest, DiscDriveWritesStayInsideTheGameFolder) {
  parent.write("VORN/new.cfg", "beside");
  parent.write("VORN/x", "beside");
  fs::create_directories(game() / "VORN");
  const uint32_t handle = call("CreateFileA", text("D:\\VORN\\new.cfg"), kWrite, 0, 0, kCreateAlways, 0, 0);
  ASSERT_NE(handle, 0xFFFFFFFFu);
  call("CloseHandle", handle);
  EXPECT_TRUE(fs::exists(game() / "VORN/new.cfg"));
  EXPECT_EQ(read_text_file(parent / "VORN/new.cfg"), "beside");
  EXPECT_EQ(call("DeleteFileA", text("D:\\VORN\\x")), 0u);
  EXPECT_EQ(call("MoveFileA", text("D:\\VORN\\x"), text("y")), 0u);
  EXPECT_EQ(read_text_file(parent / "VORN/x"), "beside");
  // Reading still finds the disc's copy beside the folder.
  EXPECT_EQ(call("GetFileAttributesA", text("D:\\VORN\\x")), 0x20u);
}

// A link inside the game folder that points out of it can be read through, never written
// through, with openat2 and with the component walk of older kernels.
TEST_F(PathTest, LinksOutOfTheFolderAreReadOnly) {
  parent.write("outside/f.txt", "kept");
  fs::create_symlink(parent / "outside", game() / "link");
  fs::create_symlink("../outside/f.txt", game() / "leaf.txt");
  for (bool walk : {false, true}) {
    SCOPED_TRACE(walk ? "component walk" : "openat2");
    kernel32::force_component_walk(walk);
    const uint32_t reader = call("CreateFileA", text("link\\f.txt"), kRead, 0, 0, kOpenExisting, 0, 0);
    ASSERT_NE(reader, 0xFFFFFFFFu);
    const uint32_t buffer = g.alloc(16);
    EXPECT_EQ(call("_lread", reader, buffer, 16), 4u);
    call("_lclose", reader);
    EXPECT_NE(call("OpenFile", text("leaf.txt"), 0, 0x4000), 0xFFFFFFFFu);

    g.runtime.last_error = 0;
    EXPECT_EQ(call("CreateFileA", text("link\\new.txt"), kWrite, 0, 0, kCreateAlways, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(g.runtime.last_error, 2u);
    EXPECT_EQ(call("CreateFileA", text("link\\f.txt"), kRead | kWrite, 0, 0, kOpenExisting, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(call("CreateFileA", text("leaf.txt"), kWrite, 0, 0, kCreateAlways, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(call("DeleteFileA", text("link\\f.txt")), 0u);
    EXPECT_EQ(call("MoveFileA", text("link\\f.txt"), text("g.txt")), 0u);
    EXPECT_EQ(call("MoveFileA", text("inside.txt"), text("link\\g.txt")), 0u);
    EXPECT_EQ(call("CreateDirectoryA", text("link\\d"), 0), 0u);
    EXPECT_EQ(call("CopyFileA", text("leaf.txt"), text("link\\copy.txt"), 0), 0u);
  }
  kernel32::force_component_walk(false);
  EXPECT_EQ(read_text_file(parent / "outside/f.txt"), "kept");
  EXPECT_EQ(std::distance(fs::directory_iterator(parent / "outside"), fs::directory_iterator()), 1);
}

TEST_F(PathTest, WritesThroughLinksInsideTheFolderWork) {
  fs::create_directories(game() / "real");
  fs::create_symlink("real", game() / "alias");
  const uint32_t handle = call("CreateFileA", text("alias\\a.txt"), kWrite, 0, 0, kCreateAlways, 0, 0);
  EXPECT_NE(handle, 0xFFFFFFFFu);
  EXPECT_TRUE(fs::exists(game() / "real/a.txt"));
}

TEST_F(PathTest, FixedFolderAnswers) {
  const uint32_t buffer = g.alloc(300);
  EXPECT_EQ(call("GetCurrentDirectoryA", 0, buffer), 7u);
  EXPECT_EQ(guest_text(buffer), "C:\\GAME");

  g.text(buffer, "untouched");
  EXPECT_EQ(call("GetSystemDirectoryA", buffer, 17), 17u);
  EXPECT_EQ(guest_text(buffer), "untouched");
  EXPECT_EQ(call("GetSystemDirectoryA", buffer, 18), 17u);
  EXPECT_EQ(guest_text(buffer), "C:\\WINDOWS\\SYSTEM");

  const uint32_t part = g.alloc(4);
  EXPECT_EQ(call("GetFullPathNameA", text("maps\\a.bsp"), 260, buffer, part), 18u);
  EXPECT_EQ(guest_text(buffer), "C:\\GAME\\maps\\a.bsp");
  EXPECT_EQ(r32(g.c, part), buffer + 13);
  g.text(buffer, "untouched");
  w32(g.c, part, 0);
  EXPECT_EQ(call("GetFullPathNameA", text("maps\\a.bsp"), 10, buffer, part), 18u);
  EXPECT_EQ(guest_text(buffer), "untouched");
  EXPECT_EQ(r32(g.c, part), buffer + 13);
  EXPECT_EQ(call("GetFullPathNameA", text("D:x"), 260, buffer, 0), 3u);
  EXPECT_EQ(guest_text(buffer), "D:x");

  const uint32_t words = g.alloc(16);
  EXPECT_EQ(call("GetDiskFreeSpaceA", 0, words, words + 4, words + 8, words + 12), 1u);
  EXPECT_EQ(r32(g.c, words + 8) * 8 * 512, 1u << 30);
}

TEST_F(PathTest, DriveTypesServeTheDiscOnD) {
  const struct {
    uint32_t root;
    uint32_t type;
  } cases[] = {{text("C:\\"), 3}, {text("D:\\"), 5}, {text("d:\\"), 5}, {text("E:\\"), 1}, {0, 1}};
  for (const auto& k : cases)
    EXPECT_EQ(call("GetDriveTypeA", k.root), k.type) << (k.root == 0 ? "(null)" : guest_text(k.root));
}

TEST_F(PathTest, AttributesAndFolderOperations) {
  parent.write("game/maps/a.bsp", "a");
  EXPECT_EQ(call("GetFileAttributesA", text("MAPS")), 0x10u);
  EXPECT_EQ(call("GetFileAttributesA", text("maps\\A.BSP")), 0x20u);
  g.runtime.last_error = 0;
  EXPECT_EQ(call("GetFileAttributesA", text("maps\\b.bsp")), 0xFFFFFFFFu);
  EXPECT_EQ(g.runtime.last_error, 2u);

  EXPECT_EQ(call("CreateDirectoryA", text("SAVE"), 0), 1u);
  EXPECT_TRUE(fs::is_directory(game() / "SAVE"));
  EXPECT_EQ(call("CreateDirectoryA", text("save"), 0), 0u);  // found regardless of case: exists
  EXPECT_EQ(call("RemoveDirectoryA", text("maps")), 0u);     // not empty
  EXPECT_EQ(call("RemoveDirectoryA", text("save")), 1u);
  EXPECT_EQ(call("DeleteFileA", text("maps\\a.bsp")), 1u);
  EXPECT_EQ(call("DeleteFileA", text("maps\\a.bsp")), 0u);
}

TEST_F(PathTest, MoveAndCopyNeverOverwriteUnasked) {
  parent.write("game/a.txt", "source");
  parent.write("game/b.txt", "target");
  g.runtime.last_error = 0;
  EXPECT_EQ(call("MoveFileA", text("a.txt"), text("b.txt")), 0u);
  EXPECT_EQ(g.runtime.last_error, 183u);
  EXPECT_EQ(read_text_file(game() / "a.txt"), "source");
  EXPECT_EQ(read_text_file(game() / "b.txt"), "target");

  EXPECT_EQ(call("CopyFileA", text("a.txt"), text("b.txt"), 1), 0u);
  EXPECT_EQ(g.runtime.last_error, 80u);
  EXPECT_EQ(read_text_file(game() / "b.txt"), "target");

  fs::permissions(game() / "a.txt", fs::perms(0640));
  EXPECT_EQ(call("CopyFileA", text("a.txt"), text("b.txt"), 0), 1u);
  EXPECT_EQ(read_text_file(game() / "b.txt"), "source");
  EXPECT_EQ(fs::status(game() / "b.txt").permissions() & fs::perms::all, fs::perms(0640));

  EXPECT_EQ(call("MoveFileA", text("a.txt"), text("c.txt")), 1u);
  EXPECT_EQ(read_text_file(game() / "c.txt"), "source");
  EXPECT_FALSE(fs::exists(game() / "a.txt"));
}

TEST_F(PathTest, CopyOntoItselfKeepsTheBytes) {
  parent.write("game/save/slot.sav", "progress");
  for (const char* target : {"save\\slot.sav", "SAVE\\SLOT.SAV", "Save/Slot.sav"}) {
    EXPECT_EQ(call("CopyFileA", text("save\\slot.sav"), text(target), 0), 1u) << target;
    EXPECT_EQ(read_text_file(game() / "save/slot.sav"), "progress") << target;
  }
}

TEST_F(PathTest, CopyDropsSetUserAndGroupIds) {
  parent.write("game/tool", "x");
  fs::permissions(game() / "tool", fs::perms(06755));
  EXPECT_EQ(call("CopyFileA", text("tool"), text("copy"), 0), 1u);
  EXPECT_EQ(fs::status(game() / "copy").permissions() & fs::perms::mask, fs::perms(0755));
}

}  // namespace
}  // namespace recomp
