#pragma once
// The records the renderer's view code shares with the scene front end, the back end, the world
// and model code and the modules that hand in scene entities: the orientation, the view record,
// the current scene definition's fields, the scene entity and sprite records with their flag
// bits, the draw-surface entry and the debug line, and the renderer's view globals. Every layout
// is fixed by its readers elsewhere; the view record travels whole (640 bytes) in draw commands.
#include <cstdint>

#include "engine/renderer/world/world.h"

namespace recomp::engine {

// Where geometry is placed: an origin, three axes (forward, left, up for a view), the eye in the
// local space and the GL model-view matrix (column-major: element (r, c) at c * 4 + r).
struct Orientation {
  static constexpr uint32_t kOrigin = 0;        // 3 floats
  static constexpr uint32_t kAxis = 12;         // 3 x 3 floats
  static constexpr uint32_t kViewOrigin = 48;   // 3 floats
  static constexpr uint32_t kModelMatrix = 60;  // 16 floats
  static constexpr uint32_t kSize = 124;        // 31 words, always copied whole
};

// One view's parameters.
struct ViewRecord {
  static constexpr uint32_t kView = 0;                 // Orientation: the eye (origin and axis only)
  static constexpr uint32_t kWorld = 124;              // Orientation: for world geometry
  static constexpr uint32_t kPvsOrigin = 248;          // 3 floats
  static constexpr uint32_t kIsPortal = 260;           // int32
  static constexpr uint32_t kIsMirror = 264;           // int32
  static constexpr uint32_t kSceneNumber = 268;        // int32
  static constexpr uint32_t kFrameNumber = 272;        // int32
  static constexpr uint32_t kPortalPlane = 276;        // Plane (normal and distance set)
  static constexpr uint32_t kViewportX = 296;          // int32
  static constexpr uint32_t kViewportY = 300;          // int32: from the window's bottom
  static constexpr uint32_t kViewportWidth = 304;      // int32
  static constexpr uint32_t kViewportHeight = 308;     // int32
  static constexpr uint32_t kFovX = 312;               // float, degrees
  static constexpr uint32_t kFovY = 316;               // float, degrees
  static constexpr uint32_t kProjection = 320;         // 16 floats
  static constexpr uint32_t kFrustum = 384;            // 5 Planes: 4 sides, then the far fog plane
  static constexpr uint32_t kVisibleMins = 484;        // 3 floats, written by the world walk
  static constexpr uint32_t kVisibleMaxs = 496;        // 3 floats
  static constexpr uint32_t kFarDistance = 508;        // float
  static constexpr uint32_t kFogDistanceCopy = 512;    // float
  static constexpr uint32_t kInverseFogDistance = 516;  // float
  static constexpr uint32_t kPackedFogColor = 548;     // uint32: red, green, blue bytes
  static constexpr uint32_t kFogSetupValue = 552;      // float: 1.0 while fog is on
  static constexpr uint32_t kFogColorCopy = 556;       // 3 floats
  static constexpr uint32_t kGlFog = 612;              // int32: GL fog end and colour set
  static constexpr uint32_t kExtraPlanes = 616;        // int32, 0 or 1: culling tests 4 + this planes
  static constexpr uint32_t kFogDistance = 620;        // float: 0 no fog
  static constexpr uint32_t kFogColor = 624;           // 3 floats
  static constexpr uint32_t kFogCull = 636;            // int32: the far fog plane culls
  static constexpr uint32_t kSize = 640;
};

// The current scene definition's fields that the view code reads (480 bytes at kSceneDefinition).
struct SceneDefinition {
  static constexpr uint32_t kX = 0, kY = 4, kWidth = 8, kHeight = 12;  // int32: the caller's view
  static constexpr uint32_t kFovX = 16, kFovY = 20;    // floats
  static constexpr uint32_t kOrigin = 24;              // 3 floats: the scene's eye
  static constexpr uint32_t kAxis = 36;                // 9 floats
  static constexpr uint32_t kTime = 72;                // int32 milliseconds
  static constexpr uint32_t kFlags = 76;               // bit 0: no world geometry
  static constexpr uint32_t kAreaMask = 80;            // 32 bytes
  static constexpr uint32_t kAreaMaskChanged = 112;    // int32
  static constexpr uint32_t kFloatTime = 116;          // float seconds
  static constexpr uint32_t kText = 120;               // 256 bytes
  static constexpr uint32_t kEntityCount = 376;        // int32
  static constexpr uint32_t kEntities = 380;           // SceneEntity*
  static constexpr uint32_t kSpriteCount = 384;        // int32
  static constexpr uint32_t kSprites = 388;            // SpriteRecord*
  static constexpr uint32_t kLightCount = 392;         // int32
  static constexpr uint32_t kLights = 396;             // SceneLight*
  static constexpr uint32_t kPolygonCount = 400;       // int32
  static constexpr uint32_t kPolygons = 404;           // ScenePolygon*
  static constexpr uint32_t kSurfaceCount = 408;       // int32: list 1's running end
  static constexpr uint32_t kSurfaces = 412;           // DrawSurface*: list 1's base
  static constexpr uint32_t kSpriteSurfaceCount = 416;  // int32: list 2's running end
  static constexpr uint32_t kSpriteSurfaces = 420;     // DrawSurface*: list 2's base
  static constexpr uint32_t kSkyViewEnabled = 424;     // int32: the first of the caller's 14 words
  static constexpr uint32_t kAlphaLevel = 428;         // float: the level alpha generations 19 and 20 read
  static constexpr uint32_t kSkyOrigin = 432;          // 3 floats
  static constexpr uint32_t kSkyAxis = 444;            // 9 floats
  static constexpr uint32_t kSize = 480;
};
inline constexpr uint32_t kSceneNoWorld = 0x1;

// A scene entity: the caller's 364 bytes, then the renderer's part.
struct SceneEntity {
  static constexpr uint32_t kType = 0;          // 0 model, 1 error, 2-6 custom shapes, 7 portal
  static constexpr uint32_t kFlags = 4;
  static constexpr uint32_t kModel = 8;          // render model handle
  static constexpr uint32_t kLightingOrigin = 12;  // 3 floats
  static constexpr uint32_t kAxis = 28;          // 3 x 3 floats
  static constexpr uint32_t kScaledAxes = 64;    // int32: the axes carry a scale
  static constexpr uint32_t kOrigin = 68;        // 3 floats
  // Animation slot A (the primary); frame numbers are int16.
  static constexpr uint32_t kAnimation0 = 80;    // int32: animation of frame 0
  static constexpr uint32_t kAnimation1 = 84;    // int32: animation of frame 1
  static constexpr uint32_t kFrame1 = 88;        // int16: frame 1, the old frame of a back fraction
  static constexpr uint32_t kFrame0 = 90;        // int16: frame 0, the current frame
  static constexpr uint32_t kSpriteByte = 90;    // uint8, copied into a sprite record
  static constexpr uint32_t kScale = 92;         // float
  static constexpr uint32_t kControllersOn = 96;  // int32: non-zero, the five bone controllers apply
  // Animation slot B (the secondary).
  static constexpr uint32_t kSecondAnimation0 = 100;  // int32
  static constexpr uint32_t kSecondAnimation1 = 104;  // int32
  static constexpr uint32_t kSecondFrame0 = 108;      // int16
  static constexpr uint32_t kSecondFrame1 = 110;      // int16
  static constexpr uint32_t kBlendWeight = 112;       // float: slot A, negative no blend frame
  static constexpr uint32_t kBlendAnimation = 120;    // int32: slot A's blend frame
  static constexpr uint32_t kBlendFrame = 124;        // int16
  static constexpr uint32_t kSlotActive = 128;        // int32: slot A
  static constexpr uint32_t kSecondBlendWeight = 132;  // float
  static constexpr uint32_t kSecondBlendAnimation = 140;  // int32
  static constexpr uint32_t kSecondBlendFrame = 144;   // int16
  static constexpr uint32_t kSecondSlotActive = 148;   // int32: slot B
  static constexpr uint32_t kCameraPoint = 152;  // 3 floats: a portal's camera; the origin for a mirror; the last position
  static constexpr uint32_t kLerpFraction = 164;  // float: slot A's weight of frame 1; the back fraction
  static constexpr uint32_t kSecondLerpFraction = 168;  // float: slot B's
  static constexpr uint32_t kShaderVariant = 172;  // int32: added to a surface's variant bits
  static constexpr uint32_t kSkin = 176;         // int32: skin handle, 0 none
  static constexpr uint32_t kCustomShader = 180;  // shader handle
  static constexpr uint32_t kColor = 184;        // 4 bytes
  static constexpr uint32_t kTextureShift = 188;  // 2 floats: the entity's texture scroll
  static constexpr uint32_t kSpriteWord = 196;   // copied into a sprite record
  static constexpr uint32_t kNumber = 200;       // the caller's number, for FindSceneEntity
  static constexpr uint32_t kSurfaceFlags = 204;  // uint8 per model surface
  static constexpr uint32_t kControllerBones = 240;  // int32[5]: negative no controller
  static constexpr uint32_t kControllerRotations = 260;  // float[5][4]: quaternions x, y, z, w
  static constexpr uint32_t kModelFrame1 = 340;  // written by the model drawing: the frames it used
  static constexpr uint32_t kModelFrame0 = 344;
  static constexpr uint32_t kModelDefinition = 348;
  static constexpr uint32_t kFirstPose = 352;    // int32: index of the entity's first skeletal pose
  static constexpr uint32_t kRadius = 356;       // float: for the fog test
  static constexpr uint32_t kViewScratch = 368;  // 0 at the start of every view; an inline model sets 1 when a scene light reaches it
  static constexpr uint32_t kLightingReady = 372;  // int32: set once the entity's lighting is prepared
  static constexpr uint32_t kDetailFraction = 416;  // float: of a view that is not a portal view
  static constexpr uint32_t kPortalDetailFraction = 420;  // float
  static constexpr uint32_t kDescriptionSize = 364;  // what the caller hands in
  static constexpr uint32_t kSize = 424;
};
inline constexpr uint32_t kEntityModel = 0, kEntityPortal = 7;

// A sprite as the scene front end builds it from the caller's entity.
struct SpriteRecord {
  static constexpr uint32_t kSurfaceType = 0;  // always kSpriteSurfaceType
  static constexpr uint32_t kModel = 4;
  static constexpr uint32_t kShaderIndex = 8;  // sorted index of the sprite's shader
  static constexpr uint32_t kOrigin = 12;      // 3 floats
  static constexpr uint32_t kScale = 24;       // float
  static constexpr uint32_t kAxis = 28;        // 3 x 3 floats
  static constexpr uint32_t kColor = 64;       // 4 bytes
  static constexpr uint32_t kByte = 68;
  static constexpr uint32_t kFlags = 72;
  static constexpr uint32_t kWord = 76;
  static constexpr uint32_t kFogIndex = 80;
  static constexpr uint32_t kSize = 84;
};
inline constexpr uint32_t kSpriteSurfaceType = 14;

// Flag bits of a scene entity and a sprite record.
inline constexpr uint32_t kOnlyInPortals = 0x1;           // custom shapes, axis models, sprites
inline constexpr uint32_t kNotInPortals = 0x2;
inline constexpr uint32_t kOnlyInPortalCamera = 0x4000;   // drawn only in the portal-camera pass
inline constexpr uint32_t kPortalViewsOnly = 0x400000;
inline constexpr uint32_t kPortalViewsToo = 0x800000;

// A draw-surface entry: sort key, then the surface (whose first word is its type).
struct DrawSurface {
  static constexpr uint32_t kKey = 0;
  static constexpr uint32_t kSurface = 4;
  static constexpr uint32_t kSize = 8;
};
inline constexpr uint32_t kDrawSurfaceListEntries = 0x10000;
inline constexpr uint32_t kWorldEntityNumber = 1022;

// A debug line, as the game module writes them.
struct DebugLine {
  static constexpr uint32_t kStart = 0;     // 3 floats
  static constexpr uint32_t kEnd = 12;      // 3 floats
  static constexpr uint32_t kColor = 24;    // 4 floats
  static constexpr uint32_t kWidth = 40;    // float
  static constexpr uint32_t kFactor = 44;   // uint16: stipple repeat
  static constexpr uint32_t kPattern = 46;  // uint16: stipple bits
  static constexpr uint32_t kSize = 48;
};

// The shader record's fields that the view code reads.
struct ShaderFields {
  static constexpr uint32_t kName = 0;          // char[64]
  static constexpr uint32_t kSortedIndex = 72;  // int32
  static constexpr uint32_t kSort = 76;         // float: 1.0 and below may be portals, 0.0 invalid
  static constexpr uint32_t kPortalRange = 168;  // float: 0 or less unlimited
};

// The render model record's fields read here.
struct RenderModelFields {
  static constexpr uint32_t kType = 64;
  static constexpr uint32_t kSpriteDefinition = 100;  // the sprite of a sprite model
};
struct SpriteDefinition {
  static constexpr uint32_t kSize = 0;     // float
  static constexpr uint32_t kScale = 16;   // float: the fifth
  static constexpr uint32_t kShader = 20;  // shader record
};

}  // namespace recomp::engine
