#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/renderer/scene_entities/surfaces.h"
#include "engine/renderer/scene_entities/tests/surfaces_guest.h"

namespace recomp::engine::testing {
namespace {

using TB = TessellationBuffer;

// ---- Room test ----

TEST(BatchRoom, FlushesWhatWouldReachALimit) {
  struct Case {
    const char* what;
    int32_t vertexes, indexes, ask_vertexes, ask_indexes;
    bool flushed;
  };
  const Case cases[] = {
      {"999 and 5999 on an empty batch fit", 0, 0, 999, 5999, false},
      {"nothing asked of a nearly full batch", 999, 5999, 0, 0, false},
      {"600 + 400 vertexes reach the limit", 600, 0, 400, 0, true},
      {"indexes alone", 10, 5990, 1, 10, true},
      {"one short of both", 500, 3000, 499, 2999, false},
  };
  for (const Case& k : cases) {
    SurfaceGuest s;
    s.counts(k.vertexes, k.indexes);
    s.g.call_c<void>(kEnsureBatchRoom.address, k.ask_vertexes, k.ask_indexes);
    if (k.flushed) {
      EXPECT_EQ(s.names(), (std::vector<std::string>{"FlushBatch", "StartBatch"})) << k.what;
      EXPECT_TRUE(s.restarted_same()) << k.what;
      EXPECT_EQ(s.field(TB::kNumVertexes), 0) << k.what;
    } else {
      EXPECT_TRUE(s.calls.empty()) << k.what;
      EXPECT_EQ(s.field(TB::kNumVertexes), k.vertexes) << k.what;
    }
  }
}

TEST(BatchRoom, ARequestNoBatchHoldsIsReportedAfterTheFlush) {
  struct Case {
    int32_t ask_vertexes, ask_indexes;
    uint32_t format, count, limit;
  };
  // Both limits at once report the vertexes only.
  for (const Case& k : {Case{1000, 0, kBatchVertexLimitText, 1000, 1000}, Case{0, 6000, kBatchIndexLimitText, 6000, 6000},
                        Case{1200, 7000, kBatchVertexLimitText, 1200, 1000}}) {
    SurfaceGuest s;
    s.import(renderer_import::kReportError, [](CpuContext& cx) {
      throw std::vector<uint32_t>{arg(cx, 1), arg(cx, 2), arg(cx, 3), arg(cx, 4)};
    });
    std::vector<uint32_t> report;
    try {
      s.g.call_c<void>(kEnsureBatchRoom.address, k.ask_vertexes, k.ask_indexes);
    } catch (const std::vector<uint32_t>& r) {
      report = r;
    }
    EXPECT_EQ(report, (std::vector<uint32_t>{1, k.format, k.count, k.limit}));
    EXPECT_EQ(s.names(), std::vector<std::string>{"FlushBatch"});
  }
}

// ---- Quads ----

class Quads : public ::testing::Test {
 protected:
  SurfaceGuest s;
  uint32_t centre = s.vector({10, 20, 30}), left = s.vector({0, 2, 0}), up = s.vector({0, 0, 3});
  uint32_t color = s.g.alloc(4);

  Quads() { s.set(color, 0x80402010); }
  void quad(float s1 = 0.25f, float t1 = 0.5f, float s2 = 0.75f, float t2 = 1.0f) {
    call_c<void, kAddBatchQuad>(s.c, centre, left, up, color, s1, t1, s2, t2);
  }
};

TEST_F(Quads, CornersCoordinatesAndIndexesFollowTheViewAxes) {
  s.counts(7, 12);
  s.g.f32(SurfaceGuest::at(TB::kPositions) + 16 * 8 + 12, 42.0f);  // fourth floats are not ours
  s.g.f32(SurfaceGuest::at(TB::kNormals) + 16 * 9 + 12, -5.0f);
  quad();
  EXPECT_EQ(s.position(7), (std::vector<float>{10, 22, 33}));  // upper left
  EXPECT_EQ(s.position(8), (std::vector<float>{10, 18, 33}));
  EXPECT_EQ(s.position(9), (std::vector<float>{10, 18, 27}));
  EXPECT_EQ(s.position(10), (std::vector<float>{10, 22, 27}));
  EXPECT_EQ(s.coords(7), (std::vector<float>{0.25f, 0.5f, 0.25f, 0.5f}));
  EXPECT_EQ(s.coords(8), (std::vector<float>{0.75f, 0.5f, 0.75f, 0.5f}));
  EXPECT_EQ(s.coords(9), (std::vector<float>{0.75f, 1.0f, 0.75f, 1.0f}));
  EXPECT_EQ(s.coords(10), (std::vector<float>{0.25f, 1.0f, 0.25f, 1.0f}));
  EXPECT_EQ(s.indexes(12, 6), (std::vector<uint32_t>{7, 8, 10, 10, 8, 9}));
  for (int32_t v = 7; v < 11; ++v) {
    EXPECT_EQ(s.normal(v), (std::vector<float>{-1, 0, 0})) << v;
    EXPECT_EQ(s.rgba(v), 0x80402010u) << v;
  }
  EXPECT_EQ(s.f(SurfaceGuest::at(TB::kPositions) + 16 * 8 + 12), 42.0f);
  EXPECT_EQ(s.f(SurfaceGuest::at(TB::kNormals) + 16 * 9 + 12), -5.0f);
  EXPECT_EQ(s.field(TB::kNumVertexes), 11);
  EXPECT_EQ(s.field(TB::kNumIndexes), 18);
  EXPECT_EQ(s.field(TB::kVertexColorsSet), 1);
  EXPECT_TRUE(s.calls.empty());
}

TEST_F(Quads, AFullBatchIsRestartedFirst) {
  struct Case {
    int32_t vertexes, indexes;
    bool flushed;
  };
  for (const Case& k : {Case{995, 0, false}, Case{996, 0, true}, Case{0, 5993, false}, Case{0, 5994, true}}) {
    s.calls.clear();
    s.counts(k.vertexes, k.indexes);
    quad();
    EXPECT_EQ(!s.calls.empty(), k.flushed) << k.vertexes << " " << k.indexes;
    EXPECT_TRUE(s.restarted_same());
    const int32_t base = k.flushed ? 0 : k.vertexes;
    EXPECT_EQ(s.field(TB::kNumVertexes), base + 4);
    EXPECT_EQ(s.indexes(k.flushed ? 0 : k.indexes, 1), std::vector<uint32_t>{static_cast<uint32_t>(base)});
  }
}

TEST_F(Quads, UnitCoordinatesRunAroundTheCorners) {
  call_c<void, kAddBatchQuadUnitTexCoords>(s.c, centre, left, up, color);
  const std::vector<std::vector<float>> want = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int32_t v = 0; v < 4; ++v) EXPECT_EQ(s.coords(v), (std::vector<float>{want[v][0], want[v][1], want[v][0], want[v][1]}));
}

}  // namespace
}  // namespace recomp::engine::testing
