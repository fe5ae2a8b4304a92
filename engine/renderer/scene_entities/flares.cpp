// Lens flares: placing a flare (also from the portal view's frame), projecting it to the screen,
// the visibility tests and the element squares, the corona square and the fading glare.
#include "engine/renderer/scene_entities/flares.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "engine/core/variables/console_variable.h"
#include "engine/data/supplied.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/backend/backend.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/scene/scene.h"
#include "engine/renderer/view/view.h"
#include "engine/renderer/world/walk.h"
#include "engine/renderer/scene_entities/lighting.h"
#include "engine/renderer/view/records.h"
#include "engine/services.h"
#include "engine/utilities/maths/maths.h"
#include "modules/crt/api.h"
#include "modules/framework/text.h"
#include "modules/framework/tokenizer.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::engine {

namespace flare_code {

inline constexpr uint32_t kViewParameters = kBackEndStateRecord + BackEndState::kViewParameters;
inline constexpr uint32_t kEyeOrigin = kViewParameters + ViewRecord::kView + Orientation::kOrigin;
inline constexpr uint32_t kEyeForward = kViewParameters + ViewRecord::kView + Orientation::kAxis;
inline constexpr uint32_t kBackEndSceneTime = kBackEndStateRecord + BackEndState::kViewDefinition + SceneDefinition::kTime;
inline constexpr uint32_t kWorldMatrix = kCurrentOrientation + Orientation::kModelMatrix;
inline constexpr uint32_t kProjection = kCurrentView + ViewRecord::kProjection;

inline bool above(double a, double b) { return x87::cmp(a, b) == x87::Order::Greater; }
inline int32_t word(CpuContext& c, uint32_t address) { return static_cast<int32_t>(r32(c, address)); }

// The four corners of a square as strip vertexes, each after its texture coordinates.
void square(CpuContext& c, uint32_t shader, double cx, double cy, double s) {
  call_c(c, service::kStartImmediateBatch, shader, 0);
  const double corners[4][4] = {{cx - s, cy + s, 0, 0}, {cx + s, cy + s, 1, 0}, {cx - s, cy - s, 0, 1},
                                {cx + s, cy - s, 1, 1}};
  for (const auto& v : corners) {
    call_c(c, service::kSetBatchTexCoords, static_cast<float>(v[2]), static_cast<float>(v[3]));
    call_c(c, service::kAddBatchVertex2, static_cast<float>(v[0]), static_cast<float>(v[1]));
  }
  call_c(c, service::kFlushBatchAsStrip);
}

// The visibility trace from the viewer to the flare's trace target: clear of the map, or, for a
// point of the portal view, ending on a surface the flare shines through.
bool visible(CpuContext& c, uint32_t flare) {
  Local trace(c, FlareTrace::kSize);
  call_renderer_import(c, renderer_import::kSweepBoxThroughMap, trace.address(), kEyeOrigin,
                       flare + LensFlare::kTraceTarget, 0u, 0u, 0, 1, 0);
  if (r8(c, flare + LensFlare::kInPortalView) != 0)
    return (r32(c, trace.address() + FlareTrace::kSurfaceFlags) & kSurfaceFlareThrough) != 0;
  return x87::cmp(ldf(c, trace.address() + FlareTrace::kFraction), kCompleteMove) == x87::Order::Equal;
}

// The cosine between the view direction and the direction to the flare.
double view_cosine(CpuContext& c, uint32_t flare) {
  Local d(c, 12);
  for (uint32_t k = 0; k < 3; ++k)
    stf(c, d.address() + 4 * k, ldf(c, flare + LensFlare::kPosition + 4 * k) - ldf(c, kEyeOrigin + 4 * k));
  call_c<void, kVec3MakeUnitFast>(c, d.address());
  double dot = 0;
  for (uint32_t k = 0; k < 3; ++k) dot += ldf(c, d.address() + 4 * k) * ldf(c, kEyeForward + 4 * k);
  return dot;
}

inline uint32_t token(CpuContext& c, uint32_t cursor, int32_t line_breaks) {
  return call_c<uint32_t, fw::kParseTextToken<EngineFw>>(c, cursor, line_breaks);
}
inline bool same(CpuContext& c, uint32_t a, uint32_t b) {
  return call_c<int32_t, fw::kCompareTextNoCase<EngineFw>>(c, a, b) == 0;
}
inline bool is(CpuContext& c, uint32_t word, Supplied keyword) { return same(c, word, supplied(c, keyword)); }
inline void developer(CpuContext& c, Supplied format, uint32_t arg) { renderer_print(c, 3, supplied(c, format), arg); }

// One element line: size, axis position, shader name and an optional alpha on the keyword's line.
void read_element(CpuContext& c, uint32_t flare, uint32_t cursor) {
  const int32_t index = word(c, flare + LensFlare::kElementCount);
  const uint32_t element = flare + LensFlare::kElements + FlareElement::kSize * static_cast<uint32_t>(index);
  stf(c, element + FlareElement::kAlpha, 1.0);
  uint32_t value = token(c, cursor, 0);
  if (r8(c, value) == 0) return developer(c, Supplied::FlareElementMissing, static_cast<uint32_t>(index));
  stf(c, element + FlareElement::kHalfSize, crt::api<crt::EngineCrt>::atof(c, value));
  value = token(c, cursor, 0);
  if (r8(c, value) == 0) return developer(c, Supplied::FlareElementMissing, static_cast<uint32_t>(index));
  stf(c, element + FlareElement::kAxisPosition, crt::api<crt::EngineCrt>::atof(c, value));
  value = token(c, cursor, 0);
  if (r8(c, value) == 0) return developer(c, Supplied::FlareElementMissing, static_cast<uint32_t>(index));
  w32(c, element + FlareElement::kShader, call_c<uint32_t>(c, service::kLookUpShader, value, -1, 0, 0, 0));
  value = token(c, cursor, 0);
  if (r8(c, value) != 0) stf(c, element + FlareElement::kAlpha, crt::api<crt::EngineCrt>::atof(c, value));
  w32(c, flare + LensFlare::kElementCount, static_cast<uint32_t>(index + 1));
}

}  // namespace flare_code

uint32_t flare_setting_slot(CpuContext& c, FlareSetting s) {
  return supplied(c, Supplied::FlareSettings) + 4 * static_cast<uint32_t>(s);
}
double flare_setting_float(CpuContext& c, FlareSetting s) {
  const uint32_t variable = r32(c, flare_setting_slot(c, s));
  return variable == 0 ? 0.0 : ldf(c, variable + ConsoleVariable::kFloat);
}
int32_t flare_setting_integer(CpuContext& c, FlareSetting s) {
  const uint32_t variable = r32(c, flare_setting_slot(c, s));
  return variable == 0 ? 0 : static_cast<int32_t>(r32(c, variable + ConsoleVariable::kInteger));
}

void SetFlarePosition(CpuContext& c, uint32_t flare, uint32_t point) {
  double p[3];
  for (uint32_t k = 0; k < 3; ++k) p[k] = ldf(c, point + 4 * k);
  if (r8(c, flare + LensFlare::kInPortalView) == 0) {
    for (uint32_t k = 0; k < 3; ++k) {
      stf(c, flare + LensFlare::kPosition + 4 * k, p[k]);
      stf(c, flare + LensFlare::kTraceTarget + 4 * k, p[k]);
    }
    return;
  }
  // A point of the portal view: turned into the view's frame; the trace keeps the unturned direction.
  const uint32_t view = kSceneDefinition;
  float d[3];
  for (uint32_t k = 0; k < 3; ++k) d[k] = static_cast<float>(p[k] - ldf(c, view + SceneDefinition::kSkyOrigin + 4 * k));
  for (uint32_t row = 0; row < 3; ++row) {
    double r = 0;
    for (uint32_t k = 0; k < 3; ++k) r += d[k] * ldf(c, view + SceneDefinition::kSkyAxis + 12 * row + 4 * k);
    stf(c, flare + LensFlare::kPosition + 4 * row,
        ldf(c, view + SceneDefinition::kOrigin + 4 * row) + static_cast<float>(r));
  }
  const double length = std::sqrt(static_cast<double>(d[0]) * d[0] + static_cast<double>(d[1]) * d[1] +
                                  static_cast<double>(d[2]) * d[2]);
  for (uint32_t k = 0; k < 3; ++k) {
    const float unit = length != 0 ? static_cast<float>(d[k] / length) : 0.0f;  // a zero vector stays zero
    stf(c, flare + LensFlare::kTraceTarget + 4 * k,
        ldf(c, view + SceneDefinition::kOrigin + 4 * k) + kFlareProbeDistance * unit);
  }
}

int32_t ProjectFlare(CpuContext& c, uint32_t flare) {
  using namespace flare_code;
  const double v[4] = {ldf(c, flare + LensFlare::kPosition), ldf(c, flare + LensFlare::kPosition + 4),
                       ldf(c, flare + LensFlare::kPosition + 8), 1.0};
  float e[4], clip[4];
  for (uint32_t i = 0; i < 4; ++i) {
    double sum = 0;
    for (uint32_t j = 0; j < 4; ++j) sum += v[j] * ldf(c, kWorldMatrix + 4 * (4 * j + i));
    e[i] = static_cast<float>(sum);
  }
  for (uint32_t i = 0; i < 4; ++i) {
    double sum = 0;
    for (uint32_t j = 0; j < 4; ++j) sum += e[j] * ldf(c, kProjection + 4 * (4 * j + i));
    clip[i] = static_cast<float>(sum);
  }
  bool inside = true;
  for (uint32_t k = 0; k < 3; ++k)
    if (!(above(clip[k], -static_cast<double>(clip[3])) && above(clip[3], clip[k]))) inside = false;
  stf(c, flare + LensFlare::kScreenPosition, static_cast<double>(clip[0]) / clip[3]);
  stf(c, flare + LensFlare::kScreenPosition + 4, static_cast<double>(clip[1]) / clip[3]);
  return inside ? 1 : 0;
}

void DrawFlare(CpuContext& c, uint32_t flare) {
  using namespace flare_code;
  if (call_c<int32_t, kProjectFlare>(c, flare) == 0) return;
  stf(c, flare + LensFlare::kViewCosine, view_cosine(c, flare));
  const double cosine = ldf(c, flare + LensFlare::kViewCosine), cone = ldf(c, flare + LensFlare::kConeCosine);
  if (!above(cosine, cone)) return;
  if (!visible(c, flare)) return;
  const double fade = (cosine - cone) / (kCompleteMove - cone);
  const double sx = ldf(c, flare + LensFlare::kScreenPosition), sy = ldf(c, flare + LensFlare::kScreenPosition + 4);
  const int32_t count = word(c, flare + LensFlare::kElementCount);
  for (int32_t i = 0; i < count && i < LensFlare::kMaxElements; ++i) {
    const uint32_t element = flare + LensFlare::kElements + FlareElement::kSize * static_cast<uint32_t>(i);
    const double axis = ldf(c, element + FlareElement::kAxisPosition);
    const double alpha = ldf(c, element + FlareElement::kAlpha) * ldf(c, flare + LensFlare::kAlphaScale) * fade;
    call_c(c, service::kSetBatchColor, load<float>(c, flare + LensFlare::kColor),
           load<float>(c, flare + LensFlare::kColor + 4), load<float>(c, flare + LensFlare::kColor + 8),
           static_cast<float>(alpha));
    square(c, r32(c, element + FlareElement::kShader), sx + sx * kFlareAxisFactor * axis,
           sy + sy * kFlareAxisFactor * axis, ldf(c, element + FlareElement::kHalfSize));
  }
  w32(c, flare + LensFlare::kGlareActive, 1);
  w32(c, flare + LensFlare::kLastVisibleTime, r32(c, kBackEndSceneTime));
  stf(c, flare + LensFlare::kGlareAlpha, fade * fade * ldf(c, flare + LensFlare::kGlareIntensity));
}

void DrawCoronaFlare(CpuContext& c, uint32_t flare) {
  using namespace flare_code;
  const double size = flare_setting_float(c, FlareSetting::CoronaSize);
  call_c<void, kDrawFlare>(c, flare);
  // The corona decides again for itself; it keeps the screen position the projection left.
  if (!visible(c, flare)) return;
  stf(c, flare + LensFlare::kViewCosine, view_cosine(c, flare));
  if (!above(ldf(c, flare + LensFlare::kViewCosine), kCoronaFacing)) return;
  call_c(c, service::kSetBatchColor, load<float>(c, flare + LensFlare::kColor),
         load<float>(c, flare + LensFlare::kColor + 4), load<float>(c, flare + LensFlare::kColor + 8),
         load<float>(c, flare + LensFlare::kAlphaScale));
  square(c, r32(c, flare + LensFlare::kCoronaShader), ldf(c, flare + LensFlare::kScreenPosition),
         ldf(c, flare + LensFlare::kScreenPosition + 4), size);
}

void DrawFlareGlare(CpuContext& c, uint32_t flare) {
  using namespace flare_code;
  const uint32_t shader = r32(c, flare + LensFlare::kGlareShader);
  if (shader == 0 || r32(c, flare + LensFlare::kGlareActive) == 0) return;
  const int32_t elapsed = word(c, kBackEndSceneTime) - word(c, flare + LensFlare::kLastVisibleTime);
  const int32_t duration = word(c, flare + LensFlare::kGlareDuration);
  if (elapsed > duration) {
    w32(c, flare + LensFlare::kGlareActive, 0);
    return;
  }
  // A duration of 0 gives 0/0 here: not a number, which is not above the cut-off.
  const double alpha = static_cast<double>(duration - elapsed) / duration * ldf(c, flare + LensFlare::kGlareAlpha);
  if (!above(alpha, kGlareCutOff)) {
    w32(c, flare + LensFlare::kGlareActive, 0);
    return;
  }
  call_c(c, service::kSetBatchColor, 1.0f, 1.0f, 1.0f, static_cast<float>(alpha));
  call_c(c, service::kStartImmediateBatch, shader, 0);
  for (auto [x, y] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}})
    call_c(c, service::kAddBatchVertex2, x, y);
  call_c(c, service::kFlushBatchAsStrip);
}

void LoadFlareDefinition(CpuContext& c, uint32_t flare, uint32_t name) {
  using namespace flare_code;
  w32(c, flare + LensFlare::kLoaded, 0);
  Local words(c, 8);
  const uint32_t buffer = words.address(), cursor = words.address() + 4;
  const uint32_t file = supplied(c, Supplied::FlareFileName);
  if (call_c<int32_t>(c, service::kLoadFile, file, buffer) < 0) return developer(c, Supplied::FlareFileMissing, file);
  const uint32_t text = r32(c, buffer);
  w32(c, cursor, text);
  for (;;) {
    const uint32_t word_at = token(c, cursor, 1);
    if (r8(c, word_at) == 0 && r32(c, cursor) == 0) {
      developer(c, Supplied::FlareNotFound, name);
      call_c(c, service::kFreeFile, text);
      return;
    }
    // The name must stand on the keyword's own line.
    if (is(c, word_at, Supplied::FlareKeyword) && same(c, token(c, cursor, 0), name)) break;
  }
  stf(c, flare + LensFlare::kConeCosine, 0.8);
  stf(c, flare + LensFlare::kGlareIntensity, 0.7);
  for (uint32_t field : {LensFlare::kElementCount, LensFlare::kGlareShader, LensFlare::kGlareDuration,
                         LensFlare::kGlareActive})
    w32(c, flare + field, 0);
  w32(c, flare + LensFlare::kLoaded, 1);
  bool overflow_told = false;
  for (;;) {
    const uint32_t key = token(c, cursor, 1);
    if (r8(c, key) == 0 && r32(c, cursor) == 0) {
      developer(c, Supplied::FlareUnterminated, name);
      break;
    }
    if (is(c, key, Supplied::FlareBlockEnd)) break;
    if (is(c, key, Supplied::FlareKeywordElement)) {
      // The record holds 20 elements: further lines are skipped, told once.
      if (word(c, flare + LensFlare::kElementCount) >= LensFlare::kMaxElements) {
        if (!overflow_told) {
          renderer_print(c, 3, supplied(c, Supplied::FlareTooManyElements), name, LensFlare::kMaxElements);
          note_mended("LoadFlareDefinition", "element lines past the record's 20 are ignored");
          overflow_told = true;
        }
        while (r8(c, token(c, cursor, 0)) != 0) {
        }
        continue;
      }
      read_element(c, flare, cursor);
      continue;
    }
    for (auto [keyword, field] : {std::pair{Supplied::FlareKeywordCone, LensFlare::kConeCosine},
                                  {Supplied::FlareKeywordGlareIntensity, LensFlare::kGlareIntensity},
                                  {Supplied::FlareKeywordGlareShader, LensFlare::kGlareShader},
                                  {Supplied::FlareKeywordGlareDuration, LensFlare::kGlareDuration}}) {
      if (!is(c, key, keyword)) continue;
      const uint32_t value = token(c, cursor, 0);
      if (r8(c, value) == 0) {
        developer(c, Supplied::FlareValueMissing, supplied(c, keyword));
      } else if (field == LensFlare::kGlareShader) {
        w32(c, flare + field, call_c<uint32_t>(c, service::kLookUpShader, value, -1, 0, 0, 0));
      } else if (field == LensFlare::kGlareDuration) {
        w32(c, flare + field, static_cast<uint32_t>(crt::api<crt::EngineCrt>::atoi(c, value)));
      } else {
        stf(c, flare + field, crt::api<crt::EngineCrt>::atof(c, value));
      }
    }
  }
  if (word(c, flare + LensFlare::kElementCount) == 0) developer(c, Supplied::FlareNoElements, name);
  if (r32(c, flare + LensFlare::kGlareShader) == 0 && same(c, name, kSunFlareName))
    developer(c, Supplied::FlareNoGlare, name);
  w32(c, flare + LensFlare::kLastVisibleTime,
      static_cast<uint32_t>(word(c, kBackEndSceneTime) - word(c, flare + LensFlare::kGlareDuration)));
  call_c(c, service::kFreeFile, text);
}

void DrawSceneFlares(CpuContext& c) {
  using namespace flare_code;
  using Crt = crt::api<crt::EngineCrt>;
  constexpr uint32_t kGlProjection = 0x1701, kGlModelView = 0x1700;
  if (word(c, kSunFlare + LensFlare::kElementCount) == 0 || word(c, kPortalCameraPass) != 0 ||
      word(c, kSunFlare + LensFlare::kLoaded) == 0)
    return;
  call_c<void, kSetupWorldOrientation>(c);
  const int32_t placing = flare_setting_integer(c, FlareSetting::Placement);
  const uint32_t position = r32(c, flare_setting_slot(c, FlareSetting::SunPosition));
  if (placing != 0) {
    // The point the viewer looks at, pulled back off the wall, becomes the sun point's setting.
    Local trace(c, FlareTrace::kSize), end(c, 12);
    for (uint32_t k = 0; k < 3; ++k)
      stf(c, end.address() + 4 * k, ldf(c, kEyeOrigin + 4 * k) + kFlareProbeDistance * ldf(c, kEyeForward + 4 * k));
    call_renderer_import(c, renderer_import::kSweepBoxThroughMap, trace.address(), kEyeOrigin, end.address(), 0u, 0u,
                         0, 1, 0);
    double q[3];
    for (uint32_t k = 0; k < 3; ++k)
      q[k] = static_cast<float>(ldf(c, trace.address() + FlareTrace::kEnd + 4 * k) -
                                kFlarePullBack * ldf(c, kEyeForward + 4 * k));
    if (position != 0) {
      const uint32_t text =
          call_c<uint32_t, fw::kFormatToStaticBuffer<EngineFw>>(c, kFlarePointFormat, q[0], q[1], q[2]);
      call_c(c, service::kSetConsoleVariable, r32(c, position + ConsoleVariable::kName), text);
    }
  }
  call_gl(c, kGlPushMatrixCell);
  call_gl(c, kGlLoadIdentityCell);
  call_gl(c, kGlMatrixModeCell, kGlProjection);
  call_gl(c, kGlPushMatrixCell);
  call_gl(c, kGlLoadIdentityCell);
  call_gl(c, kGlOrthoCell, -1.0, 1.0, -1.0, 1.0, -99999.0, 99999.0);

  // An unregistered position setting reads as its default: the level's point.
  const bool typed = position != 0 && !same(c, r32(c, position + ConsoleVariable::kText),
                                            r32(c, position + ConsoleVariable::kDefaultText));
  if (typed) {
    Local point(c, 12), pointers(c, 12);
    for (uint32_t k = 0; k < 3; ++k) {
      w32(c, point.address() + 4 * k, 0);  // coordinates the text does not give stay 0
      w32(c, pointers.address() + 4 * k, point.address() + 4 * k);
    }
    Crt::sscanf(c, r32(c, position + ConsoleVariable::kText), kFlarePointFormat, VaArgs{pointers.address()});
    w8(c, kSunFlare + LensFlare::kInPortalView, flare_setting_integer(c, FlareSetting::SunInPortal) != 0 ? 1 : 0);
    call_c<void, kSetFlarePosition>(c, kSunFlare, point.address());
    call_c<void, kDrawFlare>(c, kSunFlare);
  } else if (r8(c, kSunFlarePointSet) != 0) {
    call_c<void, kSetFlarePosition>(c, kSunFlare, scene_building_state(c) + SceneBuildingState::kSunFlarePoint);
    call_c<void, kDrawFlare>(c, kSunFlare);
  }

  const uint32_t overlay = TessellationBuffer::at(TessellationBuffer::kGlobalFogOff);
  w32(c, overlay, 1);
  const uint32_t view = kBackEndStateRecord + BackEndState::kViewDefinition;
  const int32_t entities = word(c, view + SceneDefinition::kEntityCount);
  for (int32_t i = 0; i < entities; ++i) {
    const uint32_t entity = r32(c, view + SceneDefinition::kEntities) + SceneEntity::kSize * static_cast<uint32_t>(i);
    const uint32_t flags = r32(c, entity + SceneEntity::kFlags);
    if ((flags & kEntityNoFlares) != 0) continue;
    for (auto [mark, flare] : {std::pair{kEntityCoronaFlare, kCoronaFlare}, {kEntityLensFlare, kEntityFlare}}) {
      if ((flags & mark) == 0) continue;
      w8(c, flare + LensFlare::kInPortalView, 0);
      call_c<void, kSetFlarePosition>(c, flare, entity + SceneEntity::kOrigin);
      for (uint32_t k = 0; k < 3; ++k)
        stf(c, flare + LensFlare::kColor + 4 * k, r8(c, entity + SceneEntity::kColor + k) * kFlareColorByte);
      if (flare == kCoronaFlare) {
        call_c<void, kDrawCoronaFlare>(c, flare);
      } else {
        call_c<void, kDrawFlare>(c, flare);
      }
    }
  }
  const int32_t lights = word(c, view + SceneDefinition::kLightCount);
  for (int32_t i = 0; i < lights; ++i) {
    const uint32_t light = r32(c, view + SceneDefinition::kLights) + SceneLight::kSize * static_cast<uint32_t>(i);
    if ((r32(c, light + SceneLight::kWord) & kLightCoronaFlare) == 0) continue;
    w8(c, kCoronaFlare + LensFlare::kInPortalView, 0);
    call_c<void, kSetFlarePosition>(c, kCoronaFlare, light + SceneLight::kOrigin);
    for (uint32_t k = 0; k < 3; ++k)
      w32(c, kCoronaFlare + LensFlare::kColor + 4 * k, r32(c, light + SceneLight::kColor + 4 * k));
    call_c<void, kDrawCoronaFlare>(c, kCoronaFlare);
  }
  if (placing == 0) call_c<void, kDrawFlareGlare>(c, kSunFlare);
  w32(c, overlay, 0);
  call_gl(c, kGlPopMatrixCell);
  call_gl(c, kGlMatrixModeCell, kGlModelView);
  call_gl(c, kGlPopMatrixCell);
}

namespace flare_code {

inline constexpr uint32_t kEyeIsPortal = kViewParameters + ViewRecord::kIsPortal;
inline constexpr uint32_t kEyeSceneNumber = kViewParameters + ViewRecord::kSceneNumber;

bool of_this_view(CpuContext& c, uint32_t flare) {
  return r32(c, flare + DepthFlare::kSceneNumber) == r32(c, kEyeSceneNumber) &&
         r32(c, flare + DepthFlare::kPortalTag) == r32(c, kEyeIsPortal);
}

}  // namespace flare_code

void DrawDepthFlares(CpuContext& c) {
  using namespace flare_code;
  constexpr uint32_t kGlClipPlane0 = 0x3000, kGlProjection = 0x1701, kGlModelView = 0x1700;
  const uint32_t state = scene_building_state(c);
  const uint32_t active = state + SceneBuildingState::kActiveDepthFlares;
  const uint32_t free_list = state + SceneBuildingState::kFreeDepthFlares;
  if (flare_setting_integer(c, FlareSetting::DepthFlares) == 0 || r32(c, active) == 0) return;
  const int32_t frame = word(c, kViewParameters + ViewRecord::kFrameNumber);
  const double zero = ldf(c, kFloatZero);
  bool any = false;
  uint32_t link = active;
  while (const uint32_t flare = r32(c, link)) {
    bool release = word(c, flare + DepthFlare::kFrameNumber) < frame - 1;
    if (!release) {
      w32(c, flare + DepthFlare::kIntensity, 0);
      // A record of another scene or portal state keeps its place, untested.
      if (of_this_view(c, flare)) {
        call_c<void, kTestDepthFlare>(c, flare);
        release = x87::cmp(ldf(c, flare + DepthFlare::kIntensity), zero) == x87::Order::Equal;
        if (!release) any = true;
      }
    }
    if (!release) {
      link = flare + DepthFlare::kNext;
      continue;
    }
    w32(c, link, r32(c, flare + DepthFlare::kNext));
    w32(c, flare + DepthFlare::kNext, r32(c, free_list));
    w32(c, free_list, flare);
  }
  if (!any) return;
  if (r32(c, kEyeIsPortal) != 0) call_gl(c, kGlDisableCell, kGlClipPlane0);
  call_gl(c, kGlPushMatrixCell);
  call_gl(c, kGlLoadIdentityCell);
  call_gl(c, kGlMatrixModeCell, kGlProjection);
  call_gl(c, kGlPushMatrixCell);
  call_gl(c, kGlLoadIdentityCell);
  const int32_t x = word(c, kViewParameters + ViewRecord::kViewportX), y = word(c, kViewParameters + ViewRecord::kViewportY);
  const int32_t w = word(c, kViewParameters + ViewRecord::kViewportWidth),
                h = word(c, kViewParameters + ViewRecord::kViewportHeight);
  call_gl(c, kGlOrthoCell, static_cast<double>(x), static_cast<double>(x + w), static_cast<double>(y),
          static_cast<double>(y + h), -99999.0, 99999.0);
  for (uint32_t flare = r32(c, active); flare != 0; flare = r32(c, flare + DepthFlare::kNext))
    if (of_this_view(c, flare) && x87::cmp(ldf(c, flare + DepthFlare::kIntensity), zero) != x87::Order::Equal)
      call_c<void, kDrawDepthFlare>(c, flare);
  call_gl(c, kGlPopMatrixCell);
  call_gl(c, kGlMatrixModeCell, kGlModelView);
  call_gl(c, kGlPopMatrixCell);
}

void TestDepthFlare(CpuContext& c, uint32_t flare) {
  using namespace flare_code;
  constexpr uint32_t kGlDepthComponent = 0x1902, kGlFloat = 0x1406;
  w32(c, kGlStateCacheRecord + GlStateCache::kFinishDone, 0);
  Local depth(c, 4);
  call_gl(c, kGlReadPixelsCell, r32(c, flare + DepthFlare::kWindowX), r32(c, flare + DepthFlare::kWindowY), 1u, 1u,
          kGlDepthComponent, kGlFloat, depth.address());
  const uint32_t p = kViewParameters + ViewRecord::kProjection;
  const double surface =
      -ldf(c, p + 4 * 14) / ((2 * ldf(c, depth.address()) - kCompleteMove) * ldf(c, p + 4 * 11) - ldf(c, p + 4 * 10));
  const bool seen = x87::cmp(-ldf(c, flare + DepthFlare::kEyeDepth) - surface, kDepthTolerance) == x87::Order::Less;
  const int32_t now = word(c, kBackEndSceneTime);
  if (seen != (r32(c, flare + DepthFlare::kVisible) != 0)) {
    w32(c, flare + DepthFlare::kVisible, seen ? 1 : 0);
    w32(c, flare + DepthFlare::kChangeTime, static_cast<uint32_t>(now - 1));
  }
  const double f = static_cast<double>(now - word(c, flare + DepthFlare::kChangeTime)) * kDepthFadeTime *
                   flare_setting_float(c, FlareSetting::DepthFlareFade);
  const double fade = seen ? f : kDepthFadeOutStart - f;
  double intensity = fade;
  if (x87::cmp(fade, ldf(c, kFloatZero)) == x87::Order::Less) intensity = 0;
  else if (above(fade, kCompleteMove)) intensity = 1.0;
  stf(c, flare + DepthFlare::kIntensity, intensity);
}

void DrawDepthFlare(CpuContext& c, uint32_t flare) {
  using namespace flare_code;
  using Tess = TessellationBuffer;
  const double level = ldf(c, flare + DepthFlare::kIntensity) * ldf(c, kOverbrightScale);
  const double byte_scale = ldf(c, kColorByteScale);
  uint8_t bytes[4] = {0, 0, 0, 255};
  for (uint32_t k = 0; k < 3; ++k)
    bytes[k] = static_cast<uint8_t>(static_cast<uint64_t>(x87_truncate_to_int64(
                                        c, level * ldf(c, flare + DepthFlare::kColor + 4 * k) * byte_scale)) &
                                    0xff);
  const double size = word(c, kViewParameters + ViewRecord::kViewportWidth) *
                      (flare_setting_float(c, FlareSetting::DepthFlareSize) * kDepthFlareSizeFactor -
                       kDepthFlareDistanceTerm / ldf(c, flare + DepthFlare::kEyeDepth));
  call_c(c, service::kStartBatch, r32(c, kDepthFlareShader), r32(c, flare + DepthFlare::kFogIndex));
  const int32_t vertexes = word(c, Tess::at(Tess::kNumVertexes)), indexes = word(c, Tess::at(Tess::kNumIndexes));
  const double x = word(c, flare + DepthFlare::kWindowX), y = word(c, flare + DepthFlare::kWindowY);
  const double corners[4][4] = {{x - size, y - size, 0, 0}, {x - size, y + size, 0, 1}, {x + size, y + size, 1, 1},
                                {x + size, y - size, 1, 0}};
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t v = static_cast<uint32_t>(vertexes) + k;
    stf(c, Tess::at(Tess::kPositions) + 16 * v, corners[k][0]);
    stf(c, Tess::at(Tess::kPositions) + 16 * v + 4, corners[k][1]);
    stf(c, Tess::at(Tess::kTexCoords) + 16 * v, corners[k][2]);
    stf(c, Tess::at(Tess::kTexCoords) + 16 * v + 4, corners[k][3]);
    for (uint32_t b = 0; b < 4; ++b) w8(c, Tess::at(Tess::kVertexColors) + 4 * v + b, bytes[b]);
  }
  const uint32_t order[6] = {0, 1, 2, 0, 2, 3};
  for (uint32_t k = 0; k < 6; ++k)
    w32(c, Tess::at(Tess::kIndexes) + 4 * (static_cast<uint32_t>(indexes) + k), static_cast<uint32_t>(vertexes) + order[k]);
  w32(c, Tess::at(Tess::kNumVertexes), static_cast<uint32_t>(vertexes + 4));
  w32(c, Tess::at(Tess::kNumIndexes), static_cast<uint32_t>(indexes + 6));
  w32(c, Tess::at(Tess::kVertexColorsSet), 1);
  call_c(c, service::kFlushBatch);
}

void LoadSceneFlares(CpuContext& c) {
  w8(c, kSunFlarePointSet, 0);
  call_this(c, service::kLoadOverlayObject, kSunFlare, kSunFlareName);
  call_this(c, service::kLoadOverlayObject, kEntityFlare, kEntityFlareName);
  call_this(c, kLoadShadedOverlayObject.address, kCoronaFlare, kCoronaFlareName);
}

void SetSunFlarePoint(CpuContext& c, uint32_t point) {
  w8(c, kSunFlarePointSet, 1);
  const uint32_t kept = scene_building_state(c) + SceneBuildingState::kSunFlarePoint;
  for (uint32_t k = 0; k < 3; ++k) w32(c, kept + 4 * k, r32(c, point + 4 * k));
}

void SetSunFlareInPortal(CpuContext& c) { w8(c, kSunFlare + LensFlare::kInPortalView, 1); }

void ResetDepthFlares(CpuContext& c) {
  std::memset(guest_span(c, kDepthFlarePool, kDepthFlarePoolStride * kDepthFlarePoolCount), 0,
              kDepthFlarePoolStride * kDepthFlarePoolCount);
  const uint32_t state = scene_building_state(c);
  w32(c, state + SceneBuildingState::kActiveDepthFlares, 0);
  // Each record links to the one before it, so the free list starts at the last.
  for (uint32_t k = 1; k < kDepthFlarePoolCount; ++k)
    w32(c, kDepthFlarePool + kDepthFlarePoolStride * k + DepthFlare::kNext, kDepthFlarePool + kDepthFlarePoolStride * (k - 1));
  w32(c, state + SceneBuildingState::kFreeDepthFlares, kDepthFlarePool + kDepthFlarePoolStride * (kDepthFlarePoolCount - 1));
}

}  // namespace recomp::engine
