// Prints every guest address of the merged dispatch table, sorted, one a line: what the program
// runs natively, for comparing with what the modules hold.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "src/game_description.h"

int main() {
  std::vector<uint64_t> addresses;
  for (const recomp::DispatchEntry& e : game::merged_dispatch().entries) addresses.push_back(e.address);
  std::sort(addresses.begin(), addresses.end());
  for (uint64_t a : addresses) std::printf("0x%08" PRIx64 "\n", a);
  return 0;
}
