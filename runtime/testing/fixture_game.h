#pragma once
// The fixture game's files for tests whose target calls recomp_fixture_game() in CMake.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef RECOMP_FIXTURE_DIR
#error "this test target needs recomp_fixture_game() in its CMakeLists"
#endif

namespace recomp::testing {

// fixture.exe, sub/alpha.dll, sub/beta.dll and listings/<name>.txt (objdump -p -h).
inline std::string fixture_path(const std::string& relative) { return std::string(RECOMP_FIXTURE_DIR) + "/" + relative; }

inline std::vector<uint8_t> read_fixture_file(const std::string& relative) {
  std::ifstream in(fixture_path(relative), std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture file " + relative);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string read_fixture_text(const std::string& relative) {
  const std::vector<uint8_t> bytes = read_fixture_file(relative);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace recomp::testing
