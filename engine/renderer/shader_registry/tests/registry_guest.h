#pragma once
// ImagesGuest with the registry's surroundings: level memory from the tracked heap, script files
// listed from `scripts`, the command's argument count, stand-ins for the script parser and the
// name hash (engine/renderer/shaders) and for the command-list submission, the settings, float
// constants and a collapse table, and the engine texts seeded with short test wordings.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/renderer/images/tests/images_guest.h"
#include "engine/renderer/shader_registry/internal.h"

namespace recomp::engine::testing {

class RegistryGuest : public ImagesGuest {
 public:
  RegistryGuest();

  // Script files in list order (names without the folder); their texts go in `files` as
  // "sh/<name>".
  std::vector<std::string> scripts;
  bool no_script_list = false;
  int32_t argument_count = 1;
  int32_t submits = 0;
  int32_t lists_freed = 0;
  // The parser's stand-in: the text it is handed (up to the closing brace) and its answer.
  std::vector<std::string> parsed;
  std::function<int32_t(CpuContext&)> parse = [](CpuContext&) { return 1; };

  void collapse_table(const std::vector<std::pair<uint32_t, uint32_t>>& rows);

  // Shaders and their stages.
  uint32_t look_up(const std::string& name, int32_t lightmap, int32_t flags = 1);
  uint32_t shader(int32_t handle) { return r32(c, kShaderTable + 4 * static_cast<uint32_t>(handle)); }
  uint32_t sorted(int32_t index) { return r32(c, kSortedShaders + 4 * static_cast<uint32_t>(index)); }
  int32_t count() { return word(kShaderCount); }
  uint32_t stage(uint32_t shader, uint32_t index, uint32_t list = shader_registry::Shader::kStages) {
    return r32(c, shader + list + 4 * index);
  }
  int32_t at(uint32_t record, uint32_t offset) { return word(record + offset); }
  float float_of(uint32_t record, uint32_t offset) { return shader_registry::float_at(c, record + offset); }
  uint32_t build_stage(uint32_t index) { return shader_registry::stage_at(kBuildStages, index); }
  // A fake image record with a name, enough for the stages.
  uint32_t image(const std::string& name);
  // Prints at one format.
  int32_t prints_of(uint32_t format);
};

// A 2 x 2 24-bit TGA.
std::string tga_file();

// Started with the given script files (none: no script list): the built-ins made on stand-in
// images, the prints so far cleared.
using ScriptFiles = std::vector<std::pair<std::string, std::string>>;
struct StartedGuest : RegistryGuest {
  explicit StartedGuest(const ScriptFiles& script_files = {});
  int32_t entry(uint32_t address, const std::string& name) { return call_c<int32_t>(address, put_text(name)); }
};

}  // namespace recomp::engine::testing
