#pragma once
// The renderer's shaders: the records every shader routine and the back end share (the one place
// of their layouts), the name hash, handles, and the script parser with its value, modifier,
// deformation and sky readers. A shader is assembled in the build area, then copied whole into
// level memory by the registration.
#include <cstdint>
#include <vector>

#include "engine/globals.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// A waveform: kind, then base, amplitude, phase and frequency. Equal when all 20 bytes are.
struct WaveRecord {
  static constexpr uint32_t kKind = 0;       // int32
  static constexpr uint32_t kBase = 4;       // float
  static constexpr uint32_t kAmplitude = 8;  // float
  static constexpr uint32_t kPhase = 12;     // float
  static constexpr uint32_t kFrequency = 16;  // float
  static constexpr uint32_t kSize = 20;
};

// One texture-coordinate modifier of a layer; kind 0 while its numbers are still being read.
struct CoordModifierRecord {
  static constexpr uint32_t kKind = 0;         // int32
  static constexpr uint32_t kWave = 4;         // WaveRecord: kinds 2 (parameters only) and 5
  static constexpr uint32_t kMatrix = 24;      // float[6]: kind 1
  static constexpr uint32_t kScale = 48;       // float[2]: kinds 4 and 11
  static constexpr uint32_t kViewOffset = 56;  // float[2]: kind 10
  static constexpr uint32_t kScroll = 64;      // float[2]: kinds 3 and 9
  static constexpr uint32_t kRotate = 72;      // float: kind 6
  static constexpr uint32_t kSize = 76;
};
inline constexpr int32_t kMaxCoordModifiers = 4;

// One vertex deformation of a shader; kind 0 while its numbers are still being read.
struct DeformationRecord {
  static constexpr uint32_t kKind = 0;       // int32
  static constexpr uint32_t kVector = 4;     // float[3]: kind 4
  static constexpr uint32_t kWave = 16;      // WaveRecord: kinds 1 and 4; kind 2 its amplitude and frequency
  static constexpr uint32_t kSpread = 36;    // float: kind 1
  static constexpr uint32_t kNumbers = 40;   // float[3]: kind 3
  static constexpr uint32_t kSize = 52;
};
inline constexpr int32_t kMaxDeformations = 3;

// One texture unit's share of a stage.
struct TextureLayer {
  static constexpr uint32_t kImages = 0;               // ImageRecord*[64]: first 0 = no image
  static constexpr uint32_t kNumAnimationImages = 256;  // int32
  static constexpr uint32_t kAnimationRate = 260;      // float: frames per second
  static constexpr uint32_t kCoordSource = 264;        // int32: coordinate generation, 0 unset
  static constexpr uint32_t kCoordSourceVectors = 268;  // float[6]
  static constexpr uint32_t kNumCoordModifiers = 292;  // int32: 0-4
  static constexpr uint32_t kCoordModifiers = 296;     // CoordModifierRecord*
  static constexpr uint32_t kShowsLightmap = 300;      // int32
  static constexpr uint32_t kAuxLightmapMark = 304;    // int32: never written here
  static constexpr uint32_t kFrameFromEntity = 308;    // int32
  static constexpr uint32_t kAnimationFlags = 312;     // uint8: bit 0 stops at the last image
  static constexpr uint32_t kSize = 316;
};
inline constexpr int32_t kMaxAnimationImages = 64;

// One drawing pass of a shader.
struct ShaderStage {
  static constexpr uint32_t kInUse = 0;              // int32: the first unused stage ends a list
  static constexpr uint32_t kFogListStage = 4;       // int32
  static constexpr uint32_t kLayers = 8;             // TextureLayer[2]
  static constexpr uint32_t kMultitextureMode = 640;  // uint32: low two bits 0 single, 1 multiply, 2 add
  static constexpr uint32_t kColorWaveform = 644;    // WaveRecord
  static constexpr uint32_t kColorSource = 664;      // int32: 1-16
  static constexpr uint32_t kAlphaWaveform = 668;    // WaveRecord
  static constexpr uint32_t kAlphaSource = 688;      // int32: 0-20
  static constexpr uint32_t kGlStateWord = 692;      // uint32: SetRenderState's word
  static constexpr uint32_t kFogAdjust = 696;        // int32: 0-3
  static constexpr uint32_t kIsFogPass = 700;        // int32
  static constexpr uint32_t kDetailOnly = 704;       // int32
  static constexpr uint32_t kNoMipmaps = 708;        // int32
  static constexpr uint32_t kNoPicmip = 712;         // int32
  static constexpr uint32_t kImageFlag = 716;        // int32: FindImage's fourth argument
  static constexpr uint32_t kAlphaSourceParms = 720;  // float[5]
  static constexpr uint32_t kFixedColor = 740;       // uint8[4]: red, green, blue, alpha
  static constexpr uint32_t kSize = 748;
  static constexpr uint32_t layer(uint32_t index) { return kLayers + TextureLayer::kSize * index; }
};
inline constexpr int32_t kMaxShaderStages = 8;

// A shader: the build shader and every registered one.
struct ShaderRecord {
  static constexpr uint32_t kName = 0;               // char[64]
  static constexpr uint32_t kLightmapNumber = 64;    // int32: 0 or more, or the lookup kinds -1..-4
  static constexpr uint32_t kHandle = 68;            // int32: index in ShaderTable
  static constexpr uint32_t kSortRank = 72;          // int32: index in the sorted table
  static constexpr uint32_t kSort = 76;              // float
  static constexpr uint32_t kIsDefault = 80;         // int32
  static constexpr uint32_t kFromScript = 84;        // int32
  static constexpr uint32_t kSurfaceBitsA = 88;      // uint32
  static constexpr uint32_t kSurfaceBitsB = 92;      // uint32
  static constexpr uint32_t kScriptWord96 = 96;      // int32
  static constexpr uint32_t kDrawsSky = 100;         // int32
  static constexpr uint32_t kSkyHeight = 104;        // float
  static constexpr uint32_t kSkyImagesA = 108;       // ImageRecord*[6]
  static constexpr uint32_t kSkyImagesB = 132;       // ImageRecord*[6]
  static constexpr uint32_t kSpriteMode = 156;       // int32: 0-3
  static constexpr uint32_t kSpriteScale = 160;      // float
  static constexpr uint32_t kSortAsTwo = 164;        // int32
  static constexpr uint32_t kScriptFloat168 = 168;   // float
  static constexpr uint32_t kAlphaDistanceDivisor = 172;  // float
  static constexpr uint32_t kCullMode = 180;         // int32: SetCullMode's argument
  static constexpr uint32_t kUsesPolygonOffset = 184;  // int32
  static constexpr uint32_t kReadsNormals = 188;     // int32
  static constexpr uint32_t kScriptWord192 = 192;    // int32
  static constexpr uint32_t kScriptWord196 = 196;    // int32
  static constexpr uint32_t kScriptWord200 = 200;    // int32
  static constexpr uint32_t kScriptVector204 = 204;  // float[3]
  static constexpr uint32_t kScriptFloat216 = 216;   // float
  static constexpr uint32_t kScriptWave220 = 220;    // WaveRecord
  static constexpr uint32_t kNumDeformations = 240;  // int32: 0-3
  static constexpr uint32_t kDeformations = 244;     // DeformationRecord[3]
  static constexpr uint32_t kNumStages = 400;        // int32
  static constexpr uint32_t kStages = 404;           // ShaderStage*[8]
  static constexpr uint32_t kNumFogStages = 436;     // int32
  static constexpr uint32_t kFogStages = 440;        // ShaderStage*[8]
  static constexpr uint32_t kNumGlobalFogStages = 472;  // int32
  static constexpr uint32_t kGlobalFogStages = 476;  // ShaderStage*[8]
  static constexpr uint32_t kHasEntityLitStage = 508;  // int32
  static constexpr uint32_t kSingleEntityLitStage = 512;  // int32
  static constexpr uint32_t kFogListFlags = 516;     // uint32: 2 fog list of plain stages, 4 global-fog list
  static constexpr uint32_t kHasAnimatedImages = 520;  // uint32: bit 0
  static constexpr uint32_t kStageFunction = 524;    // guest code address: draws a batch
  static constexpr uint32_t kNextVariant = 528;      // ShaderRecord*: same name, another lightmap
  static constexpr uint32_t kSize = 532;
};
inline constexpr uint32_t kShaderNameSize = 64;

// A shader name with its script text and the shaders made under it; renderer memory.
struct ShaderNameEntry {
  static constexpr uint32_t kName = 0;          // char[64]: not terminated when 64 long
  static constexpr uint32_t kScriptText = 64;   // char*: just behind the name in the text buffer, 0 = none
  static constexpr uint32_t kFirstShader = 68;  // ShaderRecord*: newest
  static constexpr uint32_t kNextInChain = 72;  // ShaderNameEntry*
  static constexpr uint32_t kSize = 76;
};

inline constexpr int32_t kMaxShaders = 1024;
inline constexpr uint32_t kShaderNameHashCount = 1024;

// The build area's stage j and its modifier storage per layer.
inline constexpr uint32_t build_stage(uint32_t j) { return kBuildStages + ShaderStage::kSize * j; }
inline constexpr uint32_t build_modifiers(uint32_t j, uint32_t layer) {
  return kBuildCoordModifiers + 2432 * layer + 304 * j;
}

// The float a parameter holds when its value comes at draw time.
inline constexpr float kVariableParameterMark = 1234567.0f;

void ParseSortKey(CpuContext& c, uint32_t position);
int32_t ParseNumberList(CpuContext& c, uint32_t position, int32_t count, uint32_t out);
int32_t ParseSourceBlendFactor(CpuContext& c, uint32_t word);
int32_t ParseDestBlendFactor(CpuContext& c, uint32_t word);
void ParseWaveformSpec(CpuContext& c, uint32_t position, uint32_t wave);
int32_t ParseShaderScript(CpuContext& c, uint32_t position);
void ParseTexCoordModifier(CpuContext& c, uint32_t text, uint32_t stage, int32_t layer);
void ParseDeformation(CpuContext& c, uint32_t position);
void ParseSkyBox(CpuContext& c, uint32_t position);
uint32_t ShaderFromHandle(CpuContext& c, int32_t handle);
uint32_t ComputeNameHash(CpuContext& c, uint32_t name);

inline constexpr DispatchEntry kParseSortKey = c_entry<0x475860, &ParseSortKey>;
inline constexpr DispatchEntry kParseShaderScript = c_entry<0x475e20, &ParseShaderScript>;
inline constexpr DispatchEntry kParseNumberList = c_entry<0x4779d0, &ParseNumberList>;
inline constexpr DispatchEntry kParseSourceBlendFactor = c_entry<0x477a30, &ParseSourceBlendFactor>;
inline constexpr DispatchEntry kParseDestBlendFactor = c_entry<0x477b30, &ParseDestBlendFactor>;
inline constexpr DispatchEntry kParseWaveformSpec = c_entry<0x477c20, &ParseWaveformSpec>;
inline constexpr DispatchEntry kParseTexCoordModifier = c_entry<0x477e80, &ParseTexCoordModifier>;
inline constexpr DispatchEntry kParseDeformation = c_entry<0x478540, &ParseDeformation>;
inline constexpr DispatchEntry kParseSkyBox = c_entry<0x478890, &ParseSkyBox>;
inline constexpr DispatchEntry kShaderFromHandle = c_entry<0x479bc0, &ShaderFromHandle>;
inline constexpr DispatchEntry kComputeNameHash = c_entry<0x47a650, &ComputeNameHash>;

std::vector<DispatchEntry> renderer_shaders_entries();

}  // namespace recomp::engine
