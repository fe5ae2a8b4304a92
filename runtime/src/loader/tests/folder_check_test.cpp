#include "runtime/src/loader/folder_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/src/sys/run_log.h"
#include "runtime/src/sys/sha256.h"
#include "runtime/testing/temp_folder.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using testing::read_text_file;
using testing::TempFolder;

std::string hex_of(std::string_view bytes) {
  return sha256_hex(sha256_digest({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
}

TEST(FindFileIgnoringCase, Cases) {
  TempFolder tree;
  tree.write("VORN/GameX86.DLL", "g");
  tree.write("pair/a.dll", "lower");
  tree.write("pair/A.DLL", "upper");
  tree.write("near/b.DLL", "1");
  tree.write("near/B.dll", "2");
  tree.write("dir\xFF/x.dll", "bytes");
  tree.write("top.dll", "t");
  struct Case {
    const char* relative;
    const char* expected;  // relative to the tree; nullptr: nothing
  };
  const Case cases[] = {
      {"vorn/gamex86.dll", "VORN/GameX86.DLL"},
      {"vorn", "VORN"},  // a folder is an answer too
      {"vorn/", nullptr},
      {"vorn//gamex86.dll", nullptr},
      {"", nullptr},
      {"pair/a.dll", "pair/a.dll"},
      {"pair/A.DLL", "pair/A.DLL"},
      {"pair/a.DLL", "pair/A.DLL"},  // no exact one: the first in byte order
      {"near/b.dll", "near/B.dll"},
      {"pair/../top.dll", nullptr},
      {"./top.dll", nullptr},
      {"DIR\xFF/X.DLL", "dir\xFF/x.dll"},
      {"gamex86.dll", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<fs::path> found = find_file_ignoring_case(tree.path(), c.relative);
    if (c.expected) {
      ASSERT_TRUE(found) << c.relative;
      EXPECT_EQ(*found, tree / c.expected) << c.relative;
    } else {
      EXPECT_FALSE(found) << c.relative << " gave " << found->native();
    }
  }
  // A folder whose own name isn't UTF-8.
  EXPECT_EQ(find_file_ignoring_case(tree / "dir\xFF", "X.dll"), tree / "dir\xFF/x.dll");
  EXPECT_FALSE(find_file_ignoring_case(tree / "missing", "x.dll"));
}

class CheckGameFolder : public ::testing::Test {
 protected:
  static constexpr std::string_view kExe = "engine bytes", kGame = "game bytes", kClient = "client bytes";

  void SetUp() override {
    exe_digests = hex_of("an older engine") + " " + hex_of(kExe);
    game_digests = hex_of(kGame);
    client_digests = hex_of(kClient);
    modules = {ModuleSpec{"vorn2.exe", exe_digests, "patch 1.02", 0x400000},
               ModuleSpec{"vorn/gamex86.dll", game_digests, "", 0x11000000},
               ModuleSpec{"vorn/cgamex86.dll", client_digests, "", 0x12000000}};
    description.title = "Game";
    description.requirement = "the game at patch 2";
    description.modules = modules;
  }

  std::string tail() const {
    return "\nGame needs the game at patch 2.\n\nPut this program in the game's folder, or put the game's files in a "
           "folder named game beside it, or start it with the folder as its argument.";
  }

  std::string exe_digests, game_digests, client_digests;
  std::array<ModuleSpec, 3> modules;
  GameDescription description{};
};

TEST_F(CheckGameFolder, Reports) {
  TempFolder good;
  good.write("Vorn2.EXE", kExe);
  good.write("VORN/GameX86.DLL", kGame);
  good.write("VORN/CGAMEX86.dll", kClient);
  EXPECT_EQ(check_game_folder(description, good.path().string()), std::nullopt);

  TempFolder other;
  other.write("vorn2.exe", kExe);
  other.write("vorn/gamex86.dll", "patched game bytes");
  other.write("vorn/cgamex86.dll", kClient);
  EXPECT_EQ(check_game_folder(description, other.path().string()),
            "Game can't start, because of the files in this folder:\n" + other.path().string() +
                "\n\nFrom a different version: vorn/gamex86.dll\n" + tail());

  // A missing folder is shown absolute; a real one absolute with its links resolved.
  const std::string missing = (fs::current_path() / "no/such/folder").string();
  for (const char* given : {"no/such/folder", "no/such/folder/", "./no/such/../such/folder"})
    EXPECT_EQ(check_game_folder(description, given),
              "Game can't start, because of the files in this folder:\n" + missing +
                  "\n\nMissing: vorn2.exe, vorn/gamex86.dll, vorn/cgamex86.dll\n" + tail())
        << given;
  TempFolder links;
  fs::create_directory_symlink(other.path(), links / "link");
  const std::string report = *check_game_folder(description, (links / "link").string() + "/./");
  EXPECT_EQ(report.substr(0, report.find("\n\n")),
            "Game can't start, because of the files in this folder:\n" + fs::canonical(other.path()).string());

  // Missing and different together; an unreadable file (a folder in its place) counts as empty.
  TempFolder both;
  both.write("vorn2.exe", "something else");
  fs::create_directories(both / "vorn/gamex86.dll");
  EXPECT_EQ(check_game_folder(description, both.path().string()),
            "Game can't start, because of the files in this folder:\n" + both.path().string() +
                "\n\nMissing: vorn/cgamex86.dll\n\nFrom a different version: vorn2.exe, vorn/gamex86.dll\n" + tail());
}

TEST_F(CheckGameFolder, LogsEachCheckedFileOnce) {
  TempFolder logs, game;
  open_log("Game", "1.0", LogFolders{"check", logs.path(), nullptr});
  game.write("vorn2.exe", kExe);
  game.write("vorn/gamex86.dll", "patched");
  check_game_folder(description, game.path().string());
  check_game_folder(description, game.path().string());
  const std::string log = read_text_file(logs / "check.log");
  const std::string exe_line = "checked vorn2.exe (" + (game / "vorn2.exe").string() + "): 12 bytes, sha256 " +
                               hex_of(kExe) + ", supported\n";
  const std::string game_line = "checked vorn/gamex86.dll (" + (game / "vorn/gamex86.dll").string() +
                                "): 7 bytes, sha256 " + hex_of("patched") + ", different version\n";
  EXPECT_EQ(log, "Game 1.0, on linux x86_64\n" + exe_line + game_line);
}

// No digests recorded: whatever is present passes unverified, and what is missing is still reported.
TEST_F(CheckGameFolder, AnEmptyListAcceptsAnyPresentFile) {
  for (ModuleSpec& module : modules) module.sha256 = "";
  TempFolder logs, game;
  open_log("Game", "1.0", LogFolders{"check", logs.path(), nullptr});
  game.write("vorn2.exe", "any engine");
  game.write("vorn/gamex86.dll", kGame);
  game.write("vorn/cgamex86.dll", "any client");
  EXPECT_EQ(check_game_folder(description, game.path().string()), std::nullopt);
  EXPECT_NE(read_text_file(logs / "check.log")
                .find("checked vorn2.exe (" + (game / "vorn2.exe").string() + "): 10 bytes, sha256 " +
                      hex_of("any engine") + ", not verified: no accepted digests known\n"),
            std::string::npos);

  fs::remove(game / "vorn/cgamex86.dll");
  EXPECT_EQ(check_game_folder(description, game.path().string()),
            "Game can't start, because of the files in this folder:\n" + game.path().string() +
                "\n\nMissing: vorn/cgamex86.dll\n" + tail());
}

TEST(Sha256, KnownVectors) {
  EXPECT_EQ(hex_of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex_of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(hex_of(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

std::string sha256sum_of(const fs::path& file) {
  const std::string command = "sha256sum '" + file.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  char line[128] = {};
  const size_t n = fread(line, 1, 64, pipe);
  pclose(pipe);
  return std::string(line, n);
}

constexpr uint64_t kMiB = uint64_t{1} << 20;

// Generated files hashed by the streamed reader and by coreutils.
void expect_files_agree_with_coreutils(std::initializer_list<uint64_t> sizes) {
  if (access("/usr/bin/sha256sum", X_OK) != 0) GTEST_SKIP() << "sha256sum isn't installed";
  TempFolder folder;
  for (const uint64_t size : sizes) {
    const fs::path file = folder / ("f" + std::to_string(size));
    {
      std::ofstream out(file, std::ios::binary);
      std::string block(kMiB, '\0');
      uint32_t state = static_cast<uint32_t>(size) | 1;
      for (char& c : block) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
      }
      for (uint64_t done = 0; done < size; done += kMiB) {
        out.write(block.data(), static_cast<std::streamsize>(std::min<uint64_t>(kMiB, size - done)));
      }
    }
    const FileDigest digest = sha256_file(file);
    EXPECT_EQ(digest.size, size);
    EXPECT_EQ(sha256_hex(digest.digest), sha256sum_of(file)) << size;
  }
}

TEST(Sha256, FilesAroundTheReadChunkAgreeWithCoreutils) {
  expect_files_agree_with_coreutils({0, 1, kMiB - 1, kMiB, kMiB + 1});
}

TEST(Sha256, ALargeFileAgreesWithCoreutils) { expect_files_agree_with_coreutils({64 * kMiB + 3}); }

TEST(Sha256, AMissingFileCountsAsEmpty) {
  TempFolder folder;
  const FileDigest missing = sha256_file(folder / "missing");
  EXPECT_EQ(missing.size, 0u);
  EXPECT_EQ(sha256_hex(missing.digest), hex_of(""));
}

TEST(InstallNameRules, CabinetAndDiscPrefix) {
  const std::vector<fs::path> listed = {"disk1/setup.exe", "disk1/DATA1.CAB", "disk1/data2.cabx", "data2.cab"};
  std::vector<fs::path> out;
  cabinet_name_lookup(listed, 1, out);
  cabinet_name_lookup(listed, 2, out);
  cabinet_name_lookup(listed, 3, out);
  EXPECT_EQ(out, (std::vector<fs::path>{"disk1/DATA1.CAB", "data2.cab", ""}));

  struct Case {
    const char* entry;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"vorn2.exe", ""},
      {"game/vorn2.exe", "game/"},
      {"a/b/vorn2.exe", "a/b/"},
      {"xvorn2.exe", std::nullopt},
      {"vorn2.exe.bak", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(disc_entry_prefix("vorn2.exe", "/vorn2.exe", c.entry), c.expected) << c.entry;
}

}  // namespace
}  // namespace recomp
