#pragma once
// Does a folder hold every module file of the game in a supported build? Also the
// case-insensitive file lookup that the loader and the guest path walk share.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/src/loader/game_description.h"
#include "runtime/src/sys/ascii.h"

namespace recomp {

// The entry of folder whose name equals name with ASCII letters compared without case (equal
// byte length): the exact name first, else the first match in sorted byte order, so the answer
// doesn't depend on the file system's listing order. "." and ".." never match.
std::optional<std::filesystem::path> find_entry_ignoring_case(const std::filesystem::path& folder,
                                                              std::string_view name);

// relative is "/"-separated; an empty component (a doubled or final "/") finds nothing.
std::optional<std::filesystem::path> find_file_ignoring_case(const std::filesystem::path& folder,
                                                             std::string_view relative);

// Nothing when the folder passes, else the report for the user.
std::optional<std::string> check_game_folder(const GameDescription& description, const std::string& folder);

// Whether the digest is one of the blank-separated accepted digests. An empty list accepts any:
// a build whose digests nobody has recorded yet can't be told from another.
bool digest_accepted(std::string_view accepted, std::string_view digest);

// Logs "checked ..." once per (path, digest) pair in the process.
void log_module_check(const ModuleSpec& module, std::string_view path, uint64_t size, std::string_view digest);

// Appends the path of the listed file named "data{n}.cab" (any case), or "" when none.
void cabinet_name_lookup(std::span<const std::filesystem::path> listed, uint32_t n,
                         std::vector<std::filesystem::path>& out);

// "" for the wanted name itself (at the disc's root), the folder with a final "/" for an entry
// ending with the wanted suffix, nothing otherwise.
std::optional<std::string> disc_entry_prefix(std::string_view wanted_name, std::string_view wanted_suffix,
                                             std::string_view entry);

}  // namespace recomp
