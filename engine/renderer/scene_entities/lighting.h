#pragma once
// Entity lighting: the light-grid light of an entity, the six-direction sphere light with its light
// sources, dynamic lights in an entity's axes and the brush-model light masks, the vertex-colour
// routines the stage colour step calls, and the level's light keys. The scene-building state that
// only these natives (and the shadow and flare code) read has no place in the image: it is one
// block in guest memory, laid out here.
#include <cstdint>
#include <vector>

#include "engine/assigned_addresses.h"
#include "engine/globals.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// The scene-building state block (one per run, zeroed when first used).
struct SceneBuildingState {
  static constexpr uint32_t kSphereLightColors = 0;   // float[6][3]: slots +x, -x, +y, -y, +z, -z
  static constexpr uint32_t kSphereLocalCentre = 72;  // float[3]: in the entity's axes, scaled
  static constexpr uint32_t kSphereWorldCentre = 84;  // float[3]
  static constexpr uint32_t kSphereRadius = 96;       // float
  static constexpr uint32_t kSphereLeaves = 100;      // WorldNode*[4]: null marks a free slot
  static constexpr uint32_t kSphereLightCount = 116;  // int32: world lights gathered this pass
  static constexpr uint32_t kDynamicLightCount = 120;  // int32: records of kDynamicLights in use
  static constexpr uint32_t kDynamicLightsPresent = 124;  // int32: the view has dynamic lights
  static constexpr uint32_t kLightingPassCounter = 128;   // int32: only grows
  static constexpr uint32_t kSunPresent = 132;        // uint8
  static constexpr uint32_t kSunColor = 136;          // float[3]: already scaled by the light shift
  static constexpr uint32_t kSunDirection = 148;      // float[3]: unit, towards the sun
  static constexpr uint32_t kWorldAmbientLight = 160;  // float[3]
  static constexpr uint32_t kSunFlarePoint = 172;     // float[3]: the level's sun flare point
  static constexpr uint32_t kActiveDepthFlares = 184;  // DepthFlare*: head of the flares in use
  static constexpr uint32_t kFreeDepthFlares = 188;    // DepthFlare*: head of the free records
  static constexpr uint32_t kSphereLightGatherCount = 192;  // int32: statistics, lights gathered
  // Settings whose pointer global the image does not give: ConsoleVariable*, set by whoever
  // registers them; a null pointer reads as the setting's default (0, a scale of 1).
  static constexpr uint32_t kSettings = 196;          // ConsoleVariable*[kSettingCount]
  static constexpr uint32_t kSettingCount = 12;
  static constexpr uint32_t kDynamicLights = 244;     // SphereDynamicLight[32]
  static constexpr uint32_t kSize = 244 + 32 * 16;
};
static_assert(SceneBuildingState::kSettings + 4 * SceneBuildingState::kSettingCount == SceneBuildingState::kDynamicLights);

// A dynamic light near the light sphere.
struct SphereDynamicLight {
  static constexpr uint32_t kPosition = 0;  // float[3]: in the entity's axes, relative to its origin
  static constexpr uint32_t kIndex = 12;    // int32: the light's index in the view's lights
  static constexpr uint32_t kSize = 16;
};
inline constexpr int32_t kMostSphereDynamicLights = 32;

// The settings of kSettings, by slot.
enum class LightSetting : uint32_t {
  AmbientScale,      // float: factor on the grid's ambient light
  DirectedScale,     // float: factor on the grid's directed light
  DebugLighting,     // integer: prints the light of flagged entities
  LightShift,        // integer: bits by which world light is brightened
  SphereLightingOff,  // integer: sphere-lit entities get the flat unit light
  SphereLightScale,  // integer, float: scale of the six colours
  SphereLightAdd,    // integer, float: added to the six colours
  LightLines,        // integer, float: light debug lines, least strength drawn
  SunLine,           // integer: sun trace debug line
};

// The block's guest address; the first call allocates and clears it.
uint32_t scene_building_state(CpuContext& c);
// A setting's pointer slot in the block.
uint32_t light_setting_slot(CpuContext& c, LightSetting s);

// The back end's batch, under the names the lighting uses.
inline constexpr uint32_t kVertexLightingRoutine = 0xcdb540;  // routine*: BackEndState's entity callback

// SceneEntity lighting fields (after kLightingReady).
struct EntityLight {
  static constexpr uint32_t kDone = 372;            // int32: the SceneEntity's kLightingReady
  static constexpr uint32_t kDirection = 376;       // float[3]: towards the light, entity axes
  static constexpr uint32_t kAmbient = 388;         // float[3]: colour-byte scale
  static constexpr uint32_t kAmbientBytes = 400;    // uint8[4]
  static constexpr uint32_t kDirected = 404;        // float[3]
  static constexpr uint32_t kHasDynamicLights = 368;  // int32: the SceneEntity's kViewScratch
  static constexpr uint32_t kShaderBytes = 184;     // uint8[4]: the SceneEntity's kColor
  static constexpr uint32_t kModelRecord = 348;     // EntityModelRecord*: the SceneEntity's kModelDefinition
};

// Entity flags read by the lighting.
inline constexpr uint32_t kEntityDebugLight = 0x2, kEntitySphereLit = 0x200, kEntityOwnColour = 0x8000,
                          kEntityMinimumLight = 0x20000, kEntityFixedLight = 0x40000,
                          kEntityLightingOrigin = 0x80000, kEntityDarkLit = 0x8000000;

}  // namespace recomp::engine
