// The level's light keys: sun colour and direction, the sun flare's point and the world's ambient
// light, read from the map's entity text once per level.
#include <cstring>

#include "engine/core/variables/console_variable.h"
#include "engine/data/supplied.h"
#include "engine/framework/profile.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/scene_entities/flares.h"
#include "engine/renderer/scene_entities/lighting.h"
#include "engine/services.h"
#include "modules/crt/api.h"
#include "modules/framework/math.h"
#include "modules/framework/tokenizer.h"

namespace recomp::engine {

namespace {

using Crt = crt::api<crt::EngineCrt>;

bool same_text(CpuContext& c, uint32_t a, uint32_t b) {
  for (;; ++a, ++b) {
    const uint8_t x = r8(c, a);
    if (x != r8(c, b)) return false;
    if (x == 0) return true;
  }
}

// Scans three numbers of `text` into `out` (floats); returns how many were read.
int32_t three_numbers(CpuContext& c, uint32_t text, uint32_t out) {
  Local pointers(c, 12);
  for (uint32_t k = 0; k < 3; ++k) w32(c, pointers.address() + 4 * k, out + 4 * k);
  return Crt::sscanf(c, text, supplied(c, Supplied::LightKeyThreeNumbers), VaArgs{pointers.address()});
}

}  // namespace

void ParseWorldLightKeys(CpuContext& c) {
  const uint32_t state = scene_building_state(c);
  // slot 34: the collision map's entity text
  const uint32_t text = call_renderer_import<uint32_t>(c, renderer_import::kEngineValueQuery);
  w8(c, state + SceneBuildingState::kSunPresent, 0);
  w32(c, state + SceneBuildingState::kDynamicLightsPresent, 0);
  w32(c, kVertexLightingRoutine, kLightVertexesSphere.address);
  for (uint32_t k = 0; k < 3; ++k) w32(c, state + SceneBuildingState::kWorldAmbientLight + 4 * k, 0);
  if (text == 0) return;

  const uint32_t shift_setting = r32(c, light_setting_slot(c, LightSetting::LightShift));
  const int32_t setting = shift_setting != 0 ? static_cast<int32_t>(r32(c, shift_setting + ConsoleVariable::kInteger)) : 0;
  const uint32_t shift = static_cast<uint32_t>(setting - static_cast<int32_t>(r32(c, kOverbrightBits))) & 31;
  const double shift_factor = static_cast<float>(static_cast<int32_t>(1u << shift));

  Local cursor(c, 4), work(c, 12);
  w32(c, cursor.address(), text);
  const auto next = [&] { return call_c<uint32_t, fw::kReadTextToken<EngineFw>>(c, cursor.address()); };
  while (r32(c, cursor.address()) != 0) {
    const uint32_t token = next();
    if (same_text(c, token, supplied(c, Supplied::LightKeySunColor))) {
      const uint32_t colour = state + SceneBuildingState::kSunColor;
      three_numbers(c, next(), colour);
      for (uint32_t k = 0; k < 3; ++k) stf(c, colour + 4 * k, ldf(c, colour + 4 * k) * shift_factor);
      w8(c, state + SceneBuildingState::kSunPresent, 1);
    } else if (same_text(c, token, supplied(c, Supplied::LightKeySunAngles))) {
      // A value of fewer than three numbers would leave the rest undefined: they start at 0.
      for (uint32_t k = 0; k < 3; ++k) w32(c, work.address() + 4 * k, 0);
      if (three_numbers(c, next(), work.address()) < 3)
        note_mended("ParseWorldLightKeys", "sun angles with fewer than three numbers start from 0");
      call_c<void, fw::kEulerToDirectionVectors<EngineFw>>(c, work.address(), state + SceneBuildingState::kSunDirection,
                                                          0u, 0u);
      w8(c, state + SceneBuildingState::kSunPresent, 1);
    } else if (same_text(c, token, supplied(c, Supplied::LightKeySunFlarePoint))) {
      // As for the angles, numbers the value lacks are 0 rather than what the work area held.
      for (uint32_t k = 0; k < 3; ++k) w32(c, work.address() + 4 * k, 0);
      three_numbers(c, next(), work.address());
      call_c<void, kSetSunFlarePoint>(c, work.address());
    } else if (same_text(c, token, supplied(c, Supplied::LightKeySunFlarePortal))) {
      // Only sets the flag: a later value equal to the reference does not clear it.
      if (Crt::atof(c, next()) != ldf(c, kFloatZero)) call_c<void, kSetSunFlareInPortal>(c);
    } else if (same_text(c, token, supplied(c, Supplied::LightKeyAmbient))) {
      three_numbers(c, next(), state + SceneBuildingState::kWorldAmbientLight);
    }
  }
}

}  // namespace recomp::engine
