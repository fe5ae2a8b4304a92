#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/renderer/gl/tests/gl_guest.h"
#include "runtime/src/host/kernel32/hooks.h"
#include "runtime/src/host/kernel32/kernel32.h"
#include "runtime/src/host/opengl/opengl32.h"

namespace recomp::engine::testing {
namespace {

using Strings = std::vector<std::string>;

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

TEST(LoadGLFunctions, FillsEveryCellByNameAndClearsTheExtensions) {
  GlGuest g;
  for (const uint32_t cell : kExtensionCells) w32(g.c, cell, 0xdead);
  EXPECT_EQ(g.call_c<uint32_t>(kLoadGLFunctions.address, g.put_text("opengl32")), 1u);

  EXPECT_EQ(g.word(kGlLibraryHandle), static_cast<int32_t>(kFakeGlHandle));
  for (uint32_t i = 0; i < kGlSlotCount; ++i) {
    // Slots 124 and 125 look up texts the library does not offer.
    const uint32_t expected = i == 124 || i == 125 ? 0 : fake_gl_entry(i);
    EXPECT_EQ(r32(g.c, kGlSlots[i].real_entry), expected) << kGlSlots[i].name;
    EXPECT_EQ(r32(g.c, kGlSlots[i].cell), expected) << kGlSlots[i].name;
  }
  for (uint32_t i = 0; i < kWglCellCount; ++i) EXPECT_EQ(r32(g.c, kWglCells[i].cell), fake_wgl_entry(i));
  for (const uint32_t cell : kExtensionCells) EXPECT_EQ(r32(g.c, cell), 0u);
  EXPECT_EQ(g.lookups, 336 + 21);
  // The notice names the system folder; the library load gets the bare name.
  EXPECT_EQ(g.prints, (Strings{"0:GL load\n", "0:loading C:\\SYS/opengl32\n", "0:GL loaded\n"}));
  EXPECT_EQ(g.libraries_loaded, Strings{"opengl32"});
  EXPECT_EQ(g.word(kGlLoggingOn), 0);
}

TEST(LoadGLFunctions, TakesABangNameAsItIs) {
  GlGuest g;
  EXPECT_EQ(g.call_c<uint32_t>(kLoadGLFunctions.address, g.put_text("!C:\\drivers\\gl.dll")), 1u);
  EXPECT_EQ(g.prints[1], "0:loading !C:\\drivers\\gl.dll\n");
  EXPECT_EQ(g.libraries_loaded, Strings{"!C:\\drivers\\gl.dll"});
}

TEST(LoadGLFunctions, NeedsTheCheckLibraryForANameHoldingItsPart) {
  GlGuest g;
  g.text(kGlCheckLibraryMissingText, "no vdx");
  g.libraries["vdx-gl"] = kFakeGlHandle;
  w32(g.c, kGlLibraryHandle, 0x1234);
  EXPECT_EQ(g.call_c<uint32_t>(kLoadGLFunctions.address, g.put_text("vdx-gl")), 0u);
  EXPECT_EQ(g.prints, (Strings{"0:GL load\n", "0:no vdx"}));
  EXPECT_EQ(g.libraries_loaded, Strings{"vdxlib"});
  EXPECT_EQ(g.word(kGlLibraryHandle), 0x1234);
  EXPECT_EQ(g.lookups, 0);

  g.libraries["vdxlib"] = 0x5000;
  EXPECT_EQ(g.call_c<uint32_t>(kLoadGLFunctions.address, g.put_text("vdx-gl")), 1u);
  EXPECT_EQ(g.libraries_loaded, (Strings{"vdxlib", "vdxlib", "vdx-gl"}));
}

TEST(LoadGLFunctions, AFailedLoadLeavesNoHandleAndTheCellsAlone) {
  GlGuest g;
  ASSERT_EQ(g.call_c<uint32_t>(kLoadGLFunctions.address, g.put_text("opengl32")), 1u);
  g.prints.clear();
  w32(g.c, kGlViewportCell, 0x4321);
  EXPECT_EQ(g.call_c<uint32_t>(kLoadGLFunctions.address, g.put_text("nogl")), 0u);
  EXPECT_EQ(g.word(kGlLibraryHandle), 0);
  EXPECT_EQ(r32(g.c, kGlViewportCell), 0x4321u);
  EXPECT_EQ(g.prints, (Strings{"0:GL load\n", "0:loading C:\\SYS/nogl\n", "0:GL library failed\n"}));
}

TEST(LoadGLFunctions, EndsBySwitchingLoggingByTheVariable) {
  GlGuest g;
  g.set_log_frames(2);
  ASSERT_EQ(g.call_c<uint32_t>(kLoadGLFunctions.address, g.put_text("opengl32")), 1u);
  EXPECT_TRUE(g.cells_hold_wrappers());
  EXPECT_EQ(r32(g.c, kGlSlots[0].real_entry), fake_gl_entry(0));
  EXPECT_EQ(g.word(kGlLoggingOn), 2);
  EXPECT_NE(g.word(kGlLogFile), 0);
  EXPECT_EQ(g.variables_asked, Strings{"basepath|"});  // the base folder, with an empty default
}

// A GL call between two switches: the log shows it while logging is on.
void finish(GlGuest& g) { g.call_std<void>(r32(g.c, kGlFinishCell)); }

TEST(SetGLLogging, LogsTheCallsOfTheCountedFrames) {
  GlGuest g;
  ASSERT_EQ(g.call_c<uint32_t>(kLoadGLFunctions.address, g.put_text("opengl32")), 1u);
  w32(g.c, kGlSlots[89].real_entry, g.thunk("glFinish", +[](CpuContext& c) { ret(c); }));
  g.text(kGlSlots[89].log_text, "glFinish\n");

  g.call_c(kSetGLLogging.address, 0);  // off stays off
  EXPECT_FALSE(std::filesystem::exists(g.log_path()));
  EXPECT_EQ(g.word(kGlLoggingOn), 0);

  g.set_log_frames(3);
  g.call_c(kSetGLLogging.address, 3);
  EXPECT_TRUE(g.cells_hold_wrappers());
  EXPECT_EQ(g.log_frames(), 3);
  for (int frame = 0; frame < 3; ++frame) {
    finish(g);
    // A caller passing any non-zero number counts the variable down by exactly one.
    g.call_c(kSetGLLogging.address, 99);
  }
  EXPECT_EQ(g.variables_set, (Strings{"gllog=2", "gllog=1", "gllog=0"}));
  EXPECT_EQ(g.word(kGlLoggingOn), 0);
  EXPECT_EQ(g.word(kGlLogFile), 0);
  EXPECT_TRUE(g.cells_hold_real_entries());
  finish(g);

  const std::string log = g.log();
  EXPECT_EQ(count_of(log, "glFinish\n"), 3u);
  EXPECT_TRUE(log.ends_with("glFinish\n-- end --\n")) << log;
  EXPECT_EQ(count_of(log, "\n\n"), 1u) << log;  // one date line: asctime's line end and the format's
}

TEST(SetGLLogging, SwitchingOnWithTheLogOpenWritesNoSecondDate) {
  GlGuest g;
  ASSERT_EQ(g.call_c<uint32_t>(kLoadGLFunctions.address, g.put_text("opengl32")), 1u);
  g.call_c(kSetGLLogging.address, 1);
  w32(g.c, kGlLoggingOn, 0);
  g.call_c(kSetGLLogging.address, 1);
  EXPECT_TRUE(g.cells_hold_wrappers());
  g.call_c(kSetGLLogging.address, 0);
  EXPECT_EQ(count_of(g.log(), "\n\n"), 1u);
}

TEST(SetGLLogging, AfterTheShutdownClosedTheLogOnlyCountsDown) {
  GlGuest g;
  ASSERT_EQ(g.call_c<uint32_t>(kLoadGLFunctions.address, g.put_text("opengl32")), 1u);
  g.set_log_frames(2);
  g.call_c(kSetGLLogging.address, 2);
  // The shutdown closes the log; unbinding and a new load put the real entries back.
  crt::api<crt::EngineCrt>::fclose(g.c, r32(g.c, kGlLogFile));
  w32(g.c, kGlLogFile, 0);
  for (const GlSlot& s : kGlSlots) w32(g.c, s.cell, r32(g.c, s.real_entry));
  const std::string before = g.log();

  g.call_c(kSetGLLogging.address, 2);
  EXPECT_EQ(g.log_frames(), 1);
  EXPECT_TRUE(g.cells_hold_real_entries());
  EXPECT_EQ(g.word(kGlLogFile), 0);
  g.call_c(kSetGLLogging.address, 1);
  EXPECT_EQ(g.word(kGlLoggingOn), 0);
  EXPECT_TRUE(g.cells_hold_real_entries());
  EXPECT_EQ(g.log(), before);  // no closing text without an open log
}

TEST(SetGLLogging, ALogThatCannotBeCreatedKeepsTheRealEntries) {
  GlGuest g;
  ASSERT_EQ(g.call_c<uint32_t>(kLoadGLFunctions.address, g.put_text("opengl32")), 1u);
  std::filesystem::create_directories(g.log_path());
  g.set_log_frames(2);
  const std::string trace = g.trace_of([&] { g.call_c(kSetGLLogging.address, 2); });
  EXPECT_NE(trace.find("SetGLLogging: the GL log did not open"), std::string::npos) << trace;
  EXPECT_EQ(g.word(kGlLoggingOn), 2);
  EXPECT_EQ(g.word(kGlLogFile), 0);
  EXPECT_TRUE(g.cells_hold_real_entries());
  // The variable still counts down to the switch-off.
  g.call_c(kSetGLLogging.address, 2);
  g.call_c(kSetGLLogging.address, 1);
  EXPECT_EQ(g.word(kGlLoggingOn), 0);
}

TEST(WriteGLLog, WritesOnlyWhileTheLogIsOpen) {
  GlGuest g;
  const uint32_t comment = g.put_text("-- a comment --\n");
  g.call_c(kWriteGLLog.address, comment);  // closed: nothing
  EXPECT_FALSE(std::filesystem::exists(g.log_path()));
  g.call_c(kSetGLLogging.address, 1);
  g.call_c(kWriteGLLog.address, comment);
  EXPECT_TRUE(g.log().ends_with("\n\n-- a comment --\n")) << g.log();
}

}  // namespace
}  // namespace recomp::engine::testing

namespace recomp::engine::testing {
namespace {

uint32_t served_gl(CpuContext& c, const std::string& name) { return resolve_opengl32(c, name); }

// The runtime's own kernel32 LoadLibraryA, GetProcAddress and GetSystemDirectoryA, and its
// opengl32 behind them: every cell resolves to the thunk of its own name.
TEST(LoadGLFunctions, BindsTheServedOpenGlThroughTheServedKernel32) {
  GlGuest g;
  const ServedLibrary before = serve_opengl_library({&is_opengl32_name, &served_gl});
  for (const auto& [slot, name] : {std::pair{import_slot::kLoadLibrary, "LoadLibraryA"},
                                   {import_slot::kGetProcAddress, "GetProcAddress"},
                                   {import_slot::kGetSystemDirectory, "GetSystemDirectoryA"}})
    w32(g.c, slot, g.thunk(std::string("kernel32.dll!") + name, resolve_kernel32(name)));
  uint32_t result = 0;
  const std::string printed =
      recomp::testing::capture_stdout([&] { result = g.call_c<uint32_t>(kLoadGLFunctions.address, g.put_text("opengl32")); });
  serve_opengl_library(before);
  ASSERT_EQ(result, 1u);
  EXPECT_EQ(g.prints[1], "0:loading C:\\WINDOWS\\SYSTEM/opengl32\n");

  const auto thunk_name = [&](uint32_t address) {
    return address >= kThunkBase && address - kThunkBase < g.c.thunks.size() ? g.c.thunks[address - kThunkBase].name
                                                                             : std::string("-");
  };
  for (uint32_t i = 0; i < kGlSlotCount; ++i) {
    if (i == 124 || i == 125) continue;  // their look-up texts are not their names
    EXPECT_EQ(thunk_name(r32(g.c, kGlSlots[i].cell)), std::string("opengl32.dll!") + kGlSlots[i].name);
    EXPECT_EQ(r32(g.c, kGlSlots[i].cell), r32(g.c, kGlSlots[i].real_entry));
  }
  int unserved = 0;
  for (uint32_t i = 0; i < kWglCellCount; ++i) {
    const uint32_t entry = r32(g.c, kWglCells[i].cell);
    if (entry == 0)
      ++unserved;
    else
      EXPECT_EQ(thunk_name(entry), std::string("opengl32.dll!") + kWglCells[i].name);
  }
  EXPECT_EQ(unserved, 9) << printed;
}

}  // namespace
}  // namespace recomp::engine::testing

namespace recomp::engine::testing {
namespace {

// The block 0xcdb700-0xcdbcbc is exactly the pointer cells, the window-system cells, eight
// real-entry cells and three extension cells; the wrappers rise with the slot.
TEST(GlCells, EveryCellOnceAndTheBlockFull) {
  std::set<uint32_t> cells;
  size_t in_block = 0;
  const auto add = [&](uint32_t cell) {
    EXPECT_TRUE(cells.insert(cell).second) << std::hex << cell;
    if (cell >= 0xcdb700 && cell <= 0xcdbcbc) ++in_block;
  };
  uint32_t previous_wrapper = 0;
  for (const GlSlot& s : kGlSlots) {
    add(s.cell);
    add(s.real_entry);
    EXPECT_GT(s.wrapper, previous_wrapper) << s.name;
    previous_wrapper = s.wrapper;
  }
  for (const auto& w : kWglCells) add(w.cell);
  for (const uint32_t e : kExtensionCells) add(e);
  EXPECT_EQ(in_block, 368u);
  EXPECT_LT(previous_wrapper, 0x46e040u);
}

}  // namespace
}  // namespace recomp::engine::testing
