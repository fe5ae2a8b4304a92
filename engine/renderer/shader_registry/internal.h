#pragma once
// What the registry's files share: short names for the shader records of engine/renderer/shaders,
// the engine texts and constants they read, and small helpers over the renderer's import copy.
#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/core/variables/console_variable.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/shaders/shaders.h"
#include "modules/crt/api.h"
#include "modules/crt/profile.h"
#include "modules/framework/module.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine::shader_registry {

using Crt = crt::api<crt::EngineCrt>;

using Shader = ShaderRecord;
using Stage = ShaderStage;
using Layer = TextureLayer;
using NameEntry = ShaderNameEntry;
inline constexpr uint32_t kWaveSize = WaveRecord::kSize;
inline constexpr uint32_t kCoordModifierSize = CoordModifierRecord::kSize;

inline constexpr uint32_t kNameSize = 64;
inline constexpr uint32_t kHashChains = 1024;
inline constexpr uint32_t kBuildStageCount = 8;
inline constexpr uint32_t kStageListBytes = kBuildStageCount * Stage::kSize;

// The build area.
inline constexpr uint32_t kBuildModifierBytes = 4864;

// The draw routines a shader may name (the back end's and the sky's).
inline constexpr uint32_t kDrawStagesGeneric = 0x47c640;
inline constexpr uint32_t kDrawVertexLitStage = 0x47dd10;
inline constexpr uint32_t kDrawLightmappedStage = 0x47df20;
inline constexpr uint32_t kDrawSky = 0x4927a0;

// Engine texts and tables.
inline constexpr uint32_t kCollapseTable = 0x4f87d0;  // {blend bits, multitexture mode} pairs, 0-ended
inline constexpr uint32_t kTooManyStagesMessage = 0x4f9cc8;   // with the name
inline constexpr uint32_t kShaderTableFullMessage = 0x4f9c94;
inline constexpr uint32_t kMissingStageImageMessage = 0x4f9d6c;  // with the name
inline constexpr uint32_t kUnknownCollapseModeMessage = 0x4f9d38;  // with the name
inline constexpr uint32_t kNoLightmapStageMessage = 0x4f9cfc;  // with the name
inline constexpr uint32_t kParsingShaderMessage = 0x4f8938;    // with the name
inline constexpr uint32_t kShaderImageMissingMessage = 0x4f8914;  // with the name
inline constexpr uint32_t kShaderNameTooLongMessage = 0x4f9d94;
inline constexpr uint32_t kStartupShaderNameB = 0x4f9efc;
inline constexpr uint32_t kShaderScriptFolder = 0x4f9edc;
inline constexpr uint32_t kShaderScriptExtension = 0x4dfa20;
inline constexpr uint32_t kScriptPathFormat = 0x4f9ed0;
inline constexpr uint32_t kScriptReadingFormat = 0x4f9ebc;  // with the path
inline constexpr uint32_t kScriptUnreadableMessage = 0x4e3bcc;  // with the path
inline constexpr uint32_t kScriptsStartText = 0x4f9ee4;
inline constexpr uint32_t kNoScriptsMessage = 0x4f9e9c;
inline constexpr uint32_t kShaderTableResetText = 0x4f9e88;
inline constexpr uint32_t kDefaultShaderName = 0x4f9e7c;
inline constexpr uint32_t kWhiteShaderName = 0x4f9e74;
inline constexpr uint32_t kShadowVolumeShaderName = 0x4f9e60;
inline constexpr uint32_t kStartupListName = 0x4f8878;
inline constexpr uint32_t kStartupListMissingMessage = 0x4f8838;
inline constexpr uint32_t kStartupShaderFailedMessage = 0x4f8808;  // with the name
// ListShadersCommand's texts.
inline constexpr uint32_t kListHeader = 0x4e2d84;
inline constexpr uint32_t kListLightmapLabel = 0x4f9e5c;
inline constexpr uint32_t kListBlankLabel = 0x4f9e58;
inline constexpr uint32_t kListSingleTextureLabel = 0x4f9e50;
inline constexpr uint32_t kListMultitextureFormat = 0x4f9e40;
inline constexpr uint32_t kListAddLabel = 0x4f9e4c;
inline constexpr uint32_t kListMultiplyLabel = 0x4e0800;
inline constexpr uint32_t kListScriptLabel = 0x4f9e3c;
inline constexpr uint32_t kListGenericLabel = 0x4f9e34;
inline constexpr uint32_t kListSkyLabel = 0x4f9e2c;
inline constexpr uint32_t kListLightmappedLabel = 0x4f9e24;
inline constexpr uint32_t kListVertexLitLabel = 0x4f9e1c;
inline constexpr uint32_t kListOtherLabel = 0x4f9e14;
inline constexpr uint32_t kListDefaultNameFormat = 0x4f9e00;
inline constexpr uint32_t kListShaderNameFormat = 0x4f9df8;
inline constexpr uint32_t kListTotalFormat = 0x4f9de4;
inline constexpr uint32_t kSeparatorLine = 0x4e366c;

// Float constants.
inline constexpr uint32_t kByteToColour = 0x4d5f70;

// Console variables and settings.
inline constexpr uint32_t kShaderMessagesVariable = 0xd3e51c;  // ConsoleVariable*: print each parsed name
inline constexpr uint32_t kPlainStageFunctionVariable = 0xd3e410;  // ConsoleVariable*: no fast stage functions

inline uint32_t stage_at(uint32_t list, uint32_t index) { return list + Stage::kSize * index; }
inline uint32_t layer_at(uint32_t stage, uint32_t index) { return stage + Stage::kLayers + Layer::kSize * index; }
inline int32_t word_at(const CpuContext& c, uint32_t address) { return static_cast<int32_t>(r32(c, address)); }
inline float float_at(const CpuContext& c, uint32_t address) { return std::bit_cast<float>(r32(c, address)); }
inline void put_float(CpuContext& c, uint32_t address, float value) { w32(c, address, std::bit_cast<uint32_t>(value)); }
inline int32_t variable_on(CpuContext& c, uint32_t pointer) {
  return word_at(c, r32(c, pointer) + ConsoleVariable::kInteger);
}
inline void clear_bytes(CpuContext& c, uint32_t at, uint32_t bytes) { std::memset(c.memory + at, 0, bytes); }
inline void copy_bytes(CpuContext& c, uint32_t to, uint32_t from, uint32_t bytes) {
  std::memmove(c.memory + to, c.memory + from, bytes);
}
inline uint32_t chain_head(uint32_t hash) { return kShaderNameHash + 4 * hash; }

inline uint32_t allocate_level(CpuContext& c, uint32_t size) {
  return call_renderer_import<uint32_t>(c, renderer_import::kAllocateLevelMemory, size);
}

// The 10-bit name hash: case, a backslash and everything from the first full stop do not count;
// characters count as signed bytes.
uint32_t name_hash(CpuContext& c, uint32_t name);
// A cleared entry from the renderer allocator with the name copied (bounded, 64), at the head of
// its chain.
uint32_t new_name_entry(CpuContext& c, uint32_t name, uint32_t hash);
// The entry of the chain whose name equals name under CompareNoCase, 0 when none; with
// `visit`, each entry looked at is left in currentNameEntry.
uint32_t find_name_entry(CpuContext& c, uint32_t name, uint32_t hash, bool visit);

}  // namespace recomp::engine::shader_registry
