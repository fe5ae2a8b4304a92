// The world's GL-facing routines on a real GL context (the runtime's served Windows and GL
// functions on a window, Mesa's software GL): the hardware gamma ramp through the served gamma
// functions, a bone-weighted mesh tessellated into the batch and flushed, and the loaded box room
// walked and drawn from inside, each read back from the presented frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/globals.h"
#include "engine/platform/imports.h"
#include "engine/renderer/backend/backend.h"
#include "engine/renderer/backend/batches.h"
#include "engine/renderer/backend/draw2d.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/display/tests/frame_guest.h"
#include "engine/renderer/display/tests/gl_window_test.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/models/models.h"
#include "engine/renderer/scene/scene.h"
#include "engine/core/variables/console_variable.h"
#include "engine/renderer/interface.h"
#include "engine/utilities/maths/maths.h"
#include "modules/framework/byteorder.h"
#include "engine/renderer/shaders/shaders.h"
#include "engine/renderer/view/records.h"
#include "engine/renderer/view/view.h"
#include "engine/renderer/world/load.h"
#include "engine/renderer/world/models.h"
#include "engine/renderer/world/surfaces.h"
#include "engine/renderer/world/tests/map_writer.h"
#include "engine/renderer/world/walk.h"
#include "engine/renderer/world/world.h"
#include "runtime/src/host/kernel32/hooks.h"
#include "runtime/src/host/opengl/opengl32.h"
#include "runtime/src/host/video/tests/video_fixture.h"
#include "runtime/src/host/video/window_connect.h"

namespace recomp::engine::testing {
namespace {

namespace rt = recomp::testing;

constexpr int kWidth = 640, kHeight = 480;
constexpr uint32_t kGlColorBufferBit = 0x4000, kGlTriangles = 4, kGlTexture2D = 0x0de1, kGlDepthTest = 0x0b71,
                   kGlCullFace = 0x0b44, kGlBlend = 0x0be2;

class RealGlWorld : public GlWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(open_gl_window());
    connect(g);
    for (const auto& [slot, name] : {std::pair{import_slot::kGetDeviceGammaRamp, "GetDeviceGammaRamp"},
                                     std::pair{import_slot::kSetDeviceGammaRamp, "SetDeviceGammaRamp"}}) {
      const GuestApiHandler handler = resolve_import("gdi32.dll", name);
      ASSERT_TRUE(handler) << name << " is not served";
      w32(g.c, slot, g.thunk(std::string("gdi32.dll!") + name, handler));
    }
    // The world's own routines where the frame fixture stands in for later folders.
    g.install({kCheckHardwareGamma, kSetGammaRamp, kRestoreGammaRamp, kStartBatch, kFlushBatch});
    for (uint32_t v : {kVertexLightVariable, kDebugSortLimitVariable, kDebugOutlineVariable, kDebugNormalsVariable,
                       kOverbrightBitsVariable})
      g.set_int(v, 0);
  }

  void start() {
    g.call_c<void>(kInitGL.address);
    rt::sdl<decltype(SDL_SyncWindow)>("SDL_SyncWindow")(video_->window);
    ASSERT_NE(r32(g.c, kGlRenderContext), 0u);
  }
  void clear(float r, float gr, float b) {
    call_gl(g.c, kGlClearColorCell, r, gr, b, 1.0f);
    call_gl(g.c, kGlClearCell, kGlColorBufferBit);
  }
  // The swap command: the frame reaches the window.
  void present() {
    const uint32_t list = g.alloc(8);
    g.words(list, {4, 0});
    const int presents = rt::g_presented.presents;
    g.call_c<void>(kRunCommandList.address, list);
    ASSERT_EQ(rt::g_presented.presents, presents + 1);
  }
  static std::array<int, 3> at(int x, int y) { return rt::g_presented.at(x, y); }

  FrameGuest g;
};

// The renderer's gamma tables reach the presented frame as the window's gamma ramp; putting the
// saved ramp back gives the frame its own colours again.
TEST_F(RealGlWorld, GammaRampChangesThePresentedFrameAndRestoreUndoesIt) {
  start();
  EXPECT_EQ(r32(g.c, kHardwareGammaActive), 1u) << "the served ramp is found at start-up";
  constexpr int kRed = 200, kGreen = 64, kBlue = 32;
  clear(kRed / 255.0f, kGreen / 255.0f, kBlue / 255.0f);
  present();
  EXPECT_RGB_NEAR(at(320, 240), kRed, kGreen, kBlue, 1);

  // Red inverted, green halved, blue raised by a square root.
  const uint32_t tables = g.alloc(3 * 256);
  std::array<std::array<int, 256>, 3> table{};
  for (int i = 0; i < 256; ++i) {
    table[0][i] = 255 - i;
    table[1][i] = i / 2;
    table[2][i] = static_cast<int>(std::lround(std::sqrt(i / 255.0) * 255.0));
    for (uint32_t ch = 0; ch < 3; ++ch) w8(g.c, tables + 256 * ch + static_cast<uint32_t>(i), static_cast<uint8_t>(table[ch][i]));
  }
  g.call_c<void>(kSetGammaRamp.address, tables, tables + 256, tables + 512);
  clear(kRed / 255.0f, kGreen / 255.0f, kBlue / 255.0f);
  present();
  EXPECT_RGB_NEAR(at(320, 240), table[0][kRed], table[1][kGreen], table[2][kBlue], 1);
  // What the served GetDeviceGammaRamp now reads back is the tables widened to 16 bits.
  const uint32_t back = g.alloc(1536);
  const uint32_t dc = r32(g.c, kGlDeviceContext);
  EXPECT_EQ(g.call_std<uint32_t>(r32(g.c, import_slot::kGetDeviceGammaRamp), dc, back), 1u);
  EXPECT_EQ(r16(g.c, back + 2 * kRed), table[0][kRed] * 257);
  EXPECT_EQ(r16(g.c, back + 512 + 2 * 255), table[1][255] * 257);

  g.call_c<void>(kRestoreGammaRamp.address);
  clear(kRed / 255.0f, kGreen / 255.0f, kBlue / 255.0f);
  present();
  EXPECT_RGB_NEAR(at(320, 240), kRed, kGreen, kBlue, 1);

  // With the ignore variable set, the tables are not sent.
  g.set_int(kIgnoreHardwareGammaVariable, 1);
  g.call_c<void>(kSetGammaRamp.address, tables, tables + 256, tables + 512);
  clear(kRed / 255.0f, kGreen / 255.0f, kBlue / 255.0f);
  present();
  EXPECT_RGB_NEAR(at(320, 240), kRed, kGreen, kBlue, 1);
  g.call_c<void>(kShutdownGL.address);
}

// A square of two triangles, every vertex weighted wholly to bone 0 (offsets 0 .. 40 in the bone's
// space), over two frames whose bone 0 is a translation. Drawn in a 2D view of screen pixels by a
// stage function that draws the batch's triangles in white.
TEST_F(RealGlWorld, BoneMeshFollowsItsBoneTranslation) {
  start();
  g.call_c<void>(kSetUp2DView.address, 0, 0, kWidth, kHeight, 0.0f, static_cast<float>(kWidth),
                 static_cast<float>(kHeight), 0.0f, 0.0f, 1.0f);

  const std::array<std::array<float, 2>, 2> poses = {{{100, 100}, {300, 220}}};
  constexpr uint32_t kBones = 2, kFrameSize = MeshFrame::kSize + BoneMeshFile::kBoneSize * kBones;
  const uint32_t header = g.alloc(256 + 2 * kFrameSize + 512);
  std::memset(guest_span(g.c, header, 256 + 2 * kFrameSize + 512), 0, 256 + 2 * kFrameSize + 512);
  w32(g.c, header + BoneMeshFile::kNumBones, kBones);
  w32(g.c, header + BoneMeshFile::kOfsFrames, 256);
  for (uint32_t k = 0; k < 2; ++k) {
    const uint32_t bone = header + 256 + kFrameSize * k + MeshFrame::kSize;
    for (uint32_t b = 0; b < kBones; ++b)
      for (uint32_t r = 0; r < 3; ++r) g.f32(bone + BoneMeshFile::kBoneSize * b + 16 * r + 4 * r, 1.0f);
    g.f32(bone + 12, poses[k][0]);
    g.f32(bone + 16 + 12, poses[k][1]);
  }
  const uint32_t s = header + 256 + 2 * kFrameSize;
  const std::array<std::array<float, 2>, 4> corners = {{{0, 0}, {40, 0}, {40, 40}, {0, 40}}};
  w32(g.c, s + BoneMeshSurface::kOfsHeader, header - s);
  w32(g.c, s + BoneMeshSurface::kNumVerts, 4);
  w32(g.c, s + BoneMeshSurface::kOfsVerts, 200);
  w32(g.c, s + BoneMeshSurface::kNumTriangles, 2);
  w32(g.c, s + BoneMeshSurface::kOfsTriangles, BoneMeshSurface::kHeaderSize);
  g.words(s + BoneMeshSurface::kHeaderSize, {0, 1, 2, 0, 2, 3});
  for (uint32_t v = 0; v < 4; ++v) {
    const uint32_t vertex = s + 200 + (BoneMeshSurface::kVertexSize + BoneMeshSurface::kWeightSize) * v;
    g.f32(vertex + 20, 1.0f);  // normal z
    w32(g.c, vertex + 32, 1);  // one weight: bone 0, 1.0, at the corner
    w32(g.c, vertex + 36, 0);
    g.f32(vertex + 40, 1.0f);
    g.f32(vertex + 44, corners[v][0]);
    g.f32(vertex + 48, corners[v][1]);
  }
  g.stub_at(service::kEnsureBatchRoom, [](CpuContext& cx) { ret(cx); });

  // The stage function: the batch's triangles, white and untextured.
  const uint32_t draw = g.stub([](CpuContext& cx) {
    for (uint32_t cap : {kGlTexture2D, kGlDepthTest, kGlCullFace, kGlBlend}) call_gl(cx, kGlDisableCell, cap);
    call_gl(cx, kGlColor3fCell, 1.0f, 1.0f, 1.0f);
    call_gl(cx, kGlBeginCell, kGlTriangles);
    const uint32_t n = r32(cx, TessellationBuffer::at(TessellationBuffer::kNumIndexes));
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t index = r32(cx, TessellationBuffer::at(TessellationBuffer::kIndexes) + 4 * k);
      call_gl(cx, kGlVertex3fvCell, TessellationBuffer::at(TessellationBuffer::kPositions) + 16 * index);
    }
    call_gl(cx, kGlEndCell);
    ret(cx);
  });
  const uint32_t shader = g.alloc(ShaderRecord::kSize);
  std::memset(guest_span(g.c, shader, ShaderRecord::kSize), 0, ShaderRecord::kSize);
  w32(g.c, shader + ShaderRecord::kStageFunction, draw);
  w32(g.c, shader + ShaderRecord::kNumStages, 1);

  const uint32_t entity = g.alloc(SceneEntity::kSize);
  std::memset(guest_span(g.c, entity, SceneEntity::kSize), 0, SceneEntity::kSize);
  w32(g.c, kBackEndStateRecord + BackEndState::kCurrentEntity, entity);
  for (uint32_t pose = 0; pose < 2; ++pose) {
    SCOPED_TRACE(pose);
    w16(g.c, entity + SceneEntity::kFrame0, static_cast<uint16_t>(pose));
    w16(g.c, entity + SceneEntity::kFrame1, static_cast<uint16_t>(pose));
    clear(0, 0, 0);
    g.call_c<void>(kStartBatch.address, shader, 0);
    g.call_c<void>(kTessellateBoneMesh.address, s);
    EXPECT_EQ(r32(g.c, TessellationBuffer::at(TessellationBuffer::kNumIndexes)), 6u);
    g.call_c<void>(kFlushBatch.address);
    present();
    const int x = static_cast<int>(poses[pose][0]), y = static_cast<int>(poses[pose][1]);
    EXPECT_RGB_NEAR(at(x + 20, y + 20), 255, 255, 255, 0);  // the square's middle
    EXPECT_RGB_NEAR(at(x + 3, y + 37), 255, 255, 255, 0);   // inside each triangle's corner
    EXPECT_RGB_NEAR(at(x + 37, y + 3), 255, 255, 255, 0);
    EXPECT_RGB_NEAR(at(x - 3, y + 20), 0, 0, 0, 0);        // just outside
    EXPECT_RGB_NEAR(at(x + 43, y + 20), 0, 0, 0, 0);
    EXPECT_RGB_NEAR(at(x + 20, y + 43), 0, 0, 0, 0);
    const int ox = static_cast<int>(poses[1 - pose][0]), oy = static_cast<int>(poses[1 - pose][1]);
    EXPECT_RGB_NEAR(at(ox + 20, oy + 20), 0, 0, 0, 0);  // where the other pose put it
  }

  // Between the poses, a quarter back from pose 1: the square a quarter of the way home.
  w16(g.c, entity + SceneEntity::kFrame1, 0);
  w16(g.c, entity + SceneEntity::kFrame0, 1);
  g.f32(entity + SceneEntity::kLerpFraction, 0.25f);
  clear(0, 0, 0);
  g.call_c<void>(kStartBatch.address, shader, 0);
  g.call_c<void>(kTessellateBoneMesh.address, s);
  g.call_c<void>(kFlushBatch.address);
  present();
  EXPECT_RGB_NEAR(at(250 + 20, 190 + 20), 255, 255, 255, 0);
  EXPECT_RGB_NEAR(at(250 - 3, 190 + 20), 0, 0, 0, 0);
  EXPECT_RGB_NEAR(at(300 + 37, 220 + 37), 0, 0, 0, 0);
  g.call_c<void>(kShutdownGL.address);
}


// The box room loaded by the real loaders, walked from its middle and drawn by the back end's
// surface list: a test handler at the face kind's slot of the surface-handler table puts each
// face's points in the batch in a colour of the test's choosing, and the stage function draws the
// batch's triangles. Looking along +x with a 90-degree field: the far wall fills the middle band,
// the ceiling the top, the floor the bottom.
TEST_F(RealGlWorld, BoxRoomSeenFromInside) {
  start();
  const MapBytes map = box_room().bytes();
  size_t position = 0;
  auto slot = [&](uint32_t k, recomp::testing::HostFn fn) { w32(g.c, kRendererImportCopy + 4 * k, g.stub(std::move(fn))); };
  slot(renderer_import::kOpenFileForRead, [&](CpuContext& cx) {
    position = 0;
    w32(cx, arg(cx, 2), 7);
    cx.eax = g.text_at(arg(cx, 1)) == "maps/box.map" ? static_cast<uint32_t>(map.size()) : 0xffffffffu;
    ret(cx);
  });
  slot(renderer_import::kReadFromFile, [&](CpuContext& cx) {
    const size_t n = std::min<size_t>(arg(cx, 2), map.size() - std::min(position, map.size()));
    if (n != 0) std::memcpy(guest_span(cx, arg(cx, 1), static_cast<uint32_t>(n)), map.data() + position, n);
    position += n;
    cx.eax = static_cast<uint32_t>(n);
    ret(cx);
  });
  slot(renderer_import::kSeekFile, [&](CpuContext& cx) {
    position = arg(cx, 2);
    cx.eax = 0;
    ret(cx);
  });
  slot(renderer_import::kCloseFile, [](CpuContext& cx) { ret(cx); });
  auto cleared = [&](uint32_t size) {
    const uint32_t at = g.alloc(std::max<uint32_t>(size, 4));
    std::memset(guest_span(g.c, at, std::max<uint32_t>(size, 4)), 0, std::max<uint32_t>(size, 4));
    return at;
  };
  slot(renderer_import::kAllocateLevelMemory, [&](CpuContext& cx) {
    cx.eax = cleared(arg(cx, 1));
    ret(cx);
  });
  g.stub_at(service::kParseWorldKeyValues, [](CpuContext& cx) { ret(cx); });
  g.stub_at(service::kSubmitCommandList, [](CpuContext& cx) { ret(cx); });
  // No patches are drawn: the grid builder stand-in makes an empty grid.
  g.stub_at(service::kBuildPatchGrid, [&](CpuContext& cx) {
    const uint32_t grid = cleared(GridSurface::kPoints);
    w32(cx, grid, surface_kind::kGrid);
    w32(cx, grid + GridSurface::kColumnErrors, cleared(4 * arg(cx, 1)));
    w32(cx, grid + GridSurface::kRowErrors, cleared(4 * arg(cx, 2)));
    cx.eax = grid;
    ret(cx);
  });

  // The stage function: the batch's triangles in their vertex colours.
  const uint32_t draw = g.stub([](CpuContext& cx) {
    for (uint32_t cap : {kGlTexture2D, kGlCullFace, kGlBlend}) call_gl(cx, kGlDisableCell, cap);
    call_gl(cx, kGlBeginCell, kGlTriangles);
    const uint32_t n = r32(cx, TessellationBuffer::at(TessellationBuffer::kNumIndexes));
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t index = r32(cx, TessellationBuffer::at(TessellationBuffer::kIndexes) + 4 * k);
      call_gl(cx, kGlColor4ubvCell, TessellationBuffer::at(TessellationBuffer::kVertexColors) + 4 * index);
      call_gl(cx, kGlVertex3fvCell, TessellationBuffer::at(TessellationBuffer::kPositions) + 16 * index);
    }
    call_gl(cx, kGlEndCell);
    ret(cx);
  });
  const uint32_t shader = cleared(ShaderRecord::kSize);
  w32(g.c, shader + ShaderRecord::kStageFunction, draw);
  w32(g.c, shader + ShaderRecord::kNumStages, 1);
  w32(g.c, kSortedShaders, shader);
  g.stub_at(service::kLookUpShader, [&](CpuContext& cx) {
    cx.eax = shader;
    ret(cx);
  });

  // What the loaders read besides the map.
  g.f32(kFloatZero, 0.0f);
  g.f32(kFloatOne, 1.0f);
  g.f32(kColorByteScale, 255.0f);
  g.f32(kByteToFraction, 1.0f / 255.0f);
  g.f32(kHueScale, 6.0f);
  g.f32(kIntensityWeightRed, 0.25f);
  g.f64(kIntensityWeightGreen, 0.5);
  g.f32(kIntensityWeightBlue, 0.25f);
  g.f32(kFloatHalf, 0.5f);
  g.f64(kGridPointTolerance, 0.1);
  g.f32(kPatchSubdivisionScale, 0.25f);
  g.f32(kRampScale, 0.5f);
  g.words(kZeroVector, {0, 0, 0});
  g.words(kSurfaceKindJumpTable, {kPlanarFaceBlock, kPatchBlock, kTriangleSoupBlock, kFlareBlock});
  g.text(kLightmapNameFormat, "*lm%d");
  g.text(kSubmodelNameFormat, "*%i");
  for (uint32_t v : {kLightmapDisplayVariable, kMapOverbrightVariable, kFullbrightVariable, kDefaultShaderOnlyVariable,
                     kNoCullVariable, kFacePlaneCullVariable, kLockNodeMarksVariable, kShowClusterVariable,
                     kNoVisibilityVariable})
    g.set_int(v, 0);
  g.set_int(kPatchSubdivisionVariable, 4);
  g.set_int(kNoPatchesVariable, 1);
  g.set_int(kDrawWorldVariable, 1);
  w32(g.c, kOverbrightBits, 0);
  w32(g.c, kDefaultShader, shader);
  g.call_c<void>(fw::kInitByteOrder<EngineFw>.address);
  g.call_c<void>(kLoadLevelGeometry.address, g.put_text("maps/box.map"));
  ASSERT_EQ(r32(g.c, kWorldPointer), WorldRecord::kAddress);
  ASSERT_EQ(r32(g.c, WorldRecord::kAddress + WorldRecord::kSurfaceCount), 10u);

  // The walk from the room's middle, the view tests answering inside.
  for (uint32_t address : {kTestSurfaceAgainstView.address, kTestBoundsAgainstView.address,
                           kTestSphereAgainstView.address})
    g.stub_at(address, [](CpuContext& cx) {
      cx.eax = kCullInside;
      ret(cx);
    });
  for (uint32_t k = 0; k < 5; ++k) {
    const uint32_t p = kViewCullPlanes + Plane::kSize * k;
    g.f32(p, 1.0f);
    g.f32(p + Plane::kDist, -1000.0f);
    g.call_c<void>(kComputePlaneSignMask.address, p);
  }
  const std::array<float, 3> eye = {-64, 0, 64};
  for (uint32_t k = 0; k < 3; ++k) g.f32(kViewPvsOrigin + 4 * k, eye[k]);
  const uint32_t drawn = cleared(64 * DrawSurface::kSize);
  w32(g.c, kSceneDefinition + SceneDefinition::kSurfaces, drawn);
  w32(g.c, kSceneDefinition + SceneDefinition::kSurfaceCount, 0);
  w32(g.c, kSceneLightArray, cleared(SceneLight::kSize));
  w32(g.c, kSceneLightCountWord, 0);
  w32(g.c, kViewCounter, 1);
  w32(g.c, kViewCluster, 0xffffffffu);
  g.call_c<void>(kAddWorldToView.address);
  const uint32_t queued = r32(g.c, kSceneDefinition + SceneDefinition::kSurfaceCount);
  ASSERT_EQ(queued, 6u) << "leaf 0 (cluster 0): five walls and the soup; no patches";

  // The face handler: the face's points into the batch, coloured by the face's wall.
  const uint32_t table = r32(g.c, WorldRecord::kAddress + WorldRecord::kSurfaces);
  std::map<uint32_t, std::array<uint8_t, 3>> colours;
  const std::array<std::array<uint8_t, 3>, 6> wall_colours = {
      {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {200, 200, 0}, {0, 200, 200}, {200, 0, 200}}};
  for (uint32_t k = 0; k < 6; ++k) colours[r32(g.c, table + SurfaceTableEntry::kSize * k + SurfaceTableEntry::kData)] = wall_colours[k];
  colours[r32(g.c, table + SurfaceTableEntry::kSize * 9 + SurfaceTableEntry::kData)] = {255, 255, 255};
  const uint32_t face_handler = g.stub([&colours](CpuContext& cx) {
    const uint32_t face = arg(cx, 1);
    const uint32_t vertexes = TessellationBuffer::at(TessellationBuffer::kNumVertexes);
    const uint32_t indexes = TessellationBuffer::at(TessellationBuffer::kNumIndexes);
    const uint32_t first = r32(cx, vertexes), first_index = r32(cx, indexes);
    const uint32_t points = r32(cx, face + FaceSurface::kPointCount);
    const std::array<uint8_t, 3> rgb = colours.at(face);
    for (uint32_t p = 0; p < points; ++p) {
      const uint32_t n = first + p;
      for (uint32_t k = 0; k < 3; ++k)
        w32(cx, TessellationBuffer::at(TessellationBuffer::kPositions) + 16 * n + 4 * k,
            r32(cx, face + FaceSurface::kPoints + FacePoint::kSize * p + 4 * k));
      for (uint32_t k = 0; k < 3; ++k) w8(cx, TessellationBuffer::at(TessellationBuffer::kVertexColors) + 4 * n + k, rgb[k]);
      w8(cx, TessellationBuffer::at(TessellationBuffer::kVertexColors) + 4 * n + 3, 255);
    }
    const uint32_t count = r32(cx, face + FaceSurface::kIndexCount);
    const uint32_t list = face + r32(cx, face + FaceSurface::kIndexOffset);
    for (uint32_t i = 0; i < count; ++i)
      w32(cx, TessellationBuffer::at(TessellationBuffer::kIndexes) + 4 * (first_index + i), first + r32(cx, list + 4 * i));
    w32(cx, vertexes, first + points);
    w32(cx, indexes, first_index + count);
    ret(cx);
  });
  const uint32_t nothing = g.stub([](CpuContext& cx) { ret(cx); });
  w32(g.c, 0x4fb260 + 4 * surface_kind::kFace, face_handler);
  for (uint32_t kind : {surface_kind::kGrid, surface_kind::kTriangles, surface_kind::kFlare}) w32(g.c, 0x4fb260 + 4 * kind, nothing);

  // The view command: a 90-degree field along +x from the eye, the world's matrix turning
  // (forward, left, up) into GL's (-z, -x, y).
  const uint32_t list = cleared(2048);
  g.words(list, {3, 0x405});
  const uint32_t view = list + 8;
  w32(g.c, view, 1);
  const uint32_t parameters = view + 484;
  const float near_plane = 4, far_plane = 2048;
  const float projection[16] = {1, 0, 0, 0, 0, 4.0f / 3.0f, 0, 0, 0, 0, -(far_plane + near_plane) / (far_plane - near_plane), -1,
                                0, 0, -2 * far_plane * near_plane / (far_plane - near_plane), 0};
  const float world[16] = {0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, eye[1], -eye[2], eye[0], 1};
  for (uint32_t k = 0; k < 16; ++k) {
    g.f32(parameters + 320 + 4 * k, projection[k]);
    g.f32(parameters + 124 + 60 + 4 * k, world[k]);
  }
  g.words(parameters + 296, {0, 0, static_cast<uint32_t>(kWidth), static_cast<uint32_t>(kHeight)});
  g.f32(parameters + 620, 1.0f);  // clear the colour too
  g.words(view + 1124, {drawn, queued});
  w32(g.c, view + 1132, 4);
  w32(g.c, view + 1136, 0);
  const int presents = rt::g_presented.presents;
  g.call_c<void>(kRunCommandList.address, list);
  ASSERT_EQ(rt::g_presented.presents, presents + 1);

  // The far wall (+x) lies in the other cluster, which this one does not see: black in the middle
  // of the view, the side walls (+y on the left), floor and ceiling around it.
  EXPECT_RGB_NEAR(at(320, 20), 200, 0, 200, 1);   // ceiling
  EXPECT_RGB_NEAR(at(320, 460), 0, 200, 200, 1);  // floor
  EXPECT_RGB_NEAR(at(5, 240), 200, 200, 0, 1);    // the +y wall
  EXPECT_RGB_NEAR(at(635, 240), 0, 0, 200, 1);    // the -y wall
  EXPECT_RGB_NEAR(at(320, 240), 0, 0, 0, 0);
  EXPECT_RGB_NEAR(at(80, 130), 0, 0, 0, 0);       // inside the far wall's outline, near its corner
  EXPECT_RGB_NEAR(at(50, 130), 200, 200, 0, 1);   // just left of it
  EXPECT_RGB_NEAR(at(320, 104), 200, 0, 200, 1);  // above its top edge (row 112)
  EXPECT_RGB_NEAR(at(320, 120), 0, 0, 0, 0);
  g.call_c<void>(kShutdownGL.address);
}

}  // namespace
}  // namespace recomp::engine::testing
