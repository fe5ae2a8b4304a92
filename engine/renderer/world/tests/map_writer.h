#pragma once
// Version-12 map files for the world's tests, built record by record: little-endian, a 172-byte
// header, twenty lumps laid out one after the other in lump order. Damaged files come from
// `entry_override` (a lump's header entry written as given) and from the lump bytes themselves.
// box_room() is one small level with every lump the renderer reads.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace recomp::engine::testing {

using MapBytes = std::vector<uint8_t>;

inline void map_put32(MapBytes& b, uint32_t v) {
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
inline void map_put_int(MapBytes& b, int32_t v) { map_put32(b, static_cast<uint32_t>(v)); }
inline void map_put_float(MapBytes& b, float v) { map_put32(b, std::bit_cast<uint32_t>(v)); }
inline void map_put_name(MapBytes& b, const std::string& name, size_t size) {
  const size_t at = b.size();
  b.resize(at + size, 0);
  std::memcpy(b.data() + at, name.data(), std::min(name.size(), size - 1));
}

struct MapWriter {
  static constexpr uint32_t kLumpCount = 20;
  static constexpr uint32_t kHeaderSize = 172;

  uint32_t ident = 0x2050414d;  // not tested by the loader
  int32_t version = 12;
  std::array<MapBytes, kLumpCount> lumps;
  std::map<uint32_t, std::pair<int32_t, int32_t>> entry_override;  // lump -> (offset, length)

  // Lump 0: 76 bytes.
  int32_t shader(const std::string& name, uint32_t surface_flags = 0, uint32_t contents = 1, uint32_t extra = 0) {
    MapBytes& b = lumps[0];
    map_put_name(b, name, 64);
    map_put32(b, surface_flags);
    map_put32(b, contents);
    map_put32(b, extra);
    return static_cast<int32_t>(b.size() / 76 - 1);
  }
  // Lump 1: 16 bytes.
  int32_t plane(float nx, float ny, float nz, float dist) {
    MapBytes& b = lumps[1];
    for (float v : {nx, ny, nz, dist}) map_put_float(b, v);
    return static_cast<int32_t>(b.size() / 16 - 1);
  }
  // Lump 2: one 128 x 128 RGB lightmap; texel(k) gives the bytes of texel k.
  template <class F>
  int32_t lightmap(F texel) {
    MapBytes& b = lumps[2];
    for (uint32_t k = 0; k < 128 * 128; ++k) {
      const std::array<uint8_t, 3> rgb = texel(k);
      b.insert(b.end(), rgb.begin(), rgb.end());
    }
    return static_cast<int32_t>(b.size() / 49152 - 1);
  }
  int32_t lightmap(uint8_t r, uint8_t g, uint8_t b) {
    return lightmap([=](uint32_t) { return std::array<uint8_t, 3>{r, g, b}; });
  }

  // Lump 4: 44 bytes.
  struct Vertex {
    std::array<float, 3> position{};
    std::array<float, 2> tex{};
    std::array<float, 2> lightmap{};
    std::array<float, 3> normal{};
    std::array<uint8_t, 4> color{255, 255, 255, 255};
  };
  int32_t vertex(const Vertex& v) {
    MapBytes& b = lumps[4];
    for (float f : v.position) map_put_float(b, f);
    for (float f : v.tex) map_put_float(b, f);
    for (float f : v.lightmap) map_put_float(b, f);
    for (float f : v.normal) map_put_float(b, f);
    b.insert(b.end(), v.color.begin(), v.color.end());
    return static_cast<int32_t>(b.size() / 44 - 1);
  }
  // Lump 5: 4 bytes, counted from the surface's first vertex.
  int32_t index(int32_t i) {
    map_put_int(lumps[5], i);
    return static_cast<int32_t>(lumps[5].size() / 4 - 1);
  }

  // Lump 3: 108 bytes. Kinds: 1 face, 2 patch, 3 triangle soup, 4 flare.
  struct Surface {
    int32_t shader = 0;
    int32_t fog = -1;
    int32_t kind = 1;
    int32_t first_vertex = 0;
    int32_t vertex_count = 0;
    int32_t first_index = 0;
    int32_t index_count = 0;
    int32_t lightmap = -1;
    std::array<float, 3> origin{};
    std::array<float, 3> vector_a{};
    std::array<float, 3> vector_b{};
    std::array<float, 3> vector_c{};
    int32_t patch_width = 0;
    int32_t patch_height = 0;
    float subdivision = 0;
  };
  int32_t surface(const Surface& s) {
    MapBytes& b = lumps[3];
    for (int32_t v : {s.shader, s.fog, s.kind, s.first_vertex, s.vertex_count, s.first_index, s.index_count,
                      s.lightmap, 0, 0, 0, 0})
      map_put_int(b, v);
    for (const auto& v : {s.origin, s.vector_a, s.vector_b, s.vector_c})
      for (float f : v) map_put_float(b, f);
    map_put_int(b, s.patch_width);
    map_put_int(b, s.patch_height);
    map_put_float(b, s.subdivision);
    return static_cast<int32_t>(b.size() / 108 - 1);
  }

  // Lump 7: surface numbers.
  void leaf_surface(int32_t surface) { map_put_int(lumps[7], surface); }
  // Lump 8: 48 bytes.
  struct Leaf {
    int32_t cluster = 0;
    int32_t area = 0;
    std::array<int32_t, 3> mins{};
    std::array<int32_t, 3> maxs{};
    int32_t first_leaf_surface = 0;
    int32_t leaf_surface_count = 0;
  };
  int32_t leaf(const Leaf& l) {
    MapBytes& b = lumps[8];
    map_put_int(b, l.cluster);
    map_put_int(b, l.area);
    for (int32_t v : l.mins) map_put_int(b, v);
    for (int32_t v : l.maxs) map_put_int(b, v);
    map_put_int(b, l.first_leaf_surface);
    map_put_int(b, l.leaf_surface_count);
    map_put_int(b, 0);
    map_put_int(b, 0);
    return static_cast<int32_t>(b.size() / 48 - 1);
  }
  // Lump 9: 36 bytes; a child n >= 0 is node n, n < 0 leaf -1 - n.
  struct Node {
    int32_t plane = 0;
    std::array<int32_t, 2> children{};
    std::array<int32_t, 3> mins{};
    std::array<int32_t, 3> maxs{};
  };
  int32_t node(const Node& n) {
    MapBytes& b = lumps[9];
    map_put_int(b, n.plane);
    for (int32_t v : n.children) map_put_int(b, v);
    for (int32_t v : n.mins) map_put_int(b, v);
    for (int32_t v : n.maxs) map_put_int(b, v);
    return static_cast<int32_t>(b.size() / 36 - 1);
  }

  // Lump 10: 8 bytes; lump 11: 12 bytes; lump 12: 72 bytes.
  int32_t brush_side(int32_t plane) {
    map_put_int(lumps[10], plane);
    map_put_int(lumps[10], 0);
    return static_cast<int32_t>(lumps[10].size() / 8 - 1);
  }
  int32_t brush(int32_t first_side, int32_t side_count, int32_t shader = 0) {
    for (int32_t v : {first_side, side_count, shader}) map_put_int(lumps[11], v);
    return static_cast<int32_t>(lumps[11].size() / 12 - 1);
  }
  int32_t fog(const std::string& shader, int32_t brush, int32_t visible_side = -1) {
    map_put_name(lumps[12], shader, 64);
    map_put_int(lumps[12], brush);
    map_put_int(lumps[12], visible_side);
    return static_cast<int32_t>(lumps[12].size() / 72 - 1);
  }

  // Lump 13: 40 bytes.
  int32_t submodel(std::array<float, 3> mins, std::array<float, 3> maxs, int32_t first_surface, int32_t count) {
    MapBytes& b = lumps[13];
    for (float f : mins) map_put_float(b, f);
    for (float f : maxs) map_put_float(b, f);
    for (int32_t v : {first_surface, count, 0, 0}) map_put_int(b, v);
    return static_cast<int32_t>(b.size() / 40 - 1);
  }

  // Lump 15: the head, then `rows` as given.
  void visibility(int32_t clusters, int32_t row_bytes, const MapBytes& rows) {
    lumps[15].clear();
    map_put_int(lumps[15], clusters);
    map_put_int(lumps[15], row_bytes);
    lumps[15].insert(lumps[15].end(), rows.begin(), rows.end());
  }
  // Lump 16: 8 bytes a point.
  void grid_point(const std::array<uint8_t, 8>& bytes) { lumps[16].insert(lumps[16].end(), bytes.begin(), bytes.end()); }

  // Lump 17: 56 bytes.
  struct Light {
    std::array<float, 3> origin{};
    std::array<float, 3> color{1, 1, 1};
    float intensity = 300;
    int32_t leaf = 0;
    uint32_t word_a = 0;
    uint32_t word_b = 0;
    std::array<float, 3> vector{};
    float value = 0;
  };
  int32_t light(const Light& l) {
    MapBytes& b = lumps[17];
    for (float f : l.origin) map_put_float(b, f);
    for (float f : l.color) map_put_float(b, f);
    map_put_float(b, l.intensity);
    map_put_int(b, l.leaf);
    map_put32(b, l.word_a);
    map_put32(b, l.word_b);
    for (float f : l.vector) map_put_float(b, f);
    map_put_float(b, l.value);
    return static_cast<int32_t>(b.size() / 56 - 1);
  }
  // Lump 18: the words as given (each leaf's light numbers, ended by -1).
  void leaf_lights(const std::vector<int32_t>& words) {
    for (int32_t w : words) map_put_int(lumps[18], w);
  }

  // Where lump k lies in bytes(): offset, length.
  std::pair<int32_t, int32_t> entry(uint32_t k) const {
    if (auto it = entry_override.find(k); it != entry_override.end()) return it->second;
    size_t at = kHeaderSize;
    for (uint32_t j = 0; j < k; ++j) at += (lumps[j].size() + 3) & ~size_t{3};
    return {static_cast<int32_t>(at), static_cast<int32_t>(lumps[k].size())};
  }

  MapBytes bytes() const {
    MapBytes b;
    map_put32(b, ident);
    map_put_int(b, version);
    map_put32(b, 0);
    for (uint32_t k = 0; k < kLumpCount; ++k) {
      const auto [offset, length] = entry(k);
      map_put_int(b, offset);
      map_put_int(b, length);
    }
    for (const MapBytes& lump : lumps) {
      b.insert(b.end(), lump.begin(), lump.end());
      b.resize((b.size() + 3) & ~size_t{3}, 0);
    }
    return b;
  }
};

// One box room, 512 x 512 x 256 (x and y -256 .. 256, z -64 .. 192), split at x = 0 into two
// leaves of clusters 0 and 1:
// - shaders: 0 "walls", 1 "sky" (surface flags 4), 2 "fogvolume";
// - planes: 0 .. 5 the walls facing in (-x, +x, -y, +y, -z, +z), 6 the split x = 0, 7 .. 12 the fog
//   brush's sides (minus x, plus x, minus y, plus y, minus z, plus z);
// - two lightmaps, (40, 80, 120) and (200, 100, 50);
// - surfaces: 0 .. 5 the walls as faces (four vertexes, six indexes, lightmap 0, normal into the
//   room), 6 a 3 x 3 patch on the floor, 7 a triangle soup of one triangle, 8 a flare, 9 the door
//   (a face of lightmap 1 in fog 0);
// - leaf surfaces: leaf 0 (x < 0) 0, 2, 3, 4, 5, 6, 7; leaf 1 (x > 0) 1, 2, 3, 4, 5, 8, 9;
// - one node (plane 6, front leaf 1, back leaf 0);
// - one fog: "fogvolume" in brush 0, sides 0 .. 5, visible side 5 (its top);
// - submodels: 0 the room (surfaces 0 .. 8), 1 the door (surface 9);
// - visibility: 2 clusters of 1 byte, each seeing itself only;
// - a light grid of 3 x 3 x 1 points, point k = (k, 2k, 3k, 4k, 5k, 6k, 7, 8);
// - lights: 0 at (-128, 0, 64) in leaf 0, 1 at (128, 0, 64) in leaf 1, 2 at (0, 0, 150) in leaf 1;
// - leaf light lists: leaf 0 (0, 2), leaf 1 (1, 2).
struct BoxRoom {
  static constexpr int32_t kShaders = 3, kPlanes = 13, kLightmaps = 2, kSurfaces = 10, kVertexes = 40,
                           kIndexes = 45, kLeafSurfaces = 14, kLeaves = 2, kNodes = 1, kFogs = 1, kSubmodels = 2,
                           kGridPoints = 9, kLights = 3;
};

inline MapWriter box_room() {
  MapWriter m;
  m.shader("walls", 0, 1);
  m.shader("sky", 4, 1);
  m.shader("fogvolume", 0, 0x40);
  const std::array<std::array<float, 3>, 6> inward = {
      {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};
  const std::array<float, 6> dist = {-256, -256, -256, -256, -64, -192};
  for (int k = 0; k < 6; ++k) m.plane(inward[k][0], inward[k][1], inward[k][2], dist[k]);
  m.plane(1, 0, 0, 0);
  // The fog brush: 64 units around (0, 0, 32), its sides facing out.
  m.plane(-1, 0, 0, 64);
  m.plane(1, 0, 0, 64);
  m.plane(0, -1, 0, 64);
  m.plane(0, 1, 0, 64);
  m.plane(0, 0, -1, 32);
  m.plane(0, 0, 1, 96);
  m.lightmap(40, 80, 120);
  m.lightmap(200, 100, 50);

  // The walls: corners in the wall's plane, counter-clockwise from inside.
  const float lo[3] = {-256, -256, -64}, hi[3] = {256, 256, 192};
  for (int k = 0; k < 6; ++k) {
    const int axis = k / 2;
    const float at = (k % 2 == 0) ? lo[axis] : hi[axis];
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    const int first = static_cast<int>(m.lumps[4].size() / 44);
    const std::array<std::array<float, 2>, 4> corners = {{{lo[u], lo[v]}, {hi[u], lo[v]}, {hi[u], hi[v]}, {lo[u], hi[v]}}};
    for (int j = 0; j < 4; ++j) {
      MapWriter::Vertex vx;
      vx.position[axis] = at;
      vx.position[u] = corners[j][0];
      vx.position[v] = corners[j][1];
      vx.tex = {static_cast<float>(j), static_cast<float>(k)};
      vx.lightmap = {corners[j][0] / 512, corners[j][1] / 512};
      vx.normal = inward[k];
      vx.color = {static_cast<uint8_t>(10 * k), static_cast<uint8_t>(j), 100, 255};
      m.vertex(vx);
    }
    const int first_index = static_cast<int>(m.lumps[5].size() / 4);
    for (int32_t i : {0, 1, 2, 0, 2, 3}) m.index(i);
    MapWriter::Surface s;
    s.kind = 1;
    s.first_vertex = first;
    s.vertex_count = 4;
    s.first_index = first_index;
    s.index_count = 6;
    s.lightmap = 0;
    s.vector_c = inward[k];
    m.surface(s);
  }
  {  // A 3 x 3 patch on the floor, raised in the middle.
    const int first = static_cast<int>(m.lumps[4].size() / 44);
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 3; ++col) {
        MapWriter::Vertex vx;
        vx.position = {-64.0f + 64 * col, -64.0f + 64 * r, (r == 1 && col == 1) ? -32.0f : -64.0f};
        vx.normal = {0, 0, 1};
        vx.color = {50, 60, 70, 255};
        m.vertex(vx);
      }
    MapWriter::Surface s;
    s.kind = 2;
    s.first_vertex = first;
    s.vertex_count = 9;
    s.lightmap = 0;
    s.vector_a = {-64, -64, -64};
    s.vector_b = {64, 64, -32};
    s.patch_width = 3;
    s.patch_height = 3;
    s.subdivision = 4;
    m.surface(s);
  }
  {  // A triangle soup of one triangle.
    const int first = static_cast<int>(m.lumps[4].size() / 44);
    const std::array<std::array<float, 3>, 3> points = {{{0, 0, 0}, {2, 0, 0}, {0, 2, 2}}};
    for (const auto& p : points) {
      MapWriter::Vertex vx;
      vx.position = {-100 + p[0], -100 + p[1], p[2]};
      vx.color = {1, 2, 3, 4};
      m.vertex(vx);
    }
    const int first_index = static_cast<int>(m.lumps[5].size() / 4);
    for (int32_t i : {0, 1, 2}) m.index(i);
    MapWriter::Surface s;
    s.kind = 3;
    s.first_vertex = first;
    s.vertex_count = 3;
    s.first_index = first_index;
    s.index_count = 3;
    m.surface(s);
  }
  {  // A flare.
    MapWriter::Surface s;
    s.kind = 4;
    s.origin = {100, 100, 100};
    s.vector_a = {1, 0.5f, 0.25f};
    s.vector_c = {0, 0, -1};
    m.surface(s);
  }
  {  // The door: a small face in the fog, lit by lightmap 1.
    const int first = static_cast<int>(m.lumps[4].size() / 44);
    const std::array<std::array<float, 2>, 4> corners = {{{-16, 0}, {16, 0}, {16, 64}, {-16, 64}}};
    for (const auto& p : corners) {
      MapWriter::Vertex vx;
      vx.position = {200, p[0], p[1]};
      vx.normal = {-1, 0, 0};
      m.vertex(vx);
    }
    const int first_index = static_cast<int>(m.lumps[5].size() / 4);
    for (int32_t i : {0, 1, 2, 0, 2, 3}) m.index(i);
    MapWriter::Surface s;
    s.fog = 0;
    s.kind = 1;
    s.first_vertex = first;
    s.vertex_count = 4;
    s.first_index = first_index;
    s.index_count = 6;
    s.lightmap = 1;
    s.vector_c = {-1, 0, 0};
    m.surface(s);
  }
  for (int32_t s : {0, 2, 3, 4, 5, 6, 7}) m.leaf_surface(s);
  for (int32_t s : {1, 2, 3, 4, 5, 8, 9}) m.leaf_surface(s);
  m.leaf({.cluster = 0, .area = 0, .mins = {-256, -256, -64}, .maxs = {0, 256, 192}, .first_leaf_surface = 0,
          .leaf_surface_count = 7});
  m.leaf({.cluster = 1, .area = 0, .mins = {0, -256, -64}, .maxs = {256, 256, 192}, .first_leaf_surface = 7,
          .leaf_surface_count = 7});
  m.node({.plane = 6, .children = {-2, -1}, .mins = {-256, -256, -64}, .maxs = {256, 256, 192}});
  for (int32_t p = 7; p < 13; ++p) m.brush_side(p);
  m.brush(0, 6, 2);
  m.fog("fogvolume", 0, 5);
  m.submodel({-256, -256, -64}, {256, 256, 192}, 0, 9);
  m.submodel({200, -16, 0}, {200, 16, 64}, 9, 1);
  m.visibility(2, 1, {0x01, 0x02});
  for (uint8_t k = 0; k < 9; ++k)
    m.grid_point({k, static_cast<uint8_t>(2 * k), static_cast<uint8_t>(3 * k), static_cast<uint8_t>(4 * k),
                  static_cast<uint8_t>(5 * k), static_cast<uint8_t>(6 * k), 7, 8});
  m.light({.origin = {-128, 0, 64}, .color = {1, 0.5f, 0.25f}, .intensity = 300, .leaf = 0, .word_a = 1, .word_b = 2,
           .vector = {0, 0, -1}, .value = 0.5f});
  m.light({.origin = {128, 0, 64}, .intensity = 200, .leaf = 1});
  m.light({.origin = {0, 0, 150}, .intensity = 400, .leaf = 1});
  m.leaf_lights({0, 2, -1, 1, 2, -1});
  return m;
}

}  // namespace recomp::engine::testing
