#pragma once
// The engine fixture with a fake OpenGL library behind the kernel32 slots (LoadLibraryA,
// GetProcAddress, GetSystemDirectoryA), stand-ins in the renderer's import copy (print, the two
// variable services), the GL log variable, and the engine texts of the binding and the log in
// the tests' own words. The GL log is written into the served game folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/platform/imports.h"
#include "engine/renderer/gl/gl.h"
#include "engine/renderer/interface.h"
#include "engine/testing/engine_guest.h"
#include "modules/crt/api.h"

namespace recomp::engine::testing {

// What the fake library answers for each name: slot i's entry, then the window-system ones.
inline uint32_t fake_gl_entry(uint32_t slot) { return 0xE8000000u + 16 * slot; }
inline uint32_t fake_wgl_entry(uint32_t index) { return 0xE8100000u + 16 * index; }
inline constexpr uint32_t kFakeGlHandle = 0x7E000000;

class GlGuest : public EngineGuest {
 public:
  GlGuest() {
    served_folder();
    log_variable = alloc(ConsoleVariable::kSize);
    std::memset(guest_span(c, log_variable, ConsoleVariable::kSize), 0, ConsoleVariable::kSize);
    w32(c, kGlLogFramesVariable, log_variable);
    base_variable = alloc(ConsoleVariable::kSize);
    std::memset(guest_span(c, base_variable, ConsoleVariable::kSize), 0, ConsoleVariable::kSize);
    w32(c, base_variable + ConsoleVariable::kText, put_text("C:\\GAME"));

    import(renderer_import::kPrint, [this](CpuContext& g) {
      const uint32_t scratch = alloc(4096);
      crt::body::format_cut(g, scratch, 4096, arg(g, 2), VaArgs{g.esp + 12});
      prints.push_back(std::to_string(arg(g, 1)) + ":" + text_at(scratch));
      ret(g);
    });
    import(renderer_import::kGetConsoleVariable, [this](CpuContext& g) {
      variables_asked.push_back(text_at(arg(g, 1)) + "|" + text_at(arg(g, 2)));
      g.eax = base_variable;
      ret(g);
    });
    import(renderer_import::kSetConsoleVariable, [this](CpuContext& g) {
      const std::string value = text_at(arg(g, 2));
      variables_set.push_back(text_at(arg(g, 1)) + "=" + value);
      w32(g, log_variable + ConsoleVariable::kInteger, static_cast<uint32_t>(std::atoi(value.c_str())));
      ret(g);
    });

    import_at(import_slot::kGetSystemDirectory, "GetSystemDirectoryA", [this](CpuContext& g) {
      text(arg(g, 1), "C:\\SYS");
      g.eax = 6;
      ret(g, 8);
    });
    import_at(import_slot::kLoadLibrary, "LoadLibraryA", [this](CpuContext& g) {
      const std::string name = text_at(arg(g, 1));
      libraries_loaded.push_back(name);
      const auto found = libraries.find(name);
      g.eax = found == libraries.end() ? 0 : found->second;
      ret(g, 4);
    });
    // Every name the library offers, by its look-up text.
    for (uint32_t i = 0; i < kGlSlotCount; ++i)
      if (i != 124 && i != 125) entries[kGlSlots[i].name] = fake_gl_entry(i);
    for (uint32_t i = 0; i < kWglCellCount; ++i) entries[kWglCells[i].name] = fake_wgl_entry(i);
    import_at(import_slot::kGetProcAddress, "GetProcAddress", [this](CpuContext& g) {
      ++lookups;
      const auto found = entries.find(text_at(arg(g, 2)));
      g.eax = arg(g, 1) != kFakeGlHandle || found == entries.end() ? 0 : found->second;
      ret(g, 8);
    });
    libraries["opengl32"] = kFakeGlHandle;
    libraries["!C:\\drivers\\gl.dll"] = kFakeGlHandle;

    // The look-up texts: slots 124 and 125 look up texts of their own.
    for (uint32_t i = 0; i < kGlSlotCount; ++i)
      text(kGlNameTexts.gl[i], i == 124 ? "glTexLevelParamfv" : i == 125 ? "glTexLevelParamiv" : kGlSlots[i].name);
    for (uint32_t i = 0; i < kWglCellCount; ++i) text(kGlNameTexts.wgl[i], kWglCells[i].name);
    for (const auto& [address, words] : kBindingTexts) text(address, words);
  }

  void import(uint32_t slot, recomp::testing::HostFn fn) {
    w32(c, kRendererImportCopy + 4 * slot, stub(std::move(fn)));
  }
  void set_log_frames(int32_t n) { w32(c, log_variable + ConsoleVariable::kInteger, static_cast<uint32_t>(n)); }
  int32_t log_frames() { return word(log_variable + ConsoleVariable::kInteger); }

  std::filesystem::path log_path() { return std::filesystem::path(runtime.folder) / "gl.log"; }
  // The GL log as written so far (the stream flushed first).
  std::string log() {
    if (const uint32_t stream = r32(c, kGlLogFile); stream != 0) crt::api<crt::EngineCrt>::fflush(c, stream);
    std::ifstream in(log_path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  bool cells_hold_wrappers() {
    for (const GlSlot& s : kGlSlots)
      if (r32(c, s.cell) != s.wrapper) return false;
    return true;
  }
  bool cells_hold_real_entries() {
    for (const GlSlot& s : kGlSlots)
      if (r32(c, s.cell) != r32(c, s.real_entry)) return false;
    return true;
  }

  static constexpr std::pair<uint32_t, const char*> kBindingTexts[] = {
      {kGlLoadStartText, "GL load\n"},
      {kGlCheckLibraryPart, "vdx"},
      {kGlCheckLibraryName, "vdxlib"},
      {kGlLibraryLoadingFormat, "loading %s\n"},
      {kGlLibraryFailedText, "GL library failed\n"},
      {kGlLibraryLoadedText, "GL loaded\n"},
      {kGlLogVariableName, "gllog"},
      {kGlLogNameFormat, "%s/gl.log"},
      {kGlLogClosingText, "-- end --\n"},
      {kBasePathName, "basepath"},
  };

  uint32_t log_variable = 0;
  uint32_t base_variable = 0;
  std::vector<std::string> prints;
  std::vector<std::string> variables_asked;
  std::vector<std::string> variables_set;
  std::vector<std::string> libraries_loaded;
  std::map<std::string, uint32_t> libraries;
  std::map<std::string, uint32_t> entries;
  int lookups = 0;
};

}  // namespace recomp::engine::testing
