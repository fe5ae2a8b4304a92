#include "engine/renderer/backend/backend.h"

#include "modules/framework/module.h"

namespace recomp::engine {

std::vector<DispatchEntry> renderer_backend_entries() {
  std::vector<DispatchEntry> out;
  fw::append(out, renderer_backend_batch_entries());
  fw::append(out, renderer_backend_stage_entries());
  fw::append(out, renderer_backend_effect_entries());
  fw::append(out, renderer_backend_draw2d_entries());
  return out;
}

}  // namespace recomp::engine
