// Models by name: a name seen before gives its handle; a new one takes a record and is loaded as
// a sprite, a model definition, or a model file in up to three levels of detail.
#include <cstring>

#include "engine/renderer/models/internal.h"
#include "modules/crt/api.h"
#include "modules/framework/text.h"

namespace recomp::engine {

namespace {

using namespace models;
using Crt = crt::api<crt::EngineCrt>;

// Texts.
constexpr uint32_t kEmptyNameFormat = 0x4f85b8;
constexpr uint32_t kLongNameFormat = 0x4f870c;
constexpr uint32_t kTableFullFormat = 0x4f86d8;  // name
constexpr uint32_t kUnknownFileFormat = 0x4f85d8;  // name
constexpr uint32_t kSpriteExtension = 0x4f86d4;
constexpr uint32_t kDefinitionExtension = 0x4ed300;
constexpr uint32_t kLevelSuffixFormat = 0x4f86cc;  // level

// Model-definition data (owned by the engine's model system).
constexpr uint32_t kDefinitionSurfaceCount = 128;
constexpr uint32_t kDefinitionSurfaces = 160;  // offset of the first entry
constexpr uint32_t kDefinitionSurfaceSize = 348;
constexpr uint32_t kSurfaceShaderNames = 64;     // char[4][64]
constexpr uint32_t kSurfaceShaderHandles = 320;  // int32[4]
constexpr uint32_t kSurfaceNamesInUse = 336;
constexpr uint32_t kSurfaceFlags = 340;
constexpr uint32_t kNoMipmaps = 0x100;
constexpr uint32_t kNoPicmip = 0x200;
constexpr int32_t kSurfaceShaders = 4;

constexpr uint32_t kNameSize = 64;
constexpr uint32_t kSuffixSize = 80;

int32_t handle_of(CpuContext& c, uint32_t model) { return word(c, model + RenderModel::kIndex); }

uint32_t get_definition(CpuContext& c, int32_t handle) {
  return call_renderer_import<uint32_t>(c, renderer_import::kModelService28, handle);  // GetModelDefinition
}

// Resolves a definition's shader names; `clear_empty` gives empty names the handle 0.
void resolve_definition_shaders(CpuContext& c, const char* routine, uint32_t data, bool clear_empty) {
  const int32_t count = word(c, data + kDefinitionSurfaceCount);
  const uint32_t first = data + r32(c, data + kDefinitionSurfaces);
  for (int32_t e = 0; e < count; ++e) {
    const uint32_t entry = first + kDefinitionSurfaceSize * static_cast<uint32_t>(e);
    int32_t names = word(c, entry + kSurfaceNamesInUse);
    if (names > kSurfaceShaders) {
      // An entry has room for four names and handles: more would write over its count and flags.
      note_mended(routine, "a definition surface names more than four shaders; the first four taken");
      names = kSurfaceShaders;
    }
    const uint32_t flags = r32(c, entry + kSurfaceFlags);
    for (uint32_t j = 0; j < static_cast<uint32_t>(std::max(names, 0)); ++j) {
      const uint32_t name = entry + kSurfaceShaderNames + kNameSize * j;
      const uint32_t handle = entry + kSurfaceShaderHandles + 4 * j;
      if (r8(c, name) == 0) {
        if (clear_empty) w32(c, handle, 0);
        continue;
      }
      const uint32_t shader = look_up_shader(c, name, (flags & kNoMipmaps) ? 0 : 1, (flags & kNoPicmip) ? 0 : 1);
      w32(c, handle, r32(c, shader + kShaderHandle));
    }
  }
}

int32_t fail(CpuContext& c, uint32_t model) {
  w32(c, model + RenderModel::kType, static_cast<uint32_t>(model_type::kNone));
  return 0;
}

// Where the level-of-detail loop stands.
struct Levels {
  uint32_t model;
  uint32_t name;
  uint32_t frame;  // LoadRenderModel's locals (load_frame)
  int32_t loaded;  // levels loaded so far
};

// A header that the file's length holds, with an ofsEnd inside the file and past the header.
bool header_fits(CpuContext& c, uint32_t data, int32_t length, uint32_t header, uint32_t ofs_end) {
  if (length < static_cast<int32_t>(header)) return false;
  const uint32_t size = little32(c, r32(c, data + ofs_end));
  return size >= header && size <= static_cast<uint32_t>(length);
}

// Steps 7.5 on for `level` whose reader answered `done`, then the levels below it; the handle.
int32_t after_level(CpuContext& c, Levels& s, int32_t level, int32_t done, uint32_t data);

// Steps 7.1 to 7.4 for `level` and on.
int32_t read_levels(CpuContext& c, Levels& s, int32_t level) {
  for (; level >= 0; --level) {
    const uint32_t file_name = s.frame + load_frame::kFileName;
    const uint32_t suffix = s.frame + load_frame::kSuffix;
    Crt::strcpy(c, file_name, s.name);
    if (level != 0) {
      const uint32_t dot = Crt::strrchr(c, file_name, '.');
      if (dot != 0) w8(c, dot, 0);
      Local args(c, 4);
      w32(c, args.address(), static_cast<uint32_t>(level));
      Crt::format_cut(c, suffix, kSuffixSize, kLevelSuffixFormat, VaArgs{args.address()});
      Crt::strcat(c, file_name, suffix);
    }
    const uint32_t cell = s.frame + load_frame::kFileData;
    w32(c, cell, 0);
    const int32_t length = call_renderer_import<int32_t>(c, renderer_import::kLoadFile, file_name, cell);
    const uint32_t data = r32(c, cell);
    if (data == 0) continue;
    w32(c, kLoadingModel, s.model);

    int32_t done = 0;
    const uint32_t ident = length >= 4 ? little32(c, r32(c, data)) : 0;
    if (length >= 4 && ident == BoneMeshFile::kIdent) {
      done = header_fits(c, data, length, BoneMeshFile::kHeaderSize, BoneMeshFile::kOfsEnd)
                 ? read_bone_mesh(c, s.model, data, s.name)
                 : refuse_file(c, "LoadRenderModel", s.name);
    } else if (length >= 4 && ident == MeshFile::kIdent) {
      done = header_fits(c, data, length, MeshFile::kHeaderSize, MeshFile::kOfsEnd)
                 ? call_c<int32_t, kLoadMeshModel>(c, s.model, level, data, s.name)
                 : refuse_file(c, "LoadRenderModel", s.name);
    } else {
      renderer_print(c, 3, kUnknownFileFormat, s.name);
      call_renderer_import(c, renderer_import::kFreeFile, data);
      return fail(c, s.model);
    }
    return after_level(c, s, level, done, data);
  }
  if (s.loaded == 0) return fail(c, s.model);
  return handle_of(c, s.model);  // ran past level 0: nothing to repeat
}

int32_t after_level(CpuContext& c, Levels& s, int32_t level, int32_t done, uint32_t data) {
  call_renderer_import(c, renderer_import::kFreeFile, data);
  const uint32_t lod_count = s.model + RenderModel::kLodCount;
  int32_t stop = level;
  if (done == 0) {
    if (level == 0) return fail(c, s.model);
  } else {
    w32(c, lod_count, r32(c, lod_count) + 1);
    ++s.loaded;
    w32(c, s.frame + load_frame::kLevelsLoaded, static_cast<uint32_t>(s.loaded));
    if (level > word(c, r32(c, kLodBiasVariable) + 32)) return read_levels(c, s, level - 1);
  }
  if (s.loaded == 0) return fail(c, s.model);
  // The finer levels repeat the coarser entry.
  for (int32_t l = stop - 1; l >= 0; --l) {
    w32(c, lod_count, r32(c, lod_count) + 1);
    const uint32_t entry = s.model + RenderModel::kLodMeshes + 4 * static_cast<uint32_t>(l);
    w32(c, entry, r32(c, entry + 4));
  }
  return handle_of(c, s.model);
}

int32_t load_new(CpuContext& c, uint32_t name, uint32_t frame) {
  const uint32_t model = call_c<uint32_t, kAllocateRenderModel>(c);
  if (model == 0) {
    renderer_print(c, 3, kTableFullFormat, name);
    return 0;
  }
  w32(c, frame + load_frame::kModel, model);
  call_c<uint32_t, fw::kCopyStringBounded<EngineFw>>(c, model, name, static_cast<int32_t>(kNameSize));
  submit_command_list(c);

  const uint32_t dot = Crt::strrchr(c, name, '.');
  if (dot != 0) {
    const uint32_t ext = dot + 1;
    if (call_c<int32_t, fw::kCompareTextNoCase<EngineFw>>(c, ext, kSpriteExtension) == 0) {
      const uint32_t sprite = call_c<uint32_t>(c, service::kLoadSpriteModel, name);
      w32(c, model + RenderModel::kSprite, sprite);
      Crt::strcpy(c, model, name);
      if (sprite == 0) return fail(c, model);
      w32(c, model + RenderModel::kDataSize, 0);
      w32(c, model + RenderModel::kType, static_cast<uint32_t>(model_type::kSprite));
      return handle_of(c, model);
    }
    if (call_c<int32_t, fw::kCompareTextNoCase<EngineFw>>(c, ext, kDefinitionExtension) == 0) {
      const int32_t definition = call_renderer_import<int32_t>(c, renderer_import::kRegisterModelDefinition, name);
      w32(c, model + RenderModel::kDefinitionHandle, static_cast<uint32_t>(definition));
      Crt::strcpy(c, model, name);
      if (definition < 0) return fail(c, model);
      const uint32_t data = get_definition(c, definition);
      if (data != 0) resolve_definition_shaders(c, "LoadRenderModel", data, true);
      w32(c, model + RenderModel::kType, static_cast<uint32_t>(model_type::kDefinition));
      w32(c, model + RenderModel::kDataSize, 0);
      return handle_of(c, model);
    }
  }

  w32(c, model + RenderModel::kLodCount, 0);
  Levels s{model, name, frame, 0};
  return read_levels(c, s, 2);
}

}  // namespace

int32_t LoadRenderModel(CpuContext& c, uint32_t name) {
  if (name == 0 || r8(c, name) == 0) {
    renderer_print(c, 0, kEmptyNameFormat);
    return 0;
  }
  const uint32_t length = Crt::strlen(c, name);
  if (length >= kNameSize) {
    print_message(c, kLongNameFormat);
    return 0;
  }
  const int32_t count = word(c, kRenderModelCount);
  const uint8_t* wanted = guest_span(c, name, length + 1);
  for (int32_t i = 1; i < count; ++i) {
    const uint32_t model = record_of(static_cast<uint32_t>(i));
    if (std::memcmp(guest_span(c, model, length + 1), wanted, length + 1) != 0) continue;
    if (r32(c, kRegistrationActive) != 0 && r32(c, model + RenderModel::kGeneration) != r32(c, kRegistrationSequence))
      call_c<void, kRefreshRenderModel>(c, model);
    return word(c, model + RenderModel::kType) != model_type::kNone ? i : 0;
  }
  // The locals as the second way in finds them.
  Local frame(c, load_frame::kLocals);
  return load_new(c, name, frame.address());
}

void LoadRenderModelBoneEntry(CpuContext& c) {
  const uint32_t b = c.esp;
  const uint32_t model = r32(c, b + load_frame::kModel);
  const uint32_t name = r32(c, b + load_frame::kName);
  const BoneReader r{model, name, r32(c, b + load_frame::kCopy), word(c, b + load_frame::kCounter),
                     r32(c, b + load_frame::kFrameOffset), r32(c, b + load_frame::kFrameSize)};
  const int32_t done = continue_bone_reader(c, r);
  // The level being read is in EBX at this point of the routine.
  Levels s{model, name, b, word(c, b + load_frame::kLevelsLoaded)};
  const int32_t result = after_level(c, s, static_cast<int32_t>(c.ebx), done, r32(c, b + load_frame::kFileData));
  const uint32_t saved = b + load_frame::kLocals;
  c.edi = r32(c, saved);
  c.esi = r32(c, saved + 4);
  c.ebp = r32(c, saved + 8);
  c.ebx = r32(c, saved + 12);
  c.esp = saved + 16;
  c.eax = static_cast<uint32_t>(result);
  ret(c);
}

void RefreshRenderModel(CpuContext& c, uint32_t model) {
  if (word(c, model + RenderModel::kGeneration) != -1)
    w32(c, model + RenderModel::kGeneration, r32(c, kRegistrationSequence));
  if (word(c, model + RenderModel::kType) != model_type::kDefinition) return;
  const int32_t definition = word(c, model + RenderModel::kDefinitionHandle);
  if (definition < 0) return;
  const uint32_t data = get_definition(c, definition);
  if (data == 0) return;
  resolve_definition_shaders(c, "RefreshRenderModel", data, false);
}

}  // namespace recomp::engine
