// The back end's surface routine of scene entities that are not models: sprites, the four beam
// shapes, and an axis marker for anything else.
#include <cmath>

#include "engine/globals.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/scene_entities/surfaces.h"
#include "engine/renderer/scene_entities/surfaces_internal.h"

namespace recomp::engine {

namespace entity_surface {

using namespace batch_fields;

constexpr uint32_t kGlLines = 1;
constexpr float kMarkerLength = 16.0f;
constexpr float kMarkerLineWidth = 3.0f;

void add_sprite(CpuContext& c, uint32_t entity) {
  const double r = ldf(c, entity + SceneEntity::kRadius);
  const double rotation = ldf(c, entity + kSceneEntitySpriteRotation);
  double left[3], up[3];
  for (uint32_t a = 0; a < 3; ++a) {
    const double l = ldf(c, kViewAxis + 12 + 4 * a), u = ldf(c, kViewAxis + 24 + 4 * a);
    // A rotation that is not a number draws the sprite unrolled.
    if (rotation == 0.0 || std::isnan(rotation)) {
      left[a] = static_cast<float>(l * r);
      up[a] = static_cast<float>(u * r);
    } else {
      const double angle = rotation * load<double>(c, kDegreesToRadians);
      const double s = static_cast<float>(std::sin(angle) * r), co = static_cast<float>(std::cos(angle) * r);
      left[a] = static_cast<float>(co * l - s * u);
      up[a] = static_cast<float>(co * u + s * l);
    }
  }
  if (r32(c, kBackEndView + ViewRecord::kIsMirror) != 0)
    for (double& l : left) l = static_cast<float>(0.0 - l);
  Local frame(c, 24);
  for (uint32_t a = 0; a < 3; ++a) {
    stf(c, frame.address() + 4 * a, left[a]);
    stf(c, frame.address() + 12 + 4 * a, up[a]);
  }
  AddBatchQuad(c, entity + SceneEntity::kOrigin, frame.address(), frame.address() + 12, entity + SceneEntity::kColor,
               0.0f, 0.0f, 1.0f, 1.0f);
}

// Three 16-unit lines along the current model space's axes, red, green and blue.
void draw_axis_marker(CpuContext& c) {
  call_c(c, service::kBindImage, r32(c, kWhiteImage));
  call_gl(c, kGlLineWidthCell, kMarkerLineWidth);
  call_gl(c, kGlBeginCell, kGlLines);
  for (int axis = 0; axis < 3; ++axis) {
    float end[3] = {0, 0, 0};
    end[axis] = kMarkerLength;
    call_gl(c, kGlColor3fCell, axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f);
    call_gl(c, kGlVertex3fCell, 0.0f, 0.0f, 0.0f);
    call_gl(c, kGlVertex3fCell, end[0], end[1], end[2]);
  }
  call_gl(c, kGlEndCell);
  call_gl(c, kGlLineWidthCell, 1.0f);
}

}  // namespace entity_surface

void BuildEntitySurface(CpuContext& c) {
  using namespace entity_surface;
  const uint32_t entity = current_entity(c);
  switch (static_cast<EntityShape>(static_cast<int32_t>(r32(c, entity + SceneEntity::kType)))) {
    case EntityShape::Sprite: return add_sprite(c, entity);
    case EntityShape::Tube: return AddBeamTube(c);
    case EntityShape::Core: return AddBeamCore(c);
    case EntityShape::Rings: return AddBeamRings(c);
    case EntityShape::Crossed: return AddCrossedBeamQuads(c);
    default: return draw_axis_marker(c);
  }
}

}  // namespace recomp::engine
