#pragma once
// EngineGuest with the image natives' surroundings: the renderer's import copy filled with
// stand-ins (prints and reports recorded, files served from `files`, memory from the real tracked
// heap), the GL cells the images use recording their calls, stand-ins for the GL state cache and
// the services of later folders, the settings as console variable records and the engine texts
// seeded with short test wordings.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/renderer/images/images.h"
#include "engine/testing/engine_guest.h"

namespace recomp::engine::testing {

class ImagesGuest : public EngineGuest {
 public:
  ImagesGuest();

  struct Print {
    int32_t level;
    uint32_t format;
    uint32_t argument;  // the first one, 0 when none
    bool operator==(const Print&) const = default;
  };
  std::vector<Print> prints;
  std::vector<std::string> gl;  // "TexImage2D 0 <format> 256x256", "Bind 0", "Param 2801 9729" ...
  std::vector<std::vector<uint8_t>> uploads;  // the pixels of each glTexImage2D
  std::vector<std::string> state;  // the stand-ins of the state cache: "bind 1024", "unit 1", "check"
  std::map<std::string, std::string> files;
  int32_t files_held = 0;  // LoadFile buffers not given back
  std::vector<std::string> opened;

  // A console variable record behind the pointer at cell.
  void set_int(uint32_t cell, int32_t value);
  void set_float(uint32_t cell, float value);
  void config(uint32_t field, int32_t value);

  uint32_t create(const std::string& name, const std::vector<uint8_t>& pixels, int32_t width, int32_t height,
                  int32_t mipmap = 0, int32_t shrink = 0, int32_t precision = 0, int32_t alpha = 0,
                  int32_t wrap = 0x2901);
  uint32_t find(const std::string& name, int32_t mipmap = 0, int32_t shrink = 0, int32_t wrap = 0x2901);
  std::vector<uint8_t> bytes(uint32_t at, uint32_t count);
  void put(uint32_t at, const std::vector<uint8_t>& bytes);
  int32_t field(uint32_t record, uint32_t offset) { return word(record + offset); }
  std::string name_of(uint32_t record) { return text_at(record); }

 private:
  uint32_t variable(uint32_t cell);
  std::map<uint32_t, uint32_t> handles_;  // handle -> position
  std::map<uint32_t, std::string> handle_names_;
  uint32_t next_handle_ = 1;
};

}  // namespace recomp::engine::testing
