#pragma once
// Binding the modules' imports: every import gets the address of a loaded module's export or
// of an import thunk (0xF0000000 + i), whose handler serves it when the runtime has one.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/src/cpu/cpu.h"
#include "runtime/src/pe/pe_image.h"

namespace recomp {

// Every handler: ESP points at the return address, argument word k at ESP + 4k, the result
// goes to EAX. A stdcall handler of n argument words adds 4 + 4n to ESP before returning; a
// C-convention one (wsprintfA) adds 4 and leaves the arguments to the caller.
using GuestApiHandler = GuestFn;

// One DLL's names -> handler; none when the runtime doesn't serve the name. An import by
// ordinal is asked for "#" and the ordinal in decimal.
using ImportResolver = GuestApiHandler (*)(std::string_view name);

// (DLL name, function name) -> handler or none. Production passes resolve_import.
using ImportLookup = std::function<GuestApiHandler(std::string_view dll, std::string_view name)>;

// "kernel32.dll!CreateFileA", "dplayx.dll!#2".
std::string import_thunk_name(const ImageImport& import);

// Writes each import's IAT slot in guest memory, modules in order and imports in image order;
// appends one thunk per distinct thunk name to c.thunks.
void bind_imports(CpuContext& c, std::span<const LoadedModule> modules, const ImportLookup& lookup);

}  // namespace recomp
