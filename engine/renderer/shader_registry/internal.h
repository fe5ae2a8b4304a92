#pragma once
// What the registry's files share: the shader records and tables (owned by engine/renderer/shaders;
// the merge switches these to that folder's names), the engine texts and constants they read, and
// small helpers over the renderer's import copy.
#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/core/variables/console_variable.h"
#include "engine/framework/profile.h"
#include "engine/renderer/interface.h"
#include "modules/crt/api.h"
#include "modules/crt/profile.h"
#include "modules/framework/module.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine::shader_registry {

using Crt = crt::api<crt::EngineCrt>;

// ShaderRecord, 532 bytes (owned by engine/renderer/shaders).
struct Shader {
  static constexpr uint32_t kName = 0;  // char[64]
  static constexpr uint32_t kLightmapNumber = 64;
  static constexpr uint32_t kHandle = 68;
  static constexpr uint32_t kSortRank = 72;
  static constexpr uint32_t kSort = 76;  // float
  static constexpr uint32_t kIsDefault = 80;
  static constexpr uint32_t kFromScript = 84;
  static constexpr uint32_t kSurfaceBitsA = 88;
  static constexpr uint32_t kDrawsSky = 100;
  static constexpr uint32_t kSpriteScale = 160;  // float
  static constexpr uint32_t kSortAsTwo = 164;
  static constexpr uint32_t kUsesPolygonOffset = 184;
  static constexpr uint32_t kReadsNormals = 188;
  static constexpr uint32_t kScriptWord192 = 192;
  static constexpr uint32_t kScriptWord196 = 196;
  static constexpr uint32_t kScriptWord200 = 200;
  static constexpr uint32_t kNumDeformations = 240;
  static constexpr uint32_t kNumStages = 400;
  static constexpr uint32_t kStages = 404;  // ShaderStage*[8]
  static constexpr uint32_t kNumFogStages = 436;
  static constexpr uint32_t kFogStages = 440;
  static constexpr uint32_t kNumGlobalFogStages = 472;
  static constexpr uint32_t kGlobalFogStages = 476;
  static constexpr uint32_t kHasEntityLitStage = 508;
  static constexpr uint32_t kSingleEntityLitStage = 512;
  static constexpr uint32_t kFogListFlags = 516;
  static constexpr uint32_t kStageFunction = 524;
  static constexpr uint32_t kNextVariant = 528;
  static constexpr uint32_t kSize = 532;
};

// ShaderStage, 748 bytes (owned by engine/renderer/shaders).
struct Stage {
  static constexpr uint32_t kInUse = 0;
  static constexpr uint32_t kFogListStage = 4;
  static constexpr uint32_t kLayers = 8;  // TextureLayer[2]
  static constexpr uint32_t kMultitextureMode = 640;
  static constexpr uint32_t kColorWaveform = 644;  // WaveRecord, 20 bytes
  static constexpr uint32_t kColorSource = 664;
  static constexpr uint32_t kAlphaWaveform = 668;
  static constexpr uint32_t kAlphaSource = 688;
  static constexpr uint32_t kGlStateWord = 692;
  static constexpr uint32_t kFogAdjust = 696;
  static constexpr uint32_t kIsFogPass = 700;
  static constexpr uint32_t kImageFlag = 716;
  static constexpr uint32_t kFixedColor = 740;  // uint8[4]
  static constexpr uint32_t kSize = 748;
};
inline constexpr uint32_t kWaveSize = 20;

// TextureLayer, 316 bytes (owned by engine/renderer/shaders).
struct Layer {
  static constexpr uint32_t kImages = 0;  // ImageRecord*[64]
  static constexpr uint32_t kCoordSource = 264;
  static constexpr uint32_t kNumCoordModifiers = 292;
  static constexpr uint32_t kCoordModifiers = 296;  // CoordModifierRecord*
  static constexpr uint32_t kShowsLightmap = 300;
  static constexpr uint32_t kSize = 316;
};
inline constexpr uint32_t kCoordModifierSize = 76;

// ShaderNameEntry, 76 bytes (owned by engine/renderer/shaders).
struct NameEntry {
  static constexpr uint32_t kName = 0;  // char[64]
  static constexpr uint32_t kScriptText = 64;
  static constexpr uint32_t kFirstShader = 68;
  static constexpr uint32_t kNextInChain = 72;
  static constexpr uint32_t kSize = 76;
};

inline constexpr uint32_t kNameSize = 64;
inline constexpr int32_t kMaxShaders = 1024;
inline constexpr uint32_t kHashChains = 1024;
inline constexpr uint32_t kBuildStageCount = 8;
inline constexpr uint32_t kStageListBytes = kBuildStageCount * Stage::kSize;

// Tables and the build area (owned by engine/renderer/shaders).
inline constexpr uint32_t kShaderCount = 0xd1e3c8;   // int32
inline constexpr uint32_t kShaderTable = 0xd1e3cc;   // ShaderRecord*[1024] by handle
inline constexpr uint32_t kCurrentNameEntry = 0x735500;  // ShaderNameEntry*
inline constexpr uint32_t kShaderNameHash = 0x735504;    // ShaderNameEntry*[1024]
inline constexpr uint32_t kShaderTextBuffer = 0x7354fc;  // char*
inline constexpr uint32_t kBuildShader = 0x7352e8;       // ShaderRecord
inline constexpr uint32_t kBuildStages = 0x72f9c0;       // ShaderStage[8]
inline constexpr uint32_t kBuildModifiers = 0x731120;    // 16 x 304 bytes: layer 0 of stage j, then layer 1
inline constexpr uint32_t kBuildModifierBytes = 4864;
inline constexpr uint32_t kBuildGlobalFogStages = 0x732420;  // ShaderStage[8]
inline constexpr uint32_t kBuildFogStages = 0x733b80;        // ShaderStage[8]
inline constexpr uint32_t kDefaultNoMipmaps = 0x736504;
inline constexpr uint32_t kDefaultNoPicmip = 0x73650c;
inline constexpr uint32_t kDefaultImageFlag = 0x7352e0;
inline constexpr uint32_t kSeparateFogStage = 0x736508;
inline constexpr uint32_t kShadowVolumeShader = 0xcdbda8;  // ShaderRecord*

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
inline constexpr uint32_t kStartupShaderNameA = 0x4f9be0;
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
inline constexpr uint32_t kUnsortedValue = 0x4d5338;
inline constexpr uint32_t kOpaqueSortValue = 0x4d5718;
inline constexpr uint32_t kByteToColour = 0x4d5f70;
inline constexpr uint32_t kColourToByte = 0x4d577c;
inline constexpr uint32_t kAddedColourBound = 0x4d53e8;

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

template <class... A>
void renderer_print(CpuContext& c, int32_t level, uint32_t format, const A&... args) {
  call_renderer_import(c, renderer_import::kPrint, level, format, args...);
}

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
