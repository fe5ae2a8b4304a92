#pragma once
// The registry values the game keeps between runs. Member of RuntimeState.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace recomp {

struct RegistryValue {
  uint32_t type = 0;
  std::vector<uint8_t> data;
};

// Key paths and value names are lower-case UTF-8 (guest text is Latin-1), without the root:
// every predefined root shares one name space. A value name is its key path, a backslash and
// the value's own name.
struct RegistryStore {
  std::vector<std::string> created_keys;  // this run's creations, in order; not saved
  std::string file_path;
  std::map<uint32_t, std::string> handles;           // open key handle -> key path
  std::map<std::string, RegistryValue> values;       // ordered by name bytes
};

}  // namespace recomp
