#include "engine/platform/folders/folders.h"

#include <algorithm>
#include <cstring>

#include "engine/core/printing/printing.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/platform/imports.h"
#include "engine/services.h"
#include "engine/utilities/memory/memory.h"
#include "modules/crt/api.h"
#include "modules/framework/text.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {
namespace {

using Crt = crt::api<crt::EngineCrt>;

constexpr uint32_t kCurrentUserHive = 0x80000001;
constexpr uint32_t kLocalMachineHive = 0x80000002;
constexpr uint32_t kBinaryValue = 3;  // REG_BINARY
constexpr uint32_t kCdRomDrive = 5;   // DRIVE_CDROM
constexpr uint32_t kPathTextSize = 128;
constexpr uint32_t kDiscPathSize = 64;

uint32_t hive(int32_t use_current_user) { return use_current_user != 0 ? kCurrentUserHive : kLocalMachineHive; }

}  // namespace

uint32_t CreateOsFolder(CpuContext& c, uint32_t path) { return static_cast<uint32_t>(Crt::mkdir(c, path)); }

uint32_t CurrentDirectory(CpuContext& c) {
  // A failed _getcwd leaves the previous text.
  Crt::getcwd(c, kCurrentFolderText, kPathTextSize - 1);
  w8(c, kCurrentFolderText + kPathTextSize - 1, 0);
  return kCurrentFolderText;
}

uint32_t GetDiscDataPath(CpuContext& c) {
  if (r32(c, kDiscPathLookedUp) != 0) return kDiscPath;
  w32(c, kDiscPathLookedUp, 1);
  const uint32_t found = call_c<uint32_t, kFindDiscDataPath>(c);
  uint32_t n = 0;
  if (found != 0)
    for (; n < kDiscPathSize - 1 && r8(c, found + n) != 0; ++n) w8(c, kDiscPath + n, r8(c, found + n));
  w8(c, kDiscPath + n, 0);
  return kDiscPath;
}

uint32_t GetDefaultBaseFolder(CpuContext& c) { return call_c<uint32_t, kCurrentDirectory>(c); }

int32_t WriteRegistryValue(CpuContext& c, int32_t use_current_user, uint32_t name, uint32_t data, uint32_t size) {
  Local key(c, 4);
  if (call_import<uint32_t>(c, import_slot::kRegCreateKey, hive(use_current_user), kRegistryKeyName, key.address()) !=
      0)
    return 0;
  const uint32_t r =
      call_import<uint32_t>(c, import_slot::kRegSetValueEx, r32(c, key.address()), name, 0u, kBinaryValue, data, size);
  call_import<uint32_t>(c, import_slot::kRegCloseKey, r32(c, key.address()));
  return r == 0 ? 1 : 0;
}

int32_t ReadRegistryValue(CpuContext& c, int32_t use_current_user, uint32_t name, uint32_t buffer, uint32_t size) {
  Local key(c, 4);
  Local type(c, 4);
  if (call_import<uint32_t>(c, import_slot::kRegOpenKey, hive(use_current_user), kRegistryKeyName, key.address()) != 0)
    return 0;
  const uint32_t r = call_import<uint32_t>(c, import_slot::kRegQueryValueEx, r32(c, key.address()), name, 0u,
                                           type.address(), buffer, size);
  call_import<uint32_t>(c, import_slot::kRegCloseKey, r32(c, key.address()));
  return r == 0 ? 1 : 0;
}

uint32_t ListOsFolder(CpuContext& c, uint32_t folder, uint32_t extension, uint32_t count) {
  const uint32_t ext = extension != 0 ? extension : kEmptyText;
  const bool folders = r8(c, ext) == '/' && r8(c, ext + 1) == 0;
  Local pattern(c, kPathTextSize);
  if (folders)
    call_c<uint32_t, fw::kFormatString<EngineFw>>(c, pattern.address(), static_cast<int32_t>(kPathTextSize),
                                                  kFolderPatternFormat, folder, kEmptyText);
  else if (r8(c, ext) == 0)
    call_c<void, fw::kCopyStringBounded<EngineFw>>(c, pattern.address(), folder, static_cast<int32_t>(kPathTextSize));
  else
    call_c<uint32_t, fw::kFormatString<EngineFw>>(c, pattern.address(), static_cast<int32_t>(kPathTextSize),
                                                  kFolderPatternFormat, folder, ext);

  Local record(c, FindRecord::kSize);
  const int32_t handle = Crt::findfirst(c, pattern.address(), record.address());
  if (handle == -1) {
    w32(c, count, 0);
    return 0;
  }
  Local names(c, 4 * (kFolderListMax + 1));
  uint32_t n = 0;
  do {
    const bool folder_entry = (r32(c, record.address() + FindRecord::kAttributes) & kFolderAttribute) != 0;
    if (folder_entry != folders) continue;
    if (n == kFolderListMax) break;
    w32(c, names.address() + 4 * n, call_c<uint32_t, kCopyString>(c, record.address() + FindRecord::kName));
    ++n;
  } while (Crt::findnext(c, handle, record.address()) != -1);
  Crt::findclose(c, handle);
  w32(c, names.address() + 4 * n, 0);
  w32(c, count, n);
  if (n == 0) return 0;
  const uint32_t list = call_c<uint32_t, kAllocateGeneralMemory>(c, static_cast<int32_t>((n + 1) * 4));
  std::memcpy(guest_span(c, list, (n + 1) * 4), guest_span(c, names.address(), (n + 1) * 4), (n + 1) * 4);
  return list;
}

void FreeOsFolderList(CpuContext& c, uint32_t list) {
  if (list == 0) return;
  for (uint32_t at = list; r32(c, at) != 0; at += 4) call_c<void, kFreeMemory>(c, r32(c, at));
  call_c<void, kFreeMemory>(c, list);
}

uint32_t FindDiscDataPath(CpuContext& c) {
  w8(c, kFoundDiscPath, 0);
  Local size(c, 4);
  w32(c, size.address(), kPathTextSize);
  if (call_c<int32_t, kReadRegistryValue>(c, 0, kDiscPathValueName, kFoundDiscPath, size.address()) == 0)
    return kFoundDiscPath;
  // A value stored without its terminator would leave the text running on into what the buffer
  // held before, or past its end; the text ends with the value instead, within the buffer.
  const uint32_t stored = std::min(r32(c, size.address()), kPathTextSize);
  if (stored > 0 && std::memchr(guest_span(c, kFoundDiscPath, stored), 0, stored) == nullptr) {
    w8(c, kFoundDiscPath + std::min(stored, kPathTextSize - 1), 0);
    note_mended("FindDiscDataPath", "ended the disc path value without its terminator");
  }

  Local test(c, kPathTextSize);
  call_c<uint32_t, fw::kFormatString<EngineFw>>(c, test.address(), static_cast<int32_t>(kPathTextSize),
                                                kDiscMarkerPathFormat, kFoundDiscPath, kDiscMarkerName);
  const uint32_t stream = Crt::fopen(c, test.address(), kDiscMarkerMode);
  if (stream == 0) {
    w8(c, kFoundDiscPath, 0);
    return kFoundDiscPath;
  }
  Crt::fclose(c, stream);
  Local root(c, 4);
  w8(c, root.address(), r8(c, kFoundDiscPath));
  w8(c, root.address() + 1, ':');
  w8(c, root.address() + 2, '\\');
  w8(c, root.address() + 3, 0);
  if (call_import<uint32_t>(c, import_slot::kGetDriveType, root.address()) != kCdRomDrive) {
    w8(c, kFoundDiscPath, 0);
    return kFoundDiscPath;
  }
  int32_t length = 0;
  for (uint32_t at = kFoundDiscPath; r8(c, at) != 0; ++at, ++length)
    if (r8(c, at) == '\\') w8(c, at, '/');
  int32_t i = length - 1;
  while (i > 0 && r8(c, kFoundDiscPath + static_cast<uint32_t>(i)) == '/') --i;
  w8(c, kFoundDiscPath + static_cast<uint32_t>(i + 1), 0);
  return kFoundDiscPath;
}

std::vector<DispatchEntry> folders_entries() {
  return {kCreateOsFolder,    kCurrentDirectory, kGetDiscDataPath,  kGetDefaultBaseFolder, kWriteRegistryValue,
          kReadRegistryValue, kListOsFolder,     kFreeOsFolderList, kFindDiscDataPath};
}

}  // namespace recomp::engine
