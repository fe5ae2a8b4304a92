// Render models: the table, the two file readers on files written here, loading by name with its
// levels of detail, the registration cycle and the queries.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <tuple>
#include <map>
#include <string>
#include <vector>

#include "engine/data/supplied.h"
#include "engine/globals.h"
#include "engine/renderer/display/tests/display_guest.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/models/models.h"
#include "engine/services.h"
#include "engine/assigned_addresses.h"
#include "modules/framework/byteorder.h"
#include "engine/framework/profile.h"

namespace recomp::engine::testing {
namespace {

using Bytes = std::vector<uint8_t>;

bool big_endian_files = false;  // the writers put every word in the other byte order

void put32(Bytes& b, size_t at, uint32_t v) {
  if (big_endian_files) v = __builtin_bswap32(v);
  if (b.size() < at + 4) b.resize(at + 4);
  std::memcpy(b.data() + at, &v, 4);
}
void putf(Bytes& b, size_t at, float v) { put32(b, at, std::bit_cast<uint32_t>(v)); }
void puts(Bytes& b, size_t at, const std::string& s) {
  if (b.size() < at + s.size() + 1) b.resize(at + s.size() + 1);
  std::memcpy(b.data() + at, s.c_str(), s.size() + 1);
}

struct Surface {
  std::string name = "skin";
  int32_t verts = 3;
  int32_t tris = 1;
  std::vector<std::string> shaders = {"s"};
  std::vector<int32_t> weights = {};  // bone meshes: per vertex, 1 when empty
};

// A mesh file: header, frames, tags (origin = (frame, tag, 0), first axis = (2, 0, 0)), surfaces.
struct Mesh {
  int32_t version = 15;
  int32_t frames = 1;
  int32_t tags = 0;
  std::vector<Surface> surfaces = {Surface{}};
  Bytes write() const {
    Bytes b(108, 0);
    put32(b, 0, MeshFile::kIdent);
    put32(b, 4, static_cast<uint32_t>(version));
    put32(b, 76, static_cast<uint32_t>(frames));
    put32(b, 80, static_cast<uint32_t>(tags));
    put32(b, 84, static_cast<uint32_t>(surfaces.size()));
    put32(b, 92, 108);
    for (int32_t f = 0; f < frames; ++f) {
      const size_t at = 108 + 56 * static_cast<size_t>(f);
      for (int k = 0; k < 3; ++k) {
        putf(b, at + 4 * k, -1.0f - static_cast<float>(f));
        putf(b, at + 12 + 4 * k, 2.0f + static_cast<float>(k));
      }
      put32(b, at + 52, 0);
    }
    const size_t tag_at = 108 + 56 * static_cast<size_t>(frames);
    put32(b, 96, static_cast<uint32_t>(tag_at));
    for (int32_t f = 0; f < frames; ++f)
      for (int32_t t = 0; t < tags; ++t) {
        const size_t at = tag_at + 112 * static_cast<size_t>(f * tags + t);
        puts(b, at, "tag" + std::to_string(t));
        putf(b, at + 64, static_cast<float>(f));
        putf(b, at + 68, static_cast<float>(t));
        putf(b, at + 72, 0);
        putf(b, at + 76, 2.0f);  // first axis
        putf(b, at + 92, 3.0f);  // second axis, y
        putf(b, at + 108, 4.0f + static_cast<float>(f));  // third axis, z
      }
    size_t at = tag_at + 112 * static_cast<size_t>(frames * tags);
    put32(b, 100, static_cast<uint32_t>(at));
    for (const Surface& s : surfaces) {
      const size_t shaders = 108, triangles = shaders + 68 * s.shaders.size();
      const size_t st = triangles + 12 * static_cast<size_t>(std::max(s.tris, 0));
      const size_t xyz = st + 8 * static_cast<size_t>(s.verts);
      const size_t end = xyz + 8 * static_cast<size_t>(s.verts);
      b.resize(at + end, 0);
      put32(b, at, 77);
      puts(b, at + 4, s.name);
      put32(b, at + 72, 1);
      put32(b, at + 76, static_cast<uint32_t>(s.shaders.size()));
      put32(b, at + 80, static_cast<uint32_t>(s.verts));
      put32(b, at + 84, static_cast<uint32_t>(s.tris));
      put32(b, at + 88, static_cast<uint32_t>(triangles));
      put32(b, at + 92, static_cast<uint32_t>(shaders));
      put32(b, at + 96, static_cast<uint32_t>(st));
      put32(b, at + 100, static_cast<uint32_t>(xyz));
      put32(b, at + 104, static_cast<uint32_t>(end));
      for (size_t k = 0; k < s.shaders.size(); ++k) puts(b, at + shaders + 68 * k, s.shaders[k]);
      for (int32_t k = 0; k < 3 * std::max(s.tris, 0); ++k)
        put32(b, at + triangles + 4 * static_cast<size_t>(k), static_cast<uint32_t>(k % std::max(s.verts, 1)));
      at += end;
    }
    put32(b, 104, static_cast<uint32_t>(b.size()));
    return b;
  }
};

// A bone-mesh file: frames of `bones` matrices, then levels of surfaces.
struct BoneMesh {
  int32_t version = 1;
  int32_t frames = 1;
  int32_t bones = 0;
  std::vector<std::vector<Surface>> levels = {{Surface{}}};
  Bytes write() const {
    Bytes b(96, 0);
    put32(b, 0, BoneMeshFile::kIdent);
    put32(b, 4, static_cast<uint32_t>(version));
    put32(b, 72, static_cast<uint32_t>(frames));
    put32(b, 76, static_cast<uint32_t>(bones));
    put32(b, 80, 96);
    const size_t frame_size = 56 + 48 * static_cast<size_t>(bones);
    b.resize(96 + frame_size * static_cast<size_t>(frames), 0);
    if (bones > 0)
      for (size_t f = 0; f < static_cast<size_t>(frames); ++f) putf(b, 96 + f * frame_size + 56, 1.5f);
    put32(b, 84, static_cast<uint32_t>(levels.size()));
    put32(b, 88, static_cast<uint32_t>(b.size()));
    for (const auto& level : levels) {
      const size_t l = b.size();
      b.resize(l + 12, 0);
      put32(b, l, static_cast<uint32_t>(level.size()));
      put32(b, l + 4, 12);
      for (const Surface& s : level) {
        const size_t at = b.size();
        size_t verts = 0;
        for (int32_t v = 0; v < s.verts; ++v) verts += 36 + 20 * static_cast<size_t>(s.weights.empty() ? 1 : s.weights[v]);
        const size_t end = 168 + verts + 12 * static_cast<size_t>(s.tris);
        b.resize(at + end, 0);
        puts(b, at + 68, s.shaders.at(0));
        put32(b, at + 140, static_cast<uint32_t>(s.verts));
        put32(b, at + 144, 168);
        put32(b, at + 148, static_cast<uint32_t>(s.tris));
        put32(b, at + 152, static_cast<uint32_t>(168 + verts));
        put32(b, at + 164, static_cast<uint32_t>(end));
        size_t v_at = at + 168;
        for (int32_t v = 0; v < s.verts; ++v) {
          const int32_t w = s.weights.empty() ? 1 : s.weights[v];
          put32(b, v_at + 32, static_cast<uint32_t>(w));
          v_at += 36 + 20 * static_cast<size_t>(w);
        }
        for (int32_t k = 0; k < 3 * s.tris; ++k) put32(b, at + 168 + verts + 4 * static_cast<size_t>(k), static_cast<uint32_t>(k % s.verts));
      }
      put32(b, l + 8, static_cast<uint32_t>(b.size() - l));
    }
    put32(b, 92, static_cast<uint32_t>(b.size()));
    return b;
  }
};

constexpr uint32_t kGuard = 16;  // bytes after every level block that nothing may write

class Models : public ::testing::Test {
 protected:
  Models() {
    d.print_words = 3;
    d.g.call_c<void>(static_cast<uint32_t>(fw::kInitByteOrder<EngineFw>.address));
    d.import(renderer_import::kAllocateLevelMemory, [this](CpuContext& cx) {
      const uint32_t size = arg(cx, 1);
      cx.eax = d.g.alloc(size + kGuard);
      std::fill_n(guest_span(cx, cx.eax, size), size, uint8_t{0});
      std::fill_n(guest_span(cx, cx.eax + size, kGuard), kGuard, uint8_t{0xab});
      blocks.push_back({cx.eax, size});
      ret(cx);
    });
    d.import(renderer_import::kLoadFile, [this](CpuContext& cx) {
      const std::string name = d.g.text_at(arg(cx, 1));
      d.calls.push_back({"LoadFile " + name, {}});
      const auto it = files.find(name);
      uint32_t data = 0;
      if (it != files.end()) {
        data = d.g.alloc(static_cast<uint32_t>(it->second.size()) + 1);
        std::memcpy(guest_span(cx, data, it->second.size()), it->second.data(), it->second.size());
      }
      w32(cx, arg(cx, 2), data);
      cx.eax = data == 0 ? 0xffffffffu : static_cast<uint32_t>(it->second.size());
      ret(cx);
    });
    d.import(renderer_import::kFreeFile, [this](CpuContext& cx) {
      d.calls.push_back({"FreeFile", {}});
      ret(cx);
    });
    d.import(renderer_import::kFreeLevelMemory, [this](CpuContext& cx) {
      d.calls.push_back({"FreeLevelMemory", {}});
      ret(cx);
    });
    d.import(renderer_import::kGetMilliseconds, [](CpuContext& cx) {
      cx.eax = 0;
      ret(cx);
    });
    d.import(renderer_import::kRegisterModelDefinition, [this](CpuContext& cx) {
      const std::string name = d.g.text_at(arg(cx, 1));
      d.calls.push_back({"RegisterModelDefinition " + name, {}});
      cx.eax = name.find("bad") == std::string::npos ? 40 + static_cast<uint32_t>(definitions++) : 0xffffffffu;
      ret(cx);
    });
    d.import(renderer_import::kModelService28, [this](CpuContext& cx) {  // GetModelDefinition
      cx.eax = definition_data;
      ret(cx);
    });
    d.import(renderer_import::kModelService29, [this](CpuContext& cx) {  // ReleaseModelDefinition
      d.calls.push_back({"ReleaseModelDefinition", {arg(cx, 1)}});
      ret(cx);
    });
    d.routine(service::kLookUpShader, "LookUpShader", 5, [this](CpuContext& cx) {
      const std::string name = d.g.text_at(arg(cx, 1));
      shaders.push_back(name);
      const uint32_t record = d.g.alloc(532);
      w32(cx, record + 68, static_cast<uint32_t>(shaders.size()) + 100);
      w32(cx, record + 80, name == "missing" ? 1 : 0);
      return record;
    });
    d.routine(service::kLoadSpriteModel, "LoadSpriteModel", 1, [this](CpuContext&) { return sprite; });
    for (const auto& [address, name] : std::vector<std::pair<uint32_t, std::string>>{
             {service::kPrintMessage, "PrintMessage"},
             {service::kSubmitCommandList, "SubmitCommandList"},
             {service::kResetSceneBuilderPool, "ResetSceneBuilderPool"},
             {service::kStartSceneList, "StartSceneList"},
             {service::kResetShaderTable, "ResetShaderTable"},
             {service::kRegisterSceneBuilderMedia, "RegisterSceneBuilderMedia"},
             {service::kSetUp2DView, "SetUp2DView"}})
      d.routine(address, name, 1);
    d.stdcall(kGlClearCell, "glClear", 1);
    d.stdcall(kGlFinishCell, "glFinish", 0);
    d.g.text(0x4f8780, "<placeholder>");
    d.g.text(0x4f86d4, "spr");
    d.g.text(0x4ed300, "def");
    d.g.text(0x4f86cc, "_%d");
    d.variable(kLodBiasVariable, 0);
    d.set(kRegistrationSequence, 7);
    d.g.call_c<void>(kInitRenderModels.address);
  }

  int32_t load(const std::string& name) { return d.g.call_c<int32_t>(kLoadRenderModel.address, d.g.put_text(name)); }
  uint32_t record(int32_t handle) { return kRenderModels + 112 * static_cast<uint32_t>(handle); }
  uint32_t field(int32_t handle, uint32_t offset) { return d.word(record(handle) + offset); }
  size_t loads() const {
    size_t n = 0;
    for (const Call& call : d.calls) n += call.name.rfind("LoadFile", 0) == 0;
    return n;
  }
  // No level block was written past its end.
  bool guards_intact() {
    for (const auto& [block, size] : blocks)
      for (uint32_t k = 0; k < kGuard; ++k)
        if (r8(d.c, block + size + k) != 0xab) return false;
    return true;
  }

  DisplayGuest d;
  std::map<std::string, Bytes> files;
  std::vector<std::string> shaders;
  std::vector<std::pair<uint32_t, uint32_t>> blocks;
  uint32_t sprite = 0;
  uint32_t definition_data = 0;
  int32_t definitions = 0;
};

TEST_F(Models, TableAndNames) {
  EXPECT_EQ(d.g.text_at(record(0)), "<placeholder>");
  EXPECT_EQ(d.word(kRenderModelCount), 1u);
  EXPECT_EQ(field(0, RenderModel::kGeneration), 7u);

  files["a.mdl"] = Mesh{}.write();
  EXPECT_EQ(load("a.mdl"), 1);
  EXPECT_EQ(load("a.mdl"), 1);
  EXPECT_EQ(loads(), 3u);  // levels 2, 1 and 0 once
  EXPECT_EQ(load("A.mdl"), 0);  // another name, no file
  const size_t before = loads();
  EXPECT_EQ(load("A.mdl"), 0);  // remembered: no new attempt
  EXPECT_EQ(loads(), before);
  EXPECT_EQ(field(2, RenderModel::kType), 0u);

  EXPECT_EQ(load(""), 0);
  EXPECT_EQ(d.prints.back().format, 0x4f85b8u);
  EXPECT_EQ(load(std::string(64, 'n')), 0);
  EXPECT_EQ(d.of("PrintMessage").at(0).args[0], 0x4f870cu);
  EXPECT_EQ(load(std::string(63, 'n')), 0);  // accepted and tried
  EXPECT_EQ(d.g.text_at(record(3)), std::string(63, 'n'));

  // A full table takes a hole first, then nothing.
  for (uint32_t i = 4; i < 700; ++i) d.g.text(record(static_cast<int32_t>(i)), "x" + std::to_string(i));
  d.set(kRenderModelCount, 700);
  EXPECT_EQ(load("full"), 0);
  EXPECT_EQ(d.prints.back().format, 0x4f86d8u);
  d.set(record(5), 0);
  files["hole"] = Mesh{}.write();
  EXPECT_EQ(load("hole"), 5);
  EXPECT_EQ(d.word(kRenderModelCount), 700u);
}

TEST_F(Models, MeshReader) {
  for (int32_t version : {14, 16}) {
    Mesh m;
    m.version = version;
    files["v" + std::to_string(version)] = m.write();
    d.prints.clear();
    EXPECT_EQ(load("v" + std::to_string(version)), 0);
    EXPECT_EQ(d.prints.at(0), (Print{3, 0x4f874c, {d.prints.at(0).args[0], static_cast<uint32_t>(version), 15}}));
  }
  EXPECT_TRUE(blocks.empty());

  // Surface names: lower case, cut before a '_' in next-to-last place.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"Body_1", "body"}, {"A_b", "a"}, {"_x", "_x"}, {"Ab", "ab"}, {"Body_12", "body_12"}};
  Mesh m;
  m.frames = 2;
  m.surfaces.clear();
  for (const auto& n : names) m.surfaces.push_back(Surface{n.first, 3, 1, {"s", "missing"}});
  files["names"] = m.write();
  const int32_t h = load("names");
  ASSERT_GT(h, 0);
  const uint32_t mesh = field(h, RenderModel::kLodMeshes);
  EXPECT_EQ(field(h, RenderModel::kType), 2u);
  EXPECT_EQ(field(h, RenderModel::kLodCount), 1u);
  EXPECT_EQ(field(h, RenderModel::kDataSize), files["names"].size());
  uint32_t s = mesh + d.word(mesh + 100);
  for (const auto& n : names) {
    EXPECT_EQ(d.g.text_at(s + 4), n.second);
    EXPECT_EQ(d.word(s), 6u);
    EXPECT_EQ(d.word(s + d.word(s + 92) + 64), 101u + 2 * static_cast<uint32_t>(&n - names.data()));
    EXPECT_EQ(d.word(s + d.word(s + 92) + 68 + 64), 0u);  // the default shader
    s += d.word(s + 104);
  }

  // The limits: exactly at them is read, one over is reported.
  const std::vector<std::tuple<int32_t, int32_t, int32_t, uint32_t>> limits = {
      {1000, 2000, 1, 0}, {1001, 1, 0, 0x4f8640}, {3, 2001, 0, 0x4f8604}};
  for (const auto& [verts, tris, result, format] : limits) {
    Mesh big;
    big.surfaces = {Surface{"s", verts, tris, {"s"}}};
    const std::string name = "big" + std::to_string(verts) + "_" + std::to_string(tris);
    files[name] = big.write();
    if (format == 0) {
      EXPECT_GT(load(name), 0) << name;
    } else {
      const RendererError e = d.error_of([&] { load(name); });
      EXPECT_EQ(e.code, 1);
      EXPECT_EQ(e.format, format);
    }
  }
  EXPECT_TRUE(guards_intact());
}

TEST_F(Models, LevelsOfDetail) {
  files["lod.mdl"] = Mesh{}.write();
  files["lod_2"] = Mesh{}.write();
  const int32_t a = load("lod.mdl");
  EXPECT_EQ(field(a, RenderModel::kLodCount), 2u);
  EXPECT_NE(field(a, RenderModel::kLodMeshes), 0u);
  EXPECT_EQ(field(a, RenderModel::kLodMeshes + 4), 0u);
  EXPECT_NE(field(a, RenderModel::kLodMeshes + 8), 0u);

  files["one.mdl"] = Mesh{}.write();
  const int32_t b = load("one.mdl");
  EXPECT_EQ(field(b, RenderModel::kLodCount), 1u);
  EXPECT_EQ(field(b, RenderModel::kLodMeshes + 4), 0u);
  EXPECT_EQ(field(b, RenderModel::kLodMeshes + 8), 0u);

  d.variable(kLodBiasVariable, 1);
  for (const char* n : {"all.mdl", "all_1", "all_2"}) files[n] = Mesh{}.write();
  d.calls.clear();
  const int32_t c = load("all.mdl");
  EXPECT_EQ(loads(), 2u);  // level 0 not read
  EXPECT_EQ(field(c, RenderModel::kLodCount), 3u);
  EXPECT_EQ(field(c, RenderModel::kLodMeshes), field(c, RenderModel::kLodMeshes + 4));
  EXPECT_NE(field(c, RenderModel::kLodMeshes + 4), field(c, RenderModel::kLodMeshes + 8));

  files["odd.mdl"] = Bytes{'A', 'B', 'C', 'D', 0, 0, 0, 0};
  EXPECT_EQ(load("odd.mdl"), 0);
  EXPECT_EQ(d.prints.back().format, 0x4f85d8u);
}

// As on a big-endian host: the flag set, the conversions swapping, the files in the other order.
TEST_F(Models, OtherByteOrder) {
  d.set(kHostIsBigEndian, 1);
  for (const auto& [slot, routine] : std::vector<std::pair<uint32_t, uint32_t>>{
           {fw::ByteOrderSlot::k32Little, kSwapBytes32Routine},
           {fw::ByteOrderSlot::kFloatLittle, kSwapBytesFloatRoutine},
           {fw::ByteOrderSlot::k16Little, kSwapBytes16Routine}})
    d.set(EngineFw::kByteOrder.table + 4 * slot, routine);
  big_endian_files = true;
  Mesh m;
  m.tags = 1;
  files["m.mdl"] = m.write();
  BoneMesh b;
  b.bones = 1;
  b.levels = {};  // level records are taken as stored
  files["b.bmd"] = b.write();
  big_endian_files = false;

  const int32_t h = load("m.mdl");
  ASSERT_GT(h, 0);
  const uint32_t mesh = field(h, RenderModel::kLodMeshes);
  EXPECT_EQ(d.word(mesh + MeshFile::kOfsEnd), files["m.mdl"].size());
  EXPECT_EQ(std::bit_cast<float>(d.word(mesh + 108)), -1.0f);  // the first frame's mins
  const uint32_t tag = mesh + d.word(mesh + MeshFile::kOfsTags);
  EXPECT_EQ(std::bit_cast<float>(d.word(tag + MeshTag::kAxis)), 2.0f);
  const uint32_t s = mesh + d.word(mesh + MeshFile::kOfsSurfaces);
  EXPECT_EQ(d.word(s + MeshSurface::kNumVerts), 3u);
  const uint32_t triangles = s + d.word(s + MeshSurface::kOfsTriangles);
  EXPECT_EQ((std::vector<uint32_t>{d.word(triangles), d.word(triangles + 4), d.word(triangles + 8)}),
            (std::vector<uint32_t>{0, 1, 2}));

  const int32_t bh = load("b.bmd");
  ASSERT_GT(bh, 0);
  const uint32_t copy = field(bh, RenderModel::kBoneMesh);
  EXPECT_EQ(d.word(copy + BoneMeshFile::kNumBones), 1u);
  EXPECT_EQ(std::bit_cast<float>(d.word(copy + 96 + 56)), 1.5f);  // the first bone word
  EXPECT_TRUE(guards_intact());
}

TEST_F(Models, BoneMeshReader) {
  BoneMesh none;
  none.frames = 2;
  none.levels = {{Surface{"a", 2, 1, {"b0"}, {0, 2}}}};
  files["zero.bmd"] = none.write();
  const int32_t h = load("zero.bmd");
  ASSERT_GT(h, 0);
  EXPECT_EQ(field(h, RenderModel::kType), 3u);
  EXPECT_EQ(field(h, RenderModel::kDataSize), files["zero.bmd"].size());

  BoneMesh two;
  two.bones = 2;
  two.levels = {{Surface{}, Surface{"x", 3, 1, {"missing"}}, Surface{}}, {Surface{}, Surface{}, Surface{}}};
  files["two.bmd"] = two.write();
  shaders.clear();
  const int32_t t = load("two.bmd");
  ASSERT_GT(t, 0);
  EXPECT_EQ(shaders.size(), 6u);
  const uint32_t copy = field(t, RenderModel::kBoneMesh);
  const uint32_t second = copy + d.word(copy + 88) + 12 + 168 + 3 * 56 + 12;  // after the first surface
  EXPECT_EQ(d.word(second + 132), 0u);  // the default shader

  BoneMesh old;
  old.version = 2;
  files["old.bmd"] = old.write();
  EXPECT_EQ(load("old.bmd"), 0);
  EXPECT_EQ(d.prints.back(), (Print{3, 0x4f8698, {d.prints.back().args[0], 2, 1}}));
  EXPECT_TRUE(guards_intact());
}

// Damaged files: each is refused as a reader refuses it, and nothing lands past the copy.
TEST_F(Models, DamagedFilesRefused) {
  const auto mesh = [](const std::function<void(Bytes&)>& change) {
    Bytes b = Mesh{}.write();
    change(b);
    return b;
  };
  const uint32_t s = 108 + 56;  // the surface
  const std::vector<std::pair<std::string, Bytes>> cases = {
      {"short", mesh([](Bytes& b) { b.resize(100); })},
      {"end past file", mesh([](Bytes& b) { put32(b, 104, static_cast<uint32_t>(b.size()) + 4); })},
      {"end in header", mesh([](Bytes& b) { put32(b, 104, 50); })},
      {"frames", mesh([](Bytes& b) { put32(b, 76, 1000); })},
      {"tags", mesh([](Bytes& b) { put32(b, 80, 0x7fffffff); })},
      {"surfaces", mesh([](Bytes& b) { put32(b, 84, 3); })},
      {"surface offset", mesh([](Bytes& b) { put32(b, 100, 0xfffffff0u); })},
      {"triangles", mesh([s](Bytes& b) { put32(b, s + 88, 0x7ffffff0u); })},
      {"shaders", mesh([s](Bytes& b) { put32(b, s + 76, 0x40000000u); })},
      {"vertex number", mesh([s](Bytes& b) { put32(b, s + 108 + 68 + 4, 3); })},
      {"negative vertex", mesh([s](Bytes& b) { put32(b, s + 108 + 68 + 4, 0xffffffffu); })},
      {"xyz frames", mesh([s](Bytes& b) { put32(b, s + 72, 0x20000000u); })},
  };
  for (const auto& [name, bytes] : cases) {
    files[name] = bytes;
    d.prints.clear();
    const std::string trace = d.g.trace_of([&] { EXPECT_EQ(load(name), 0) << name; });
    EXPECT_NE(trace.find("model file"), std::string::npos) << name;
    ASSERT_FALSE(d.prints.empty()) << name;
    EXPECT_EQ(d.prints.back().format, supplied(d.c, Supplied::ModelFileDamaged)) << name;
  }

  BoneMesh b;
  b.levels = {{Surface{"a", 2, 1, {"b0"}, {0, 0}}}};
  const Bytes good = b.write();
  const uint32_t v = static_cast<uint32_t>(good.size()) - 12 - 72;  // the first vertex
  const std::vector<std::pair<std::string, std::function<void(Bytes&)>>> bone_cases = {
      {"bones", [](Bytes& x) { put32(x, 76, 1000); }},
      {"levels", [](Bytes& x) { put32(x, 84, 5); }},
      {"weights", [v](Bytes& x) { put32(x, v + 32, 0x10000000u); }},
      {"level surfaces", [](Bytes& x) { put32(x, 96 + 56, 2); }},
  };
  for (const auto& [name, change] : bone_cases) {
    Bytes x = good;
    change(x);
    files[name] = x;
    EXPECT_EQ(load(name), 0) << name;
  }
  EXPECT_TRUE(guards_intact());
}

TEST_F(Models, SpritesAndDefinitions) {
  sprite = d.g.alloc(24);
  d.g.f32(sprite, 32.0f);
  d.g.f32(sprite + 4, 16.0f);
  d.g.f32(sprite + 16, 1.0f);
  d.g.f32(kFloatHalf, 0.5f);
  const int32_t h = load("glow.SPR");
  EXPECT_EQ(field(h, RenderModel::kType), 6u);
  EXPECT_EQ(loads(), 0u);
  const uint32_t mins = d.g.alloc(12), maxs = d.g.alloc(12);
  d.g.call_c<void>(kGetRenderModelBounds.address, h, mins, maxs);
  EXPECT_EQ(std::bit_cast<float>(d.word(mins)), -16.0f);
  EXPECT_EQ(std::bit_cast<float>(d.word(mins + 4)), -8.0f);
  EXPECT_EQ(std::bit_cast<float>(d.word(maxs)), 16.0f);
  EXPECT_EQ(std::bit_cast<float>(d.word(maxs + 8)), 0.0f);
  EXPECT_EQ(d.g.call_c<double>(kGetRenderModelRadius.address, h), 16.0);
  sprite = 0;
  EXPECT_EQ(load("none.spr"), 0);

  // A definition: its shader names resolved, the empty one cleared.
  definition_data = d.g.alloc(164 + 348);
  std::memset(guest_span(d.c, definition_data, 164 + 348), 0, 164 + 348);
  d.set(definition_data + 128, 1);
  d.set(definition_data + 160, 164);
  const uint32_t entry = definition_data + 164;
  d.g.text(entry + 64, "skin");
  d.set(entry + 128 + 64, 0);
  d.set(entry + 324, 0x5555);
  d.set(entry + 336, 2);
  d.set(entry + 340, 0x100);
  const int32_t m = load("men.def");
  EXPECT_EQ(field(m, RenderModel::kType), 5u);
  EXPECT_EQ(d.word(entry + 320), 101u);
  EXPECT_EQ(d.word(entry + 324), 0u);
  EXPECT_EQ(d.of("LookUpShader").back().args[2], 0u);  // no mipmaps
  EXPECT_EQ(d.g.call_c<int32_t>(kGetRenderModelData.address, m), 40);
  EXPECT_EQ(load("bad.def"), 0);
  EXPECT_EQ(d.g.call_c<int32_t>(kGetRenderModelData.address, 0), -1);
}

TEST_F(Models, RegistrationCycle) {
  definition_data = 0;
  files["mesh.mdl"] = Mesh{}.write();
  const int32_t def = load("keep.def"), unused = load("drop.def"), mesh = load("mesh.mdl");
  EXPECT_EQ(field(mesh, RenderModel::kGeneration), 7u);

  std::vector<uint8_t> config(RenderConfig::kSize + 4, 0xee);
  const uint32_t out = d.g.alloc(RenderConfig::kSize + 4);
  std::memcpy(guest_span(d.c, out, config.size()), config.data(), config.size());
  d.set(kRenderConfigRecord, 0x12345678);
  d.set(kRenderConfigRecord + RenderConfig::kSize - 4, 0x9abcdef0);
  d.calls.clear();
  d.g.call_c<void>(kReleaseLevelModels.address, out);
  EXPECT_EQ(d.word(out), 0x12345678u);
  EXPECT_EQ(d.word(out + RenderConfig::kSize - 4), 0x9abcdef0u);
  EXPECT_EQ(d.word(out + RenderConfig::kSize), 0xeeeeeeeeu);
  EXPECT_EQ(d.names(), (std::vector<std::string>{"SubmitCommandList", "FreeLevelMemory", "ResetSceneBuilderPool",
                                                  "StartSceneList", "ResetShaderTable", "RegisterSceneBuilderMedia"}));
  EXPECT_EQ(d.word(kRegistrationSequence), 8u);
  EXPECT_EQ(d.word(kRegistrationActive), 1u);
  EXPECT_EQ(d.word(kViewCluster), 0xffffffffu);
  EXPECT_EQ(d.word(kRendererRegistered), 1u);
  EXPECT_EQ(r8(d.c, record(mesh)), 0);
  EXPECT_EQ(field(def, RenderModel::kType), 5u);

  EXPECT_EQ(load("keep.def"), def);  // found: re-stamped
  EXPECT_EQ(field(def, RenderModel::kGeneration), 8u);
  EXPECT_EQ(load("mesh.mdl"), mesh);  // the first free record again
  d.calls.clear();
  d.g.call_c<void>(kFinishModelRegistration.address);
  EXPECT_EQ(d.word(kRegistrationActive), 0u);
  EXPECT_EQ(d.of("ReleaseModelDefinition"), (std::vector<Call>{{"ReleaseModelDefinition", {41}}}));
  EXPECT_EQ(r8(d.c, record(unused)), 0);
  EXPECT_EQ(d.g.text_at(record(def)), "keep.def");
  d.calls.clear();
  d.g.call_c<void>(kFinishModelRegistration.address);
  EXPECT_TRUE(d.of("ReleaseModelDefinition").empty());

  // Between registrations a found model keeps its stamp.
  d.set(kRegistrationSequence, 9);
  load("keep.def");
  EXPECT_EQ(field(def, RenderModel::kGeneration), 8u);

  // The list: every record below the count, released ones as empty lines.
  d.prints.clear();
  d.g.call_c<void>(kListRenderModels.address);
  ASSERT_EQ(d.prints.size(), 4u);
  EXPECT_EQ(d.prints.at(1), (Print{0, 0x4f87a4, {0, 1, record(2)}}));
  const uint32_t size = static_cast<uint32_t>(files["mesh.mdl"].size());
  EXPECT_EQ(d.prints.at(2), (Print{0, 0x4f87a4, {size, 1, record(3)}}));
  EXPECT_EQ(d.prints.at(3).format, 0x4f8790u);
  EXPECT_EQ(d.prints.at(3).args[0], size);

  // Reloading the definitions: released, loaded again into the first free record.
  d.calls.clear();
  d.g.call_c<void>(kReloadDefinitionModels.address);
  EXPECT_EQ(d.of("ReleaseModelDefinition").size(), 1u);
  EXPECT_EQ(load("keep.def"), def);
}

TEST_F(Models, Tags) {
  Mesh m;
  m.frames = 4;
  m.tags = 2;
  files["tagged.mdl"] = m.write();
  const int32_t h = load("tagged.mdl");
  const uint32_t out = d.g.alloc(48);
  const uint32_t tag1 = d.g.put_text("tag1"), nothing = d.g.put_text("tag9");
  const auto at = [&](uint32_t k) { return std::bit_cast<float>(d.word(out + 4 * k)); };
  const auto tag = [&](int32_t handle, int32_t from, int32_t to, float fraction, uint32_t name) {
    return d.g.call_c<int32_t>(kInterpolateModelTag.address, out, handle, from, to, fraction, name);
  };
  EXPECT_NE(tag(h, 10, 1, 0.0f, tag1), 0);
  EXPECT_EQ(at(0), 3.0f);  // frame 10 read as frame 3
  EXPECT_EQ(at(1), 1.0f);
  EXPECT_EQ(at(3), 1.0f);  // normalised
  EXPECT_EQ(at(11), 1.0f);
  EXPECT_NE(tag(h, 0, 2, 1.0f, tag1), 0);
  EXPECT_EQ(at(0), 2.0f);
  const std::string trace = d.g.trace_of([&] { EXPECT_NE(tag(h, -5, 1, 0.0f, tag1), 0); });
  EXPECT_EQ(at(0), 0.0f);
  EXPECT_NE(trace.find("negative frame"), std::string::npos);
  for (int32_t handle : {h, 0, -1}) {
    d.set(out, 0x3f800000);
    EXPECT_EQ(tag(handle, 0, 1, 0.5f, handle == h ? nothing : tag1), 0);
    EXPECT_EQ(at(0), 0.0f);
    EXPECT_EQ(at(3), 1.0f);
    EXPECT_EQ(at(4), 0.0f);
    EXPECT_EQ(at(7), 1.0f);
  }
  const uint32_t mins = d.g.alloc(12), maxs = d.g.alloc(12);
  d.g.call_c<void>(kGetRenderModelBounds.address, h, mins, maxs);
  EXPECT_EQ(std::bit_cast<float>(d.word(mins)), -1.0f);
  EXPECT_EQ(std::bit_cast<float>(d.word(maxs + 8)), 4.0f);
  EXPECT_DOUBLE_EQ(d.g.call_c<double>(kGetRenderModelRadius.address, h), std::sqrt(4.0 + 9.0 + 16.0));
  EXPECT_EQ(d.g.call_c<int32_t>(kGetRenderModelData.address, h), -1);
  d.g.f32(kFloatZero, 0.0f);
  EXPECT_EQ(d.g.call_c<double>(kGetRenderModelRadius.address, 0), 0.0);
}

TEST_F(Models, SecondEntries) {
  // The mesh reader's: its locals and return popped, nothing else.
  const uint32_t top = d.c.esp;
  d.c.esp = top - 35700;
  d.c.eax = 0x1234;
  dispatch_indirect(d.c, kMeshReaderStackEntryAddress);
  EXPECT_EQ(d.c.esp, top);
  EXPECT_EQ(d.c.eax, 0x1234u);

  // The tag routine's exit: four registers popped.
  d.c.esp = top - 20;
  for (uint32_t k = 0; k < 4; ++k) d.set(top - 20 + 4 * k, 0x100 + k);
  dispatch_indirect(d.c, kInterpolateModelTagExitAddress);
  EXPECT_EQ(d.c.esp, top);
  EXPECT_EQ((std::vector<uint32_t>{d.c.edi, d.c.esi, d.c.ebp, d.c.ebx}), (std::vector<uint32_t>{0x100, 0x101, 0x102, 0x103}));
  EXPECT_EQ(d.c.eax, 0x1234u);

  // The bone reader's: a bone mesh whose frame records are converted, its first frame's bones next.
  BoneMesh b;
  b.bones = 1;
  b.frames = 2;
  const Bytes file = b.write();
  files["b"] = file;
  const uint32_t copy = d.g.alloc(static_cast<uint32_t>(file.size()));
  std::memcpy(guest_span(d.c, copy, file.size()), file.data(), file.size());
  const uint32_t model = record(1);
  d.g.text(model, "b");
  d.set(kRenderModelCount, 2);
  d.set(model + RenderModel::kType, 3);
  d.set(model + RenderModel::kIndex, 1);
  d.set(model + RenderModel::kBoneMesh, copy);
  const uint32_t frame = top - 1160;
  std::memset(guest_span(d.c, frame, 1160), 0, 1160);
  d.set(frame + load_frame::kFrameOffset, 96);
  d.set(frame + load_frame::kFrameSize, 56 + 48);
  d.set(frame + load_frame::kCopy, copy);
  d.set(frame + load_frame::kModel, model);
  d.set(frame + load_frame::kFileData, 0x777);
  d.set(frame + load_frame::kName, d.g.put_text("b"));
  d.set(frame + load_frame::kLocals, 0xd1);  // EDI
  d.set(frame + load_frame::kLocals + 12, 0xb1);  // EBX
  d.c.esp = frame;
  d.c.ebx = 0;  // the level being read
  dispatch_indirect(d.c, kLoadRenderModelBoneEntryAddress);
  EXPECT_EQ(d.c.eax, 1u);
  EXPECT_EQ(d.c.esp, top - 4);
  EXPECT_EQ(d.c.edi, 0xd1u);
  EXPECT_EQ(d.c.ebx, 0xb1u);
  EXPECT_EQ(field(1, RenderModel::kLodCount), 1u);
  EXPECT_EQ(d.of("FreeFile").size(), 1u);
  EXPECT_EQ(shaders, (std::vector<std::string>{"s"}));
  d.c.esp = top;
}

}  // namespace
}  // namespace recomp::engine::testing
