#pragma once
// The advapi32.dll registry, kept in "recomp-registry.txt" in the game folder: one line per
// value, "name=type:hex", names in byte order.
#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runtime/src/host/mod/import_binding.h"
#include "runtime/src/host/registry/registry_store.h"
#include "runtime/src/loader/game_description.h"

namespace recomp {

inline constexpr std::string_view kRegistryFileName = "recomp-registry.txt";

// ASCII letters only; other bytes (UTF-8 included) pass unchanged.
std::string registry_lower(std::string_view text);

// The defaults as REG_SZ values, then the file's lines over them. An unreadable or malformed
// file, or a malformed line, is ignored.
RegistryStore load_registry(std::string_view folder, std::span<const RegistryDefault> defaults);

// Stores each well-formed line of the file text in the store.
void read_registry_lines(std::string_view text, RegistryStore& store);

// The whole file text of the store's values.
std::string registry_file_text(const RegistryStore& store);

// write(2)'s shape, so that tests can make a write fail part-way.
using FileWriter = ssize_t (*)(int fd, const void* bytes, size_t count);

// Replaces the file at `path` with `bytes` (mode 0600) through a temporary file beside it,
// synced and renamed over it: a failure at any point leaves the old file whole and no
// temporary file behind. True on success.
bool replace_file(const std::string& path, std::string_view bytes, FileWriter writer);

// Writes the store to its file; failures are silent (the values stay in memory).
void save_registry(const RegistryStore& store);

// 8 names: the registry functions and GetUserNameA.
GuestApiHandler resolve_advapi32(std::string_view name);

}  // namespace recomp
