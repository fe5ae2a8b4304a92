// Loading the game and client-game modules: the fixture game's two DLLs stand as the game module
// (alpha.dll, whose export alpha_add is the game entry here) and the client-game module
// (beta.dll, with beta_value), served by the runtime's own library functions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/globals.h"
#include "engine/platform/imports.h"
#include "engine/platform/startup/startup.h"
#include "engine/platform/startup/tests/startup_guest.h"
#include "runtime/src/host/kernel32/kernel32.h"
#include "runtime/src/pe/pe_image.h"
#include "runtime/testing/fixture_game.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kGameBase = 0x11000000, kClientBase = 0x12000000;
constexpr uint32_t kImportTable = 0x00600000;  // any address: the entry only receives it
constexpr uint32_t kGameExports = 0x5150, kClientExports = 0x6160;

class LibraryGuest : public StartupGuest {
 public:
  LibraryGuest() {
    game_entry = place("sub/alpha.dll", "gamex86.dll", kGameBase, "alpha_add");
    client_entry = place("sub/beta.dll", "cgamex86.dll", kClientBase, "beta_value");
    serve("LoadLibraryA", [this](CpuContext& g) { log.push_back("LoadLibraryA " + text_at(arg(g, 1))); });
    serve("FreeLibrary", [this](CpuContext& g) { log.push_back("FreeLibrary " + hex(arg(g, 1))); });
    serve("GetProcAddress", [this](CpuContext& g) { log.push_back("GetProcAddress " + text_at(arg(g, 2))); });
    serve("GetLastError", nullptr);
    serve("FormatMessageA", nullptr);
    folder = put_text("basegame");
    stub_at(service::kGetGameFolderName, [this](CpuContext& g) {
      g.eax = folder;
      ret(g);
    });
    stub_at(game_entry, [this](CpuContext& g) {
      log.push_back("game entry " + hex(arg(g, 1)));
      g.eax = kGameExports;
      ret(g);
    });
    stub_at(client_entry, [this](CpuContext& g) {
      log.push_back("client entry");
      g.eax = kClientExports;
      ret(g);
    });
  }

  static std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", v);
    return text;
  }

  void set_path(const char* variable, const std::string& path) {
    call_c(service::kSetConsoleVariable, put_text(variable), put_text(path));
  }

  uint32_t game_entry = 0, client_entry = 0, folder = 0;

 private:
  // The DLL placed at base as the runtime's loader leaves it; its DllMain logs attach and detach.
  uint32_t place(const std::string& file, const std::string& name, uint32_t base, const std::string& entry_name) {
    ParsedImage image = *parse_pe(recomp::testing::read_fixture_file(file));
    rebase_image(image, base);
    std::memcpy(guest_span(c, base, image.image.size()), image.image.data(), image.image.size());
    GuestModuleRecord record;
    record.name = name;
    record.exports = image.exports;
    record.base = base;
    record.entry = image.entry;
    record.image_size = static_cast<uint32_t>(image.image.size());
    record.saved_image = image.image;
    runtime.modules.push_back(record);
    stub_at(image.entry, [this, name](CpuContext& g) {
      log.push_back((arg(g, 2) == 1 ? "attach " : "detach ") + name);
      g.eax = 1;
      ret(g, 12);
    });
    for (const ImageExport& e : image.exports)
      if (e.name == entry_name) return e.address;
    ADD_FAILURE() << file << " exports no " << entry_name;
    return 0;
  }

  // The runtime's handler in the import slot, after a note of the call.
  void serve(const std::string& name, std::function<void(CpuContext&)> note) {
    const GuestApiHandler handler = resolve_kernel32(name);
    ASSERT_NE(handler, nullptr) << name;
    const uint32_t slots[] = {import_slot::kLoadLibrary, import_slot::kFreeLibrary, import_slot::kGetProcAddress,
                              import_slot::kGetLastError, import_slot::kFormatMessage};
    const char* names[] = {"LoadLibraryA", "FreeLibrary", "GetProcAddress", "GetLastError", "FormatMessageA"};
    for (size_t i = 0; i < std::size(names); ++i)
      if (name == names[i])
        import_at(slots[i], "kernel32.dll!" + name, [handler, note](CpuContext& g) {
          if (note) note(g);
          handler(g);
        });
  }
};

TEST(GameModule, WithoutAPathLoadsTheFileNameFromTheGameFolder) {
  LibraryGuest g;
  g.set_developer(1);
  EXPECT_EQ(g.call_c<uint32_t>(kLoadGameLibrary.address, kImportTable), kGameExports);
  EXPECT_EQ(g.log, (std::vector<std::string>{"LoadLibraryA basegame/gamex86.dll", "attach gamex86.dll",
                                             "GetProcAddress alpha_add", "game entry 0x600000"}));
  EXPECT_EQ(g.word(kGameLibrary), static_cast<int32_t>(kGameBase));
  EXPECT_EQ(g.printed_on(kConsole), std::vector<std::string>{"loading basegame/gamex86.dll\n"});
}

TEST(GameModule, APathIsLoadedAsItIs) {
  LibraryGuest g;
  g.set_path("gamelib", "D:\\mods\\GAMEX86.DLL");
  EXPECT_EQ(g.call_c<uint32_t>(kLoadGameLibrary.address, kImportTable), kGameExports);
  EXPECT_EQ(g.log.front(), "LoadLibraryA D:\\mods\\GAMEX86.DLL");
  EXPECT_EQ(g.printed_on(kConsole), std::vector<std::string>{});  // developer lines only
}

TEST(GameModule, ASecondLoadIsFatalAndAnUnloadAllowsIt) {
  LibraryGuest g;
  g.call_c(kLoadGameLibrary.address, kImportTable);
  const Reported r = g.report_of([&] { g.call_c(kLoadGameLibrary.address, kImportTable); });
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.text, "game module already loaded");

  g.log.clear();
  g.call_c(kUnloadGameLibrary.address);
  EXPECT_EQ(g.word(kGameLibrary), 0);
  g.call_c(kUnloadGameLibrary.address);  // none loaded: nothing happens
  EXPECT_EQ(g.call_c<uint32_t>(kLoadGameLibrary.address, kImportTable), kGameExports);
  EXPECT_EQ(g.log, (std::vector<std::string>{"FreeLibrary 0x11000000", "detach gamex86.dll",
                                             "LoadLibraryA basegame/gamex86.dll", "attach gamex86.dll",
                                             "GetProcAddress alpha_add", "game entry 0x600000"}));
}

TEST(GameModule, AModuleWithoutTheEntryIsFreedAndGivesZero) {
  LibraryGuest g;
  g.set_path("gamelib", "cgamex86.dll");  // beta exports no alpha_add
  EXPECT_EQ(g.call_c<uint32_t>(kLoadGameLibrary.address, kImportTable), 0u);
  EXPECT_EQ(g.word(kGameLibrary), 0);
  EXPECT_EQ(g.log, (std::vector<std::string>{"LoadLibraryA cgamex86.dll", "attach cgamex86.dll",
                                             "GetProcAddress alpha_add", "FreeLibrary 0x12000000",
                                             "detach cgamex86.dll"}));
}

TEST(GameModule, AMissingModuleIsNamedAndFatal) {
  LibraryGuest g;
  g.set_path("gamelib", "nothere.dll");
  Reported r{};
  const std::string out =
      recomp::testing::capture_stdout([&] { r = g.report_of([&] { g.call_c(kLoadGameLibrary.address, 0u); }); });
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.text, "no game module");
  ASSERT_FALSE(g.printed_on(kConsole).empty());
  EXPECT_EQ(g.printed_on(kConsole)[0], "cannot load nothere.dll\n");
  EXPECT_EQ(g.word(kGameLibrary), 0);
}

TEST(ClientGameModule, LoadsWithoutArgumentAndASecondLoadReplacesTheFirst) {
  LibraryGuest g;
  EXPECT_EQ(g.call_c<uint32_t>(kLoadClientGameLibrary.address), kClientExports);
  EXPECT_EQ(g.word(kClientGameLibrary), static_cast<int32_t>(kClientBase));
  EXPECT_EQ(g.call_c<uint32_t>(kLoadClientGameLibrary.address), kClientExports);
  EXPECT_EQ(g.log, (std::vector<std::string>{"LoadLibraryA basegame/cgamex86.dll", "attach cgamex86.dll",
                                             "GetProcAddress beta_value", "client entry", "FreeLibrary 0x12000000",
                                             "detach cgamex86.dll", "LoadLibraryA basegame/cgamex86.dll",
                                             "attach cgamex86.dll", "GetProcAddress beta_value", "client entry"}));
  g.call_c(kUnloadClientGameLibrary.address);
  EXPECT_EQ(g.word(kClientGameLibrary), 0);
  g.log.clear();
  g.call_c(kUnloadClientGameLibrary.address);
  EXPECT_TRUE(g.log.empty());
}

TEST(ClientGameModule, APathIsLoadedAsItIsAndAMissingEntryIsFatal) {
  LibraryGuest g;
  g.set_developer(1);
  g.set_path("clientlib", "gamex86.dll");  // alpha exports no beta_value
  const Reported r = g.report_of([&] { g.call_c(kLoadClientGameLibrary.address); });
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.text, "client entry missing");
  EXPECT_EQ(g.log.front(), "LoadLibraryA gamex86.dll");
  EXPECT_EQ(g.printed_on(kConsole), (std::vector<std::string>{"loading cgamex86.dll\n", "loading gamex86.dll\n"}));
}

TEST(ClientGameModule, AMissingModuleIsNamedByTheSettingOrTheFileName) {
  for (const std::string path : {"", "elsewhere.dll"}) {
    LibraryGuest g;
    g.runtime.modules.pop_back();  // no client-game module at all
    g.set_path("clientlib", path);
    Reported r{};
    recomp::testing::capture_stdout([&] { r = g.report_of([&] { g.call_c(kLoadClientGameLibrary.address); }); });
    EXPECT_EQ(r.text, "no client module");
    ASSERT_FALSE(g.printed_on(kConsole).empty());
    EXPECT_EQ(g.printed_on(kConsole)[0], "cannot load " + (path.empty() ? std::string("cgamex86.dll") : path) + "\n");
  }
}

}  // namespace
}  // namespace recomp::engine::testing
