#include "runtime/src/host/mod/import_binding.h"

#include <unordered_map>

#include "runtime/src/cpu/guest.h"

namespace recomp {
namespace {

std::string function_name(const ImageImport& import) {
  return import.name ? *import.name : "#" + std::to_string(import.ordinal);
}

const ImageExport* find_export(const LoadedModule& module, const ImageImport& import) {
  for (const ImageExport& e : module.image.exports) {
    if (import.name ? e.name == import.name : e.ordinal == import.ordinal) return &e;
  }
  return nullptr;
}

}  // namespace

std::string import_thunk_name(const ImageImport& import) { return import.dll + "!" + function_name(import); }

void bind_imports(CpuContext& c, std::span<const LoadedModule> modules, const ImportLookup& lookup) {
  // Lives only while binding: identical names share one thunk.
  std::unordered_map<std::string, uint32_t> thunk_addresses;
  for (const LoadedModule& module : modules) {
    for (const ImageImport& import : module.image.imports) {
      const std::string name = import_thunk_name(import);
      std::optional<uint32_t> value;
      for (const LoadedModule& provider : modules) {
        if (provider.name != import.dll) continue;
        if (const ImageExport* e = find_export(provider, import)) value = e->address;
        break;
      }
      if (!value) {
        auto it = thunk_addresses.find(name);
        if (it != thunk_addresses.end()) {
          value = it->second;
        } else {
          const GuestApiHandler handler = lookup(import.dll, function_name(import));
          c.thunks.push_back(ImportThunk{name, handler});
          value = kThunkBase + static_cast<uint32_t>(c.thunks.size() - 1);
          thunk_addresses.emplace(name, *value);
        }
      }
      // The slot comes from the file: w32 wraps inside the guest space and its guard tail.
      w32(c, import.slot, *value);
    }
  }
}

}  // namespace recomp
