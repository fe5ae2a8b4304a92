#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/image_bindings.h"
#include "engine/testing/engine_guest.h"

namespace recomp::engine::testing {
namespace {

// An engine image with code at 0x401000-0x4d5000 and the surface table's words for types 4
// and 5.
LoadedModule engine_module(uint32_t type4, uint32_t type5, uint32_t base = 0x400000) {
  LoadedModule m;
  m.image.base = base;
  m.image.image.assign(0x100000, 0);
  m.image.sections = {{0x401000, 0x4d5000, true}, {0x4d5000, 0x500000, false}};
  std::memcpy(m.image.image.data() + (kSurfaceFunctionTable + 16 - 0x400000), &type4, 4);
  std::memcpy(m.image.image.data() + (kSurfaceFunctionTable + 20 - 0x400000), &type5, 4);
  return m;
}

TEST(ImageBindings, SurfaceRoutinesGoWhereTheTableSays) {
  EngineGuest g;  // stops throw
  std::vector<DispatchEntry> entries = {{0x401000, kEnsureBatchRoom.fn}};
  add_image_entries(std::vector<LoadedModule>{engine_module(0x48fac0, 0x48f9d0)}, entries);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].address, 0x48fac0u);
  EXPECT_EQ(entries[1].fn, kAddReducedMeshSurface.fn);
  EXPECT_EQ(entries[2].address, 0x48f9d0u);
  EXPECT_EQ(entries[2].fn, kAddPolygonSurface.fn);

  // Only the engine's image is read, and only one that holds the table.
  entries.resize(1);
  add_image_entries(std::vector<LoadedModule>{engine_module(0, 0, 0x11000000)}, entries);
  LoadedModule small = engine_module(0, 0);
  small.image.image.resize(0x1000);
  add_image_entries(std::vector<LoadedModule>{small}, entries);
  EXPECT_EQ(entries.size(), 1u);
}

TEST(ImageBindings, AWordThatIsNotFreeCodeStops) {
  EngineGuest g;
  std::vector<DispatchEntry> entries = {{0x48f9d0, kEnsureBatchRoom.fn}};
  EXPECT_STOP(add_image_entries(std::vector<LoadedModule>{engine_module(0x4d6000, 0x48f9d0)}, entries),
              "engine: table 0x004fb260 slot 4 (AddReducedMeshSurface) holds 0x004d6000, not the image's code");
  EXPECT_STOP(add_image_entries(std::vector<LoadedModule>{engine_module(0x48fac0, 0x48f9d0)}, entries),
              "engine: table 0x004fb260 slot 5 (AddPolygonSurface) holds 0x0048f9d0, which already has a native");
}

}  // namespace
}  // namespace recomp::engine::testing
