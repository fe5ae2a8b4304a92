// Streams, directory searches and folder routines on real files in a temporary game folder.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "modules/crt/tests/crt_fixture.h"
#include "runtime/testing/temp_folder.h"

namespace recomp::crt {
namespace {

// Engine addresses.
constexpr uint32_t kFopen = 0x4C2BEA, kFclose = 0x4C2B3C, kFprintf = 0x4C2B00, kSetvbuf = 0x4C3493,
                   kFseek = 0x4C3542, kFtell = 0x4C35FB, kFwrite = 0x4C37C6, kFread = 0x4C38FF,
                   kFflush = 0x4C3AA2, kFindfirst = 0x4C413C, kFindnext = 0x4C4209, kFindclose = 0x4C42D1,
                   kMkdir = 0x4C49B7, kGetcwd = 0x4C3E3B;

struct Files : ::testing::Test {
  Files() {
    std::filesystem::create_directories(game());
    g.runtime.folder = game().native();
    g.install(engine_crt_entries());
    g.install(game_crt_entries());
    g.install(cgame_crt_entries());
    g.install({dll_startup_entry(Module::Game, 0x1113C000)});
  }
  std::filesystem::path game() const { return parent / "game"; }
  uint32_t text(std::string_view s) {
    const uint32_t a = g.alloc(static_cast<uint32_t>(s.size() + 1));
    g.text(a, s);
    return a;
  }
  std::string host_bytes(std::string_view relative) const {
    std::ifstream in(game() / relative, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
  }
  uint32_t open(std::string_view name, std::string_view mode) {
    return g.call_c<uint32_t>(kFopen, text(name), text(mode));
  }
  uint32_t write(uint32_t f, std::string_view bytes) {
    return g.call_c<uint32_t>(kFwrite, text(bytes), 1u, static_cast<uint32_t>(bytes.size()), f);
  }
  std::string read(uint32_t f, uint32_t max) {
    const uint32_t buffer = g.alloc(max + 1);
    const uint32_t n = g.call_c<uint32_t>(kFread, buffer, 1u, max, f);
    return std::string(reinterpret_cast<const char*>(guest_span(g.c, buffer, n)), n);
  }
  recomp::testing::TempFolder parent;
  testing::CrtGuest g;
};

TEST_F(Files, TextModeWritesCrLfBinaryWritesAsIs) {
  const struct {
    const char* mode;
    const char* expected;
  } cases[] = {{"w", "a\r\nb"}, {"wt", "a\r\nb"}, {"wb", "a\nb"}, {"w+b", "a\nb"}};
  for (const auto& k : cases) {
    const uint32_t f = open("C:\\GAME\\out.txt", k.mode);
    ASSERT_NE(f, 0u) << k.mode;
    EXPECT_GE(f, 0x20000000u);
    EXPECT_EQ(write(f, "a\nb"), 3u);
    EXPECT_EQ(g.call_c<int32_t>(kFclose, f), 0);
    EXPECT_EQ(host_bytes("out.txt"), k.expected) << k.mode;
  }
}

TEST_F(Files, TextModeReadFoldsCrLfAndStopsAtCtrlZ) {
  parent.write("game/in.txt", std::string("a\r\nb\r\n\x1A" "c", 8));
  uint32_t f = open("C:\\GAME\\in.txt", "r");
  EXPECT_EQ(read(f, 2), "a\n");
  EXPECT_EQ(g.call_c<int32_t>(kFtell, f), 3);
  EXPECT_EQ(read(f, 100), "b\n");
  EXPECT_EQ(read(f, 100), "");
  EXPECT_EQ(g.call_c<int32_t>(kFseek, f, 0, 0), 0);
  EXPECT_EQ(read(f, 100), "a\nb\n");
  g.call_c<int32_t>(kFclose, f);
  f = open("C:\\GAME\\in.txt", "rb");
  EXPECT_EQ(read(f, 100), std::string("a\r\nb\r\n\x1A" "c", 8));
  EXPECT_EQ(g.call_c<int32_t>(kFseek, f, -3, 2), 0);
  EXPECT_EQ(g.call_c<int32_t>(kFtell, f), 5);
  EXPECT_EQ(g.call_c<int32_t>(kFseek, f, 0, 2), 0);
  EXPECT_EQ(g.call_c<int32_t>(kFtell, f), 8);
  EXPECT_EQ(g.call_c<int32_t>(kFseek, f, -9, 2), -1);
  EXPECT_EQ(g.call_c<int32_t>(kFseek, f, 0, 3), -1);
  g.call_c<int32_t>(kFclose, f);
  // A lone CR stays, also when it is the last byte of a read-ahead.
  parent.write("game/cr.txt", std::string(4095, 'x') + "\r\ry\r");
  f = open("C:\\GAME\\cr.txt", "r");
  EXPECT_EQ(read(f, 5000), std::string(4095, 'x') + "\r\ry\r");
  g.call_c<int32_t>(kFclose, f);
}

TEST_F(Files, ReadCountsWholeItems) {
  parent.write("game/ten.bin", "0123456789");
  const uint32_t f = open("C:\\GAME\\ten.bin", "rb");
  const uint32_t buffer = g.alloc(16);
  EXPECT_EQ(g.call_c<uint32_t>(kFread, buffer, 4u, 3u, f), 2u);
  EXPECT_EQ(g.call_c<uint32_t>(kFread, buffer, 4u, 0u, f), 0u);
  // size x count past 32 bits is a range outside guest memory, not a wrapped small one.
  EXPECT_THROW(g.call_c<uint32_t>(kFread, buffer, 0x10000u, 0x10001u, f), recomp::testing::Stopped);
}

TEST_F(Files, AppendWritesAtTheEndAfterASeek) {
  parent.write("game/log.txt", "xy");
  const uint32_t f = open("C:\\GAME\\log.txt", "ab");
  EXPECT_EQ(g.call_c<int32_t>(kFseek, f, 0, 0), 0);
  write(f, "z");
  g.call_c<int32_t>(kFclose, f);
  EXPECT_EQ(host_bytes("log.txt"), "xyz");
}

TEST_F(Files, BufferingFollowsSetvbufAndFlush) {
  const uint32_t f = open("C:\\GAME\\b.txt", "wb");
  write(f, "one");
  EXPECT_EQ(host_bytes("b.txt"), "");
  EXPECT_EQ(g.call_c<int32_t>(kFflush, f), 0);
  EXPECT_EQ(host_bytes("b.txt"), "one");
  EXPECT_EQ(g.call_c<int32_t>(kSetvbuf, f, 0u, 7, 0u), -1);
  EXPECT_EQ(g.call_c<int32_t>(kSetvbuf, f, 0u, 4, 0u), 0);
  write(f, "two");
  EXPECT_EQ(host_bytes("b.txt"), "onetwo");
  EXPECT_EQ(g.call_c<int32_t>(kSetvbuf, f, 0u, 0x40, 0u), 0);
  write(f, "3");
  EXPECT_EQ(g.call_c<int32_t>(kFflush, 0u), 0);
  EXPECT_EQ(host_bytes("b.txt"), "onetwo3");
  g.call_c<int32_t>(kFclose, f);
}

TEST_F(Files, FprintfFormatsThroughTheStream) {
  const uint32_t f = open("C:\\GAME\\p.txt", "w");
  EXPECT_EQ(g.call_c<int32_t>(kFprintf, f, text("%d-%s\n"), 7, text("x")), 4);
  g.call_c<int32_t>(kFclose, f);
  EXPECT_EQ(host_bytes("p.txt"), "7-x\r\n");
}

TEST_F(Files, PathsAndModes) {
  parent.write("game/Data/Names.TXT", "n");
  EXPECT_NE(open("C:\\GAME\\data\\names.txt", "r"), 0u);
  EXPECT_NE(open("data/NAMES.txt", "rb"), 0u);
  EXPECT_EQ(open("C:\\GAME\\..\\x", "w"), 0u);
  EXPECT_FALSE(std::filesystem::exists(parent / "x"));
  EXPECT_EQ(open("C:\\GAME\\missing.txt", "r"), 0u);
  EXPECT_EQ(open("C:\\GAME\\new.txt", "z"), 0u);
  EXPECT_EQ(open("C:\\GAME\\new.txt", ""), 0u);
  EXPECT_FALSE(std::filesystem::exists(game() / "new.txt"));
  EXPECT_EQ(open("C:\\GAME\\data", "r"), 0u);  // a folder is no file
}

TEST_F(Files, UnknownOrClosedStreamsGiveErrors) {
  const uint32_t f = open("C:\\GAME\\c.txt", "w");
  EXPECT_EQ(g.call_c<int32_t>(kFclose, f), 0);
  for (const uint32_t bad : {f, 0x12345678u}) {
    EXPECT_EQ(g.call_c<int32_t>(kFclose, bad), -1);
    EXPECT_EQ(g.call_c<int32_t>(kFflush, bad), -1);
    EXPECT_EQ(g.call_c<int32_t>(kFtell, bad), -1);
    EXPECT_EQ(g.call_c<int32_t>(kFseek, bad, 0, 0), -1);
    EXPECT_EQ(g.call_c<int32_t>(kSetvbuf, bad, 0u, 4, 0u), -1);
    EXPECT_EQ(write(bad, "x"), 0u);
    EXPECT_EQ(g.call_c<int32_t>(kFprintf, bad, text("x")), -1);
  }
  // Another module's stream is not this module's.
  const uint32_t game_file = api<GameCrt>::fopen(g.c, text("C:\\GAME\\g.txt"), text("w"));
  EXPECT_EQ(g.call_c<int32_t>(kFclose, game_file), -1);
  EXPECT_EQ(api<GameCrt>::fclose(g.c, game_file), 0);
}

TEST_F(Files, DetachAndStopFlushBufferedData) {
  const uint32_t f = api<GameCrt>::fopen(g.c, text("C:\\GAME\\game.log"), text("w"));
  api<GameCrt>::fwrite(g.c, text("last"), 4, 1, f);
  EXPECT_EQ(host_bytes("game.log"), "");
  EXPECT_EQ(g.call_std<int32_t>(0x1113C000, 0x11000000u, 0u, 0u), 1);
  EXPECT_EQ(host_bytes("game.log"), "last");
  EXPECT_EQ(api<GameCrt>::fclose(g.c, f), -1);  // detach closed it

  const uint32_t log = open("C:\\GAME\\engine.log", "w");
  write(log, "line\n");
  EXPECT_STOP(stop("gone"), "gone");
  EXPECT_EQ(host_bytes("engine.log"), "line\r\n");
}

TEST_F(Files, FindWalksTheSnapshotInOrder) {
  parent.write("game/maps/b.bsp", "bb");
  parent.write("game/maps/A.bsp", "a");
  parent.write("game/maps/c.txt", "c");
  std::filesystem::create_directories(game() / "maps" / "sub.bsp");
  struct stat info {};
  ASSERT_EQ(::stat((game() / "maps" / "A.bsp").c_str(), &info), 0);
  const uint32_t record = g.alloc(280);
  const int32_t h = g.call_c<int32_t>(kFindfirst, text("C:\\GAME\\MAPS\\*.bsp"), record);
  ASSERT_NE(h, -1);
  EXPECT_EQ(r32(g.c, record), 0x20u);
  EXPECT_EQ(r32(g.c, record + 12), static_cast<uint32_t>(info.st_mtime));
  EXPECT_EQ(r32(g.c, record + 16), 1u);
  EXPECT_EQ(g.text_at(record + 20), "A.bsp");
  EXPECT_EQ(g.call_c<int32_t>(kFindnext, h, record), 0);
  EXPECT_EQ(g.text_at(record + 20), "b.bsp");
  EXPECT_EQ(r32(g.c, record + 16), 2u);
  EXPECT_EQ(g.call_c<int32_t>(kFindnext, h, record), 0);
  EXPECT_EQ(g.text_at(record + 20), "sub.bsp");
  EXPECT_EQ(r32(g.c, record), 0x10u);
  EXPECT_EQ(g.call_c<int32_t>(kFindnext, h, record), -1);
  EXPECT_EQ(g.call_c<int32_t>(kFindclose, h), 0);
  EXPECT_EQ(g.call_c<int32_t>(kFindclose, h), -1);
  EXPECT_EQ(g.call_c<int32_t>(kFindfirst, text("C:\\GAME\\maps\\*.wad"), record), -1);
  EXPECT_EQ(g.call_c<int32_t>(kFindfirst, text("C:\\GAME\\nothere\\*"), record), -1);
  EXPECT_EQ(g.call_c<int32_t>(kFindfirst, text("C:\\GAME\\..\\*"), record), -1);
}

TEST_F(Files, MkdirRemoveStatRoundTrip) {
  EXPECT_EQ(g.call_c<int32_t>(kMkdir, text("C:\\GAME\\saves")), 0);
  EXPECT_TRUE(std::filesystem::is_directory(game() / "saves"));
  EXPECT_EQ(g.call_c<int32_t>(kMkdir, text("C:\\GAME\\saves")), -1);
  EXPECT_EQ(g.call_c<int32_t>(kMkdir, text("C:\\GAME\\..\\out")), -1);
  EXPECT_FALSE(std::filesystem::exists(parent / "out"));

  const uint32_t st = g.alloc(36);
  EXPECT_EQ(api<EngineCrt>::stat(g.c, text("C:\\GAME\\saves"), st), 0);
  EXPECT_EQ(r16(g.c, st + 6) & 0xF000, 0x4000);
  parent.write("game/saves/s1.sav", "12345");
  EXPECT_EQ(api<EngineCrt>::stat(g.c, text("C:\\GAME\\SAVES\\S1.SAV"), st), 0);
  EXPECT_EQ(r16(g.c, st + 6) & 0xF000, 0x8000);
  EXPECT_EQ(r32(g.c, st + 20), 5u);
  EXPECT_EQ(api<EngineCrt>::remove(g.c, text("C:\\GAME\\saves\\s1.sav")), 0);
  EXPECT_FALSE(std::filesystem::exists(game() / "saves" / "s1.sav"));
  EXPECT_EQ(api<EngineCrt>::remove(g.c, text("C:\\GAME\\saves\\s1.sav")), -1);
  EXPECT_EQ(api<EngineCrt>::stat(g.c, text("C:\\GAME\\saves\\s1.sav"), st), -1);
  EXPECT_EQ(body::error_number(g.c, Module::Engine), 2);
}

// One current folder for the process, inside the game folder, that relative paths start from.
TEST_F(Files, ChdirMovesTheCurrentFolderInsideTheGameFolder) {
  parent.write("game/Vorn/maps/a.bsp", "a");
  parent.write("game/notes.txt", "n");
  const uint32_t buffer = g.alloc(260);
  const auto cwd = [&] {
    EXPECT_EQ(g.call_c<uint32_t>(kGetcwd, buffer, 260), buffer);
    return g.text_at(buffer);
  };
  const auto chdir = [&](std::string_view to) { return api<EngineCrt>::chdir(g.c, text(to)); };
  struct Case {
    const char* to;
    int32_t result;
    const char* current;  // afterwards
  };
  const Case cases[] = {
      {"c:\\game\\vorn", 0, "C:\\GAME\\Vorn"},  // the folder's own letter case
      {"MAPS", 0, "C:\\GAME\\Vorn\\maps"},       // relative to the current folder
      {"..\\..", 0, "C:\\GAME"},
      {"vorn/./maps/", 0, "C:\\GAME\\Vorn\\maps"},
      {"..\\..\\..", -1, "C:\\GAME\\Vorn\\maps"},  // above the game folder
      {"C:\\GAME\\..\\GAME", -1, "C:\\GAME\\Vorn\\maps"},
      {"a.bsp", -1, "C:\\GAME\\Vorn\\maps"},  // a file
      {"nothere", -1, "C:\\GAME\\Vorn\\maps"},
      {"", -1, "C:\\GAME\\Vorn\\maps"},
      {"\\", 0, "C:\\GAME"},  // the drive's root is the game folder
  };
  for (const Case& k : cases) {
    EXPECT_EQ(chdir(k.to), k.result) << k.to;
    if (k.result != 0) {
      EXPECT_EQ(body::error_number(g.c, Module::Engine), 2) << k.to;
    }
    EXPECT_EQ(cwd(), k.current) << k.to;
  }

  // Every module's relative paths start from it, and a search without a folder lists it.
  ASSERT_EQ(chdir("vorn"), 0);
  const uint32_t f = api<GameCrt>::fopen(g.c, text("maps\\a.bsp"), text("rb"));
  ASSERT_NE(f, 0u);
  EXPECT_EQ(api<GameCrt>::fclose(g.c, f), 0);
  const uint32_t record = g.alloc(280);
  const int32_t h = g.call_c<int32_t>(kFindfirst, text("*"), record);
  ASSERT_NE(h, -1);
  EXPECT_EQ(g.text_at(record + 20), "maps");
  EXPECT_EQ(g.call_c<int32_t>(kMkdir, text("..\\..\\out")), -1);
  EXPECT_FALSE(std::filesystem::exists(parent / "out"));
  EXPECT_EQ(g.call_c<int32_t>(kMkdir, text("..\\saves")), 0);
  EXPECT_TRUE(std::filesystem::is_directory(game() / "saves"));
  EXPECT_EQ(api<EngineCrt>::remove(g.c, text("..\\notes.txt")), 0);
  EXPECT_FALSE(std::filesystem::exists(game() / "notes.txt"));

  const uint32_t small = g.alloc(16);
  w32(g.c, small, 0x41414141);
  EXPECT_EQ(g.call_c<uint32_t>(kGetcwd, small, 12), 0u) << "C:\\GAME\\Vorn needs 13 bytes";
  EXPECT_EQ(r32(g.c, small), 0x41414141u);
  EXPECT_EQ(api<EngineCrt>::getdrive(g.c), 3);
  EXPECT_EQ(api<EngineCrt>::chdrive(g.c, 3), 0);
  EXPECT_EQ(api<EngineCrt>::chdrive(g.c, 4), -1);
}

}  // namespace
}  // namespace recomp::crt
