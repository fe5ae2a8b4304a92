#include "runtime/src/host/mod/import_binding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "runtime/src/host/mod/import_table.h"
#include "runtime/testing/fixture_game.h"
#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

using testing::TestGuest;

LoadedModule load(const std::string& path, uint32_t base) {
  std::optional<ParsedImage> parsed = parse_pe(testing::read_fixture_file(path));
  if (!parsed) throw std::runtime_error("fixture unreadable: " + path);
  rebase_image(*parsed, base);
  return LoadedModule{module_name_of(path), std::move(*parsed)};
}

std::vector<LoadedModule> fixture_modules() {
  std::vector<LoadedModule> modules;
  modules.push_back(load("fixture.exe", 0x400000));
  modules.push_back(load("sub/alpha.dll", 0x11000000));
  modules.push_back(load("sub/beta.dll", 0x12000000));
  return modules;
}

uint32_t slot_of(const LoadedModule& m, const std::string& thunk_name) {
  for (const ImageImport& i : m.image.imports)
    if (import_thunk_name(i) == thunk_name) return i.slot;
  throw std::runtime_error("no import " + thunk_name + " in " + m.name);
}

const ImageExport& export_of(const LoadedModule& m, std::optional<std::string> name, uint32_t ordinal = 0) {
  for (const ImageExport& e : m.image.exports)
    if (name ? e.name == name : e.ordinal == ordinal) return e;
  throw std::runtime_error("no such export in " + m.name);
}

void tick_count(CpuContext& c) {
  c.eax = 1234;
  ret(c);
}
void gl_swap(CpuContext& c) {
  c.eax = 1;
  ret(c, 4);
}
void table_swap(CpuContext& c) {
  c.eax = 0;
  ret(c, 4);
}

// The served names of the fake DLLs.
GuestApiHandler fake_kernel32(std::string_view name) { return name == "GetTickCount" ? &tick_count : nullptr; }
GuestApiHandler fake_gdi32_gl(std::string_view name) { return name == "SwapBuffers" ? &gl_swap : nullptr; }
GuestApiHandler fake_gdi32(std::string_view name) { return name == "SwapBuffers" ? &table_swap : nullptr; }
GuestApiHandler fake_audio(std::string_view name) { return name == "mciSendCommandA" ? &tick_count : nullptr; }
GuestApiHandler fake_dplayx(std::string_view) { return nullptr; }

constexpr DllResolvers kFakeTable[] = {
    {"kernel32.dll", &fake_kernel32, nullptr}, {"gdi32.dll", &fake_gdi32_gl, &fake_gdi32},
    {"audio.dll", &fake_audio, nullptr},       {"winmm.dll", [](std::string_view) -> GuestApiHandler { return nullptr; }, nullptr},
    {"dplayx.dll", &fake_dplayx, nullptr},
};

struct Bound {
  TestGuest g;
  std::vector<LoadedModule> modules = fixture_modules();
  std::vector<std::string> asked;
  Bound() {
    bind_imports(g.c, modules, [this](std::string_view dll, std::string_view name) {
      asked.push_back(std::string(dll) + "!" + std::string(name));
      return resolve_import_in(kFakeTable, dll, name);
    });
  }
  const ImportThunk* thunk_named(const std::string& name) const {
    for (const ImportThunk& t : g.c.thunks)
      if (t.name == name) return &t;
    return nullptr;
  }
  uint32_t value(size_t module, const std::string& import) { return r32(g.c, slot_of(modules[module], import)); }
};

TEST(ImportBinding, SharedNamesShareOneThunk) {
  Bound b;
  const uint32_t exe = b.value(0, "kernel32.dll!GetTickCount");
  const uint32_t alpha = b.value(1, "kernel32.dll!GetTickCount");
  EXPECT_EQ(exe, alpha);
  ASSERT_GE(exe, kThunkBase);
  EXPECT_EQ(b.g.c.thunks.at(exe - kThunkBase).name, "kernel32.dll!GetTickCount");
  EXPECT_EQ(b.g.c.thunks.at(exe - kThunkBase).handler, &tick_count);
  EXPECT_EQ(std::count(b.asked.begin(), b.asked.end(), "kernel32.dll!GetTickCount"), 1);
}

TEST(ImportBinding, ImportsFromLoadedModulesBindToTheirExports) {
  Bound b;
  EXPECT_EQ(b.value(0, "alpha.dll!alpha_add"), export_of(b.modules[1], "alpha_add").address);
  EXPECT_EQ(b.value(0, "alpha.dll!alpha_add") >> 24, 0x11u);
  EXPECT_EQ(b.value(0, "alpha.dll!#5"), export_of(b.modules[1], std::nullopt, 5).address);
  EXPECT_EQ(b.value(0, "beta.dll!beta_value"), export_of(b.modules[2], "beta_value").address);
  EXPECT_EQ(b.value(1, "beta.dll!beta_value"), export_of(b.modules[2], "beta_value").address);
  for (const ImportThunk& t : b.g.c.thunks) {
    EXPECT_NE(t.name, "alpha.dll!alpha_add");
    EXPECT_NE(t.name, "beta.dll!beta_value");
  }
}

TEST(ImportBinding, ThunksAndTheirHandlers) {
  Bound b;
  std::vector<std::string> names;
  for (const ImportThunk& t : b.g.c.thunks) names.push_back(t.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"alpha.dll!fwd", "dplayx.dll!#2", "gdi32.dll!SwapBuffers",
                                             "kernel32.dll!GetTickCount", "winmm.dll!mciSendCommandA"}));
  EXPECT_EQ(b.thunk_named("gdi32.dll!SwapBuffers")->handler, &gl_swap);
  EXPECT_EQ(b.thunk_named("winmm.dll!mciSendCommandA")->handler, nullptr);
  EXPECT_EQ(b.thunk_named("dplayx.dll!#2")->handler, nullptr);
  EXPECT_NE(std::find(b.asked.begin(), b.asked.end(), "dplayx.dll!#2"), b.asked.end());
  // The forwarder isn't one of alpha's exports, so the import falls through to a thunk.
  EXPECT_EQ(b.thunk_named("alpha.dll!fwd")->handler, nullptr);
  EXPECT_NE(std::find(b.asked.begin(), b.asked.end(), "alpha.dll!fwd"), b.asked.end());
}

TEST(ImportBinding, CallingAnUnservedImportStopsWithItsName) {
  Bound b;
  EXPECT_STOP(b.g.call_c<uint32_t>(b.value(0, "alpha.dll!fwd"), 0u), "the runtime doesn't have alpha.dll!fwd yet");
}

TEST(ImportBinding, HandlersPopWhatTheirConventionSays) {
  TestGuest g;
  // SwapBuffers (stdcall, one word), LoadCursorA (stdcall, two), wsprintfA (C convention).
  EXPECT_EQ(g.call_std<uint32_t>(g.thunk("gdi32.dll!SwapBuffers", &gl_swap), 32u), 1u);
  const uint32_t load_cursor = g.thunk("user32.dll!LoadCursorA", testing::HostFn([](CpuContext& c) {
                                         c.eax = 16;
                                         ret(c, 8);
                                       }));
  EXPECT_EQ(g.call_std<uint32_t>(load_cursor, 0u, 32512u), 16u);
  const uint32_t wsprintf = g.thunk("user32.dll!wsprintfA", testing::HostFn([](CpuContext& c) {
                                      c.eax = arg(c, 3);
                                      ret(c);
                                    }));
  EXPECT_EQ(g.call_c<uint32_t>(wsprintf, 0x20000000u, 0x20000100u, 7u), 7u);
  // A stdcall handler called as if it were C: the helper's balance check catches it.
  EXPECT_STOP(g.call_c<uint32_t>(g.thunk("gdi32.dll!SwapBuffers", &gl_swap), 32u),
              "unbalanced call of 0xf0000003: ESP 0x6fffff00 afterwards, expected 0x6ffffefc");
}

TEST(ImportTable, ServesTheFourteenDllNames) {
  std::vector<std::string> names;
  for (const DllResolvers& r : import_resolver_table()) names.emplace_back(r.dll);
  EXPECT_EQ(names, (std::vector<std::string>{"gdi32.dll", "ddraw.dll", "audio.dll", "winmm.dll", "user32.dll",
                                             "dinput.dll", "dsound.dll", "dplayx.dll", "glide2x.dll", "wsock32.dll",
                                             "msvfw32.dll", "kernel32.dll", "advapi32.dll", "comctl32.dll"}));
  // The DLL name is compared byte for byte: the reader has lower-cased it already.
  EXPECT_EQ(resolve_import_in(kFakeTable, "KERNEL32.dll", "GetTickCount"), nullptr);
  EXPECT_EQ(resolve_import_in(kFakeTable, "kernel32.dll", "GetTickCount"), &tick_count);
  EXPECT_EQ(resolve_import_in(kFakeTable, "opengl32.dll", "glBegin"), nullptr);
}

}  // namespace
}  // namespace recomp
