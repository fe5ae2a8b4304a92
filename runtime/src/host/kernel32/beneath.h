#pragma once
// Changes to the game folder made relative to a descriptor of it, so that no symbolic link
// (one unpacked from a mod archive, say) can carry a write, a rename or a removal out of it.
// Reads don't come here: they follow links as ordinary opens.
#include <string>
#include <string_view>

#include "runtime/src/sys/host_file.h"

namespace recomp::kernel32 {

// The game folder itself, as a directory descriptor; -1 when it can't be opened.
HostFd open_folder(const std::string& folder);

// Opens `relative` (clean components joined by "/", no "..") beneath the folder descriptor,
// refusing any resolution that leaves it. -1 with errno set on failure.
HostFd open_beneath(int folder_fd, std::string_view relative, int flags, unsigned mode = 0);

// The folder that holds the last component of `relative`, opened beneath the folder
// descriptor, and that component. fd -1 with errno set when the folder can't be reached.
struct ParentAndLeaf {
  HostFd parent;
  std::string leaf;
};
ParentAndLeaf open_parent_beneath(int folder_fd, std::string_view relative);

// Tests: walk component by component without following any link, as on a kernel without
// openat2.
void force_component_walk(bool on);

}  // namespace recomp::kernel32
