#pragma once
// Anisotropic filtering for the engine's mipmapped textures: one level per process, chosen from
// the driver's maximum, the user's setting and the software-renderer test the first time the
// engine sets a minification filter.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace recomp {

class AnisotropyLevel {
 public:
  // The level, choosing it on first use (a second caller waits for the first).
  float level();
  // After a glTexParameter call has reached the host: adds the texture's anisotropy for a
  // minification filter.
  void apply(uint32_t target, uint32_t pname, uint32_t param);

 private:
  void init();
  std::once_flag once_;
  float level_ = 1.0f;
};

// The process-wide level.
AnisotropyLevel& anisotropy_level();
// The next use works the level out again. Only while nothing uses it: tests, each with a driver
// of their own.
void forget_anisotropy_level();
void init_anisotropy_level();
void apply_anisotropy(uint32_t target, uint32_t pname, uint32_t param);

// Shortest decimal text that reads back as the same float; whole values without a fraction.
std::string shortest_float_text(float value);

}  // namespace recomp
