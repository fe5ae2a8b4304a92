// Start-up and shutdown of the three modules, throw and set-jump.
#include <functional>

#include "modules/crt/load.h"
#include "modules/crt/tests/crt_fixture.h"

namespace recomp::crt {
namespace {

using testing::CrtGuest;

// A fixed guest address served by a host function (WindowsMain and the like).
thread_local std::function<void(CpuContext&)> windows_main;
void windows_main_native(CpuContext& c) { windows_main(c); }

struct Startup : ::testing::Test {
  Startup() {
    g.install(engine_crt_entries());
    g.install(game_crt_entries());
    g.install(cgame_crt_entries());
    g.install({raw_entry(kWindowsMain, &windows_main_native), exe_startup_entry(0x4C5000),
               dll_startup_entry(Module::Game, 0x1113C000), dll_startup_entry(Module::Cgame, 0x12037000)});
  }
  ~Startup() override { windows_main = nullptr; }
  uint32_t text(std::string_view s) {
    const uint32_t a = g.alloc(static_cast<uint32_t>(s.size() + 1));
    g.text(a, s);
    return a;
  }
  // Engine imports: GetCommandLineA answers line; GetStartupInfoA fills flags and show.
  void engine_imports(uint32_t line, uint32_t flags = 0, uint16_t show = 0) {
    g.import(Module::Engine, "kernel32.dll!GetCommandLineA", [line](CpuContext& c) {
      c.eax = line;
      ret(c);
    });
    g.import(Module::Engine, "kernel32.dll!GetStartupInfoA", [flags, show](CpuContext& c) {
      w32(c, arg(c, 1) + 44, flags);
      w16(c, arg(c, 1) + 48, show);
      ret(c, 4);
    });
    g.import(Module::Engine, "kernel32.dll!GetModuleHandleA", [](CpuContext& c) {
      c.eax = arg(c, 1) == 0 ? 0x400000 : 0;
      ret(c, 4);
    });
    g.import(Module::Engine, "kernel32.dll!ExitProcess", [this](CpuContext& c) {
      exit_code = static_cast<int32_t>(arg(c, 1));
      ret(c, 4);
    });
  }
  CrtGuest g;
  int32_t exit_code = -1;
};

TEST_F(Startup, ExeRunsInitialisersThenWindowsMainThenExit) {
  std::string ran;
  const uint32_t a = g.stub([&](CpuContext& c) { ran += 'a'; c.eax = 0x1234; ret(c); });
  const uint32_t b = g.stub([&](CpuContext& c) { ran += 'b'; ret(c); });
  const uint32_t last = g.stub([&](CpuContext& c) {
    ran += 'z';
    // registered during start-up: runs at exit
    api<EngineCrt>::atexit(c, r32(c, 0x4DE000));
    ret(c);
  });
  g.words(0x4DE000, {a, 0, b, 0, 0});
  w32(g.c, 0x4DE480, last);
  w32(g.c, 0x4DE484, b);  // past the end: never runs
  std::vector<uint32_t> main_args;
  windows_main = [&](CpuContext& c) {
    ran += 'M';
    for (uint32_t k = 1; k <= 4; ++k) main_args.push_back(arg(c, k));
    c.eax = 0;
    ret(c, 16);
  };
  const uint32_t line = text("vorn2.exe +set r_mode -1");
  engine_imports(line);
  EXPECT_STOP(g.call_raw(0x4C5000), "kernel32.dll!ExitProcess returned to exit");
  EXPECT_EQ(ran, "abzMa");
  EXPECT_EQ(main_args, (std::vector<uint32_t>{0x400000, 0, line + 10, 10}));
  EXPECT_EQ(g.text_at(main_args[2]), "+set r_mode -1");
  EXPECT_EQ(exit_code, 0);
}

TEST_F(Startup, ProgramNameIsSkippedAsTheGuestDoes) {
  const struct {
    const char* line;
    const char* arguments;
  } rows[] = {
      {"vorn2.exe +set r_mode -1", "+set r_mode -1"},
      {"\"C:\\GAME\\vorn2.exe\" +map m1", "+map m1"},
      {"vorn2.exe", ""},
      {"+map m1", "m1"},  // a command line without program name loses its first word
      {"\"unterminated", ""},
      {"a\x01\x02 b", "b"},
  };
  for (const auto& r : rows) EXPECT_EQ(g.text_at(skip_program_name(g.c, text(r.line))), r.arguments) << r.line;
}

TEST_F(Startup, ShowStateComesFromTheStartupRecordWhenFlagged) {
  uint32_t show = 0;
  windows_main = [&](CpuContext& c) {
    show = arg(c, 4);
    c.eax = 5;
    ret(c, 16);
  };
  engine_imports(text("vorn2.exe"), 1, 3);
  EXPECT_STOP(g.call_raw(0x4C5000), "kernel32.dll!ExitProcess returned to exit");
  EXPECT_EQ(show, 3u);
  EXPECT_EQ(exit_code, 5);
}

TEST_F(Startup, DllAttachWalksTheTableAndReattachStartsAfresh) {
  std::string ran;
  const uint32_t a = g.stub([&](CpuContext& c) { ran += 'a'; ret(c); });
  const uint32_t b = g.stub([&](CpuContext& c) { ran += 'b'; ret(c); });
  g.words(0x11169000, {0, a, 0});
  w32(g.c, 0x1116A544, b);
  EXPECT_EQ(g.call_std<int32_t>(0x1113C000, 0x11000000u, 1u, 0u), 1);
  EXPECT_EQ(ran, "ab");

  // Dirty every piece of state, detach, restore, attach again.
  EXPECT_EQ(api<GameCrt>::rand(g.c), 41);
  api<GameCrt>::atexit(g.c, a);
  api<GameCrt>::strtok(g.c, text("x y"), text(" "));
  EXPECT_EQ(g.call_std<int32_t>(0x1113C000, 0x11000000u, 0u, 0u), 1);
  EXPECT_EQ(ran, "aba");
  api<GameCrt>::atexit(g.c, b);  // left over from before the restore
  EXPECT_EQ(g.call_std<int32_t>(0x1113C000, 0x11000000u, 1u, 0u), 1);
  EXPECT_EQ(api<GameCrt>::rand(g.c), 41);
  EXPECT_EQ(api<GameCrt>::strtok(g.c, 0, text(" ")), 0u);
  ran.clear();
  EXPECT_EQ(g.call_std<int32_t>(0x1113C000, 0x11000000u, 0u, 0u), 1);
  EXPECT_EQ(ran, "");  // the exit list was emptied by the attach
  EXPECT_EQ(g.call_std<int32_t>(0x1113C000, 0x11000000u, 2u, 0u), 1);  // other reasons: nothing
}

TEST_F(Startup, ClientGameTableIsTheOneFoundAtLoad) {
  EXPECT_STOP(g.call_std<int32_t>(0x12037000, 0x12000000u, 1u, 0u),
              "cgamex86.dll: its initialiser table wasn't found at load");
  std::string ran;
  const uint32_t a = g.stub([&](CpuContext& c) { ran += 'a'; ret(c); });
  g.words(0x12050000, {a, 0, a});
  set_initializer_table(g.c, Module::Cgame, 0x12050000, 0x1205000C);
  EXPECT_EQ(g.call_std<int32_t>(0x12037000, 0x12000000u, 1u, 0u), 1);
  EXPECT_EQ(ran, "aa");
}

TEST_F(Startup, EntryPointsAreBoundOnceAtTheHeaderAddress) {
  std::vector<DispatchEntry> entries = game_crt_entries();
  add_startup_entry(entries, Module::Game, 0x1113A5D0);
  EXPECT_EQ(entries.back().address, 0x1113A5D0u);
  EXPECT_STOP(add_startup_entry(entries, Module::Cgame, 0x11139D6B),
              "cgamex86.dll: its entry point 0x11139d6b is already the address of a registered function");
}

TEST(InitializerTable, FoundInTheSectionHoldingTheKnownWord) {
  auto bytes_of = [](std::vector<uint32_t> words) {
    std::vector<uint8_t> out(words.size() * 4);
    std::memcpy(out.data(), words.data(), out.size());
    return out;
  };
  // Client game: zeros, initialisers, zeros, then runtime pointers (not module code).
  const auto other = bytes_of({0x12000010, 0x12008890});  // code section: skipped, it's not first
  const auto rdata = bytes_of({0x12001000, 0x120340B0, 0});
  const auto data = bytes_of({0, 0x12001000, 0x12008890, 0, 0x12030000, 0, 0x120340B0, 0x12001000});
  std::vector<ImageSection> sections{{0x12040000, rdata}, {0x12048000, data}};
  EXPECT_EQ(find_initializer_table(sections, 0x12008890, 0x12000000, 0x120340B0),
            (TableRange{0x12048000, 0x12048018}));
  std::vector<ImageSection> first_match{{0x12000000, other}, {0x12048000, data}};
  EXPECT_EQ(find_initializer_table(first_match, 0x12008890, 0x12000000, 0x120340B0),
            (TableRange{0x12000000, 0x12000008}));
  EXPECT_FALSE(find_initializer_table(sections, 0x12009999, 0x12000000, 0x120340B0));

  // The same rule reproduces the engine's given table, trailing zeros aside.
  std::vector<uint32_t> engine(0x484 / 4 + 4, 0);
  engine[0] = 0x401000;
  engine[10] = 0x4C1000;
  engine[0x484 / 4 - 1] = 0x450000;
  engine[0x484 / 4 + 1] = 0x4C1BEE;  // the runtime's own: ends the table
  const auto engine_bytes = bytes_of(engine);
  std::vector<ImageSection> engine_sections{{0x4DE000, engine_bytes}};
  EXPECT_EQ(find_initializer_table(engine_sections, 0x4C1000, 0x400000, 0x4C1BEE),
            (TableRange{0x4DE000, 0x4DE488}));
}

TEST_F(Startup, ThrowStopsAtTheUnservedRaiseException) {
  g.import(Module::Engine, "kernel32.dll!RaiseException");
  g.c.import_log = 1;
  const std::string out = recomp::testing::capture_stdout([&] {
    EXPECT_STOP(g.call_c(0x4C204B, 0x12FF00u, 0x4D74B8u), "the runtime doesn't have kernel32.dll!RaiseException yet");
  });
  EXPECT_NE(out.find("kernel32.dll!RaiseException [e06d7363, 1, 3]"), std::string::npos) << out;

  g.import(Module::Game, "kernel32.dll!RaiseException");
  EXPECT_STOP(api<GameCrt>::throw_object(g.c, 0x12FF00, 0x1115F040),
              "the runtime doesn't have kernel32.dll!RaiseException yet");
  EXPECT_STOP(api<CgameCrt>::throw_object(g.c, 0x12FF00, 0x12040000),
              "cgamex86.dll throws a C++ exception but doesn't import kernel32.dll!RaiseException");
}

TEST_F(Startup, SetjmpFillsTheBuffer) {
  g.c.ebp = 0xB0;
  g.c.ebx = 0xB1;
  g.c.edi = 0xB2;
  g.c.esi = 0xB3;
  std::memset(g.c.memory + 0xAD6560, 0x77, 64);
  const uint32_t esp = g.c.esp;
  EXPECT_EQ(g.call_c<int32_t>(0x4C3418, 0xAD6560u, 0u), 0);
  // ESP at entry points at the return address, below the two arguments.
  const uint32_t entry_esp = esp - 12;
  const uint32_t expected[16] = {0xB0, 0xB1, 0xB2, 0xB3, entry_esp, kReturnMarker, 0xFFFFFFFF, 0xFFFFFFFF};
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(r32(g.c, 0xAD6560 + 4 * i), expected[i]) << i;
}

TEST_F(Startup, LongjmpUnwindsToTheOpenScope) {
  // Two natives deep, the second longjmps; the code after each call never runs.
  bool after_inner = false, after_outer = false;
  const uint32_t inner = g.stub([&](CpuContext& c) {
    c.ebx = c.esi = c.edi = c.ebp = 0xDEAD;
    fpush(c, 1.0);
    w32(c, c.fs_base, 0x6FFFF000);
    call_c(c, 0x4C3264, 0xAD6560u, -1);
    after_inner = true;
    ret(c);
  });
  const uint32_t outer = g.stub([&](CpuContext& c) {
    call_c(c, inner);
    after_outer = true;
    ret(c);
  });
  g.c.ebx = 1, g.c.esi = 2, g.c.edi = 3, g.c.ebp = 4;
  const uint32_t esp = g.c.esp, top = g.c.top, chain = r32(g.c, g.c.fs_base);
  SetJmpScope scope(g.c, 0xAD6560);
  EXPECT_EQ(scope.run([&] { call_c(g.c, outer); }), -1);
  EXPECT_FALSE(after_inner);
  EXPECT_FALSE(after_outer);
  EXPECT_EQ(g.c.esp, esp);
  EXPECT_EQ(g.c.top, top);
  EXPECT_EQ(r32(g.c, g.c.fs_base), chain);
  EXPECT_EQ((std::vector<uint32_t>{g.c.ebx, g.c.esi, g.c.edi, g.c.ebp}), (std::vector<uint32_t>{1, 2, 3, 4}));

  EXPECT_EQ(scope.run([&] { call_c(g.c, 0x4C3264, 0xAD6560u, 0); }), 1);  // 0 arrives as 1
  EXPECT_EQ(scope.run([] {}), 0);
}

TEST_F(Startup, AScopeIsOpenOnItsBufferWhileItLives) {
  EXPECT_FALSE(scope_open(g.c, 0xAD6560));
  {
    SetJmpScope outer(g.c, 0xAD6560);
    EXPECT_EQ(outer.run([&] {
      SetJmpScope inner(g.c, 0x500000);
      EXPECT_TRUE(scope_open(g.c, 0xAD6560));  // not only the innermost
      EXPECT_TRUE(scope_open(g.c, 0x500000));
      EXPECT_FALSE(scope_open(g.c, 0x500004));
      call_c(g.c, 0x4C3264, 0xAD6560u, 3);
    }),
              3);
    EXPECT_FALSE(scope_open(g.c, 0x500000));  // the unwind left the inner scope
    EXPECT_TRUE(scope_open(g.c, 0xAD6560));
  }
  EXPECT_FALSE(scope_open(g.c, 0xAD6560));
}

TEST_F(Startup, LongjmpWithoutScopeStops) {
  EXPECT_STOP(g.call_c(0x4C3264, 0xAD6560u, -1),
              "longjmp to jump buffer 0x00ad6560 (value -1) has no active set-jump point");
  SetJmpScope other(g.c, 0x500000);
  EXPECT_STOP(other.run([&] { call_c(g.c, 0x4C3264, 0xAD6560u, 2); }),
              "longjmp to jump buffer 0x00ad6560 (value 2) has no active set-jump point");
}

// A module as the loader hands it over: placed at its base, with an entry point and sections.
LoadedModule loaded(uint32_t base, uint32_t entry, std::vector<SectionRecord> sections = {},
                    std::vector<ImageImport> imports = {}) {
  LoadedModule m;
  m.image.base = base;
  m.image.entry = entry;
  m.image.sections = std::move(sections);
  m.image.imports = std::move(imports);
  return m;
}

TEST(ImageLoad, StartupNativesGoToTheEntryPointsOfTheModulesWithAProfile) {
  const std::vector<LoadedModule> modules = {loaded(0x400000, 0x4C5000), loaded(0x11000000, 0x1113C000),
                                             loaded(0x12000000, 0x12037000), loaded(0x30000000, 0x30001000),
                                             loaded(0x12000000, 0)};
  std::vector<DispatchEntry> entries = cgame_crt_entries();
  const size_t before = entries.size();
  add_image_entries(modules, entries);
  ASSERT_EQ(entries.size(), before + 3);
  EXPECT_EQ(entries[before].address, 0x4C5000u);
  EXPECT_EQ(entries[before + 1].address, 0x1113C000u);
  EXPECT_EQ(entries[before + 2].address, 0x12037000u);

  // The DLL start-up answers as a DllMain does.
  CrtGuest g;
  g.install(entries);
  EXPECT_EQ(g.call_std<int32_t>(0x1113C000, 0x11000000u, 1u, 0u), 1);

  entries = cgame_crt_entries();
  EXPECT_STOP(add_image_entries(std::vector<LoadedModule>{loaded(0x12000000, 0x12034880)}, entries),
              "cgamex86.dll: its entry point 0x12034880 is already the address of a registered function");
}

struct TableSearch : ::testing::Test {
  CrtGuest g;
  const std::vector<SectionRecord> engine{{0x401000, 0x4C5000, true}, {0x4DE000, 0x4DF000, false}};
  const std::vector<SectionRecord> game{{0x11001000, 0x11140000, true}, {0x11169000, 0x1116B000, false}};
  const std::vector<SectionRecord> cgame{
      {0x12001000, 0x12038000, true}, {0x12040000, 0x12041000, false}, {0x12048000, 0x12049000, false}};
  TableSearch() {
    g.words(0x4DE000, {0x401000, 0, 0x450000});
    w32(g.c, 0x4DE480, 0x4C0000);
    w32(g.c, 0x4DE484, 0x4C1BEE);  // the runtime's own data: past the table
    g.words(0x11169000, {0, 0x11001000});
    g.words(0x12001000, {0x12008890});                        // in code: never looked at
    g.words(0x12040000, {0x12001000, 0x120340B0});            // a data section without the word
    g.words(0x12048000, {0, 0x12001000, 0x12008890, 0, 0x120340B0, 0x12001000});
  }
};

TEST_F(TableSearch, ClientGameTableIsFoundAndTheGivenOnesAreConfirmed) {
  EXPECT_EQ(settle_initializer_table(g.c, Module::Cgame, cgame),
            "cgamex86.dll: initialiser table 0x12048000..0x12048010 (found by 0x12008890)");
  EXPECT_EQ(module_crt(g.c, Module::Cgame).init_begin, 0x12048000u);
  EXPECT_EQ(module_crt(g.c, Module::Cgame).init_end, 0x12048010u);
  // The given tables come out of the same rule, up to zero words at their ends.
  EXPECT_EQ(settle_initializer_table(g.c, Module::Engine, engine),
            "vorn2.exe: initialiser table 0x004de000..0x004de484");
  EXPECT_EQ(settle_initializer_table(g.c, Module::Game, game),
            "gamex86.dll: initialiser table 0x11169000..0x1116a548");
  EXPECT_EQ(module_crt(g.c, Module::Game).init_end, 0u) << "a given table stays the profile's";
}

TEST_F(TableSearch, DisagreementsWarnAndAMissingWordStops) {
  w32(g.c, 0x4DE100, 0x12345678);  // not module code: the search ends the table here
  EXPECT_EQ(settle_initializer_table(g.c, Module::Engine, engine),
            "warning: vorn2.exe: the initialiser table search gives 0x004de000..0x004de100, not "
            "0x004de000..0x004de484; the given table is used");
  w32(g.c, 0x11169004, 0);  // an empty table: nothing to key the search on
  EXPECT_EQ(settle_initializer_table(g.c, Module::Game, game),
            "warning: gamex86.dll: the initialiser table search gives nothing, not 0x11169000..0x1116a548; the "
            "given table is used");
  w32(g.c, 0x12048008, 0);
  EXPECT_STOP(settle_initializer_table(g.c, Module::Cgame, cgame),
              "cgamex86.dll: its initialiser table can't be found: no data section holds 0x12008890");
}

TEST_F(TableSearch, BoundImagesGiveTheStartupItsImportsAndTable) {
  const uint32_t slot = g.alloc(4);
  w32(g.c, slot, 0xF0000010);
  const std::vector<LoadedModule> modules = {
      loaded(0x400000, 0x4C5000, engine, {{"kernel32.dll", "GetCommandLineA", slot, 0}}),
      loaded(0x12000000, 0x12037000, cgame, {{"kernel32.dll", "RaiseException", slot, 0}})};
  images_bound(g.c, modules);
  EXPECT_EQ(import_target(g.c, Module::Engine, "kernel32.dll!GetCommandLineA"), 0xF0000010u);
  EXPECT_EQ(import_target(g.c, Module::Cgame, "kernel32.dll!RaiseException"), 0xF0000010u);
  EXPECT_STOP(import_target(g.c, Module::Game, "kernel32.dll!RaiseException"),
              "gamex86.dll doesn't import kernel32.dll!RaiseException");
  EXPECT_EQ(module_crt(g.c, Module::Cgame).init_end, 0x12048010u);
}

}  // namespace
}  // namespace recomp::crt
