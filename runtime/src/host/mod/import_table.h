#pragma once
// Which DLL names the runtime serves, and the resolver of each.
#include <span>
#include <string_view>

#include "runtime/src/host/mod/import_binding.h"

namespace recomp {

// A DLL name with the resolver asked first and, when that has no handler, the second (only
// gdi32.dll has one: its GL names take precedence over the gdi32 table).
struct DllResolvers {
  std::string_view dll;
  ImportResolver first;
  ImportResolver second;
};

// The 14 served DLL names.
std::span<const DllResolvers> import_resolver_table();

// The handler for (dll, name) from table; none for a DLL that isn't listed (compared byte for
// byte) or a name that its resolvers don't serve.
GuestApiHandler resolve_import_in(std::span<const DllResolvers> table, std::string_view dll, std::string_view name);

GuestApiHandler resolve_import(std::string_view dll, std::string_view name);

}  // namespace recomp
