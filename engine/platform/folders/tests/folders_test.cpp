// Folders, folder listings and registry values on a temporary game folder, with the runtime's
// served registry, kernel32 drive types and the engine's C runtime underneath.
#include "engine/platform/folders/folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/globals.h"
#include "engine/platform/imports.h"
#include "engine/testing/engine_guest.h"
#include "modules/crt/api.h"
#include "runtime/src/host/kernel32/kernel32.h"
#include "runtime/src/host/registry/registry.h"
#include "runtime/testing/temp_folder.h"

namespace recomp::engine::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kCreateOsFolderAt = 0x458020;
constexpr uint32_t kCurrentDirectoryAt = 0x458030;
constexpr uint32_t kGetDiscDataPathAt = 0x458050;
constexpr uint32_t kGetDefaultBaseFolderAt = 0x4580b0;
constexpr uint32_t kWriteRegistryValueAt = 0x4580c0;
constexpr uint32_t kReadRegistryValueAt = 0x458130;
constexpr uint32_t kListOsFolderAt = 0x4581b0;
constexpr uint32_t kFreeOsFolderListAt = 0x458360;
constexpr uint32_t kFindDiscDataPathAt = 0x4583a0;

// Lines of a shell command's output, sorted by bytes.
std::vector<std::string> lines_of(const std::string& command) {
  std::vector<std::string> out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    out.push_back(text);
  }
  pclose(pipe);
  std::sort(out.begin(), out.end());
  return out;
}

// The engine in a game folder of its own, with the served registry (its file in the game
// folder) and kernel32's GetDriveTypeA in their import slots.
class Folders : public ::testing::Test, public EngineGuest {
 public:
  Folders() {
    fs::create_directories(game());
    runtime.folder = game().native();
    runtime.short_name = "VORN2";
    runtime.registry = load_registry(runtime.folder, {});
    for (const auto& [slot, name] : {std::pair{import_slot::kRegCreateKey, "RegCreateKeyA"},
                                     {import_slot::kRegOpenKey, "RegOpenKeyA"},
                                     {import_slot::kRegSetValueEx, "RegSetValueExA"},
                                     {import_slot::kRegQueryValueEx, "RegQueryValueExA"},
                                     {import_slot::kRegCloseKey, "RegCloseKey"}})
      w32(c, slot, thunk(std::string("advapi32.dll!") + name, resolve_advapi32(name)));
    w32(c, import_slot::kGetDriveType, thunk("kernel32.dll!GetDriveTypeA", resolve_kernel32("GetDriveTypeA")));
  }
  fs::path game() const { return parent / "game"; }

  // ListOsFolder's names in the order given, its count, and the list freed again.
  std::vector<std::string> list(const std::string& folder, const char* extension, int32_t* count = nullptr) {
    const uint32_t counted = alloc(4);
    w32(c, counted, 0xdeadbeef);
    const uint32_t list =
        call_c<uint32_t>(kListOsFolderAt, put_text(folder), extension ? put_text(extension) : 0u, counted);
    std::vector<std::string> names;
    for (uint32_t at = list; list != 0 && r32(c, at) != 0; at += 4) names.push_back(text_at(r32(c, at)));
    if (count != nullptr) *count = word(counted);
    EXPECT_EQ(static_cast<size_t>(word(counted)), names.size());
    call_c(kFreeOsFolderListAt, list);
    return names;
  }

  int32_t write_value(int32_t user, const std::string& name, const std::string& bytes) {
    const uint32_t data = alloc(static_cast<uint32_t>(bytes.size()) + 1);
    std::copy(bytes.begin(), bytes.end(), guest_span(c, data, bytes.size()));
    return call_c<int32_t>(kWriteRegistryValueAt, user, put_text(name), data, static_cast<uint32_t>(bytes.size()));
  }
  // (result, bytes read, size word afterwards)
  struct Read {
    int32_t result;
    std::string bytes;
    uint32_t size;
  };
  Read read_value(int32_t user, const std::string& name, uint32_t room) {
    const uint32_t buffer = alloc(room + 1), size = alloc(4);
    w32(c, size, room);
    const int32_t r = call_c<int32_t>(kReadRegistryValueAt, user, put_text(name), buffer, size);
    const uint32_t n = std::min(r32(c, size), room);
    return {r, std::string(reinterpret_cast<const char*>(guest_span(c, buffer, n)), n), r32(c, size)};
  }

  recomp::testing::TempFolder parent;
};

TEST_F(Folders, ListingMatchesFindOfTheSameFolder) {
  for (const char* file : {"a.wav", "B.WAV", "c.txt", "d.wav.bak", "e.wav", "x/f.wav"})
    parent.write(std::string("game/sound/") + file, "1");
  fs::create_directories(game() / "sound/y.wav");
  fs::create_directories(game() / "sound/z");
  const std::string folder = (game() / "sound").native();

  std::vector<std::string> files = list("sound", ".wav");
  std::sort(files.begin(), files.end());
  // The C runtime's pattern ignores letter case, as a Windows search does.
  EXPECT_EQ(files, lines_of("find '" + folder + "' -maxdepth 1 -mindepth 1 -type f -iname '*.wav' -printf '%f\\n'"));
  EXPECT_EQ(files, (std::vector<std::string>{"B.WAV", "a.wav", "e.wav"}));

  std::vector<std::string> folders = list("sound", "/");
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, lines_of("find '" + folder + "' -maxdepth 1 -mindepth 1 -type d -printf '%f\\n'"));

  // Without an extension the folder itself is the pattern: a folder is no file. Nothing found
  // is a null list with a count of 0.
  for (const char* extension : {static_cast<const char*>(nullptr), ""}) {
    int32_t count = -1;
    EXPECT_TRUE(list("sound", extension, &count).empty());
    EXPECT_EQ(count, 0);
  }
  int32_t count = -1;
  EXPECT_TRUE(list("missing", ".wav", &count).empty());
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(list("sound/x", "/", &count).empty());
  EXPECT_EQ(count, 0);
}

TEST_F(Folders, ListingStopsAtTheNameCap) {
  fs::create_directories(game() / "many");
  for (int i = 0; i < 5000; ++i) std::ofstream(game() / "many" / ("f" + std::to_string(i) + ".txt"));
  int32_t count = 0;
  const std::vector<std::string> names = list("many", ".txt", &count);
  EXPECT_EQ(count, 4095);
  // The search hands out its names in byte order: the first 4,095 of them.
  std::vector<std::string> all = lines_of("find '" + (game() / "many").native() + "' -type f -printf '%f\\n'");
  ASSERT_EQ(all.size(), 5000u);
  all.resize(4095);
  EXPECT_EQ(names, all);
}

TEST_F(Folders, CurrentFolderAndNewFolders) {
  EXPECT_EQ(text_at(call_c<uint32_t>(kCurrentDirectoryAt)), "C:\\GAME");
  EXPECT_EQ(call_c<int32_t>(kCreateOsFolderAt, put_text("maps")), 0);
  EXPECT_EQ(call_c<int32_t>(kCreateOsFolderAt, put_text("maps")), -1);  // it exists
  EXPECT_EQ(call_c<int32_t>(kCreateOsFolderAt, put_text("../outside")), -1);
  EXPECT_TRUE(fs::is_directory(game() / "maps"));
  EXPECT_FALSE(fs::exists(parent / "outside"));
  EXPECT_EQ(crt::api<crt::EngineCrt>::chdir(c, put_text("maps")), 0);
  EXPECT_EQ(call_c<uint32_t>(kGetDefaultBaseFolderAt), kCurrentFolderText);
  EXPECT_EQ(text_at(kCurrentFolderText), "C:\\GAME\\maps");
}

TEST_F(Folders, RegistryValuesRoundTripThroughTheRegistryFile) {
  EXPECT_EQ(write_value(1, "config", std::string("my.cfg\0", 7)), 1);
  // A fresh store from the file, as the next run would read it.
  runtime.registry = load_registry(runtime.folder, {});
  const Read back = read_value(1, "config", 128);
  EXPECT_EQ(back.result, 1);
  EXPECT_EQ(back.bytes, std::string("my.cfg\0", 7));
  EXPECT_EQ(back.size, 7u);
  // Stored as binary data.
  std::ifstream file(game() / "recomp-registry.txt");
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_NE(text.str().find("software\\test\\engine\\config=3:6d792e63666700\n"), std::string::npos) << text.str();

  EXPECT_EQ(read_value(1, "config", 6).result, 0);  // larger than the buffer
  EXPECT_EQ(read_value(1, "other", 128).result, 0);
}

TEST_F(Folders, TheCallerChoosesTheHive) {
  std::vector<uint32_t> roots;
  for (uint32_t slot : {import_slot::kRegCreateKey, import_slot::kRegOpenKey})
    import_at(slot, "advapi32.dll!key", [&roots](CpuContext& g) {
      roots.push_back(arg(g, 1));
      g.eax = 2;  // not found: nothing more is called
      ret(g, 12);
    });
  for (int32_t user : {1, 5, 0}) {
    EXPECT_EQ(write_value(user, "v", "x"), 0);
    EXPECT_EQ(read_value(user, "v", 8).result, 0);
  }
  EXPECT_EQ(roots, (std::vector<uint32_t>{0x80000001, 0x80000001, 0x80000001, 0x80000001, 0x80000002, 0x80000002}));
}

TEST_F(Folders, DiscPathFromTheRegistryOnTheDiscDrive) {
  parent.write("DATA/disc.mark", "");  // beside the game folder, where the runtime serves D:
  ASSERT_EQ(write_value(0, "cdpath", std::string("D:\\DATA\\\0", 9)), 1);
  EXPECT_EQ(text_at(call_c<uint32_t>(kGetDiscDataPathAt)), "D:/DATA");

  // Looked up once: later changes reach FindDiscDataPath but not the kept path.
  fs::remove(parent / "DATA/disc.mark");
  EXPECT_EQ(text_at(call_c<uint32_t>(kFindDiscDataPathAt)), "");
  EXPECT_EQ(call_c<uint32_t>(kGetDiscDataPathAt), kDiscPath);
  EXPECT_EQ(text_at(kDiscPath), "D:/DATA");
}

TEST_F(Folders, DiscPathIsEmptyOffTheDiscDrive) {
  parent.write("game/DATA/disc.mark", "");
  ASSERT_EQ(write_value(0, "cdpath", std::string("C:\\GAME\\DATA\\\0", 14)), 1);
  EXPECT_EQ(text_at(call_c<uint32_t>(kFindDiscDataPathAt)), "");  // a fixed drive
  ASSERT_EQ(write_value(0, "cdpath", std::string("D:\\DATA\0", 8)), 1);
  import_at(import_slot::kGetDriveType, "kernel32.dll!GetDriveTypeA", [](CpuContext& g) {
    g.eax = 3;
    ret(g, 4);
  });
  EXPECT_EQ(text_at(call_c<uint32_t>(kFindDiscDataPathAt)), "");
  // The first lookup's empty text stays.
  EXPECT_EQ(text_at(call_c<uint32_t>(kGetDiscDataPathAt)), "");
  w32(c, import_slot::kGetDriveType, thunk("kernel32.dll!GetDriveTypeA", resolve_kernel32("GetDriveTypeA")));
  EXPECT_EQ(text_at(call_c<uint32_t>(kFindDiscDataPathAt)), "D:/DATA");
  EXPECT_EQ(text_at(call_c<uint32_t>(kGetDiscDataPathAt)), "");
}

TEST_F(Folders, DiscPathValueWithoutTerminatorEndsWithTheValue) {
  parent.write("DATA/disc.mark", "");
  text(kFoundDiscPath, std::string(127, 'x'));
  ASSERT_EQ(write_value(0, "cdpath", "D:\\DATA\\"), 1);
  std::string trace = trace_of([&] { EXPECT_EQ(text_at(call_c<uint32_t>(kFindDiscDataPathAt)), "D:/DATA"); });
  EXPECT_NE(trace.find("FindDiscDataPath"), std::string::npos) << trace;
  // 128 bytes without a zero: the text is cut to the buffer.
  ASSERT_EQ(write_value(0, "cdpath", "D:\\" + std::string(125, 'y')), 1);
  call_c<uint32_t>(kFindDiscDataPathAt);
  EXPECT_EQ(r8(c, kFoundDiscPath + 127), 0);
  // A value that brings its terminator is no mend.
  ASSERT_EQ(write_value(0, "cdpath", std::string("D:\\DATA\0", 8)), 1);
  trace = trace_of([&] { EXPECT_EQ(text_at(call_c<uint32_t>(kFindDiscDataPathAt)), "D:/DATA"); });
  EXPECT_EQ(trace, "");
}

}  // namespace
}  // namespace recomp::engine::testing
