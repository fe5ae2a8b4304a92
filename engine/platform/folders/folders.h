#pragma once
// The host's folders and the engine's registry values: the current folder, the disc's data path,
// making a folder, listing a folder's files or sub-folders, and one value under the engine's key.
// The C runtime does the folder work inside the game folder; the registry is the runtime's.
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

inline constexpr uint32_t kFolderListMax = 4095;  // names ListOsFolder returns at most
inline constexpr uint32_t kFindRecordSize = 280;  // the C runtime's search record

// The C runtime's search record, as _findfirst and _findnext fill it.
struct FindRecord {
  static constexpr uint32_t kAttributes =
      0;  // uint32: 0x01 read-only, 0x02 hidden, 0x04 system, 0x10 folder, 0x20 archive
  static constexpr uint32_t kCreated = 4;  // int32 seconds since 1970
  static constexpr uint32_t kAccessed = 8;
  static constexpr uint32_t kWritten = 12;
  static constexpr uint32_t kFileSize = 16;  // uint32
  static constexpr uint32_t kName = 20;      // char[260]
  static constexpr uint32_t kSize = kFindRecordSize;
};
inline constexpr uint32_t kFolderAttribute = 0x10;

uint32_t CreateOsFolder(CpuContext& c, uint32_t path);
uint32_t CurrentDirectory(CpuContext& c);
uint32_t GetDiscDataPath(CpuContext& c);
uint32_t GetDefaultBaseFolder(CpuContext& c);
int32_t WriteRegistryValue(CpuContext& c, int32_t use_current_user, uint32_t name, uint32_t data, uint32_t size);
int32_t ReadRegistryValue(CpuContext& c, int32_t use_current_user, uint32_t name, uint32_t buffer, uint32_t size);
uint32_t ListOsFolder(CpuContext& c, uint32_t folder, uint32_t extension, uint32_t count);
void FreeOsFolderList(CpuContext& c, uint32_t list);
uint32_t FindDiscDataPath(CpuContext& c);

inline constexpr DispatchEntry kCreateOsFolder = c_entry<0x458020, &CreateOsFolder>;
inline constexpr DispatchEntry kCurrentDirectory = c_entry<0x458030, &CurrentDirectory>;
inline constexpr DispatchEntry kGetDiscDataPath = c_entry<0x458050, &GetDiscDataPath>;
inline constexpr DispatchEntry kGetDefaultBaseFolder = c_entry<0x4580b0, &GetDefaultBaseFolder>;
inline constexpr DispatchEntry kWriteRegistryValue = c_entry<0x4580c0, &WriteRegistryValue>;
inline constexpr DispatchEntry kReadRegistryValue = c_entry<0x458130, &ReadRegistryValue>;
inline constexpr DispatchEntry kListOsFolder = c_entry<0x4581b0, &ListOsFolder>;
inline constexpr DispatchEntry kFreeOsFolderList = c_entry<0x458360, &FreeOsFolderList>;
inline constexpr DispatchEntry kFindDiscDataPath = c_entry<0x4583a0, &FindDiscDataPath>;

std::vector<DispatchEntry> folders_entries();

}  // namespace recomp::engine
