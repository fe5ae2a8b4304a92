#pragma once
// The sound library that the engine loads by name: handlers behind the names it asks for.
#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/src/cpu/cpu.h"

namespace recomp {

// "mss32.dll" or "mss32" after the last '\' or '/', in any case.
bool is_miles_dll(std::string_view module_name);

// Appends a fresh thunk "mss32.dll!" + name (with its handler, or none after printing
// "mss32: no " + name) and returns its guest address.
uint32_t resolve_miles(std::vector<ImportThunk>& thunks, std::string_view name);

// The handler of a decorated name, or none.
GuestFn miles_handler(std::string_view name);

}  // namespace recomp
