#pragma once
// Lens flares: a chain of screen-space squares along the line from a bright point's projection
// through the view's centre, shown while the point is inside a cone around the view direction and
// not hidden by the map, followed by a full-screen glare that fades after the point was last seen.
#include <cstdint>

#include "engine/globals.h"
#include "engine/services.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// The flare object (416 bytes); the corona kind adds its shader. The three objects are the
// image's kOverlayObjectA (sun), kOverlayObjectC (entities) and kOverlayObjectB (coronas).
struct LensFlare {
  static constexpr uint32_t kClassTable = 0;
  static constexpr uint32_t kConeCosine = 4;        // float: drawn only while viewCosine exceeds it
  static constexpr uint32_t kGlareIntensity = 8;    // float
  static constexpr uint32_t kElementCount = 12;     // int32
  static constexpr uint32_t kElements = 16;         // FlareElement[20]
  static constexpr uint32_t kGlareShader = 336;     // ShaderRecord*: 0 no glare
  static constexpr uint32_t kGlareDuration = 340;   // int32 milliseconds
  static constexpr uint32_t kGlareActive = 344;     // int32
  static constexpr uint32_t kTraceTarget = 348;     // 3 floats
  static constexpr uint32_t kPosition = 360;        // 3 floats
  static constexpr uint32_t kColor = 372;           // 3 floats
  static constexpr uint32_t kAlphaScale = 384;      // float
  static constexpr uint32_t kScreenPosition = 388;  // 2 floats: normalised device x, y
  static constexpr uint32_t kViewCosine = 396;      // float
  static constexpr uint32_t kLastVisibleTime = 400;  // int32 milliseconds
  static constexpr uint32_t kGlareAlpha = 404;      // float
  static constexpr uint32_t kInPortalView = 408;    // uint8: the position is in the portal view's frame
  static constexpr uint32_t kLoaded = 412;          // int32
  static constexpr uint32_t kSize = 416;
  static constexpr uint32_t kCoronaShader = 416;    // corona kind: ShaderRecord*
  static constexpr uint32_t kCoronaSize = 424;
  static constexpr int32_t kMaxElements = 20;
};
struct FlareElement {
  static constexpr uint32_t kHalfSize = 0;      // float
  static constexpr uint32_t kAxisPosition = 4;  // float
  static constexpr uint32_t kShader = 8;        // ShaderRecord*
  static constexpr uint32_t kAlpha = 12;        // float
  static constexpr uint32_t kSize = 16;
};
inline constexpr uint32_t kSunFlare = kOverlayObjectA, kCoronaFlare = kOverlayObjectB, kEntityFlare = kOverlayObjectC;

// Supplied values: the image's constants are used by role and their places are not known.
inline constexpr double kFlareProbeDistance = 8192.0;  // how far a flare's visibility trace reaches
inline constexpr double kCompleteMove = 1.0;           // the trace fraction of a move that hit nothing
inline constexpr double kFlareAxisFactor = -1.0;       // elements run from the point through the centre
inline constexpr double kGlareCutOff = 0.001;          // a fainter glare is over
inline constexpr double kCoronaFacing = 0.0;           // a corona needs the point in front of the viewer

// The flare settings whose pointer global the image does not give: pointer slots in a supplied
// block, set by whoever registers them; a null pointer reads as 0 (an empty text).
enum class FlareSetting : uint32_t {
  CoronaSize,        // float: half size of a corona square, normalised device units
  Placement,         // integer: the sun flare follows the view's aim
  SunPosition,       // text: three numbers, the sun flare point instead of the level's
  SunInPortal,       // integer: that point is in the portal view's frame
  DepthFlares,       // integer: the depth-tested flare pass runs
  DepthFlareSize,    // float
  DepthFlareFade,    // float
};
uint32_t flare_setting_slot(CpuContext& c, FlareSetting s);
double flare_setting_float(CpuContext& c, FlareSetting s);
int32_t flare_setting_integer(CpuContext& c, FlareSetting s);

inline constexpr uint32_t kSunFlareName = 0x4faf74;     // char[]: the sun flare's block
inline constexpr uint32_t kEntityFlareName = 0x4f9404;  // char[]
inline constexpr uint32_t kCoronaFlareName = 0x4fb1f8;  // char[]
inline constexpr uint32_t kFlarePointFormat = 0x4df804;  // char[]: three numbers
inline constexpr double kFlarePullBack = 8.0;           // supplied: the placed point stays off the wall
inline constexpr double kFlareColorByte = 1.0 / 255;    // supplied: a colour byte as 0..1
// Entity and light marks of the pass.
inline constexpr uint32_t kEntityCoronaFlare = 0x100, kEntityLensFlare = 0x8, kEntityNoFlares = 0x4000;
inline constexpr uint32_t kLightCoronaFlare = 0x3;

// Where the level's sun point is kept: the corona object's byte that the reload clears.
inline constexpr uint32_t kSunFlarePointSet = kCoronaFlare + 420;  // uint8

// The pool of depth-tested flares (128 records of 60 bytes).
struct DepthFlare {
  static constexpr uint32_t kNext = 0;
  static constexpr uint32_t kFrameNumber = 4;
  static constexpr uint32_t kPortalTag = 8;
  static constexpr uint32_t kSceneNumber = 12;
  static constexpr uint32_t kFogIndex = 16;
  static constexpr uint32_t kChangeTime = 20;
  static constexpr uint32_t kVisible = 24;
  static constexpr uint32_t kIntensity = 28;  // float
  static constexpr uint32_t kWindowX = 32;
  static constexpr uint32_t kWindowY = 36;
  static constexpr uint32_t kEyeDepth = 40;   // float
  static constexpr uint32_t kColor = 44;      // 3 floats
  static constexpr uint32_t kSize = 56;
};
inline constexpr uint32_t kDepthFlarePool = 0xc9f4c0;
inline constexpr uint32_t kDepthFlarePoolStride = 60;
inline constexpr uint32_t kDepthFlarePoolCount = 128;
// The shader of depth-tested flares: the second built-in shader looked up at start.
inline constexpr uint32_t kDepthFlareShader = kStartupShaderB;
// Supplied values of the depth-tested flares.
inline constexpr double kDepthTolerance = 24.0;        // how far behind the depth buffer a flare still shows
inline constexpr double kDepthFadeTime = 0.001;        // milliseconds to the fade's unit
inline constexpr double kDepthFadeOutStart = 1.0;      // where a hidden flare's fade starts
inline constexpr double kDepthFlareSizeFactor = 1.0 / 640;  // the size setting per viewport width
inline constexpr double kDepthFlareDistanceTerm = 8.0;  // grows a flare as it comes nearer

// A trace result as the collision service fills it.
struct FlareTrace {
  static constexpr uint32_t kFraction = 8;       // float
  static constexpr uint32_t kEnd = 12;           // 3 floats
  static constexpr uint32_t kSurfaceFlags = 44;  // int32
  static constexpr uint32_t kSize = 56;
};
inline constexpr uint32_t kSurfaceFlareThrough = 0x4;  // a surface the portal view's flares shine through

void SetFlarePosition(CpuContext& c, uint32_t flare, uint32_t point);
int32_t ProjectFlare(CpuContext& c, uint32_t flare);
void DrawFlare(CpuContext& c, uint32_t flare);
void DrawCoronaFlare(CpuContext& c, uint32_t flare);
void DrawFlareGlare(CpuContext& c, uint32_t flare);
void SetSunFlarePoint(CpuContext& c, uint32_t point);
void SetSunFlareInPortal(CpuContext& c);
void ResetDepthFlares(CpuContext& c);
void LoadFlareDefinition(CpuContext& c, uint32_t flare, uint32_t name);
void DrawSceneFlares(CpuContext& c);
void DrawDepthFlares(CpuContext& c);
void TestDepthFlare(CpuContext& c, uint32_t flare);
void DrawDepthFlare(CpuContext& c, uint32_t flare);
void LoadSceneFlares(CpuContext& c);

// Only natives call these: no addresses.
inline constexpr DispatchEntry kSetFlarePosition = c_entry<0, &SetFlarePosition>;
inline constexpr DispatchEntry kProjectFlare = c_entry<0, &ProjectFlare>;
inline constexpr DispatchEntry kDrawFlare = c_entry<0, &DrawFlare>;
inline constexpr DispatchEntry kDrawCoronaFlare = c_entry<0, &DrawCoronaFlare>;
inline constexpr DispatchEntry kDrawFlareGlare = c_entry<0, &DrawFlareGlare>;
inline constexpr DispatchEntry kSetSunFlarePoint = c_entry<0, &SetSunFlarePoint>;
inline constexpr DispatchEntry kSetSunFlareInPortal = c_entry<0, &SetSunFlareInPortal>;

inline constexpr DispatchEntry kLoadFlareDefinition = this_entry<service::kLoadOverlayObject, &LoadFlareDefinition, 4>;
inline constexpr DispatchEntry kDrawSceneFlares = c_entry<service::kDrawViewOverlay, &DrawSceneFlares>;
inline constexpr DispatchEntry kLoadSceneFlares = c_entry<service::kRegisterSceneBuilderMedia, &LoadSceneFlares>;
inline constexpr DispatchEntry kDrawDepthFlares = c_entry<service::kDrawFlares, &DrawDepthFlares>;
inline constexpr DispatchEntry kTestDepthFlare = c_entry<0, &TestDepthFlare>;
inline constexpr DispatchEntry kDrawDepthFlare = c_entry<0, &DrawDepthFlare>;
inline constexpr DispatchEntry kResetDepthFlares = c_entry<service::kResetSceneBuilderPool, &ResetDepthFlares>;

}  // namespace recomp::engine
