#pragma once
// The level loader's test fixture: a DisplayGuest whose renderer import copy serves map files from
// `files`, hands out level memory from the guest heap (recording the sizes) and file-data memory
// from the real tracked heap; the other loaders of the map's lumps are stand-ins that record what
// they are handed and build just what the loaders here read (node and leaf counts, the cluster
// count, the submodel bounds); lightmap images go through the real image code to recording GL cells.
// LoadGuest(kWholeLoad) keeps the real surface, tree, fog and submodel loaders: then only the
// shader lookup (one record, its calls in `shader_names`) and the patch grid builder stand in.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/globals.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/display/tests/display_guest.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/shaders/shaders.h"
#include "engine/renderer/world/load.h"
#include "engine/renderer/world/surfaces.h"
#include "engine/renderer/world/tests/map_writer.h"
#include "engine/renderer/world/world.h"
#include "engine/services.h"
#include "modules/framework/byteorder.h"
#include "runtime/src/host/mod/guest_heap.h"
#include "engine/utilities/memory/memory.h"

namespace recomp::engine::testing {

inline constexpr uint32_t kWorld = WorldRecord::kAddress;

// A ReportError through the import copy: its format and the words after it.
struct LoadReport {
  int32_t code;
  uint32_t format;
  std::vector<uint32_t> args;
};

inline constexpr bool kWholeLoad = true;

class LoadGuest : public DisplayGuest {
 public:
  std::map<std::string, MapBytes> files;
  std::vector<std::string> log;         // file services, loaders and callees in order
  std::vector<uint32_t> level_sizes;    // AllocateLevelMemory's sizes
  std::optional<LoadReport> report;     // the last ReportError through the import copy
  std::vector<MapBytes> uploads;        // each lightmap image as uploaded
  // What each lump loader stand-in was handed: its name, then per argument (buffer, length, bytes).
  struct Handed {
    uint32_t buffer;
    int32_t length;
    MapBytes bytes;
  };
  std::map<std::string, std::vector<Handed>> handed;
  bool pointer_set_at_parse = false;
  bool keep_bytes = true;  // the loader stand-ins copy what they are handed

  explicit LoadGuest(bool whole = false) {
    g.call_c<void>(static_cast<uint32_t>(fw::kInitByteOrder<EngineFw>.address));
    import(renderer_import::kReportError, [this](CpuContext& cx) {
      report = LoadReport{static_cast<int32_t>(arg(cx, 1)), arg(cx, 2), {arg(cx, 3), arg(cx, 4), arg(cx, 5)}};
      throw fw::testing::Reported{static_cast<int32_t>(arg(cx, 1)), "report"};
    });
    print_words = 1;
    import(renderer_import::kAllocateLevelMemory, [this](CpuContext& cx) {
      const uint32_t size = arg(cx, 1);
      level_sizes.push_back(size);
      cx.eax = tracked_block(size);
      ret(cx);
    });
    w32(c, kRendererImportCopy + 4 * renderer_import::kAllocateFileMemory, static_cast<uint32_t>(kAllocateFileMemory.address));
    w32(c, kRendererImportCopy + 4 * renderer_import::kFreeFileMemory, static_cast<uint32_t>(kFreeFileMemory.address));
    import(renderer_import::kOpenFileForRead, [this](CpuContext& cx) {
      const std::string name = g.text_at(arg(cx, 1));
      log.push_back("open " + name);
      auto it = files.find(name);
      if (it == files.end()) {
        cx.eax = static_cast<uint32_t>(-1);
      } else {
        open_ = name;
        position_ = 0;
        w32(cx, arg(cx, 2), 7);
        cx.eax = static_cast<uint32_t>(apparent_length ? apparent_length : it->second.size());
      }
      ret(cx);
    });
    import(renderer_import::kReadFromFile, [this](CpuContext& cx) {
      const uint32_t buffer = arg(cx, 1), length = arg(cx, 2);
      log.push_back("read " + std::to_string(length));
      const MapBytes& file = files.at(open_);
      const size_t n = position_ >= file.size() ? 0 : std::min<size_t>(length, file.size() - position_);
      if (n != 0) std::memcpy(guest_span(cx, buffer, static_cast<uint32_t>(n)), file.data() + position_, n);
      position_ += n;
      cx.eax = static_cast<uint32_t>(n);
      ret(cx);
    });
    import(renderer_import::kSeekFile, [this](CpuContext& cx) {
      log.push_back("seek " + std::to_string(arg(cx, 2)));
      position_ = arg(cx, 2);
      cx.eax = seek_answer;
      ret(cx);
    });
    import(renderer_import::kCloseFile, [this](CpuContext& cx) {
      log.push_back("close");
      ret(cx);
    });

    if (whole) {
      whole_load();
    } else {
      loader(service::kLoadWorldSurfaces, "surfaces", 3);
      loader(service::kLoadLeafSurfaceList, "leaf surfaces", 1);
      loader(service::kLoadNodesAndLeaves, "nodes", 2, [this](CpuContext& cx) { build_tree(cx); });
      loader(service::kLoadFogVolumes, "fogs", 3);
      loader(service::kLoadSubmodels, "submodels", 1, [this](CpuContext& cx) { build_submodels(cx); });
    }
    g.stub_at(service::kParseWorldKeyValues, [this](CpuContext& cx) {
      log.push_back("parse");
      pointer_set_at_parse = r32(cx, kWorldPointer) == kWorld;
      ret(cx);
    });
    g.stub_at(service::kSubmitCommandList, [this](CpuContext& cx) {
      log.push_back("submit");
      ret(cx);
    });

    // The image code: recording GL cells, its state-cache callees stood in.
    w32(c, kGlTexImage2DCell, g.thunk("glTexImage2D", [this](CpuContext& cx) {
      const uint32_t bytes = 4 * arg(cx, 4) * arg(cx, 5);
      const uint8_t* p = guest_span(cx, arg(cx, 9), bytes);
      uploads.emplace_back(p, p + bytes);
      ret(cx, 36);
    }));
    stdcall(kGlTexParameterfCell, "glTexParameterf", 3);
    stdcall(kGlBindTextureCell, "glBindTexture", 2);
    routine(service::kBindImage, "BindImage", 1);
    routine(service::kCheckGlErrors, "CheckGlErrors", 0);
    w32(c, kRenderConfigRecord + RenderConfig::kMaxTextureSize, 2048);
    g.text(kLightmapNameFormat, "*lm%d");

    // Image constants of the lighting code, with values of the tests' choosing.
    g.f32(kFloatZero, 0.0f);
    g.f32(kFloatOne, 1.0f);
    g.f32(kColorByteScale, 255.0f);
    g.f32(kByteToFraction, 1.0f / 255.0f);
    g.f32(kHueScale, 6.0f);
    g.f32(kIntensityWeightRed, 0.25f);
    g.f64(kIntensityWeightGreen, 0.5);
    g.f32(kIntensityWeightBlue, 0.25f);
    variable(kVertexLightVariable, 0);
    variable(kLightmapDisplayVariable, 0);
    overbright = variable(kMapOverbrightVariable, 1);
    set(kOverbrightBits, 1);
    set(kHardwareType, 0);
    set(kExternalVisData, 0);
  }

  uint32_t overbright = 0;  // the map overbright variable's record
  std::vector<uint32_t> level_blocks;  // every block of level memory and grid given out
  // With the real loaders: the one shader record every lookup answers, the looked-up names and
  // lightmap indexes, and each patch grid the builder stand-in made (width, height).
  uint32_t shader = 0;
  std::vector<std::pair<std::string, int32_t>> shader_names;
  std::vector<std::pair<int32_t, int32_t>> grids;

  // Gives back the level memory of the loads so far (a benchmark loads thousands of times).
  void release_level_memory() {
    for (uint32_t block : level_blocks) guest_heap_free(c, block);
    level_blocks.clear();
    level_sizes.clear();
  }
  void set_overbright(int32_t map_bits, int32_t display_bits) {
    w32(c, overbright + ConsoleVariable::kInteger, static_cast<uint32_t>(map_bits));
    set(kOverbrightBits, static_cast<uint32_t>(display_bits));
  }

  uint32_t seek_answer = 0;
  uint32_t apparent_length = 0;  // OpenFileForRead's answer when non-zero

  // Loads `name` (served from files); a report ends it with `report` set.
  void load(const std::string& name) {
    const uint32_t text = g.put_text(name);
    g.call_c<void>(static_cast<uint32_t>(kLoadLevelGeometry.address), text);
  }
  void load_map(const MapWriter& m, const std::string& name = "maps/box.map") {
    files[name] = m.bytes();
    load(name);
  }
  // A load that ends in a report: the report, and the mended notes it left.
  std::string failed_load(const MapWriter& m, const std::string& name = "maps/box.map") {
    files[name] = m.bytes();
    report.reset();
    const std::string trace = g.trace_of([&] { load(name); });
    EXPECT_TRUE(report.has_value()) << "no report";
    return trace;
  }

  // A LumpData in guest memory over `bytes`.
  uint32_t lump(const MapBytes& bytes) {
    const uint32_t data = g.alloc(LumpData::kSize);
    uint32_t buffer = 0;
    if (!bytes.empty()) {
      buffer = g.alloc(static_cast<uint32_t>(bytes.size()) + 4);
      std::memcpy(guest_span(c, buffer, static_cast<uint32_t>(bytes.size())), bytes.data(), bytes.size());
    }
    w32(c, data + LumpData::kBuffer, buffer);
    w32(c, data + LumpData::kLength, static_cast<uint32_t>(bytes.size()));
    return data;
  }

  uint32_t world(uint32_t field) { return word(kWorld + field); }
  float f(uint32_t address) { return std::bit_cast<float>(word(address)); }
  MapBytes bytes(uint32_t at, uint32_t count) {
    const uint8_t* p = guest_span(c, at, count);
    return MapBytes(p, p + count);
  }

  // A cleared block that release_level_memory gives back.
  uint32_t tracked_block(uint32_t size) {
    level_blocks.push_back(level_block(size));
    return level_blocks.back();
  }
  // A cleared block of level memory, as AllocateLevelMemory gives.
  uint32_t level_block(uint32_t size) {
    const uint32_t block = g.alloc(std::max<uint32_t>(size, 4));
    std::memset(guest_span(c, block, std::max<uint32_t>(size, 4)), 0, std::max<uint32_t>(size, 4));
    return block;
  }

  // A tree of `inner` nodes and `leaves` leaves, as the node loader leaves it.
  void tree(int32_t inner, int32_t leaves) {
    const uint32_t nodes = level_block(WorldNode::kSize * static_cast<uint32_t>(inner + leaves));
    set(kWorld + WorldRecord::kNodes, nodes);
    set(kWorld + WorldRecord::kNodeCount, static_cast<uint32_t>(inner + leaves));
    set(kWorld + WorldRecord::kInnerNodeCount, static_cast<uint32_t>(inner));
  }
  uint32_t node(int32_t k) { return world(WorldRecord::kNodes) + WorldNode::kSize * static_cast<uint32_t>(k); }

 private:
  // What the real surface, tree, fog and submodel loaders read besides the map.
  void whole_load() {
    shader = level_block(ShaderRecord::kSize);
    g.f32(shader + ShaderRecord::kScriptVector204, 0.5f);  // the fog colour
    g.f32(shader + ShaderRecord::kScriptVector204 + 4, 0.25f);
    g.f32(shader + ShaderRecord::kScriptVector204 + 8, 1.0f);
    g.f32(shader + ShaderRecord::kScriptFloat216, 100.0f);  // the fog distance
    set(kDefaultShader, level_block(ShaderRecord::kSize));
    routine(service::kLookUpShader, "LookUpShader", 5, [this](CpuContext& cx) {
      shader_names.emplace_back(g.text_at(arg(cx, 1)), static_cast<int32_t>(arg(cx, 2)));
      return shader;
    });
    routine(service::kBuildPatchGrid, "BuildPatchGrid", 4, [this](CpuContext& cx) {
      const auto width = static_cast<int32_t>(arg(cx, 1)), height = static_cast<int32_t>(arg(cx, 2));
      grids.emplace_back(width, height);
      const uint32_t n = static_cast<uint32_t>(width * height);
      const uint32_t grid = tracked_block(GridSurface::kPoints + DrawVertex::kSize * n);
      w32(cx, grid + GridSurface::kKind, surface_kind::kGrid);
      w32(cx, grid + GridSurface::kWidth, static_cast<uint32_t>(width));
      w32(cx, grid + GridSurface::kHeight, static_cast<uint32_t>(height));
      w32(cx, grid + GridSurface::kColumnErrors, tracked_block(4 * static_cast<uint32_t>(width)));
      w32(cx, grid + GridSurface::kRowErrors, tracked_block(4 * static_cast<uint32_t>(height)));
      std::memcpy(guest_span(cx, grid + GridSurface::kPoints, DrawVertex::kSize * n), guest_span(cx, arg(cx, 4), DrawVertex::kSize * n),
                  DrawVertex::kSize * n);
      return grid;
    });
    for (uint32_t cell : {kFullbrightVariable, kDefaultShaderOnlyVariable}) variable(cell, 0);
    variable(kPatchSubdivisionVariable, 4);
    g.f32(kFloatHalf, 0.5f);
    g.f64(kGridPointTolerance, 0.1);
    g.f32(kPatchSubdivisionScale, 0.25f);
    g.words(kSurfaceKindJumpTable, {kPlanarFaceBlock, kPatchBlock, kTriangleSoupBlock, kFlareBlock});
    g.text(kSubmodelNameFormat, "*%i");
    g.f32(kOverbrightScale, 1.0f);
    g.f32(kRampScale, 0.5f);
    g.words(kZeroVector, {0, 0, 0});
  }

  void loader(uint32_t address, const std::string& name, uint32_t lumps,
              std::function<void(CpuContext&)> build = nullptr) {
    g.stub_at(address, [this, name, lumps, build](CpuContext& cx) {
      std::string line = name;
      std::vector<Handed> args;
      for (uint32_t k = 1; k <= lumps; ++k) {
        const uint32_t data = arg(cx, k);
        const uint32_t buffer = r32(cx, data + LumpData::kBuffer);
        const auto length = static_cast<int32_t>(r32(cx, data + LumpData::kLength));
        MapBytes bytes;
        if (keep_bytes && buffer != 0 && length > 0) {
          const uint8_t* p = guest_span(cx, buffer, static_cast<uint32_t>(length));
          bytes.assign(p, p + length);
        }
        args.push_back({buffer, length, std::move(bytes)});
        line += " " + std::to_string(length);
      }
      log.push_back(line);
      handed[name] = std::move(args);
      if (build) build(cx);
      ret(cx);
    });
  }

  // Counts, the node array and the cluster count from the node (first) and leaf (second) lumps.
  void build_tree(CpuContext& cx) {
    const Handed& nodes = handed["nodes"][0];
    const Handed& leaves = handed["nodes"][1];
    const int32_t inner = nodes.length / 36, leaf_count = leaves.length / 48;
    tree(inner, leaf_count);
    int32_t clusters = 0;
    for (int32_t k = 0; k < leaf_count; ++k)
      clusters = std::max(clusters, static_cast<int32_t>(r32(cx, leaves.buffer + 48 * static_cast<uint32_t>(k))) + 1);
    w32(cx, kWorld + WorldRecord::kClusterCount, static_cast<uint32_t>(clusters));
  }

  // The submodel array with each record's bounds (allocated even when empty).
  void build_submodels(CpuContext& cx) {
    const Handed& lump = handed["submodels"][0];
    const int32_t n = lump.length / 40;
    const uint32_t array = level_block(Submodel::kSize * static_cast<uint32_t>(n));
    for (int32_t k = 0; k < n; ++k)
      std::memcpy(guest_span(cx, array + Submodel::kSize * static_cast<uint32_t>(k), 24),
                  guest_span(cx, lump.buffer + 40 * static_cast<uint32_t>(k), 24), 24);
    w32(cx, kWorld + WorldRecord::kSubmodels, array);
  }

  std::string open_;
  size_t position_ = 0;
};

}  // namespace recomp::engine::testing
