// Level loading: whole map files written by the map writer, the header and name rules, the shader
// and plane lumps, lightmaps and their colour rules, visibility rows and the light grid, and the
// damaged files that are refused before anything is written outside an array.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "engine/renderer/images/images.h"
#include "engine/renderer/world/tests/load_guest.h"
#include "engine/utilities/maths/maths.h"

namespace recomp::engine::testing {
namespace {

float word_float(LoadGuest& t, uint32_t address) { return t.f(address); }

std::vector<std::string> expected_box_log(const MapWriter& m) {
  auto read = [&](uint32_t k) {
    const auto [offset, length] = m.entry(k);
    return std::vector<std::string>{"seek " + std::to_string(offset), "read " + std::to_string(length)};
  };
  auto len = [&](uint32_t k) { return std::to_string(m.entry(k).second); };
  std::vector<std::string> out = {"open maps/box.map", "read 172"};
  auto add = [&](std::vector<std::string> v) { out.insert(out.end(), v.begin(), v.end()); };
  add(read(0));
  add(read(1));
  add(read(2));
  out.push_back("submit");
  add(read(3));
  add(read(4));
  add(read(5));
  out.push_back("surfaces " + len(3) + " " + len(4) + " " + len(5));
  add(read(7));
  out.push_back("leaf surfaces " + len(7));
  add(read(8));
  add(read(9));
  out.push_back("nodes " + len(9) + " " + len(8));
  add(read(10));
  add(read(11));
  add(read(12));
  out.push_back("fogs " + len(12) + " " + len(11) + " " + len(10));
  add(read(13));
  out.push_back("submodels " + len(13));
  for (uint32_t k : {15u, 16u, 17u, 18u}) add(read(k));
  out.push_back("parse");
  out.push_back("close");
  return out;
}

TEST(MapWriterFiles, BoxRoomHoldsWhatItSays) {
  const MapWriter m = box_room();
  const std::vector<std::tuple<uint32_t, size_t, int32_t>> lumps = {
      {0, 76, BoxRoom::kShaders},       {1, 16, BoxRoom::kPlanes},    {2, 49152, BoxRoom::kLightmaps},
      {3, 108, BoxRoom::kSurfaces},     {4, 44, BoxRoom::kVertexes},  {5, 4, BoxRoom::kIndexes},
      {7, 4, BoxRoom::kLeafSurfaces},   {8, 48, BoxRoom::kLeaves},    {9, 36, BoxRoom::kNodes},
      {12, 72, BoxRoom::kFogs},         {13, 40, BoxRoom::kSubmodels}, {16, 8, BoxRoom::kGridPoints},
      {17, 56, BoxRoom::kLights}};
  for (const auto& [lump, size, count] : lumps) EXPECT_EQ(m.lumps[lump].size(), size * count) << lump;
  const MapBytes file = m.bytes();
  for (uint32_t k = 0; k < MapWriter::kLumpCount; ++k) {
    const auto [offset, length] = m.entry(k);
    ASSERT_LE(static_cast<size_t>(offset + length), file.size()) << k;
    EXPECT_TRUE(std::equal(m.lumps[k].begin(), m.lumps[k].end(), file.begin() + offset)) << k;
  }
}

TEST(LevelLoad, BoxRoomFillsTheWorldRecord) {
  LoadGuest t;
  const MapWriter m = box_room();
  t.set(kLoadClearedWord, 5);
  t.set(kDrawSurfaceCount, 6);
  const int32_t file_blocks = t.g.file_blocks();
  t.load_map(m);

  EXPECT_EQ(t.log, expected_box_log(m));
  EXPECT_EQ(t.word(kWorldPointer), kWorld);
  EXPECT_TRUE(t.pointer_set_at_parse);
  EXPECT_EQ(t.g.file_blocks(), file_blocks) << "every lump buffer freed";
  EXPECT_EQ(t.word(kWorld + 128), 0u);
  EXPECT_EQ(t.word(kWorld + 256), 0u);
  EXPECT_EQ(t.word(kWorldMapLoaded), 1u);
  EXPECT_EQ(t.word(kLoadClearedWord), 0u);
  EXPECT_EQ(t.word(kDrawSurfaceCount), 0u);
  EXPECT_EQ(t.g.text_at(kWorld + WorldRecord::kName), "maps/box.map");
  EXPECT_EQ(t.g.text_at(kWorld + WorldRecord::kBaseName), "box");
  EXPECT_NEAR(word_float(t, kGlobalLightDirection + 0), 0.45 / 1.05, 1e-6);
  EXPECT_NEAR(word_float(t, kGlobalLightDirection + 4), 0.3 / 1.05, 1e-6);
  EXPECT_NEAR(word_float(t, kGlobalLightDirection + 8), 0.9 / 1.05, 1e-6);

  // Shader entries byte for byte; planes with room for twice as many.
  EXPECT_EQ(t.world(WorldRecord::kShaderEntryCount), uint32_t(BoxRoom::kShaders));
  EXPECT_EQ(t.bytes(t.world(WorldRecord::kShaderEntries), 3 * 76), m.lumps[0]);
  EXPECT_EQ(t.world(WorldRecord::kPlaneCount), uint32_t(BoxRoom::kPlanes));
  EXPECT_NE(std::find(t.level_sizes.begin(), t.level_sizes.end(), uint32_t(BoxRoom::kPlanes * 40)),
            t.level_sizes.end());
  const uint32_t plane1 = t.world(WorldRecord::kPlanes) + Plane::kSize;
  EXPECT_EQ(word_float(t, plane1 + Plane::kNormal), -1.0f);
  EXPECT_EQ(word_float(t, plane1 + Plane::kDist), -256.0f);

  // The other lumps reach their loaders as written.
  EXPECT_EQ(t.handed["surfaces"][0].bytes, m.lumps[3]);
  EXPECT_EQ(t.handed["surfaces"][1].bytes, m.lumps[4]);
  EXPECT_EQ(t.handed["surfaces"][2].bytes, m.lumps[5]);
  EXPECT_EQ(t.handed["leaf surfaces"][0].bytes, m.lumps[7]);
  EXPECT_EQ(t.handed["nodes"][0].bytes, m.lumps[9]);
  EXPECT_EQ(t.handed["nodes"][1].bytes, m.lumps[8]);
  EXPECT_EQ(t.handed["fogs"][0].bytes, m.lumps[12]);
  EXPECT_EQ(t.handed["fogs"][1].bytes, m.lumps[11]);
  EXPECT_EQ(t.handed["fogs"][2].bytes, m.lumps[10]);
  EXPECT_EQ(t.handed["submodels"][0].bytes, m.lumps[13]);

  // Lightmaps: two images, texels through the shift (equal overbright: unchanged), alpha 255.
  EXPECT_EQ(t.word(kLightmapCount), 2u);
  ASSERT_EQ(t.uploads.size(), 2u);
  EXPECT_EQ(t.g.text_at(t.word(kLightmapImages)), "*lm0");
  EXPECT_EQ(t.g.text_at(t.word(kLightmapImages + 4)), "*lm1");
  EXPECT_EQ(t.word(t.word(kLightmapImages) + ImageRecord::kWrapMode), 0x2900u);
  EXPECT_EQ(MapBytes(t.uploads[0].begin(), t.uploads[0].begin() + 8), (MapBytes{40, 80, 120, 255, 40, 80, 120, 255}));
  EXPECT_EQ(MapBytes(t.uploads[1].end() - 4, t.uploads[1].end()), (MapBytes{200, 100, 50, 255}));

  // Visibility: the lump's rows copied, an all-visible row for the two clusters.
  EXPECT_EQ(t.world(WorldRecord::kClusterCount), 2u);
  EXPECT_EQ(t.world(WorldRecord::kClusterBytes), 1u);
  EXPECT_EQ(t.bytes(t.world(WorldRecord::kVisibility), 2), (MapBytes{1, 2}));
  EXPECT_EQ(t.bytes(t.world(WorldRecord::kNoVisibility), 64), MapBytes(64, 0xff));

  // The light grid over submodel 0.
  for (uint32_t j = 0; j < 3; ++j) {
    EXPECT_EQ(word_float(t, kWorld + WorldRecord::kLightGridOrigin + 4 * j), (std::array{-192.0f, -192.0f, 0.0f}[j]));
    EXPECT_EQ(t.world(WorldRecord::kLightGridBounds + 4 * j), (std::array{3u, 3u, 1u}[j]));
    EXPECT_EQ(word_float(t, kWorld + WorldRecord::kLightGridSize + 4 * j), (std::array{192.0f, 192.0f, 320.0f}[j]));
  }
  EXPECT_EQ(word_float(t, kWorld + WorldRecord::kLightGridInverseSize), 1.0f / 192.0f);
  EXPECT_EQ(word_float(t, kWorld + WorldRecord::kLightGridInverseSize + 8), 0.003125f);
  EXPECT_EQ(t.bytes(t.world(WorldRecord::kLightGridData), 72), m.lumps[16]);

  // Lights tied to their leaves (after the one inner node) and the leaves' lists.
  EXPECT_EQ(t.word(kMapLightCount), 3u);
  EXPECT_EQ(word_float(t, kMapLights + MapLight::kOrigin), -128.0f);
  EXPECT_EQ(word_float(t, kMapLights + MapLight::kColor + 4), 0.5f);
  EXPECT_EQ(word_float(t, kMapLights + MapLight::kIntensity), 300.0f);
  EXPECT_EQ(t.word(kMapLights + MapLight::kLeaf), t.node(1));
  EXPECT_EQ(t.word(kMapLights + MapLight::kWordA), 1u);
  EXPECT_EQ(t.word(kMapLights + MapLight::kWordB), 2u);
  EXPECT_EQ(word_float(t, kMapLights + MapLight::kValue), 0.5f);
  EXPECT_EQ(word_float(t, kMapLights + MapLight::kVector + 8), -1.0f);
  EXPECT_EQ(t.word(kMapLights + MapLight::kSize + MapLight::kLeaf), t.node(2));
  for (int32_t leaf = 0; leaf < 2; ++leaf) {
    const uint32_t node = t.node(1 + leaf);
    ASSERT_EQ(t.word(node + WorldNode::kLightCount), 2u);
    const uint32_t list = t.word(node + WorldNode::kLights);
    EXPECT_EQ(t.word(list), kMapLights + MapLight::kSize * static_cast<uint32_t>(leaf));
    EXPECT_EQ(t.word(list + 4), kMapLights + 2 * MapLight::kSize);
  }
}

struct NameCase {
  std::string name;
  std::string stored;
  std::string base;
};

TEST(LevelLoad, NamesAreCutAndStripped) {
  const std::string long_name = "maps/" + std::string(70, 'a') + ".map";
  const std::vector<NameCase> cases = {
      {"maps/box.map", "maps/box.map", "box"},
      {"box.map", "box.map", "box"},
      {"a/b/c.d.e", "a/b/c.d.e", "c"},
      {long_name, long_name.substr(0, 63), std::string(58, 'a')},
  };
  for (const NameCase& k : cases) {
    LoadGuest t;
    MapWriter m;
    m.ident = 0xdeadbeef;  // never tested
    t.load_map(m, k.name);
    EXPECT_EQ(t.log.front(), "open " + k.name) << k.name;
    EXPECT_EQ(t.g.text_at(kWorld + WorldRecord::kName), k.stored) << k.name;
    EXPECT_EQ(t.g.text_at(kWorld + WorldRecord::kBaseName), k.base) << k.name;
    EXPECT_EQ(t.word(kWorldPointer), kWorld);
  }
}

TEST(LevelLoad, RefusedHeadersLoadNothing) {
  LoadGuest t;
  MapWriter m = box_room();
  m.version = 11;
  t.set(kWorldPointer, kWorld);
  t.failed_load(m);
  EXPECT_EQ(t.report->format, kMapVersionFormat);
  EXPECT_EQ(t.g.text_at(t.report->args[0]), "maps/box.map");
  EXPECT_EQ(t.report->args[1], 11u);
  EXPECT_EQ(t.report->args[2], 12u);
  EXPECT_EQ(t.log, (std::vector<std::string>{"open maps/box.map", "read 172"}));
  EXPECT_EQ(t.word(kWorldPointer), 0u);

  t.report.reset();
  t.g.trace_of([&] { t.load("maps/missing.map"); });
  ASSERT_TRUE(t.report.has_value());
  EXPECT_EQ(t.report->format, kMapOpenFailedFormat);
  EXPECT_EQ(t.g.text_at(t.report->args[0]), "maps/missing.map");
}

TEST(LevelLoad, EmptyLumpsAreNotReadButReachTheirLoaders) {
  LoadGuest t;
  t.load_map(MapWriter{});
  EXPECT_EQ(t.log, (std::vector<std::string>{"open maps/box.map", "read 172", "surfaces 0 0 0", "leaf surfaces 0",
                                             "nodes 0 0", "fogs 0 0 0", "submodels 0", "parse", "close"}));
  for (const auto& [name, lumps] : t.handed)
    for (const auto& lump : lumps) EXPECT_EQ(lump.buffer, 0u) << name;
  EXPECT_EQ(t.world(WorldRecord::kShaderEntryCount), 0u);
  EXPECT_EQ(t.world(WorldRecord::kPlaneCount), 0u);
  EXPECT_EQ(t.word(kLightmapCount), 0u);
  EXPECT_EQ(t.world(WorldRecord::kVisibility), 0u);
  EXPECT_EQ(t.word(kMapLightCount), 0u);
  // Without submodel 0 there are no bounds for a grid: the size warning, no grid.
  EXPECT_EQ(t.world(WorldRecord::kLightGridData), 0u);
  EXPECT_EQ(t.printed(), std::vector<uint32_t>{kLightGridSizeWarning});
  EXPECT_EQ(t.word(kWorldPointer), kWorld);
}

TEST(LevelLoad, UnreadLumpsMayHoldAnything) {
  LoadGuest t;
  MapWriter m = box_room();
  m.lumps[6] = {1, 2, 3};
  m.lumps[14] = MapBytes(100, 0xee);
  m.entry_override[19] = {-5, 1 << 30};
  t.load_map(m);
  EXPECT_EQ(t.word(kWorldPointer), kWorld);
  for (uint32_t k : {6u, 14u})
    EXPECT_EQ(std::count(t.log.begin(), t.log.end(), "seek " + std::to_string(m.entry(k).first)), 0) << k;
}

TEST(LevelLoad, ASecondLoadReplacesTheFirst) {
  LoadGuest t;
  t.load_map(box_room());
  const size_t first_allocations = t.level_sizes.size();
  MapWriter other;
  other.shader("only");
  t.load_map(other, "maps/other.map");
  EXPECT_EQ(t.g.text_at(kWorld + WorldRecord::kName), "maps/other.map");
  EXPECT_EQ(t.g.text_at(kWorld + WorldRecord::kBaseName), "other");
  EXPECT_EQ(t.world(WorldRecord::kShaderEntryCount), 1u);
  for (uint32_t field : {WorldRecord::kPlaneCount, WorldRecord::kClusterCount, WorldRecord::kClusterBytes,
                         WorldRecord::kVisibility, WorldRecord::kLightGridData, WorldRecord::kSubmodels,
                         WorldRecord::kFogCount, WorldRecord::kSurfaceCount})
    EXPECT_EQ(t.world(field), 0u) << field;
  EXPECT_EQ(t.word(kLightmapCount), 0u);
  EXPECT_EQ(t.word(kMapLightCount), 0u);
  EXPECT_GT(t.level_sizes.size(), first_allocations);  // nothing of the first level is freed here
}

struct LumpSizeCase {
  uint32_t lump;
  size_t bytes;
  bool refused;
  uint32_t count;
};

TEST(LevelLoad, ShaderAndPlaneLumpSizes) {
  const std::vector<LumpSizeCase> cases = {
      {0, 152, false, 2}, {0, 150, true, 0}, {1, 40, true, 0}, {1, 48, false, 3}, {1, 0, false, 0}};
  for (const LumpSizeCase& k : cases) {
    LoadGuest t;
    MapWriter m;
    for (size_t b = 0; b < k.bytes; ++b) m.lumps[k.lump].push_back(static_cast<uint8_t>(k.lump == 0 ? b : 0));
    if (k.refused) {
      t.failed_load(m);
      EXPECT_EQ(t.report->format, kLumpSizeText) << k.bytes;
      EXPECT_EQ(t.report->args[0], kWorld + WorldRecord::kName);
      continue;
    }
    t.load_map(m);
    if (k.lump == 0) {
      EXPECT_EQ(t.world(WorldRecord::kShaderEntryCount), k.count);
      EXPECT_EQ(t.bytes(t.world(WorldRecord::kShaderEntries), static_cast<uint32_t>(k.bytes)), m.lumps[0]);
    } else {
      EXPECT_EQ(t.world(WorldRecord::kPlaneCount), k.count);
      EXPECT_EQ(t.level_sizes[1], 40 * k.count) << "shader entries first, then the planes";
    }
  }
}

struct PlaneCase {
  std::array<float, 3> normal;
  uint8_t type;
  uint8_t sign_bits;
};

TEST(LevelLoad, PlaneTypesAndSignBits) {
  const std::vector<PlaneCase> cases = {{{0, 0, -1}, 3, 4}, {{1, 0, 0}, 0, 0},       {{0, 1, 0}, 1, 0},
                                        {{0, 0, 1}, 2, 0},  {{-0.6f, -0.8f, 0}, 3, 3}, {{-0.0f, 0, 1}, 2, 0}};
  LoadGuest t;
  MapWriter m;
  for (const PlaneCase& k : cases) m.plane(k.normal[0], k.normal[1], k.normal[2], 8);
  t.load_map(m);
  for (size_t i = 0; i < cases.size(); ++i) {
    const uint32_t plane = t.world(WorldRecord::kPlanes) + Plane::kSize * static_cast<uint32_t>(i);
    EXPECT_EQ(r8(t.c, plane + Plane::kType), cases[i].type) << i;
    EXPECT_EQ(r8(t.c, plane + Plane::kSignBits), cases[i].sign_bits) << i;
    EXPECT_EQ(r16(t.c, plane + 18), 0) << i;
    EXPECT_EQ(word_float(t, plane + Plane::kDist), 8.0f);
  }
}

TEST(Lightmaps, CountIgnoresAPartialLightmap) {
  LoadGuest t;
  MapWriter m;
  m.lumps[2].assign(3 * 49152 + 100, 7);
  t.load_map(m);
  EXPECT_EQ(t.word(kLightmapCount), 3u);
  EXPECT_EQ(t.uploads.size(), 3u);
  EXPECT_EQ(t.g.text_at(t.word(kLightmapImages + 8)), "*lm2");
}

TEST(Lightmaps, NoImagesWithVertexLightOrHardwareFour) {
  for (bool vertex_light : {true, false}) {
    LoadGuest t;
    if (vertex_light)
      t.variable(kVertexLightVariable, 1);
    else
      t.set(kHardwareType, 4);
    t.set(kLightmapImages, 0x1234);
    t.load_map(box_room());
    EXPECT_EQ(t.word(kLightmapCount), 2u);
    EXPECT_TRUE(t.uploads.empty());
    EXPECT_EQ(t.word(kLightmapImages), 0x1234u);
  }
}

TEST(Lightmaps, FalseColourOfABlackLightmap) {
  LoadGuest t;
  t.variable(kLightmapDisplayVariable, 2);
  MapWriter m;
  m.lightmap(0, 0, 0);
  t.load_map(m);
  ASSERT_EQ(t.uploads.size(), 1u);
  for (size_t k = 0; k < t.uploads[0].size(); k += 4)
    ASSERT_EQ(MapBytes(t.uploads[0].begin() + k, t.uploads[0].begin() + k + 4), (MapBytes{127, 0, 0, 255})) << k;
  ASSERT_FALSE(t.prints.empty());
  ASSERT_EQ(t.printed().front(), kBrightestLightmapFormat);
  EXPECT_EQ(t.prints.front(), (Print{0, kBrightestLightmapFormat, {0}}));
}

TEST(Lightmaps, FalseColourBrightestValue) {
  // Intensity 0.25 r + 0.5 g + 0.25 b of (0, 102, 0) is 51: v = 0.2, printed as 51 (0.2 x 255).
  LoadGuest t;
  t.variable(kLightmapDisplayVariable, 2);
  MapWriter m;
  m.lightmap([](uint32_t k) { return std::array<uint8_t, 3>{0, static_cast<uint8_t>(k == 5 ? 102 : 0), 0}; });
  t.load_map(m);
  ASSERT_FALSE(t.prints.empty());
  ASSERT_EQ(t.printed().front(), kBrightestLightmapFormat);
  EXPECT_EQ(t.prints.front().args[0], 51u);
}

struct ShiftCase {
  int32_t map_bits, display_bits;
  std::array<uint8_t, 4> in, out;
};

TEST(Lightmaps, ShiftLightingColor) {
  const std::vector<ShiftCase> cases = {
      {2, 1, {100, 50, 25, 9}, {200, 100, 50, 9}},
      {2, 1, {200, 100, 50, 9}, {255, 127, 63, 9}},  // scaled by 255 / 400
      {1, 1, {200, 100, 50, 7}, {200, 100, 50, 7}},
      {3, 1, {255, 0, 64, 1}, {255, 0, 64, 1}},      // (1020, 0, 256) scaled back
      {0, 1, {1, 1, 1, 5}, {0, 0, 0, 5}},            // a shift of 31: negative words, no scaling
  };
  for (const ShiftCase& k : cases) {
    LoadGuest t;
    t.set_overbright(k.map_bits, k.display_bits);
    const uint32_t in = t.g.alloc(8), out = t.g.alloc(8);
    std::memcpy(guest_span(t.c, in, 4), k.in.data(), 4);
    t.g.call_c<void>(static_cast<uint32_t>(kShiftLightingColor.address), in, out);
    EXPECT_EQ(t.bytes(out, 4), MapBytes(k.out.begin(), k.out.end())) << int(k.in[0]) << " shift " << k.map_bits;
    t.g.call_c<void>(static_cast<uint32_t>(kShiftLightingColor.address), in, in);  // in place
    EXPECT_EQ(t.bytes(in, 4), MapBytes(k.out.begin(), k.out.end()));
  }
}

TEST(Lightmaps, HsvToRgbSextants) {
  // Saturation 0.5, value 1, a quarter into the sextant: p 0.5, q 0.875, t 0.625.
  const std::array<std::array<float, 3>, 6> rows = {{{1, 0.625f, 0.5f},
                                                      {0.875f, 1, 0.5f},
                                                      {0.5f, 1, 0.625f},
                                                      {0.5f, 0.875f, 1},
                                                      {0.625f, 0.5f, 1},
                                                      {1, 0.5f, 0.875f}}};
  LoadGuest t;
  const uint32_t out = t.g.alloc(12);
  for (int i = 0; i < 6; ++i) {
    t.g.call_c<void>(static_cast<uint32_t>(kHsvToRgb.address), (i + 0.25f) / 6.0f, 0.5f, 1.0f, out);
    for (uint32_t k = 0; k < 3; ++k) EXPECT_NEAR(t.f(out + 4 * k), rows[i][k], 1e-6) << i << " " << k;
  }
  for (float hue : {-0.1f, 1.0f, 2.0f}) {  // sextants -1, 6 and 12 leave the output alone
    for (uint32_t k = 0; k < 3; ++k) t.g.f32(out + 4 * k, 9.0f);
    t.g.call_c<void>(static_cast<uint32_t>(kHsvToRgb.address), hue, 0.5f, 1.0f, out);
    for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(t.f(out + 4 * k), 9.0f) << hue;
  }
}

TEST(Visibility, AllVisibleRowFromTheLeafClusterCount) {
  const std::vector<std::pair<int32_t, uint32_t>> cases = {{0, 0}, {1, 64}, {64, 64}, {65, 128}};
  for (const auto& [clusters, bytes] : cases) {
    LoadGuest t;
    t.set(kWorld + WorldRecord::kClusterCount, static_cast<uint32_t>(clusters));
    t.g.call_c<void>(static_cast<uint32_t>(kLoadVisibility.address), t.lump({}));
    ASSERT_EQ(t.level_sizes, std::vector<uint32_t>{bytes}) << clusters;
    EXPECT_EQ(t.bytes(t.world(WorldRecord::kNoVisibility), bytes), MapBytes(bytes, 0xff));
    EXPECT_EQ(t.world(WorldRecord::kVisibility), 0u);
    EXPECT_EQ(t.world(WorldRecord::kClusterBytes), 0u);
    EXPECT_EQ(t.world(WorldRecord::kClusterCount), static_cast<uint32_t>(clusters));
  }
}

TEST(Visibility, CollisionRowsAreAdoptedNotCopied) {
  MapWriter m;
  m.visibility(3, 1, {1, 2, 4});
  LoadGuest t;
  EXPECT_EQ(t.g.call_c<uint32_t>(static_cast<uint32_t>(kSetExternalVisData.address), 0u), 0u);
  t.g.call_c<void>(static_cast<uint32_t>(kLoadVisibility.address), t.lump(m.lumps[15]));
  EXPECT_EQ(t.world(WorldRecord::kClusterCount), 3u);
  EXPECT_EQ(t.bytes(t.world(WorldRecord::kVisibility), 3), (MapBytes{1, 2, 4}));
  EXPECT_EQ(t.level_sizes, (std::vector<uint32_t>{0, 3}));

  t.level_sizes.clear();
  EXPECT_EQ(t.g.call_c<uint32_t>(static_cast<uint32_t>(kSetExternalVisData.address), 0x123400u), 0x123400u);
  t.g.call_c<void>(static_cast<uint32_t>(kLoadVisibility.address), t.lump(m.lumps[15]));
  EXPECT_EQ(t.world(WorldRecord::kVisibility), 0x123400u);
  EXPECT_EQ(t.level_sizes.size(), 1u) << "only the all-visible row";

  t.set(kWorld + WorldRecord::kVisibility, 0);
  t.g.call_c<void>(static_cast<uint32_t>(kLoadVisibility.address), t.lump({}));
  EXPECT_EQ(t.world(WorldRecord::kVisibility), 0u) << "an empty lump does not take the rows";
  EXPECT_EQ(t.word(kExternalVisData), 0x123400u);
}

TEST(Visibility, RowsPastTheLumpAreRefused) {
  MapWriter a, b, c;
  a.visibility(3, 1, {1, 2});       // 8 + 3 > 10
  b.visibility(-1, 1, {1});         // a negative count
  c.visibility(2, 0x40000000, {});  // a product that wrapped to 0 in 32 bits
  for (const MapBytes& lump : {a.lumps[15], b.lumps[15], c.lumps[15], MapBytes{1, 0, 0, 0}}) {
    LoadGuest t;
    const std::string trace = t.g.trace_of(
        [&] { t.g.call_c<void>(static_cast<uint32_t>(kLoadVisibility.address), t.lump(lump)); });
    ASSERT_TRUE(t.report.has_value()) << lump.size();
    EXPECT_EQ(t.report->format, kLumpSizeText);
    EXPECT_NE(trace.find("LoadVisibility"), std::string::npos);
    EXPECT_EQ(t.world(WorldRecord::kVisibility), 0u);
  }
}

struct GridCase {
  std::array<float, 3> mins, maxs;
  std::array<float, 3> origin;
  std::array<int32_t, 3> points;
};

TEST(LightGrid, BoundsFromSubmodelZero) {
  const std::vector<GridCase> cases = {
      {{-100, -100, -50}, {500, 300, 700}, {0, 0, 0}, {3, 2, 3}},
      {{-192, 0, 0}, {191, 0, 0}, {-192, 0, 0}, {2, 1, 1}},
  };
  for (const GridCase& k : cases) {
    LoadGuest t;
    const uint32_t sub = t.level_block(Submodel::kSize);
    for (uint32_t j = 0; j < 3; ++j) {
      t.g.f32(sub + Submodel::kMins + 4 * j, k.mins[j]);
      t.g.f32(sub + Submodel::kMaxs + 4 * j, k.maxs[j]);
    }
    t.set(kWorld + WorldRecord::kSubmodels, sub);
    const int32_t count = k.points[0] * k.points[1] * k.points[2];
    for (int32_t extra : {0, 1}) {
      t.prints.clear();
      t.g.call_c<void>(static_cast<uint32_t>(kLoadLightGrid.address),
                       t.lump(MapBytes(8 * static_cast<size_t>(count + extra), 3)));
      for (uint32_t j = 0; j < 3; ++j) {
        EXPECT_EQ(t.f(kWorld + WorldRecord::kLightGridOrigin + 4 * j), k.origin[j]) << j;
        EXPECT_EQ(static_cast<int32_t>(t.world(WorldRecord::kLightGridBounds + 4 * j)), k.points[j]) << j;
      }
      if (extra == 0) {
        EXPECT_NE(t.world(WorldRecord::kLightGridData), 0u);
        EXPECT_TRUE(t.prints.empty());
      } else {
        EXPECT_EQ(t.world(WorldRecord::kLightGridData), 0u);
        EXPECT_EQ(t.printed(), std::vector<uint32_t>{kLightGridSizeWarning});
        EXPECT_EQ(t.prints[0].level, 2);
      }
    }
  }
}

TEST(LightGrid, PointsAreColourShifted) {
  LoadGuest t;
  t.set_overbright(2, 1);
  const uint32_t sub = t.level_block(Submodel::kSize);  // one point: all bounds 0
  t.set(kWorld + WorldRecord::kSubmodels, sub);
  t.g.call_c<void>(static_cast<uint32_t>(kLoadLightGrid.address), t.lump({10, 20, 30, 40, 50, 60, 70, 80}));
  EXPECT_EQ(t.bytes(t.world(WorldRecord::kLightGridData), 8), (MapBytes{20, 40, 60, 80, 100, 120, 70, 80}));
}

TEST(LightGrid, NoSubmodelNoGrid) {
  LoadGuest t;
  t.set(kWorld + WorldRecord::kLightGridData, 0x5555);
  const std::string trace = t.g.trace_of(
      [&] { t.g.call_c<void>(static_cast<uint32_t>(kLoadLightGrid.address), t.lump(MapBytes(8, 0))); });
  EXPECT_NE(trace.find("no submodel 0"), std::string::npos);
  EXPECT_EQ(t.world(WorldRecord::kLightGridData), 0u);
  EXPECT_EQ(t.printed(), std::vector<uint32_t>{kLightGridSizeWarning});
}

TEST(LevelLoad, ASeekFailureIsReported) {
  LoadGuest t;
  t.seek_answer = 1;
  t.g.text(kLumpSeekFailedText, "seek failed");
  MapWriter m;
  m.shader("one");
  t.files["maps/box.map"] = m.bytes();
  const Reported r = t.g.report_of([&] { t.load("maps/box.map"); });
  EXPECT_EQ(r.text, "seek failed");
  EXPECT_EQ(t.word(kWorldPointer), 0u);
}

TEST(LevelLoad, FreeLumpReleasesOnlyARecordWithABuffer) {
  LoadGuest t;
  const int32_t blocks = t.g.file_blocks();
  const uint32_t empty = t.g.alloc(LumpData::kSize);
  t.g.words(empty, {0, 5});
  t.g.call_c<void>(static_cast<uint32_t>(kFreeLump.address), empty);
  EXPECT_EQ(t.word(empty + LumpData::kLength), 5u) << "a record without a buffer is left as it is";

  const uint32_t held = t.g.alloc(LumpData::kSize);
  t.g.words(held, {t.g.call_c<uint32_t>(static_cast<uint32_t>(kAllocateFileMemory.address), 16u), 16});
  EXPECT_EQ(t.g.file_blocks(), blocks + 1);
  t.g.call_c<void>(static_cast<uint32_t>(kFreeLump.address), held);
  EXPECT_EQ(t.g.file_blocks(), blocks);
  EXPECT_EQ(t.word(held + LumpData::kBuffer), 0u);
  EXPECT_EQ(t.word(held + LumpData::kLength), 0u);
}

// Damaged files: each refused with the lump report naming the map, before anything is written
// outside an array.
struct DamageCase {
  std::string what;
  std::function<void(MapWriter&)> damage;
  std::string note;
};

TEST(LevelLoad, DamagedMapsAreRefused) {
  const std::vector<DamageCase> cases = {
      {"a lump past the end", [](MapWriter& m) { m.entry_override[3] = {m.entry(3).first, 108 * 200}; },
       "outside the map file"},
      {"a negative length", [](MapWriter& m) { m.entry_override[5] = {m.entry(5).first, -4}; },
       "outside the map file"},
      {"a negative offset", [](MapWriter& m) { m.entry_override[17] = {-56, 56}; }, "outside the map file"},
      {"257 lightmaps", [](MapWriter& m) { m.lumps[2].assign(257 * 49152, 1); }, "more than 256 lightmaps"},
      {"a visibility head larger than its lump", [](MapWriter& m) { m.visibility(4, 1, {1, 2}); },
       "visibility rows past"},
      {"a light's leaf out of range",
       [](MapWriter& m) {
         m.lumps[17].clear();
         m.light({.leaf = 2});
       },
       "not a leaf"},
      {"a negative light leaf",
       [](MapWriter& m) {
         m.lumps[17].clear();
         m.light({.leaf = -1});
       },
       "not a leaf"},
      {"a light number out of range",
       [](MapWriter& m) {
         m.lumps[18].clear();
         m.leaf_lights({0, 3, -1, -1});
       },
       "not loaded"},
      {"more lists than leaves",
       [](MapWriter& m) {
         m.lumps[18].clear();
         m.leaf_lights({-1, -1, 0, -1});
       },
       "more light lists than leaves"},
      {"a last list without its end",
       [](MapWriter& m) {
         m.lumps[18].clear();
         m.leaf_lights({0, -1, 1});
       },
       "without its end"},
  };
  for (const DamageCase& k : cases) {
    LoadGuest t;
    MapWriter m = box_room();
    k.damage(m);
    t.set(kCurrentSceneEntity, 0xabcd);  // the word after the lightmap images
    t.set(kMapLightCount, 77);
    const std::string trace = t.failed_load(m);
    ASSERT_TRUE(t.report.has_value()) << k.what;
    EXPECT_EQ(t.report->format, kLumpSizeText) << k.what;
    EXPECT_EQ(t.report->args[0], kWorld + WorldRecord::kName) << k.what;
    EXPECT_NE(trace.find(k.note), std::string::npos) << k.what << ": " << trace;
    EXPECT_EQ(t.word(kWorldPointer), 0u) << k.what;
    EXPECT_EQ(t.word(kCurrentSceneEntity), 0xabcdu) << k.what;
    EXPECT_LE(t.word(kMapLightCount), 77u) << k.what;
  }
}

}  // namespace
}  // namespace recomp::engine::testing
