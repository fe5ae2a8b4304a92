// The two model file readers: a mesh file per level of detail, and the bone-mesh file whose
// levels of detail lie inside it. Each copies the file into level memory and converts it in
// place; the copy is ofsEnd bytes, and every offset and count is checked against it first.
#include <cstring>

#include "engine/core/text/text.h"
#include "engine/renderer/models/internal.h"

namespace recomp::engine {

namespace {

using namespace models;

// Texts.
constexpr uint32_t kMeshVersionFormat = 0x4f874c;  // name, version, 15
constexpr uint32_t kMeshNoFramesFormat = 0x4f872c;
constexpr uint32_t kBoneVersionFormat = 0x4f8698;  // name, version, 1
constexpr uint32_t kBoneNoFramesFormat = 0x4f8678;
constexpr uint32_t kTooManyVertexesFormat = 0x4f8640;   // name, limit, count
constexpr uint32_t kTooManyTrianglesFormat = 0x4f8604;  // name, limit, count

constexpr uint32_t kMeshShaderIndex = 64;

// The tessellation limits: reports that end the frame.
void check_limits(CpuContext& c, const char* routine, uint32_t name, int32_t vertexes, int32_t triangles) {
  if (vertexes > kMaxSurfaceVertexes) renderer_error(c, routine, 1, kTooManyVertexesFormat, name, kMaxSurfaceVertexes, vertexes);
  if (3 * int64_t{triangles} > 3 * int64_t{kMaxSurfaceTriangles})
    renderer_error(c, routine, 1, kTooManyTrianglesFormat, name, kMaxSurfaceTriangles, triangles);
}

int32_t shader_index(CpuContext& c, uint32_t shader_name) {
  const uint32_t shader = look_up_shader(c, shader_name, 1, 1);
  return word(c, shader + kShaderIsDefault) != 0 ? 0 : word(c, shader + kShaderHandle);
}

// Converts the triangles' vertex numbers; false when one names no vertex of the surface.
bool convert_triangles(CpuContext& c, uint32_t at, int32_t triangles, int32_t vertexes) {
  for (int64_t k = 0; k < 3 * int64_t{triangles}; ++k) {
    const int32_t v = convert32(c, at + 4 * static_cast<uint32_t>(k));
    if (v < 0 || v >= vertexes) return false;
  }
  return true;
}

void convert_frame_record(CpuContext& c, uint32_t frame) {
  convert_float(c, frame + MeshFrame::kRadius);
  for (uint32_t k = 0; k < 3; ++k) {
    convert_float(c, frame + MeshFrame::kMins + 4 * k);
    convert_float(c, frame + MeshFrame::kMaxs + 4 * k);
    convert_float(c, frame + MeshFrame::kLocalOrigin + 4 * k);
  }
}

// A surface name in lower case, cut before a '_' that is its next-to-last character.
void trim_surface_name(CpuContext& c, uint32_t name) {
  call_c<uint32_t, kLowercaseString>(c, name);
  const char* text = reinterpret_cast<const char*>(guest_span(c, name, 64));
  const size_t length = strnlen(text, 64);
  if (length > 2 && text[length - 2] == '_') w8(c, name + static_cast<uint32_t>(length) - 2, 0);
}

// One mesh surface at `at` in the copy; false when it does not fit the copy.
bool read_mesh_surface(CpuContext& c, const FileBounds& file, uint32_t at, uint32_t name) {
  const uint32_t s = file.base + at;
  for (uint32_t field : {0u, 68u, 72u, 76u, 84u, 88u, 80u, 92u, 96u, 100u, 104u}) convert32(c, s + field);
  const int32_t vertexes = word(c, s + MeshSurface::kNumVerts);
  const int32_t triangles = word(c, s + MeshSurface::kNumTriangles);
  check_limits(c, "LoadMeshModel", name, vertexes, triangles);
  w32(c, s + MeshSurface::kIdent, static_cast<uint32_t>(MeshSurface::kType));
  trim_surface_name(c, s + MeshSurface::kName);

  const int64_t base = at;
  const int32_t shaders = word(c, s + MeshSurface::kNumShaders);
  const int64_t shader_at = base + word(c, s + MeshSurface::kOfsShaders);
  const int64_t triangle_at = base + word(c, s + MeshSurface::kOfsTriangles);
  const int64_t st_at = base + word(c, s + MeshSurface::kOfsSt);
  const int64_t xyz_at = base + word(c, s + MeshSurface::kOfsXyzNormals);
  const int64_t frames = word(c, s + MeshSurface::kNumFrames);
  if (!file.holds(shader_at, shaders, MeshSurface::kShaderSize) || !file.holds(triangle_at, triangles, 12) ||
      !file.holds(st_at, vertexes, 8) || frames < 0 || !file.holds(xyz_at, frames * vertexes, 8))
    return false;

  for (int32_t k = 0; k < shaders; ++k) {
    const uint32_t record = file.base + static_cast<uint32_t>(shader_at) + MeshSurface::kShaderSize * static_cast<uint32_t>(k);
    w32(c, record + kMeshShaderIndex, static_cast<uint32_t>(shader_index(c, record)));
  }
  if (!convert_triangles(c, file.base + static_cast<uint32_t>(triangle_at), triangles, vertexes)) return false;
  for (uint32_t k = 0; k < 2 * static_cast<uint32_t>(vertexes); ++k)
    convert_float(c, file.base + static_cast<uint32_t>(st_at) + 4 * k);
  for (uint32_t k = 0; k < 4 * static_cast<uint32_t>(frames * vertexes); ++k)
    convert16(c, file.base + static_cast<uint32_t>(xyz_at) + 2 * k);
  return true;
}

// One bone-mesh surface; false when it does not fit the copy.
bool read_bone_surface(CpuContext& c, const FileBounds& file, uint32_t at, uint32_t name) {
  const uint32_t s = file.base + at;
  for (uint32_t field : {0u, 148u, 152u, 140u, 144u, 164u}) convert32(c, s + field);
  const int32_t vertexes = word(c, s + BoneMeshSurface::kNumVerts);
  const int32_t triangles = word(c, s + BoneMeshSurface::kNumTriangles);
  check_limits(c, "LoadRenderModel", name, vertexes, triangles);
  w32(c, s + BoneMeshSurface::kShaderIndex, static_cast<uint32_t>(shader_index(c, s + BoneMeshSurface::kShaderName)));

  const int64_t triangle_at = int64_t{at} + word(c, s + BoneMeshSurface::kOfsTriangles);
  if (!file.holds(triangle_at, triangles, 12)) return false;
  if (!convert_triangles(c, file.base + static_cast<uint32_t>(triangle_at), triangles, vertexes)) return false;

  int64_t vertex = int64_t{at} + word(c, s + BoneMeshSurface::kOfsVerts);
  for (int32_t k = 0; k < vertexes; ++k) {
    if (!file.holds(vertex, 1, BoneMeshSurface::kVertexSize)) return false;
    const uint32_t v = file.base + static_cast<uint32_t>(vertex);
    for (uint32_t f = 0; f < 5; ++f) convert_float(c, v + 12 + 4 * f);
    const int32_t weights = convert32(c, v + 32);
    if (!file.holds(vertex + BoneMeshSurface::kVertexSize, weights, BoneMeshSurface::kWeightSize)) return false;
    for (uint32_t w = 0; w < static_cast<uint32_t>(weights); ++w) {
      const uint32_t weight = v + BoneMeshSurface::kVertexSize + BoneMeshSurface::kWeightSize * w;
      convert32(c, weight);
      for (uint32_t f = 0; f < 4; ++f) convert_float(c, weight + 4 + 4 * f);
    }
    vertex += BoneMeshSurface::kVertexSize + int64_t{BoneMeshSurface::kWeightSize} * weights;
  }
  return true;
}

// A record followed by another of the same list must step forward by at least its own size, so
// a count read from the file cannot make the reader go over one record again and again.
bool steps_on(CpuContext& c, uint32_t ofs_end, uint32_t size) { return word(c, ofs_end) >= static_cast<int32_t>(size); }

}  // namespace

namespace models {

int32_t continue_bone_reader(CpuContext& c, const BoneReader& r) {
  const char* routine = "LoadRenderModel";
  const FileBounds file{r.copy, r32(c, r.copy + BoneMeshFile::kOfsEnd)};
  const int32_t frames = word(c, r.copy + BoneMeshFile::kNumFrames);
  const int32_t bones = word(c, r.copy + BoneMeshFile::kNumBones);
  if (r.frame_size != MeshFrame::kSize + BoneMeshFile::kBoneSize * static_cast<uint32_t>(bones) ||
      !file.holds(r.frame_offset, frames - r.frame, r.frame_size))
    return refuse_file(c, routine, r.name);

  // Steps 6.3 and on: this frame's bones, then the next frames whole.
  uint32_t frame = r.copy + r.frame_offset;
  for (int32_t k = r.frame; k < frames; ++k, frame += r.frame_size) {
    if (k != r.frame) convert_frame_record(c, frame);
    for (uint32_t f = 0; f < 12 * static_cast<uint32_t>(bones); ++f) convert_float(c, frame + MeshFrame::kSize + 4 * f);
  }

  const int32_t levels = word(c, r.copy + BoneMeshFile::kNumLevels);
  int64_t level = word(c, r.copy + BoneMeshFile::kOfsLevels);
  for (int32_t l = 0; l < levels; ++l) {
    if (!file.holds(level, 1, BoneMeshFile::kLevelSize)) return refuse_file(c, routine, r.name);
    const uint32_t lr = r.copy + static_cast<uint32_t>(level);
    const int32_t surfaces = word(c, lr);
    int64_t surface = level + word(c, lr + 4);
    for (int32_t s = 0; s < surfaces; ++s) {
      if (!file.holds(surface, 1, BoneMeshSurface::kHeaderSize) ||
          !read_bone_surface(c, file, static_cast<uint32_t>(surface), r.name))
        return refuse_file(c, routine, r.name);
      const uint32_t sr = r.copy + static_cast<uint32_t>(surface);
      if (s + 1 < surfaces && !steps_on(c, sr + BoneMeshSurface::kOfsEnd, BoneMeshSurface::kHeaderSize))
        return refuse_file(c, routine, r.name);
      surface += word(c, sr + BoneMeshSurface::kOfsEnd);
    }
    if (l + 1 < levels && !steps_on(c, lr + 8, BoneMeshFile::kLevelSize)) return refuse_file(c, routine, r.name);
    level += word(c, lr + 8);
  }
  return 1;
}

// The bone-mesh reader of LoadRenderModel up to its frames; 1 when the level loaded.
int32_t read_bone_mesh(CpuContext& c, uint32_t model, uint32_t data, uint32_t name) {
  const int32_t version = static_cast<int32_t>(little32(c, r32(c, data + 4)));
  if (version != BoneMeshFile::kVersion) {
    renderer_print(c, 3, kBoneVersionFormat, name, version, BoneMeshFile::kVersion);
    return 0;
  }
  const uint32_t size = little32(c, r32(c, data + BoneMeshFile::kOfsEnd));
  if (size < BoneMeshFile::kHeaderSize) return refuse_file(c, "LoadRenderModel", name);
  w32(c, model + RenderModel::kType, static_cast<uint32_t>(model_type::kBoneMesh));
  w32(c, model + RenderModel::kDataSize, r32(c, model + RenderModel::kDataSize) + size);
  const uint32_t copy = copy_file(c, data, size);
  w32(c, model + RenderModel::kBoneMesh, copy);
  for (uint32_t field : {0u, 4u, 72u, 76u, 84u, 80u, 88u, 92u}) convert32(c, copy + field);

  const int32_t frames = word(c, copy + BoneMeshFile::kNumFrames);
  if (frames < 1) {
    renderer_print(c, 3, kBoneNoFramesFormat, name);
    return 0;
  }
  const int32_t bones = word(c, copy + BoneMeshFile::kNumBones);
  const int64_t frame_size = MeshFrame::kSize + int64_t{BoneMeshFile::kBoneSize} * bones;
  const FileBounds file{copy, size};
  const int64_t first = word(c, copy + BoneMeshFile::kOfsFrames);
  if (bones < 0 || !file.holds(first, frames, frame_size)) return refuse_file(c, "LoadRenderModel", name);
  // The first frame's record here; its bones and the rest where the second way in starts too.
  convert_frame_record(c, copy + static_cast<uint32_t>(first));
  return continue_bone_reader(c, {model, name, copy, 0, static_cast<uint32_t>(first), static_cast<uint32_t>(frame_size)});
}

}  // namespace models

int32_t LoadMeshModel(CpuContext& c, uint32_t model, int32_t level, uint32_t data, uint32_t name) {
  const int32_t version = static_cast<int32_t>(little32(c, r32(c, data + 4)));
  if (version != MeshFile::kVersion) {
    renderer_print(c, 3, kMeshVersionFormat, name, version, MeshFile::kVersion);
    return 0;
  }
  const uint32_t size = little32(c, r32(c, data + MeshFile::kOfsEnd));
  if (size < MeshFile::kHeaderSize) return refuse_file(c, "LoadMeshModel", name);
  w32(c, model + RenderModel::kType, static_cast<uint32_t>(model_type::kMesh));
  w32(c, model + RenderModel::kDataSize, r32(c, model + RenderModel::kDataSize) + size);
  const uint32_t copy = copy_file(c, data, size);
  w32(c, model + RenderModel::kLodMeshes + 4 * static_cast<uint32_t>(level), copy);
  for (uint32_t field : {0u, 4u, 76u, 80u, 84u, 92u, 96u, 100u, 104u}) convert32(c, copy + field);

  const int32_t frames = word(c, copy + MeshFile::kNumFrames);
  if (frames < 1) {
    renderer_print(c, 3, kMeshNoFramesFormat, name);
    return 0;
  }
  const FileBounds file{copy, size};
  const int64_t frame_at = word(c, copy + MeshFile::kOfsFrames);
  const int64_t tag_at = word(c, copy + MeshFile::kOfsTags);
  const int64_t tags = int64_t{frames} * word(c, copy + MeshFile::kNumTags);
  if (!file.holds(frame_at, frames, MeshFrame::kSize) || !file.holds(tag_at, tags, MeshTag::kSize))
    return refuse_file(c, "LoadMeshModel", name);

  for (uint32_t k = 0; k < static_cast<uint32_t>(frames); ++k)
    convert_frame_record(c, copy + static_cast<uint32_t>(frame_at) + MeshFrame::kSize * k);
  for (uint32_t t = 0; t < static_cast<uint32_t>(tags); ++t) {
    const uint32_t tag = copy + static_cast<uint32_t>(tag_at) + MeshTag::kSize * t;
    for (uint32_t k = 0; k < 3; ++k) {
      convert_float(c, tag + MeshTag::kOrigin + 4 * k);
      for (uint32_t a = 0; a < 3; ++a) convert_float(c, tag + MeshTag::kAxis + 12 * a + 4 * k);
    }
  }

  const int32_t surfaces = word(c, copy + MeshFile::kNumSurfaces);
  int64_t surface = word(c, copy + MeshFile::kOfsSurfaces);
  for (int32_t s = 0; s < surfaces; ++s) {
    if (!file.holds(surface, 1, MeshSurface::kHeaderSize) || !read_mesh_surface(c, file, static_cast<uint32_t>(surface), name))
      return refuse_file(c, "LoadMeshModel", name);
    const uint32_t sr = copy + static_cast<uint32_t>(surface);
    if (s + 1 < surfaces && !steps_on(c, sr + MeshSurface::kOfsEnd, MeshSurface::kHeaderSize))
      return refuse_file(c, "LoadMeshModel", name);
    surface += word(c, sr + MeshSurface::kOfsEnd);
  }
  return 1;
}

void MeshReaderStackEntry(CpuContext& c) {
  c.esp += 35696;  // the reader's locals; then its return
  ret(c);
}

}  // namespace recomp::engine
