// The folder browsing commands on a temporary game folder through the engine's C runtime, with
// the real command arguments, variables and printing, option tables of the tests' own and a
// BuildOsPath stand-in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/testing/engine_guest.h"
#include "modules/crt/api.h"
#include "runtime/testing/temp_folder.h"

namespace recomp::engine::testing {
namespace {

namespace fs = std::filesystem;
using Crt = crt::api<crt::EngineCrt>;
using Names = std::vector<std::string>;

constexpr uint32_t kChangeFolderAt = 0x431b50;
constexpr uint32_t kListFolderAt = 0x431cd0;
constexpr uint32_t kTokenizeAt = 0x42cc30;
constexpr uint32_t kGetConsoleVariableAt = 0x42ee00;
constexpr uint32_t kBuildOsPathAt = 0x42fcd0;
constexpr uint32_t kCompareNamesAt = 0x431710, kCompareSizesAt = 0x431730;

// The tests' option letters, by the entry each maps to (entries in the order of the actions).
constexpr std::pair<char, uint8_t> kOptionLetters[] = {{'a', 0}, {'A', 0}, {'o', 1}, {'O', 1}};
constexpr std::pair<char, uint8_t> kAttributeLetters[] = {{'-', 0}, {'d', 1}, {'s', 2}, {'r', 3}, {'h', 4}, {'a', 5}};
constexpr std::pair<char, uint8_t> kSortLetters[] = {{'-', 0}, {'n', 1}, {'s', 2}, {'e', 3}, {'d', 4}, {'g', 5}};

// A game folder "base" under the served C:\GAME:
//   B.txt 100 bytes, a.txt 2,048, big.bin 1,048,577, mega.bin 1,048,576, maps/ holding m.bsp.
class Browsing : public ::testing::Test, public EngineGuest {
 public:
  Browsing() {
    runtime.folder = game().native();
    file("B.txt", 100, 2001, 2, 3, 9, 30);
    file("a.txt", 2048, 2001, 2, 3, 12, 5);
    file("big.bin", 1048577, 2002, 1, 1, 0, 0);
    file("mega.bin", 1048576, 2000, 6, 15, 18, 45);
    file("maps/m.bsp", 10, 2001, 1, 1, 0, 0);
    stamp(base() / "maps", 1999, 12, 31, 23, 59);

    table(kListOptionIndex, 'o' - 'A' + 1, 'A', 2, kOptionLetters);
    table(kAttributeLetterIndex, 's' - '-' + 1, '-', 6, kAttributeLetters);
    table(kSortLetterIndex, 's' - '-' + 1, '-', 6, kSortLetters);
    for (uint32_t k = 0; k < 3; ++k) w32(c, kListOptionJumpTable + 4 * k, 0x431b40 + k);
    for (uint32_t k = 0; k < 7; ++k) w32(c, kAttributeLetterJumpTable + 4 * k, 0x431990 + k);
    for (uint32_t k = 0; k < 7; ++k) w32(c, kSortLetterJumpTable + 4 * k, 0x431aa0 + k);

    w32(c, kBasePathVariable, variable("basepath", "C:\\GAME"));
    text(kCurrentGameFolder, "base");
    w32(c, kBrowseOsFolderVariable, variable(kBrowseOsFolderName, "C:\\GAME\\base\\"));
    w32(c, kBrowseFolderVariable, variable(kBrowseFolderName, ""));
    // (root, game folder, name) joined, with the separators the OS takes.
    const uint32_t os_path = alloc(512);
    stub_at(kBuildOsPathAt, [this, os_path](CpuContext& g) {
      std::string path = text_at(arg(g, 1)) + "/" + text_at(arg(g, 2)) + "/" + text_at(arg(g, 3));
      std::replace(path.begin(), path.end(), '/', '\\');
      text(os_path, path);
      g.eax = os_path;
      ret(g);
    });
  }
  fs::path game() const { return parent / "game"; }
  fs::path base() const { return game() / "base"; }

  static void stamp(const fs::path& path, int year, int month, int day, int hour, int minute) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    const timespec when{timegm(&t), 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
  }
  void file(const std::string& name, uintmax_t size, int year, int month, int day, int hour, int minute) {
    parent.write("game/base/" + name, "");
    fs::resize_file(base() / name, size);
    stamp(base() / name, year, month, day, hour, minute);
  }
  template <size_t N>
  void table(uint32_t index, uint32_t size, char first, uint8_t otherwise,
             const std::pair<char, uint8_t> (&letters)[N]) {
    for (uint32_t i = 0; i < size; ++i) w8(c, index + i, otherwise);
    for (const auto& [letter, entry] : letters) w8(c, index + static_cast<uint32_t>(letter - first), entry);
  }
  uint32_t variable(uint32_t name, const std::string& value) {
    return call_c<uint32_t>(kGetConsoleVariableAt, name, put_text(value), 0u);
  }
  uint32_t variable(const std::string& name, const std::string& value) { return variable(put_text(name), value); }
  std::string variable_text(uint32_t pointer_at) {
    return text_at(r32(c, r32(c, pointer_at) + ConsoleVariable::kText));
  }

  // What the command line printed, all in one text.
  std::string run(uint32_t handler, const std::string& line) {
    printed.clear();
    call_c(kTokenizeAt, put_text(line));
    call_c(handler);
    std::string out;
    for (const std::string& t : printed_on(kConsole)) out += t;
    return out;
  }
  std::string ls(const std::string& line) { return run(kListFolderAt, line); }
  std::string cd(const std::string& line) { return run(kChangeFolderAt, line); }
  // The names a listing shows, in its order (the last word of each line between the header and
  // the totals).
  Names listed(const std::string& line) {
    std::istringstream in(ls(line));
    Names out;
    std::string row;
    std::getline(in, row);
    while (std::getline(in, row))
      if (!row.ends_with(" bytes") && row != "no files") out.push_back(row.substr(row.rfind(' ') + 1));
    return out;
  }
  std::string cwd() {
    const uint32_t buffer = alloc(300);
    Crt::getcwd(c, buffer, 300);
    return text_at(buffer);
  }

  recomp::testing::TempFolder parent;
};

TEST_F(Browsing, NoParametersListsTheBrowsingFolder) {
  struct stat maps {};
  ASSERT_EQ(stat((base() / "maps").c_str(), &maps), 0);
  const std::string totals =
      "5 files " + std::to_string(100 + 2048 + 1048577 + 1048576 + static_cast<uint32_t>(maps.st_size)) + " bytes\n";
  EXPECT_EQ(ls("ls"),
            "dir C:\\GAME\\base\n"
            "2/3/2001 9:30a   0.1K B.txt\n"
            "2/3/2001 0:05p   2.0K a.txt\n"
            "1/1/2002 0:00a   1.0M big.bin\n"
            "12/31/1999 11:59p <DIR> maps\n"
            "6/15/2000 6:45p 1024.0K mega.bin\n" +
                totals);
  EXPECT_EQ(word(kListIncludeMask), 0);
  EXPECT_EQ(word(kListExcludeMask), 6);  // hidden and system left out
  EXPECT_EQ(cwd(), "C:\\GAME");
}

TEST_F(Browsing, AttributeOptions) {
  const struct {
    const char* line;
    Names names;
    int32_t include, exclude;
  } cases[] = {
      {"ls /a", {"B.txt", "a.txt", "big.bin", "maps", "mega.bin"}, 0, 0},  // everything, hidden and system too
      {"ls /ad", {"maps"}, 0x10, 0},
      {"ls /a-d", {"B.txt", "a.txt", "big.bin", "mega.bin"}, 0, 0x10},
      {"ls -ad-d", {"B.txt", "a.txt", "big.bin", "mega.bin"}, 0, 0x10},  // negation holds to the end
      {"ls /a-dh", {"B.txt", "a.txt", "big.bin", "mega.bin"}, 0, 0x12},
      {"ls /ahd-h", {"maps"}, 0x10, 0x02},
      {"ls /aZx", {"B.txt", "a.txt", "big.bin", "maps", "mega.bin"}, 0, 0},  // other characters are ignored
      {"ls /ar", {}, 0x01, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.line);
    EXPECT_EQ(listed(k.line), k.names);
    EXPECT_EQ(word(kListIncludeMask), k.include);
    EXPECT_EQ(word(kListExcludeMask), k.exclude);
  }
  EXPECT_EQ(ls("ls /ar"), "dir C:\\GAME\\base\nno files\n");
  // An option letter without an action is refused with the usage text.
  for (const char* line : {"ls /x", "ls /b", "ls -", "ls /"})
    EXPECT_EQ(ls(line), "usage: ls [/a..] [/o..] [path]\n") << line;
}

TEST_F(Browsing, SortKeys) {
  const struct {
    const char* line;
    Names names;
  } cases[] = {
      {"ls /on", {"a.txt", "B.txt", "big.bin", "maps", "mega.bin"}},
      {"ls /o-n", {"mega.bin", "maps", "big.bin", "B.txt", "a.txt"}},
      {"ls /a-d /os", {"B.txt", "a.txt", "mega.bin", "big.bin"}},
      {"ls /ogn", {"maps", "a.txt", "B.txt", "big.bin", "mega.bin"}},
      {"ls /o-gn", {"a.txt", "B.txt", "big.bin", "mega.bin", "maps"}},  // the reverse mark is the next key's only
      {"ls /od", {"maps", "mega.bin", "B.txt", "a.txt", "big.bin"}},
      {"ls /oen", {"maps", "big.bin", "mega.bin", "a.txt", "B.txt"}},
      {"ls /o-e-n", {"B.txt", "a.txt", "mega.bin", "big.bin", "maps"}},
      {"ls /onsn-d", {"a.txt", "B.txt", "big.bin", "maps", "mega.bin"}},  // the repeated key ends the keys
  };
  for (const auto& k : cases) EXPECT_EQ(listed(k.line), k.names) << k.line;
  EXPECT_EQ(word(kListSortKeyCount), 2);
  EXPECT_EQ(word(kListSortFunctions), static_cast<int32_t>(kCompareNamesAt));
  EXPECT_EQ(word(kListSortFunctions + 4), static_cast<int32_t>(kCompareSizesAt));
  listed("ls /o-ns");
  EXPECT_EQ(word(kListSortReversed), 1);
  EXPECT_EQ(word(kListSortReversed + 4), 0);
  listed("ls");
  EXPECT_EQ(word(kListSortKeyCount), 0);
}

TEST_F(Browsing, PatternsAndFolders) {
  const struct {
    const char* line;
    const char* header;
    Names names;
  } cases[] = {
      {"ls maps", "C:\\GAME\\base\\maps", {"m.bsp"}},  // a pattern naming a folder lists its contents
      {"ls maps/", "C:\\GAME\\base\\maps", {"m.bsp"}},
      {"ls maps/*.bsp", "C:\\GAME\\base\\maps", {"m.bsp"}},
      {"ls maps/..", "C:\\GAME\\base", {"B.txt", "a.txt", "big.bin", "maps", "mega.bin"}},
      {"ls maps/.", "C:\\GAME\\base\\maps", {"m.bsp"}},
      {"ls *.TXT", "C:\\GAME\\base", {"B.txt", "a.txt"}},
      {"ls c:base/maps", "C:\\GAME\\base\\maps", {"m.bsp"}},  // a drive: from the current folder
      {"ls a.txt", "C:\\GAME\\base", {"a.txt"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.line);
    EXPECT_EQ(listed(k.line), k.names);
    EXPECT_EQ(printed_on(kConsole).front(), std::string("dir ") + k.header + "\n");
    EXPECT_EQ(cwd(), "C:\\GAME");
  }
}

TEST_F(Browsing, EveryEndPutsTheFolderBack) {
  ASSERT_EQ(Crt::chdir(c, put_text("base\\maps")), 0);
  const std::string long_folder = std::string(256, 'x') + "/..";
  const std::string whole = ls("ls");
  const struct {
    std::string line;
    std::string printed;
  } cases[] = {
      {"ls /x", "usage: ls [/a..] [/o..] [path]\n"},
      {"ls nosuch/", "No such file or directory\n"},
      {"ls nosuch/..", whole},  // settled as a path, as Windows does
      {"ls *.zzz", "dir C:\\GAME\\base\nno files\n"},
      {"ls " + long_folder, whole},
      {"ls nosuch/" + std::string(240, 'y') + "/.", "No such file or directory\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.line);
    EXPECT_EQ(ls(k.line), k.printed);
    EXPECT_EQ(cwd(), "C:\\GAME\\base\\maps");
  }
  // A drive the C runtime does not have.
  const std::string refused = ls("ls e:x");
  EXPECT_TRUE(refused.starts_with("e:x: ") && refused.ends_with("!\n")) << refused;
  EXPECT_EQ(Crt::getdrive(c), 3);

  // The folder part with ".." and its separator after 257 characters no longer fits 260 bytes.
  const std::string trace = trace_of([&] { ls("ls " + long_folder); });
  EXPECT_NE(trace.find("ListFolderCommand"), std::string::npos) << trace;
}

TEST_F(Browsing, DatesOutsideTheCalendarShowTheZeroDate) {
  stamp(base() / "a.txt", 1960, 5, 1, 10, 0);
  std::string out;
  const std::string trace = trace_of([&] { out = ls("ls a.txt"); });
  EXPECT_EQ(out, "dir C:\\GAME\\base\n1/0/1900 0:00a   2.0K a.txt\n1 files 2048 bytes\n");
  EXPECT_NE(trace.find("ListFolderCommand"), std::string::npos) << trace;
}

TEST_F(Browsing, ChangeFolder) {
  EXPECT_EQ(cd("cd"), "C:\\GAME\\base\\\n");
  EXPECT_EQ(cd("cd a b"), "usage: cd [folder]\n");
  const struct {
    const char* line;
    const char* printed;
    const char* absolute;
    const char* relative;
  } cases[] = {
      {"cd maps", "", "C:\\GAME\\base\\maps", "maps"},  // relative to the browsing folder
      {"cd nosuch", "nosuch: No such file or directory\n", "C:\\GAME\\base\\maps", "maps"},
      {"cd ..", "", "C:\\GAME\\base", ""},
      {"cd ..", "", "C:\\GAME", ""},                                 // outside the game folder
      {"cd ..", "..: No such file or directory\n", "C:\\GAME", ""},  // the C runtime keeps to C:\GAME
      {"cd base/maps", "", "C:\\GAME\\base\\maps", "maps"},
      {"cd C:\\GAME", "", "C:\\GAME", ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.line);
    EXPECT_EQ(cd(k.line), k.printed);
    EXPECT_EQ(variable_text(kBrowseOsFolderVariable), k.absolute);
    EXPECT_EQ(variable_text(kBrowseFolderVariable), k.relative);
    EXPECT_EQ(cwd(), "C:\\GAME");
  }
}

}  // namespace
}  // namespace recomp::engine::testing
