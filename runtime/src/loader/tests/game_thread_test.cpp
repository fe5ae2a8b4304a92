#include "runtime/src/loader/game_thread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "fixture_digests.h"
#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/mod/guest_heap.h"
#include "runtime/src/host/mod/import_table.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/testing/fixture_game.h"
#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using testing::capture_stdout;
using testing::Stopped;

constexpr uint32_t kExeBase = 0x400000, kAlphaBase = 0x11000000, kBetaBase = 0x12000000;
constexpr uint32_t kCopyBase = 0x13000000;  // the msvcrt.dll copy of alpha

// ---- the fixture as the test reads it, independently of run_game ----

struct Fixture {
  std::map<std::string, ParsedImage> images;  // by file, rebased to the test bases
  uint32_t exe_entry, alpha_entry_rva;
  uint32_t alpha_add, alpha_secret;
  uint32_t marker, marker_pointer;
  std::map<std::string, uint32_t> exe_slots;  // thunk name -> IAT slot
};

Fixture& fixture() {
  static Fixture f = [] {
    Fixture f;
    const std::pair<const char*, uint32_t> files[] = {
        {"fixture.exe", kExeBase}, {"sub/alpha.dll", kAlphaBase}, {"sub/beta.dll", kBetaBase}};
    for (const auto& [file, base] : files) {
      ParsedImage p = *parse_pe(testing::read_fixture_file(file));
      rebase_image(p, base);
      f.images[file] = std::move(p);
    }
    const ParsedImage& exe = f.images["fixture.exe"];
    const ParsedImage& alpha = f.images["sub/alpha.dll"];
    f.exe_entry = exe.entry;
    f.alpha_entry_rva = alpha.entry - kAlphaBase;
    for (const ImageExport& e : alpha.exports) {
      if (e.name == "alpha_add") f.alpha_add = e.address;
      if (e.ordinal == 5) f.alpha_secret = e.address;
    }
    for (const ImageExport& e : exe.exports) {
      if (e.name == "fixture_marker") f.marker = e.address;
      if (e.name == "fixture_marker_pointer") f.marker_pointer = e.address;
    }
    for (const ImageImport& i : exe.imports) f.exe_slots[import_thunk_name(i)] = i.slot;
    return f;
  }();
  return f;
}

// ---- what the natives saw while the game ran ----

struct Seen {
  bool entry_ran = false;
  uint32_t esp = 0, return_address = 1, fs_base = 0;
  uint32_t thread_block[4] = {};
  uint16_t fpu_control = 0;
  uint8_t parity_source = 0, profile = 0, import_log = 0;
  std::optional<uint32_t> watched_function;
  std::optional<std::string> import_filter;
  std::map<uint32_t, std::string> watch;
  uint32_t alpha_add_result = 0, tick_count = 0, marker_after = 0;
  bool marker_pointer_relocated = false;
  std::vector<std::string> image_differences;  // outside the IAT slots
  std::map<uint32_t, uint32_t> iat_values;     // slot -> value
  std::vector<GuestModuleRecord> records;
  std::vector<bool> saved_images_match;
  std::vector<std::pair<std::string, uint64_t>> option_values;
  uint32_t switch_word = 0;
  uint32_t heap_block = 0;
  std::vector<uint32_t> dll_main_args;  // base, reason, reserved, return address per call
  std::string title, command_line, short_name;
  size_t icon_size = 0;
};
Seen seen;

uint32_t switch_address() {
  // The last word of alpha's image: its saved copy shows whether switches came first.
  return kAlphaBase + static_cast<uint32_t>(fixture().images["sub/alpha.dll"].image.size()) - 4;
}

// Calls an import thunk or native with no arguments, stdcall.
uint32_t call_without_arguments(CpuContext& c, uint32_t target) {
  const uint32_t esp = c.esp;
  push(c, kReturnMarker);
  dispatch_indirect(c, target);
  EXPECT_EQ(c.esp, esp);
  return c.eax;
}

void compare_images(CpuContext& c) {
  for (const auto& [file, p] : fixture().images) {
    std::set<uint32_t> slot_bytes;
    for (const ImageImport& i : p.imports)
      for (uint32_t k = 0; k < 4; ++k) slot_bytes.insert(i.slot + k);
    for (const ImageImport& i : p.imports) seen.iat_values[i.slot] = r32(c, i.slot);
    for (uint32_t k = 0; k < p.image.size(); ++k) {
      const uint32_t address = p.base + k;
      const bool switch_word = address >= switch_address() && address < switch_address() + 4;
      if (slot_bytes.count(address) || switch_word) continue;
      if (c.memory[address] != p.image[k]) {
        seen.image_differences.push_back(file + " +" + std::to_string(k));
        if (seen.image_differences.size() > 5) return;
      }
    }
  }
}

void exe_entry(CpuContext& c) {
  seen.entry_ran = true;
  seen.esp = c.esp;
  seen.return_address = r32(c, c.esp);
  seen.fs_base = c.fs_base;
  for (uint32_t k = 0; k < 4; ++k) seen.thread_block[k] = r32(c, kThreadBlock + (k == 3 ? 0x18 : 4 * k));
  seen.fpu_control = c.fpu_control;
  seen.parity_source = c.parity_source;
  seen.profile = c.profile;
  seen.import_log = c.import_log;
  seen.watched_function = c.watched_function;
  seen.import_filter = c.import_filter;
  seen.watch = std::map<uint32_t, std::string>(c.watch.begin(), c.watch.end());
  compare_images(c);
  seen.records = c.runtime->modules;
  for (const GuestModuleRecord& r : seen.records)
    seen.saved_images_match.push_back(r.saved_image &&
                                      std::equal(r.saved_image->begin(), r.saved_image->end(), c.memory + r.base));
  seen.option_values = c.runtime->option_values;
  seen.switch_word = r32(c, switch_address());
  seen.title = c.runtime->title;
  seen.command_line = c.runtime->command_line;
  seen.short_name = c.runtime->short_name;
  seen.icon_size = c.runtime->icon.size();
  seen.heap_block = guest_heap_alloc(c, 0x100);

  // What fixture.c's entry does: an alpha.dll export through its IAT slot, GetTickCount
  // through its thunk, SwapBuffers (never in fixture.c's real path, but served here).
  const Fixture& f = fixture();
  seen.alpha_add_result = call_c<uint32_t>(c, r32(c, f.exe_slots.at("alpha.dll!alpha_add")), 1u, 2u);
  seen.tick_count = call_without_arguments(c, r32(c, f.exe_slots.at("kernel32.dll!GetTickCount")));
  call_std<uint32_t>(c, r32(c, f.exe_slots.at("gdi32.dll!SwapBuffers")), 0u);
  const uint32_t pointer = r32(c, f.marker_pointer);
  seen.marker_pointer_relocated = pointer == f.marker;
  w32(c, pointer, 0x600DF00D);
  seen.marker_after = r32(c, f.marker);
  c.esp += 4;
}

// alpha_add(a, b): a + b + *alpha_counter_pointer (7).
void alpha_add(CpuContext& c) {
  c.eax = arg(c, 1) + arg(c, 2) + 7;
  c.esp += 4;
}

void copy_entry(CpuContext& c) {
  for (uint32_t k = 1; k <= 3; ++k) seen.dll_main_args.push_back(arg(c, k));
  seen.dll_main_args.push_back(r32(c, c.esp));
  c.eax = 1;
  ret(c, 12);
}

void tick_count(CpuContext& c) {
  c.eax = 4321;
  ret(c);
}
void swap_buffers(CpuContext& c) {
  c.eax = 1;
  ret(c, 4);
}
void anything(CpuContext& c) { ret(c); }

GuestApiHandler fake_kernel32(std::string_view name) { return name == "GetTickCount" ? &tick_count : nullptr; }
GuestApiHandler fake_gdi32_gl(std::string_view name) { return name == "SwapBuffers" ? &swap_buffers : nullptr; }
constexpr DllResolvers kFakeTable[] = {{"kernel32.dll", &fake_kernel32, nullptr},
                                       {"gdi32.dll", &fake_gdi32_gl, nullptr}};
GuestApiHandler fake_lookup(std::string_view dll, std::string_view name) {
  return resolve_import_in(kFakeTable, dll, name);
}

// ---- a game built at run time ----

constexpr std::string_view kFov[] = {"90", "100"};
constexpr std::string_view kHud[] = {"small", "large"};

struct TestGame {
  std::vector<ModuleSpec> modules = {{"fixture.exe", kFixtureExeSha256, "", kExeBase},
                                     {"sub/alpha.dll", kFixtureAlphaSha256, "", kAlphaBase},
                                     {"sub/beta.dll", kFixtureBetaSha256, "", kBetaBase}};
  std::vector<DispatchEntry> dispatch;
  std::vector<GameSwitch> switches = {{"nomusic", switch_address(), "No music", false}};
  std::vector<LauncherOption> options = {{"hor_plus", "Field of view", kFov, 1, {0, 0}},
                                         {"hud_size", "HUD size", kHud, 0, {0, 1}}};
  std::vector<uint8_t> icon = std::vector<uint8_t>(16384, 7);
  std::string folder = RECOMP_FIXTURE_DIR;
  std::vector<bool> switch_flags = {false};
  std::vector<uint64_t> option_values = {1};
  decltype(GameDescription::add_image_entries) add_image_entries = nullptr;
  decltype(GameDescription::images_bound) images_bound = nullptr;

  TestGame() {
    const Fixture& f = fixture();
    dispatch = {raw_entry(f.exe_entry, &exe_entry), raw_entry(f.alpha_add, &alpha_add),
                raw_entry(kCopyBase + f.alpha_entry_rva, &copy_entry)};
  }
  GameDescription description() const {
    GameDescription d{};
    d.title = "Fixture";
    d.short_name = "FIX";
    d.modules = modules;
    d.dispatch = dispatch;
    d.switches = switches;
    d.options = options;
    d.icon = icon;
    d.add_image_entries = add_image_entries;
    d.images_bound = images_bound;
    return d;
  }
};

[[noreturn]] void throwing_stop(const std::string& message, const std::source_location& where) {
  throw Stopped{message, where};
}

class Road : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = set_stop_handler(&throwing_stop);
    for (const char* v : {"RECOMP_TRACE", "RECOMP_IMPORTS", "RECOMP_SCRIPT", "RECOMP_OUT"}) unsetenv(v);
    seen = Seen{};
    scratch_ = fs::temp_directory_path() / ("road-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
  }
  void TearDown() override {
    set_stop_handler(previous_);
    for (const char* v : {"RECOMP_TRACE", "RECOMP_IMPORTS", "RECOMP_SCRIPT", "RECOMP_OUT"}) unsetenv(v);
    fs::remove_all(scratch_);
  }

  // A copy of the fixture folder that a test may change.
  std::string copy_game() {
    const fs::path game = scratch_ / "game";
    for (const testing::FixtureFile& file : testing::kFixtureFiles) {
      fs::create_directories((game / file.stored).parent_path());
      fs::copy_file(testing::fixture_path(file.name), game / file.stored);
    }
    return game.string();
  }

  // Runs the game on a thread of its own, as start-up does; returns its standard output.
  std::string run(const TestGame& game, const ImportLookup& lookup = &fake_lookup) {
    std::string out;
    std::exception_ptr failure;
    const GameDescription d = game.description();
    std::thread thread([&] {
      try {
        out = capture_stdout(
            [&] { run_game(d, game.folder, game.switch_flags, game.option_values, "fixture.exe +go", lookup); });
      } catch (...) {
        failure = std::current_exception();
      }
    });
    thread.join();
    if (failure) std::rethrow_exception(failure);
    return out;
  }

  fs::path scratch_;

 private:
  StopHandler previous_ = nullptr;
};

// What the description's load hooks were shown.
std::vector<uint32_t> hooked_entries;
std::vector<uint32_t> bound_first_slots;  // each module's first import slot word, 0 without imports
void entry_from_the_header(std::span<const LoadedModule> modules, std::vector<DispatchEntry>& entries) {
  for (const LoadedModule& m : modules) hooked_entries.push_back(m.image.entry);
  entries.push_back(raw_entry(modules.front().image.entry, &exe_entry));
}
void look_at_bound_images(CpuContext& c, std::span<const LoadedModule> modules) {
  for (const LoadedModule& m : modules)
    bound_first_slots.push_back(m.image.imports.empty() ? 0 : r32(c, m.image.imports.front().slot));
}

TEST_F(Road, LoadHooksBindEntriesFromTheHeadersAndSeeTheBoundImages) {
  TestGame game;
  game.dispatch.erase(game.dispatch.begin());  // the EXE's entry comes from the hook instead
  game.add_image_entries = &entry_from_the_header;
  game.images_bound = &look_at_bound_images;
  run(game);
  EXPECT_TRUE(seen.entry_ran);
  const Fixture& f = fixture();
  EXPECT_EQ(hooked_entries, (std::vector<uint32_t>{f.exe_entry, kAlphaBase + f.alpha_entry_rva,
                                                   f.images.at("sub/beta.dll").entry}));
  ASSERT_EQ(bound_first_slots.size(), 3u);
  EXPECT_NE(bound_first_slots[0], 0u) << "the EXE's imports are bound before the hook runs";
}

TEST_F(Road, RunsTheFixtureToItsEntryPointAndBack) {
  TestGame game;
  const std::string out = run(game);
  EXPECT_EQ(out, "3 modules loaded, 3 functions, 5 imports for the runtime\nthe game's entry point returned\n");
  ASSERT_TRUE(seen.entry_ran);
  EXPECT_EQ(seen.esp, 0x6FFFFEFCu);
  EXPECT_EQ(seen.return_address, 0u);
  EXPECT_EQ(seen.fs_base, 0x7FFD0000u);
  EXPECT_EQ(seen.thread_block[0], 0xFFFFFFFFu);
  EXPECT_EQ(seen.thread_block[1], 0x70000000u);
  EXPECT_EQ(seen.thread_block[2], 0x6FC00000u);
  EXPECT_EQ(seen.thread_block[3], 0x7FFD0000u);
  EXPECT_EQ(seen.fpu_control, 0x27F);
  EXPECT_EQ(seen.parity_source, 1);
  EXPECT_EQ(seen.profile, 0);
  EXPECT_EQ(seen.import_log, 0);

  EXPECT_TRUE(seen.image_differences.empty()) << seen.image_differences.front();
  const Fixture& f = fixture();
  for (const auto& [file, p] : f.images) {
    for (const ImageImport& i : p.imports) {
      const uint32_t value = seen.iat_values[i.slot];
      const bool export_address = value >> 24 == kAlphaBase >> 24 || value >> 24 == kBetaBase >> 24;
      EXPECT_TRUE(export_address || (value >= kThunkBase && value < kThunkBase + 5))
          << file << " " << import_thunk_name(i) << " = " << std::hex << value;
    }
  }
  EXPECT_EQ(seen.iat_values[f.exe_slots.at("alpha.dll!#5")], f.alpha_secret);

  EXPECT_EQ(seen.alpha_add_result, 10u);
  EXPECT_EQ(seen.tick_count, 4321u);
  EXPECT_TRUE(seen.marker_pointer_relocated);
  EXPECT_EQ(seen.marker_after, 0x600DF00Du);
  EXPECT_EQ(seen.title, "Fixture");
  EXPECT_EQ(seen.command_line, "fixture.exe +go");
  EXPECT_EQ(seen.short_name, "FIX");
  EXPECT_EQ(seen.icon_size, 16384u);
  EXPECT_TRUE(seen.dll_main_args.empty());
}

TEST_F(Road, ModuleRecordsAndStartRecord) {
  TestGame game;
  game.switch_flags = {true};
  run(game);
  EXPECT_EQ(seen.switch_word, 1u);
  ASSERT_EQ(seen.records.size(), 3u);
  const char* names[] = {"fixture.exe", "alpha.dll", "beta.dll"};
  const uint32_t bases[] = {kExeBase, kAlphaBase, kBetaBase};
  for (size_t i = 0; i < 3; ++i) {
    const GuestModuleRecord& r = seen.records[i];
    EXPECT_EQ(r.name, names[i]);
    EXPECT_EQ(r.base, bases[i]);
    EXPECT_EQ(r.image_size, fixture().images.at(game.modules[i].file.data()).image.size());
    EXPECT_EQ(r.entry, fixture().images.at(game.modules[i].file.data()).entry);
    EXPECT_EQ(r.attached, i == 0);
    EXPECT_FALSE(r.freed);
    EXPECT_EQ(r.saved_image.has_value(), i != 0) << names[i];
    EXPECT_EQ(seen.saved_images_match[i], i != 0) << names[i];
  }
  // The copy was taken after the switch was set and the imports bound.
  const GuestModuleRecord& alpha = seen.records[1];
  uint32_t saved_switch;
  std::memcpy(&saved_switch, alpha.saved_image->data() + alpha.image_size - 4, 4);
  EXPECT_EQ(saved_switch, 1u);
  EXPECT_EQ(alpha.exports.size(), fixture().images.at("sub/alpha.dll").exports.size());
  // Option values: one pair per option that the start record has a value for.
  EXPECT_EQ(seen.option_values, (std::vector<std::pair<std::string, uint64_t>>{{"hor_plus", 1}}));

  game.switch_flags = {false};
  game.option_values = {1, 0};
  run(game);
  EXPECT_EQ(seen.switch_word, 0u);
  EXPECT_EQ(seen.option_values, (std::vector<std::pair<std::string, uint64_t>>{{"hor_plus", 1}, {"hud_size", 0}}));
}

TEST_F(Road, ImportListFile) {
  TestGame game;
  const std::string list = (scratch_ / "imports.txt").string();
  setenv("RECOMP_IMPORTS", list.c_str(), 1);
  run(game);
  std::ifstream in(list, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> names;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    names.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"alpha.dll!fwd", "dplayx.dll!#2", "winmm.dll!mciSendCommandA"}));

  // Everything served: the file is there and empty.
  std::ofstream(list) << "old";
  run(game, [](std::string_view dll, std::string_view name) -> GuestApiHandler {
    GuestApiHandler h = fake_lookup(dll, name);
    return h ? h : &anything;
  });
  std::ifstream again(list, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), "");
}

TEST_F(Road, ImportLog) {
  struct Row {
    const char* value;
    bool filtered;
  };
  for (const Row& row : {Row{"", false}, Row{"1", false}, Row{"kernel32", true}}) {
    setenv("RECOMP_TRACE", row.value, 1);
    const std::string out = run(TestGame());
    EXPECT_EQ(seen.import_log, 1) << row.value;
    EXPECT_NE(out.find("kernel32.dll!GetTickCount ["), std::string::npos) << row.value;
    EXPECT_EQ(out.find("gdi32.dll!SwapBuffers [") == std::string::npos, row.filtered) << row.value;
  }
}

TEST_F(Road, ScriptStartSteps) {
  struct Row {
    const char* script;
    uint8_t profile;
    std::optional<uint32_t> watched;
    bool alpha_watched;
  };
  const Row rows[] = {
      {"errors:zz", 1, std::nullopt, false},
      {"errors:11001000 wait:1", 1, 0x11001000, false},
      {"watch:ALPHA.DLL", 0, std::nullopt, true},
      {"errors:+1 watch:alpha.dll", 1, 1, true},
      {"watch:", 0, std::nullopt, false},
      {"wait:1 watch:alpha.dll", 0, std::nullopt, false},
  };
  for (const Row& row : rows) {
    setenv("RECOMP_SCRIPT", row.script, 1);
    run(TestGame());
    EXPECT_EQ(seen.profile, row.profile) << row.script;
    EXPECT_EQ(seen.watched_function, row.watched) << row.script;
    std::map<uint32_t, std::string> expected;
    if (row.alpha_watched)
      for (const ImageExport& e : fixture().images.at("sub/alpha.dll").exports)
        expected[e.address] = e.name.value_or("");
    EXPECT_EQ(seen.watch, expected) << row.script;
  }
}

TEST(WatchedFunction, ParsesHexWithinThirtyTwoBits) {
  EXPECT_EQ(parse_watched_function("11001000"), 0x11001000u);
  EXPECT_EQ(parse_watched_function("+aBcDeF01"), 0xABCDEF01u);
  EXPECT_EQ(parse_watched_function("FFFFFFFF"), 0xFFFFFFFFu);
  for (const char* bad : {"", "+", "zz", "100000000", "0x10", "-1", "1 "})
    EXPECT_EQ(parse_watched_function(bad), std::nullopt) << bad;
}

TEST_F(Road, CRuntimeDllMain) {
  // A copy of alpha named msvcrt.dll at a base of its own, once with its entry and once with 0.
  for (bool entry_kept : {true, false}) {
    const std::string folder = copy_game();
    std::vector<uint8_t> copy = testing::read_fixture_file("sub/alpha.dll");
    if (!entry_kept) {
      uint32_t pe;
      std::memcpy(&pe, copy.data() + 60, 4);
      std::memset(copy.data() + pe + 40, 0, 4);
    }
    const fs::path stored = (fs::path(folder) / testing::stored_fixture_name("sub/alpha.dll")).parent_path();
    std::ofstream(stored / "MSVCRT.DLL", std::ios::binary).write(reinterpret_cast<const char*>(copy.data()),
                                                                 copy.size());
    TestGame game;
    game.folder = folder;
    game.modules.push_back({"sub/msvcrt.dll", "", "", kCopyBase});
    seen = Seen{};
    run(game);
    ASSERT_EQ(seen.records.size(), 4u);
    EXPECT_TRUE(seen.records[3].attached);
    if (entry_kept)
      EXPECT_EQ(seen.dll_main_args, (std::vector<uint32_t>{kCopyBase, 1, 0, 0}));
    else
      EXPECT_TRUE(seen.dll_main_args.empty());
    EXPECT_TRUE(seen.records[1].attached == false);  // alpha.dll isn't a C runtime
    fs::remove_all(scratch_ / "game");
  }
}

TEST_F(Road, HeapStepsOverAnImageInItsRange) {
  TestGame game;
  game.modules[2].base = kHeapStart;  // beta inside the heap region is allowed
  run(game);
  const uint32_t beta_end = kHeapStart + static_cast<uint32_t>(fixture().images.at("sub/beta.dll").image.size());
  EXPECT_GE(seen.heap_block, beta_end);
  EXPECT_LT(seen.heap_block, kHeapEnd);
}

std::string stored_beta(const std::string& folder) {
  return folder + "/" + testing::stored_fixture_name("sub/beta.dll");
}

TEST_F(Road, StopsBeforeTheGameRuns) {
  struct Row {
    const char* input;
    std::function<void(const std::string& folder, TestGame&)> change;
    std::string expected;
  };
  const Row rows[] = {
      {"module file absent", [](const std::string& folder, TestGame&) { ASSERT_TRUE(fs::remove(stored_beta(folder))); },
       "sub/beta.dll is missing from "},
      {"absent, folder given with a final slash",
       [](const std::string& folder, TestGame& g) {
         ASSERT_TRUE(fs::remove(stored_beta(folder)));
         g.folder += "/";
       },
       "sub/beta.dll is missing from "},
      {"a directory in its place",
       [](const std::string& folder, TestGame&) {
         ASSERT_TRUE(fs::remove(stored_beta(folder)));
         fs::create_directory(stored_beta(folder));
       },
       "a game file can't be read"},
      {"a text file", [](const std::string& folder, TestGame&) { std::ofstream(stored_beta(folder)) << "hello"; },
       "a game file isn't a 32-bit Windows program"},
      {"beta at alpha's base", [](const std::string&, TestGame& g) { g.modules[2].base = kAlphaBase; },
       "sub/beta.dll doesn't fit at 0x11000000: it would overlap sub/alpha.dll"},
      {"alpha over the stack", [](const std::string&, TestGame& g) { g.modules[1].base = 0x6FFFF000; },
       "sub/alpha.dll doesn't fit at 0x6ffff000: it would overlap the game's stack"},
      {"alpha over the thread block", [](const std::string&, TestGame& g) { g.modules[1].base = 0x7FFCC000; },
       "sub/alpha.dll doesn't fit at 0x7ffcc000: it would overlap the thread block"},
      {"alpha into the thunks", [](const std::string&, TestGame& g) { g.modules[1].base = 0xEFFFF000; },
       "sub/alpha.dll doesn't fit at 0xeffff000: it would overlap the import thunks"},
      {"no modules", [](const std::string&, TestGame& g) { g.modules.clear(); },
       "the game description has no modules"},
  };
  for (const Row& row : rows) {
    seen = Seen{};
    TestGame game;
    game.folder = copy_game();
    row.change(game.folder, game);
    std::string expected = row.expected;
    if (expected.ends_with("from ")) expected += game.folder;
    std::string message = "no stop";
    try {
      run(game);
    } catch (const Stopped& s) {
      message = s.message;
    }
    EXPECT_EQ(message, expected) << row.input;
    EXPECT_FALSE(seen.entry_ran) << row.input;
    fs::remove_all(scratch_ / "game");
  }
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(RoadDeathTest, ReservationRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TestGame game;
  auto limited_run = [&] {
    const rlimit limit{1ull << 30, 1ull << 30};
    setrlimit(RLIMIT_AS, &limit);
    run_game(game.description(), game.folder, game.switch_flags, game.option_values, "", &fake_lookup);
  };
  EXPECT_EXIT(limited_run(), ::testing::ExitedWithCode(1), "couldn't reserve the game's memory");
}
#endif

}  // namespace
}  // namespace recomp
