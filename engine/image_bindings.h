#pragma once
// Natives whose address only the engine image knows: each is bound, when the image is loaded, to
// the word that a table of the image holds at the native's slot.
#include <array>
#include <cstddef>  // dispatch_map.h uses size_t without including it
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/globals.h"
#include "engine/renderer/scene_entities/surfaces.h"
#include "runtime/src/cpu/dispatch_map.h"
#include "runtime/src/pe/pe_image.h"

namespace recomp {
struct CpuContext;
}

namespace recomp::engine {

struct ImageBinding {
  uint32_t table;
  uint32_t slot;
  DispatchEntry native;
  std::string_view name;
};

// The back end's surface routines by surface type.
inline constexpr std::array<ImageBinding, 2> kImageBindings{{
    {kSurfaceFunctionTable, 4, kAddReducedMeshSurface, "AddReducedMeshSurface"},
    {kSurfaceFunctionTable, 5, kAddPolygonSurface, "AddPolygonSurface"},
}};

// Adds each binding's native at the word its table slot holds in the loaded engine image. A word
// outside the image's code, or one that already has a native, stops the run.
void add_image_entries(std::span<const LoadedModule> modules, std::vector<DispatchEntry>& entries,
                       std::span<const ImageBinding> bindings = kImageBindings);

// The run log's line per binding.
void images_bound(CpuContext& c, std::span<const LoadedModule> modules,
                  std::span<const ImageBinding> bindings = kImageBindings);

}  // namespace recomp::engine
