#pragma once
// The engine's path-name routines and the short-name table. '/' is the only folder separator: a
// backslash is an ordinary character here. CopyNameWithoutExtension and the short-name pair run
// the framework's bodies (text.h) at the engine's addresses.
#include <cstdint>
#include <vector>

#include "engine/globals.h"
#include "modules/crt/profile.h"
#include "modules/framework/text.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// The short-name table's place in the image is not known: the engine reads the supplied copy.
uint32_t short_name_table(CpuContext& c);

// The framework's text routines that these share with the other copies. A profile of its own:
// the short-name table's locator (the supplied copy) stays with this folder.
struct EnginePaths {
  using Crt = crt::EngineCrt;
  static constexpr const char* kName = Crt::kProfile.name;
  static constexpr fw::TextProfile kText{
      .copy_name_without_extension = 0x43d1e0,
      .lookup_short_name = 0x43d170,
      .empty_text = kEmptyText,
      .short_names = {.count = 16, .locate = &short_name_table},
  };
};

inline constexpr uint32_t kFileExtensionMax = 7;   // characters FileExtension keeps
inline constexpr uint32_t kAppendNameBuffer = 64;  // AppendMissingExtension's copy of the name

uint32_t FileNameAfterPath(CpuContext& c, uint32_t path);
// The static buffer kFileExtensionBuffer, overwritten by every call, or EmptyText.
uint32_t FileExtension(CpuContext& c, uint32_t name);
void AppendMissingExtension(CpuContext& c, uint32_t path, int32_t size, uint32_t extension);

inline constexpr DispatchEntry kFileNameAfterPath = c_entry<0x43d1a0, &FileNameAfterPath>;
inline constexpr DispatchEntry kAppendMissingExtension = c_entry<0x43d2b0, &AppendMissingExtension>;

// Natives without an address of their own: only natives call them, and they make no entry.
inline constexpr DispatchEntry kFileExtension = c_entry<0, &FileExtension>;  // GetFileExtension
inline constexpr DispatchEntry kFindShortName = c_entry<0, &fw::Text<EnginePaths>::FindShortNameIndex>;

std::vector<DispatchEntry> paths_entries();

}  // namespace recomp::engine
