// The sky view drawn behind a scene's visible sky, and the noise tables of the back end.
#include "engine/framework/profile.h"
#include "engine/renderer/scene/internal.h"
#include "engine/renderer/view/view.h"
#include "engine/services.h"
#include "modules/crt/api.h"
#include "modules/framework/math.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::engine {

namespace {

using namespace scene;
using Crt = crt::api<crt::EngineCrt>;

constexpr uint32_t kSkyWhileSkyText = 0x4fa240;
constexpr uint32_t kSkyViewNestedText = 0x4fa2a0;
constexpr uint32_t kSkyCameraFormat = 0x4fa278;
constexpr uint32_t kThreeNumbersFormat = 0x4df804;
constexpr uint32_t kNoiseValueScale = 0x4d566c;        // float
constexpr uint32_t kNoiseValueOffset = kDoubleOne;     // double
constexpr uint32_t kNoisePermutationScale = 0x4d5f74;  // float
constexpr uint32_t kNoiseSeed = 1001;
constexpr uint32_t kNoiseEntries = 256;

// World records as the world code lays them out.
constexpr uint32_t kNodeMins = 8, kNodeMaxs = 20;
constexpr uint32_t kSurfaceShader = 4, kSurfaceGeometry = 12;
constexpr double kSkyBoxExtent = 8192.0;
constexpr int32_t kWarningInterval = 1000;

}  // namespace

void ResetSkyView(CpuContext& c) {
  w32(c, kPortalCameraPass, 0);
  w32(c, kSkySurfaceCount, 0);
}

void ClearSkyBounds(CpuContext& c) {
  // While the sky view itself is drawn the main view's list and box stay.
  if (r32(c, kPortalCameraPass) != 0) return;
  w32(c, kSkyNode, 0);
  w32(c, kSkySurfaceCount, 0);
  for (uint32_t k = 0; k < 3; ++k) {
    stf(c, kSkyBoxMins + 4 * k, kSkyBoxExtent);
    stf(c, kSkyBoxMaxs + 4 * k, -kSkyBoxExtent);
  }
}

void NoteSkySurface(CpuContext& c, uint32_t surface) {
  if (r32(c, kPortalCameraPass) != 0) {
    const int32_t time = word(c, kSceneTime);
    if (time - kWarningInterval > word(c, kSkyWarningTime)) {
      renderer_print(c, 3, kSkyWhileSkyText);
      w32(c, kSkyWarningTime, static_cast<uint32_t>(time));
    }
    return;
  }
  const int32_t count = word(c, kSkySurfaceCount);
  if (count < static_cast<int32_t>(kMostSkySurfaces)) {
    w32(c, kSkySurfaces + 4 * static_cast<uint32_t>(count), surface);
    w32(c, kSkySurfaceCount, static_cast<uint32_t>(count + 1));
  }
  const uint32_t node = r32(c, kSkyNode);
  if (node == 0) return;
  for (uint32_t k = 0; k < 3; ++k) {
    const double lo = ldf(c, node + kNodeMins + 4 * k), hi = ldf(c, node + kNodeMaxs + 4 * k);
    if (lo < ldf(c, kSkyBoxMins + 4 * k)) stf(c, kSkyBoxMins + 4 * k, lo);
    if (hi > ldf(c, kSkyBoxMaxs + 4 * k)) stf(c, kSkyBoxMaxs + 4 * k, hi);
  }
}

void DrawSkyView(CpuContext& c) {
  const int32_t count = word(c, kSkySurfaceCount);
  if (count == 0 || r32(c, kSceneDefinition + SceneDefinition::kSkyViewEnabled) == 0 ||
      r32(c, kScenePortalCamera) != 0)
    return;
  if (r32(c, kPortalCameraPass) != 0) {
    renderer_print(c, 3, kSkyViewNestedText);
    return;
  }
  bool on_screen = false;
  for (int32_t i = 0; i < count && !on_screen; ++i) {
    const uint32_t surface = r32(c, kSkySurfaces + 4 * static_cast<uint32_t>(i));
    on_screen = call_c<int32_t, kTestPortalSurfaceOffscreen>(c, r32(c, surface + kSurfaceGeometry),
                                                             r32(c, surface + kSurfaceShader),
                                                             static_cast<int32_t>(kWorldEntityNumber)) == 0;
  }
  if (!on_screen) return;

  Local saved(c, ViewRecord::kSize), sky(c, ViewRecord::kSize);
  copy(c, saved.address(), kCurrentView, ViewRecord::kSize);
  w32(c, kScenePortalCamera, 1);
  copy(c, sky.address(), kCurrentView, ViewRecord::kSize);
  const uint32_t origin = sky.address() + ViewRecord::kView + Orientation::kOrigin;

  if (variable_integer(c, kSkyCameraOverrideVariable) != 0) {
    const uint32_t text = r32(c, variable_of(c, kSkyCameraTextVariable) + ConsoleVariable::kText);
    Local pointers(c, 12);
    for (uint32_t k = 0; k < 3; ++k) w32(c, pointers.address() + 4 * k, origin + 4 * k);
    if (Crt::sscanf(c, text, kThreeNumbersFormat, VaArgs{pointers.address()}) != 3) {
      renderer_print(c, 3, kSkyCameraFormat, text);
      return;
    }
  } else {
    copy(c, origin, kSceneDefinition + SceneDefinition::kSkyOrigin, 12);
    call_c<void, fw::kMat3Product<EngineFw>>(c, kCurrentView + ViewRecord::kView + Orientation::kAxis,
                                             kSceneDefinition + SceneDefinition::kSkyAxis,
                                             sky.address() + ViewRecord::kView + Orientation::kAxis);
  }
  copy(c, sky.address() + ViewRecord::kPvsOrigin, origin, 12);
  w32(c, kPortalCameraPass, 1);
  if (call_c<uint32_t>(c, service::kFindWorldLeaf, sky.address() + ViewRecord::kPvsOrigin) != 0)
    call_c<void, kRenderSceneView>(c, sky.address());

  copy(c, kCurrentView, saved.address(), ViewRecord::kSize);
  w32(c, kPortalCameraPass, 0);
  w32(c, kSkySurfaceCount, 0);
  call_c<void, kSetupWorldOrientation>(c);
  call_c<void, kSetupViewFog>(c);
}

void BuildNoiseTables(CpuContext& c) {
  Crt::srand(c, kNoiseSeed);
  for (uint32_t i = 0; i < kNoiseEntries; ++i) {
    const int32_t r1 = Crt::rand(c);
    stf(c, kNoiseValues + 4 * i, static_cast<double>(r1) * ldf(c, kNoiseValueScale) * 2.0 - ldd(c, kNoiseValueOffset));
    const int32_t r2 = Crt::rand(c);
    const int64_t scaled = x87_truncate_to_int64(c, static_cast<double>(r2) * ldf(c, kNoisePermutationScale));
    w32(c, kNoisePermutation + 4 * i, static_cast<uint32_t>(scaled) & 0xffu);
  }
}

}  // namespace recomp::engine
