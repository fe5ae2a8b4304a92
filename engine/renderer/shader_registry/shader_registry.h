#pragma once
// The shader registry: lookup by name and lightmap kind (from a script definition or an image),
// finishing a build into a registered shader with its fog lists and stage function, the handle
// entries of the export table, the listing command, and the name index of the script text with
// the tables' start, level reset and shutdown.
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

uint32_t LookUpShader(CpuContext& c, uint32_t name, int32_t lightmap, int32_t mipmap, int32_t picmip,
                      int32_t repeat);
uint32_t CompleteShader(CpuContext& c);
int32_t RegisterShaderMipmapped(CpuContext& c, uint32_t name);
int32_t RegisterShaderUnmipped(CpuContext& c, uint32_t name);
int32_t RegisterShaderVariant(CpuContext& c, uint32_t name);
void ListShadersCommand(CpuContext& c);
void BuildShaderTextIndex(CpuContext& c);
uint32_t FindOrCreateNameEntry(CpuContext& c, uint32_t name);
uint32_t LookUpStartupShaders(CpuContext& c);
void FreeShaderNames(CpuContext& c);
void ResetShaderTable(CpuContext& c);
uint32_t CreateNameEntry(CpuContext& c, uint32_t name, uint32_t hash);

inline constexpr DispatchEntry kLookUpShader = c_entry<0x4759b0, &LookUpShader>;
inline constexpr DispatchEntry kCompleteShader = c_entry<0x478a60, &CompleteShader>;
inline constexpr DispatchEntry kRegisterShaderMipmapped = c_entry<0x479a00, &RegisterShaderMipmapped>;  // export +0x10
inline constexpr DispatchEntry kRegisterShaderUnmipped = c_entry<0x479a50, &RegisterShaderUnmipped>;    // export +0x14
inline constexpr DispatchEntry kRegisterShaderVariant = c_entry<0x479aa0, &RegisterShaderVariant>;      // export +0x18
inline constexpr DispatchEntry kListShadersCommand = c_entry<0x479bf0, &ListShadersCommand>;  // command handler
inline constexpr DispatchEntry kBuildShaderTextIndex = c_entry<0x479dd0, &BuildShaderTextIndex>;
inline constexpr DispatchEntry kFindOrCreateNameEntry = c_entry<0x47a220, &FindOrCreateNameEntry>;
inline constexpr DispatchEntry kLookUpStartupShaders = c_entry<0x47a2d0, &LookUpStartupShaders>;
inline constexpr DispatchEntry kFreeShaderNames = c_entry<0x47a310, &FreeShaderNames>;
inline constexpr DispatchEntry kResetShaderTable = c_entry<0x47a370, &ResetShaderTable>;
inline constexpr DispatchEntry kCreateNameEntry = c_entry<0x47a6a0, &CreateNameEntry>;

std::vector<DispatchEntry> renderer_shader_registry_entries();

}  // namespace recomp::engine
