#pragma once
// What the C runtime takes from the module images at load: the start-up natives at their entry
// points, each module's import slots and its initialiser table.
#include <span>
#include <string>
#include <vector>

#include <cstddef>  // dispatch_map.h uses size_t without including it

#include "modules/crt/profile.h"
#include "runtime/src/cpu/dispatch_map.h"
#include "runtime/src/pe/pe_image.h"

namespace recomp {
struct CpuContext;
}

namespace recomp::crt {

// The start-up native of each module that has a profile (matched by base) at its image's
// entry point.
void add_image_entries(std::span<const LoadedModule> modules, std::vector<DispatchEntry>& entries);

// Once the images are placed and bound: records each module's import slots and settles its
// initialiser table, logging what the search found.
void images_bound(CpuContext& c, std::span<const LoadedModule> modules);

// The table search for module m over its image's sections (data sections only: code may hold
// the same word as an operand). A module without a given table takes the one found, and one
// that can't be found stops the run; a given table is only checked against the search. Returns
// the log line.
std::string settle_initializer_table(CpuContext& c, Module m, std::span<const SectionRecord> sections);

}  // namespace recomp::crt
