// Shader lookup by name and lightmap kind, the handle entries and the listing command.
#include <cstring>

#include "engine/globals.h"
#include "engine/utilities/paths/paths.h"
#include "engine/renderer/images/images.h"
#include "engine/renderer/shader_registry/internal.h"
#include "engine/renderer/shader_registry/shader_registry.h"
#include "engine/services.h"
#include "modules/framework/text.h"

namespace recomp::engine {

namespace shader_registry {

uint32_t name_hash(CpuContext& c, uint32_t name) {
  uint32_t sum = 0;
  for (uint32_t k = 0;; ++k) {
    const auto ch = static_cast<int8_t>(r8(c, name + k));
    if (ch == 0) break;
    int8_t lower = static_cast<int8_t>(Crt::tolower(c, ch));
    if (lower == '.') break;
    if (lower == '\\') lower = '/';
    sum += static_cast<uint32_t>(static_cast<int32_t>(lower) * static_cast<int32_t>(k + 119));
  }
  return sum & (kHashChains - 1);
}

uint32_t new_name_entry(CpuContext& c, uint32_t name, uint32_t hash) {
  const uint32_t entry = call_renderer_import<uint32_t>(c, renderer_import::kAllocateRendererMemory, NameEntry::kSize);
  std::memset(c.memory + entry, 0, NameEntry::kSize);
  Crt::strncpy(c, entry + NameEntry::kName, name, kNameSize);
  w32(c, entry + NameEntry::kNextInChain, r32(c, chain_head(hash)));
  w32(c, chain_head(hash), entry);
  return entry;
}

uint32_t find_name_entry(CpuContext& c, uint32_t name, uint32_t hash, bool visit) {
  for (uint32_t entry = r32(c, chain_head(hash)); entry != 0; entry = r32(c, entry + NameEntry::kNextInChain)) {
    if (visit) w32(c, kCurrentNameEntry, entry);
    if (call_c<int32_t, fw::kCompareTextNoCase<EngineFw>>(c, entry + NameEntry::kName, name) == 0) return entry;
  }
  return 0;
}

}  // namespace shader_registry

namespace {

using namespace shader_registry;

constexpr int32_t kGlRepeat = 0x2901;
constexpr int32_t kGlClamp = 0x2900;
constexpr int32_t kLightmapKindNone = -1;
constexpr int32_t kLightmapKindWhite = -2;
constexpr int32_t kLightmapKindVertex = -3;
constexpr int32_t kLightmapKind2D = -4;

// The name up to its extension in a 64-byte buffer. A longer name is cut at 63 characters: the
// engine's copy has no bound and would run past the buffer.
void strip_name(CpuContext& c, uint32_t to, uint32_t from, const char* routine) {
  uint32_t k = 0;
  for (uint8_t ch = r8(c, from); ch != 0 && ch != '.'; ch = r8(c, from + k)) {
    if (k == kNameSize - 1) {
      note_mended(routine, "a name of 64 characters or more is cut to 63");
      break;
    }
    w8(c, to + k, ch);
    ++k;
  }
  w8(c, to + k, 0);
}

void set_stage(CpuContext& c, uint32_t stage, uint32_t image, int32_t colour, uint32_t state) {
  w32(c, stage + Stage::kInUse, 1);
  w32(c, layer_at(stage, 0) + Layer::kImages, image);
  w32(c, stage + Stage::kColorSource, static_cast<uint32_t>(colour));
  w32(c, stage + Stage::kGlStateWord, state);
}

// The default stages of a shader made from an image, by lightmap kind.
void fill_image_stages(CpuContext& c, uint32_t image, int32_t lightmap) {
  const uint32_t first = stage_at(kBuildStages, 0), second = stage_at(kBuildStages, 1);
  switch (lightmap) {
    case kLightmapKindNone:
      set_stage(c, first, image, 10, 0x100);
      break;
    case kLightmapKindVertex:
      set_stage(c, first, image, 5, 0x100);
      w32(c, first + Stage::kAlphaSource, 1);
      break;
    case kLightmapKind2D:
      set_stage(c, first, image, 15, 0x465);
      w32(c, first + Stage::kImageFlag, 1);
      w32(c, first + Stage::kAlphaSource, 16);
      break;
    case kLightmapKindWhite:
      set_stage(c, first, r32(c, kWhiteImage), 2, 0x100);
      set_stage(c, second, image, 1, 0x13);
      break;
    default:
      set_stage(c, first, r32(c, kLightmapImages + 4 * static_cast<uint32_t>(lightmap)), 1, 0x100);
      w32(c, layer_at(first, 0) + Layer::kShowsLightmap, 1);
      set_stage(c, second, image, 1, 0x13);
      break;
  }
}

int32_t handle_of(CpuContext& c, uint32_t shader) {
  return r32(c, shader + Shader::kIsDefault) != 0 ? 0 : word_at(c, shader + Shader::kHandle);
}

int32_t register_2d(CpuContext& c, uint32_t name, int32_t mipmap) {
  if (Crt::strlen(c, name) >= kNameSize) {
    print_message(c, kShaderNameTooLongMessage);
    return 0;
  }
  return handle_of(c, call_c<uint32_t, kLookUpShader>(c, name, kLightmapKind2D, mipmap, mipmap, mipmap));
}

}  // namespace

uint32_t LookUpShader(CpuContext& c, uint32_t name, int32_t lightmap, int32_t mipmap, int32_t picmip, int32_t repeat) {
  if (r8(c, name) == 0) return r32(c, kDefaultShader);
  if (lightmap >= 0 && lightmap >= word_at(c, kLightmapCount)) lightmap = kLightmapKindVertex;

  Local stripped(c, kNameSize);
  strip_name(c, stripped.address(), name, "LookUpShader");
  const uint32_t hash = name_hash(c, stripped.address());
  uint32_t entry = find_name_entry(c, stripped.address(), hash, true);
  if (entry != 0) {
    const uint32_t fallback = r32(c, kDefaultShader);
    for (uint32_t shader = r32(c, entry + NameEntry::kFirstShader); shader != 0;
         shader = r32(c, shader + Shader::kNextVariant)) {
      if (word_at(c, shader + Shader::kLightmapNumber) == lightmap || shader == fallback) return shader;
    }
  } else {
    entry = new_name_entry(c, stripped.address(), hash);
    w32(c, kCurrentNameEntry, entry);
  }

  // Pending drawing ends before the build area and the tables change.
  call_c(c, service::kSubmitCommandList);
  clear_bytes(c, kBuildShader, Shader::kSize);
  clear_bytes(c, kBuildGlobalFogStages, kStageListBytes);
  clear_bytes(c, kBuildStages, kStageListBytes);
  clear_bytes(c, kBuildFogStages, kStageListBytes);
  clear_bytes(c, kBuildCoordModifiers, kBuildModifierBytes);
  call_c<void, fw::kCopyStringBounded<EngineFw>>(c, kBuildShader + Shader::kName, stripped.address(),
                                                 static_cast<int32_t>(kNameSize));
  for (const uint32_t flag : {kDefaultNoPicmip, kDefaultNoMipmaps, kDefaultImageFlag, kSeparateFogStage}) w32(c, flag, 0);
  put_float(c, kBuildShader + Shader::kSpriteScale, 1.0f);
  w32(c, kBuildShader + Shader::kLightmapNumber, static_cast<uint32_t>(lightmap));
  for (uint32_t j = 0; j < kBuildStageCount; ++j) {
    const uint32_t stage = stage_at(kBuildStages, j);
    w32(c, layer_at(stage, 0) + Layer::kCoordModifiers, kBuildCoordModifiers + 304 * j);
    w32(c, layer_at(stage, 1) + Layer::kCoordModifiers, kBuildCoordModifiers + 2432 + 304 * j);
  }
  w32(c, kBuildShader + Shader::kReadsNormals, 0);
  for (const uint32_t word : {Shader::kScriptWord192, Shader::kScriptWord196, Shader::kScriptWord200})
    w32(c, kBuildShader + word, 1);

  if (const uint32_t text = r32(c, entry + NameEntry::kScriptText); text != 0) {
    if (variable_on(c, kShaderMessagesVariable) != 0) renderer_print(c, 0, kParsingShaderMessage, name);
    Local cursor(c, 4);
    w32(c, cursor.address(), text);
    if (call_c<int32_t>(c, service::kParseShaderScript, cursor.address()) == 0) w32(c, kBuildShader + Shader::kIsDefault, 1);
    if (lightmap == kLightmapKindVertex && (r32(c, kBuildShader + Shader::kSurfaceBitsA) & 0x400) == 0)
      w32(c, stage_at(kBuildStages, 0) + Stage::kColorSource, 5);
    return call_c<uint32_t, kCompleteShader>(c);
  }

  Local file(c, kNameSize);
  call_c<void, fw::kCopyStringBounded<EngineFw>>(c, file.address(), name, static_cast<int32_t>(kNameSize));
  call_c<void, kAppendMissingExtension>(c, file.address(), static_cast<int32_t>(kNameSize), kTgaExtension);
  const uint32_t image = call_c<uint32_t, kFindImage>(c, file.address(), mipmap, picmip, int32_t{0},
                                                      repeat != 0 ? kGlRepeat : kGlClamp);
  if (image == 0) {
    renderer_print(c, 3, kShaderImageMissingMessage, name);
    w32(c, kBuildShader + Shader::kIsDefault, 1);
  } else {
    fill_image_stages(c, image, lightmap);
  }
  return call_c<uint32_t, kCompleteShader>(c);
}

int32_t RegisterShaderMipmapped(CpuContext& c, uint32_t name) { return register_2d(c, name, 1); }

int32_t RegisterShaderUnmipped(CpuContext& c, uint32_t name) { return register_2d(c, name, 0); }

int32_t RegisterShaderVariant(CpuContext& c, uint32_t name) {
  if (name == 0 || r8(c, name) == 0) return 0;
  // The same length test as the other two entries: the name buffers hold 63 characters.
  if (Crt::strlen(c, name) >= kNameSize) {
    note_mended("RegisterShaderVariant", "a name of 64 characters or more is refused");
    print_message(c, kShaderNameTooLongMessage);
    return 0;
  }
  Local stripped(c, kNameSize);
  call_c<void, fw::kCopyNameWithoutExtension<EnginePaths>>(c, name, stripped.address());
  const uint32_t entry = find_name_entry(c, stripped.address(), name_hash(c, stripped.address()), true);
  if (entry != 0) {
    w32(c, kCurrentNameEntry, 0);
    const uint32_t shader = r32(c, entry + NameEntry::kFirstShader);
    if (shader != 0) {
      const uint32_t stage = r32(c, shader + Shader::kStages);
      const uint32_t image = stage == 0 ? 0 : r32(c, layer_at(stage, 0) + Layer::kImages);
      if (image != 0) {
        const uint32_t reloaded = call_c<uint32_t, kReloadImage>(
            c, image, word_at(c, image + ImageRecord::kMipmap), word_at(c, image + ImageRecord::kShrinkAllowed),
            word_at(c, image + ImageRecord::kPrecision), word_at(c, image + ImageRecord::kWrapMode));
        w32(c, layer_at(stage, 0) + Layer::kImages, reloaded);
      }
      return word_at(c, shader + Shader::kHandle);
    }
    // A name the scripts define but nobody registered since the last reset has no shader to
    // answer with: it is made like a name not seen yet.
    note_mended("RegisterShaderVariant", "a name without a shader is looked up");
  }
  return handle_of(c, call_c<uint32_t, kLookUpShader>(c, name, kLightmapKind2D, 0, 0, 0));
}

void ListShadersCommand(CpuContext& c) {
  renderer_print(c, 0, kListHeader);
  const int32_t count = word_at(c, kShaderCount);
  const bool sorted = call_renderer_import<int32_t>(c, renderer_import::kGetCommandArgCount) >= 2;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t shader = r32(c, (sorted ? kSortedShaders : kShaderTable) + 4 * static_cast<uint32_t>(i));
    renderer_print(c, 0, kArchiveChecksumFormat, word_at(c, shader + Shader::kNumStages));
    renderer_print(c, 0, word_at(c, shader + Shader::kLightmapNumber) >= 0 ? kListLightmapLabel : kListBlankLabel);
    bool adds = false, multiplies = false;
    for (uint32_t s = 0; s < kBuildStageCount; ++s) {
      const uint32_t stage = r32(c, shader + Shader::kStages + 4 * s);
      if (stage == 0) break;
      const uint32_t mode = r32(c, stage + Stage::kMultitextureMode);
      adds = adds || (mode & 2) != 0;
      multiplies = multiplies || (mode & 1) != 0;
    }
    if (!adds && !multiplies)
      renderer_print(c, 0, kListSingleTextureLabel);
    else
      renderer_print(c, 0, kListMultitextureFormat, adds ? kListAddLabel : kBlankText,
                     multiplies ? kListMultiplyLabel : kBlankText);
    renderer_print(c, 0, r32(c, shader + Shader::kFromScript) != 0 ? kListScriptLabel : kListBlankLabel);
    uint32_t label = kListOtherLabel;
    switch (r32(c, shader + Shader::kStageFunction)) {
      case kDrawStagesGeneric: label = kListGenericLabel; break;
      case kDrawSky: label = kListSkyLabel; break;
      case kDrawLightmappedStage: label = kListLightmappedLabel; break;
      case kDrawVertexLitStage: label = kListVertexLitLabel; break;
      default: break;
    }
    renderer_print(c, 0, label);
    renderer_print(c, 0, r32(c, shader + Shader::kIsDefault) != 0 ? kListDefaultNameFormat : kListShaderNameFormat,
                   shader + Shader::kName);
  }
  renderer_print(c, 0, kListTotalFormat, count);
  renderer_print(c, 0, kSeparatorLine);
}

}  // namespace recomp::engine
