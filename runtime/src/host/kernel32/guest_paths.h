#pragma once
// Guest paths ("C:\GAME\vorn\pak0.pk3", "D:\VORN\x", "maps/a.bsp") mapped into the game folder,
// with host names found regardless of letter case.
#include <cstdint>
#include <string>
#include <string_view>

namespace recomp {

struct CpuContext;
struct RuntimeState;

enum class PathIntent {
  Read,   // may fall back to the disc drive's folder beside the game folder
  Write,  // creates, truncates, writes, renames or removes: always inside the game folder
};

struct GuestPath {
  enum class Kind {
    Inside,    // `relative` under the game folder
    Fallback,  // a "d:" path found beside the game folder (read intent only)
    Redirect,  // a host file chosen by the runtime (language pack, controller bindings)
    Refused,   // climbs out of the game folder; handlers answer "not found"
  };
  Kind kind = Kind::Refused;
  std::string host;      // the host path (empty when refused)
  std::string relative;  // Inside: clean components joined by "/" ("" is the folder itself)
};

// Never fails; a path that doesn't exist still maps to where it would be.
GuestPath resolve_guest_path(RuntimeState& runtime, std::string_view guest, PathIntent intent);

// root joined with each component of relative, each matched to a host name regardless of
// ASCII letter case ("", "." and drive components such as "d:" skipped). Same-named files that
// differ only in case are reported once per process on standard error.
std::string find_path_ignoring_case(std::string_view root, std::string_view relative);

}  // namespace recomp

#include "runtime/src/host/kernel32/beneath.h"

namespace recomp::kernel32 {

// Opens a path for a change: Inside beneath the game folder, a redirect as it stands; refused
// and fallback paths fail (ENOENT). -1 with errno set on failure.
HostFd open_for_change(RuntimeState& runtime, const GuestPath& path, int flags, unsigned mode);

// The folder holding the path's last component, and that component, for renames, removals
// and new folders; fd -1 with errno set when it can't be reached.
ParentAndLeaf parent_for_change(RuntimeState& runtime, const GuestPath& path);

uint32_t GetCurrentDirectoryA(CpuContext& c, uint32_t length, uint32_t buffer);
uint32_t GetSystemDirectoryA(CpuContext& c, uint32_t buffer, uint32_t size);
uint32_t GetFullPathNameA(CpuContext& c, uint32_t name, uint32_t length, uint32_t buffer, uint32_t file_part);
uint32_t GetDiskFreeSpaceA(CpuContext& c, uint32_t root, uint32_t sectors_per_cluster, uint32_t bytes_per_sector,
                           uint32_t free_clusters, uint32_t total_clusters);
uint32_t GetFileAttributesA(CpuContext& c, uint32_t name);
// 3 (fixed) for a root on C:, 5 (CD-ROM) for one on D:, the drive served as the game's disc;
// 1 (no such root) for any other root and for none.
uint32_t GetDriveTypeA(CpuContext& c, uint32_t root);
uint32_t DeleteFileA(CpuContext& c, uint32_t name);
uint32_t MoveFileA(CpuContext& c, uint32_t from, uint32_t to);
uint32_t CopyFileA(CpuContext& c, uint32_t from, uint32_t to, uint32_t fail_if_exists);
uint32_t CreateDirectoryA(CpuContext& c, uint32_t name, uint32_t security);
uint32_t RemoveDirectoryA(CpuContext& c, uint32_t name);

}  // namespace recomp::kernel32
