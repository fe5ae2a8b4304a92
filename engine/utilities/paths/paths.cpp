#include "engine/utilities/paths/paths.h"

#include "engine/data/supplied.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "modules/framework/text_impl.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::fw {
template struct Text<engine::EnginePaths>;
}  // namespace recomp::fw

namespace recomp::engine {

uint32_t short_name_table(CpuContext& c) { return supplied(c, Supplied::ShortNameTable); }

uint32_t FileNameAfterPath(CpuContext& c, uint32_t path) {
  uint32_t name = path;
  for (uint32_t at = path; r8(c, at) != 0; ++at)
    if (r8(c, at) == '/') name = at + 1;
  return name;
}

uint32_t FileExtension(CpuContext& c, uint32_t name) {
  uint32_t at = name;
  while (r8(c, at) != '.') {
    if (r8(c, at) == 0) return kEmptyText;
    ++at;
  }
  ++at;
  uint32_t n = 0;
  for (uint8_t ch = r8(c, at); ch != 0 && n < kFileExtensionMax; ch = r8(c, ++at)) w8(c, kFileExtensionBuffer + n++, ch);
  w8(c, kFileExtensionBuffer + n, 0);
  return kFileExtensionBuffer;
}

// Only the last component counts: a '.' in a folder name does not. The first character is only
// tested for '/', so a name whose one '.' leads it has no extension. The walk starts at the last
// character and stops at the first, so an empty path (no last character) reads nothing before it.
void AppendMissingExtension(CpuContext& c, uint32_t path, int32_t size, uint32_t extension) {
  uint32_t length = 0;
  while (r8(c, path + length) != 0) ++length;
  for (uint32_t i = length; i-- > 0;) {
    const uint8_t ch = r8(c, path + i);
    if (ch == '/' || i == 0) break;
    if (ch == '.') return;
  }
  Local name(c, kAppendNameBuffer);
  call_c<void, fw::kCopyStringBounded<EngineFw>>(c, name.address(), path, static_cast<int32_t>(kAppendNameBuffer));
  call_c<uint32_t, fw::kFormatString<EngineFw>>(c, path, size, supplied(c, Supplied::PathJoinFormat), name.address(), extension);
}

std::vector<DispatchEntry> paths_entries() {
  std::vector<DispatchEntry> out{kFileNameAfterPath, kAppendMissingExtension};
  fw::append(out, fw::Text<EnginePaths>::entries());  // LookupShortName, CopyNameWithoutExtension
  return out;
}

}  // namespace recomp::engine
