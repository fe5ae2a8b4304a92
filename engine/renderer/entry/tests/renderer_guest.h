#pragma once
// The renderer entry's test fixture: an import table of the real engine services and recording
// stand-ins, a recording GL table (thunks in the GL pointer cells), recording stand-ins at the
// routines of the neighbouring renderer folders, and the image's variable names and defaults
// seeded with short words of the tests ("r<row>").
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/renderer/entry/entry.h"
#include "engine/testing/engine_guest.h"

namespace recomp::engine::testing {

// A word as the log shows it.
inline std::string hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%x", v);
  return b;
}

class RendererGuest : public EngineGuest {
 public:
  RendererGuest();

  // Every call of a stand-in, a recording import slot and a GL function, in order: "name" or
  // "name(args in hex)".
  std::vector<std::string> log;
  // The lines printed through import slot 0: level and text.
  std::vector<std::pair<int32_t, std::string>> prints;
  // GetConsoleVariable through import slot 9: name, default, flags.
  struct Asked {
    std::string name;
    std::string default_text;
    uint32_t flags;
  };
  std::vector<Asked> asked;
  // Files: those LoadFile finds, and those WriteWholeFile wrote.
  std::set<std::string> existing_files;
  std::map<std::string, std::vector<uint8_t>> written;

  // What the GL answers.
  std::vector<uint32_t> gl_errors;  // glGetError, front first; 0 when empty
  int32_t max_texture_size = 2048;
  int32_t pack_alignment = 4;  // as GL starts
  std::function<uint8_t(int32_t x, int32_t y, int32_t channel)> pixel = [](int32_t x, int32_t y, int32_t ch) {
    return static_cast<uint8_t>(x * 7 + y * 13 + ch * 50);
  };
  // The window InitGL makes.
  int32_t window_width = 640;
  int32_t window_height = 480;

  // The table a test hands to RendererEntry, and the same table as the renderer's own copy (for
  // tests that call a routine without the entry).
  uint32_t imports = 0;
  void use_imports();

  void seed_video_modes(const std::vector<std::tuple<std::string, int32_t, int32_t, float>>& modes);
  void set_variable(const std::string& name, const std::string& value);
  uint32_t variable(uint32_t row) { return r32(c, renderer_variable_slot(c, row)); }
  float variable_float(uint32_t row) { return load<float>(c, variable(row) + 28); }
  std::string variable_text(uint32_t row) { return text_at(r32(c, variable(row) + 4)); }
  std::vector<std::string> calls_named(const std::string& prefix) const;

 private:
  void import(uint32_t slot, recomp::testing::HostFn fn) { w32(c, imports + 4 * slot, stub(std::move(fn))); }
  void gl(uint32_t cell, std::string name, uint32_t words, std::function<void(CpuContext&)> extra = nullptr);
};

}  // namespace recomp::engine::testing
