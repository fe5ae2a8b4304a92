#pragma once
// The fixture game's files for tests whose target calls recomp_fixture_game() in CMake.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#if !defined(RECOMP_FIXTURE_DIR) || !defined(RECOMP_FIXTURE_EXE)
#error "this test target needs recomp_fixture_game() in its CMakeLists"
#endif

namespace recomp::testing {

// Each game file by the name the fixture's description uses and by the relative path it is
// stored under, which differs in letter case.
struct FixtureFile {
  const char* name;
  const char* stored;
};
inline constexpr FixtureFile kFixtureFiles[] = {
    {"fixture.exe", RECOMP_FIXTURE_EXE}, {"sub/alpha.dll", RECOMP_FIXTURE_ALPHA}, {"sub/beta.dll", RECOMP_FIXTURE_BETA}};

// "sub/alpha.dll" -> "Sub/Alpha.DLL"; any other relative path (listings/<name>.txt) as it is.
inline std::string stored_fixture_name(const std::string& relative) {
  for (const FixtureFile& file : kFixtureFiles)
    if (relative == file.name) return file.stored;
  return relative;
}

// The game files by their lower-case names, and listings/<name>.txt (objdump -p -h).
inline std::string fixture_path(const std::string& relative) {
  return std::string(RECOMP_FIXTURE_DIR) + "/" + stored_fixture_name(relative);
}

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
