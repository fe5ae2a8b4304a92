#include "engine/renderer/backend/backend.h"

namespace recomp::engine {

std::vector<DispatchEntry> renderer_backend_draw2d_entries() { return {}; }

}  // namespace recomp::engine
