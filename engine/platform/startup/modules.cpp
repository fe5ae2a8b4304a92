// The game and client-game modules, loaded as libraries by the path in a setting or by their
// file name in the game folder; each module's one export is its entry.
#include "engine/core/printing/printing.h"
#include "engine/core/variables/console_variable.h"
#include "engine/core/variables/variables.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/platform/imports.h"
#include "engine/platform/startup/startup.h"
#include "engine/services.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {
namespace {

constexpr uint32_t kAllocateFromSystem = 0x1100;  // FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
constexpr uint32_t kUserDefaultLanguage = 0x400;

template <class... A>
[[noreturn]] void fatal(CpuContext& c, uint32_t format, const A&... args) {
  call_c<void, kReportError>(c, 0, format, args...);
  fw::returned(crt::EngineCrt::kProfile.name, "ReportError");
}

// The library's name and the system's text for the last error, before the fatal report.
void describe_system_error(CpuContext& c, uint32_t name) {
  Local text(c, 4);
  w32(c, text.address(), 0);
  const uint32_t code = call_import<uint32_t>(c, import_slot::kGetLastError);
  const uint32_t length = call_import<uint32_t>(c, import_slot::kFormatMessage, kAllocateFromSystem, 0u, code,
                                                kUserDefaultLanguage, text.address(), 0u, 0u);
  call_c<void, kPrintMessage>(c, kLibraryFailedFormat, name);
  if (length != 0) call_c<void, kPrintMessage>(c, kSystemErrorFormat, r32(c, text.address()));
}

uint32_t path_variable(CpuContext& c, uint32_t global, uint32_t name) {
  const uint32_t variable = call_c<uint32_t, kGetConsoleVariable>(c, name, kEmptyText, 0u);
  w32(c, global, variable);
  return r32(c, variable + ConsoleVariable::kText);
}

// The file name in the game folder, in path.
void game_folder_path(CpuContext& c, uint32_t path, uint32_t file) {
  call_c<void, fw::kFormatString<EngineFw>>(c, path, static_cast<int32_t>(kModulePathSize), kGameFilePathFormat,
                                            call_c<uint32_t>(c, service::kGetGameFolderName), file);
}

void unload(CpuContext& c, uint32_t global, uint32_t failed_text) {
  const uint32_t handle = r32(c, global);
  if (handle == 0) return;
  if (call_import<uint32_t>(c, import_slot::kFreeLibrary, handle) == 0) fatal(c, failed_text);
  w32(c, global, 0);
}

}  // namespace

uint32_t LoadGameLibrary(CpuContext& c, uint32_t import_table) {
  if (r32(c, kGameLibrary) != 0) fatal(c, kGameLibraryLoadedText);
  Local path(c, kModulePathSize);
  uint32_t name = path_variable(c, kGamePathVariable, kGamePathVariableName);
  if (r8(c, name) == 0) {
    game_folder_path(c, path.address(), kGameLibraryName);
    name = path.address();
  }
  const uint32_t handle = call_import<uint32_t>(c, import_slot::kLoadLibrary, name);
  w32(c, kGameLibrary, handle);
  if (handle == 0) {
    describe_system_error(c, name);
    fatal(c, kGameLibraryFailedText);
  }
  call_c<void, kPrintDeveloperMessage>(c, kLibraryLoadingFormat, name);
  const uint32_t entry = call_import<uint32_t>(c, import_slot::kGetProcAddress, handle, kGameEntryName);
  if (entry == 0) {
    call_c<void, kUnloadGameLibrary>(c);
    return 0;
  }
  return call_c<uint32_t>(c, entry, import_table);
}

void UnloadGameLibrary(CpuContext& c) { unload(c, kGameLibrary, kGameLibraryFreeFailedText); }

uint32_t LoadClientGameLibrary(CpuContext& c) {
  call_c<void, kUnloadClientGameLibrary>(c);
  call_c<void, kPrintDeveloperMessage>(c, kLibraryLoadingFormat, kClientGameLibraryName);
  const uint32_t setting = path_variable(c, kClientGamePathVariable, kClientGamePathVariableName);
  uint32_t handle = 0;
  uint32_t name = setting;
  if (r8(c, setting) != 0) {
    handle = call_import<uint32_t>(c, import_slot::kLoadLibrary, setting);
    if (handle != 0) call_c<void, kPrintDeveloperMessage>(c, kLibraryLoadingFormat, setting);
  } else {
    Local path(c, kModulePathSize);
    game_folder_path(c, path.address(), kClientGameLibraryName);
    handle = call_import<uint32_t>(c, import_slot::kLoadLibrary, path.address());
    name = kClientGameLibraryName;
  }
  w32(c, kClientGameLibrary, handle);
  if (handle == 0) {
    describe_system_error(c, name);
    fatal(c, kClientGameLibraryFailedText);
  }
  const uint32_t entry = call_import<uint32_t>(c, import_slot::kGetProcAddress, handle, kClientGameEntryName);
  if (entry == 0) fatal(c, kClientGameEntryMissingText);
  return call_c<uint32_t>(c, entry);
}

void UnloadClientGameLibrary(CpuContext& c) {
  unload(c, kClientGameLibrary, kClientGameLibraryFreeFailedText);
}

}  // namespace recomp::engine
