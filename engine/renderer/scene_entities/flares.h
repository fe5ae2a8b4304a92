#pragma once
// Lens flares: a chain of screen-space squares along the line from a bright point's projection
// through the view's centre, shown while the point is inside a cone around the view direction and
// not hidden by the map, followed by a full-screen glare that fades after the point was last seen.
#include <cstdint>

#include "engine/globals.h"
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
void DrawFlareGlare(CpuContext& c, uint32_t flare);

// Only natives call these: no addresses.
inline constexpr DispatchEntry kSetFlarePosition = c_entry<0, &SetFlarePosition>;
inline constexpr DispatchEntry kProjectFlare = c_entry<0, &ProjectFlare>;
inline constexpr DispatchEntry kDrawFlare = c_entry<0, &DrawFlare>;
inline constexpr DispatchEntry kDrawFlareGlare = c_entry<0, &DrawFlareGlare>;

}  // namespace recomp::engine
