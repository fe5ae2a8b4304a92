// The name index of the joined script text, the built-in and listed shaders, and the tables'
// reset for a new level and release at shutdown.
#include <algorithm>

#include "engine/core/text/text.h"
#include "engine/globals.h"
#include "engine/renderer/shader_registry/internal.h"
#include "engine/renderer/shader_registry/shader_registry.h"
#include "engine/services.h"
#include "modules/framework/text.h"
#include "modules/framework/tokenizer.h"

namespace recomp::engine {

namespace {

using namespace shader_registry;

constexpr uint32_t kMaxScriptFiles = 1024;

uint32_t next_token(CpuContext& c, uint32_t cursor) {
  return call_c<uint32_t, fw::kParseTextToken<EngineFw>>(c, cursor, uint32_t{1});
}

// Clears every name's shader: the records went with the level memory.
void forget_shaders(CpuContext& c) {
  renderer_print(c, 0, kShaderTableResetText);
  w32(c, kCurrentNameEntry, 0);
  for (uint32_t h = 0; h < kHashChains; ++h)
    for (uint32_t e = r32(c, chain_head(h)); e != 0; e = r32(c, e + NameEntry::kNextInChain))
      w32(c, e + NameEntry::kFirstShader, 0);
}

// The three built-in shaders, each built on what the previous one left in the build area.
template <class Entry>
void register_builtins(CpuContext& c, Entry entry_for) {
  clear_bytes(c, kBuildShader, Shader::kSize);
  clear_bytes(c, kBuildFogStages, kStageListBytes);
  clear_bytes(c, kBuildStages, kStageListBytes);
  w32(c, kShaderCount, 0);
  w32(c, kSeparateFogStage, 0);
  const uint32_t first = stage_at(kBuildStages, 0);
  const uint32_t names[3] = {kDefaultShaderName, kWhiteShaderName, kShadowVolumeShaderName};
  const uint32_t images[2] = {kDefaultImage, kWhiteImage};
  for (uint32_t k = 0; k < 3; ++k) {
    call_c<void, fw::kCopyStringBounded<EngineFw>>(c, kBuildShader + Shader::kName, names[k],
                                                   static_cast<int32_t>(kNameSize));
    w32(c, kBuildShader + Shader::kLightmapNumber, 0xffffffffu);
    if (k == 2) put_float(c, kBuildShader + Shader::kSort, 15.0f);
    if (k < 2) {
      w32(c, layer_at(first, 0) + Layer::kImages, r32(c, images[k]));
      w32(c, first + Stage::kInUse, 1);
      w32(c, first + Stage::kGlStateWord, 0x100);
    }
    w32(c, kCurrentNameEntry, entry_for(kBuildShader + Shader::kName));
    const uint32_t shader = call_c<uint32_t, kCompleteShader>(c);
    if (k == 0) w32(c, kDefaultShader, shader);
    if (k == 2) w32(c, kShadowVolumeShader, shader);
  }
}

void load_startup_list(CpuContext& c) {
  Local buffer(c, 4);
  if (call_renderer_import<int32_t>(c, renderer_import::kLoadFile, kStartupListName, buffer.address()) == -1) {
    renderer_print(c, 3, kStartupListMissingMessage);
    return;
  }
  Local cursor(c, 4), name(c, kNameSize);
  w32(c, cursor.address(), r32(c, buffer.address()));
  for (;;) {
    const uint32_t token = next_token(c, cursor.address());
    if (r8(c, token) == 0) break;
    // The bounded copy leaves such a name without its terminator.
    if (Crt::strlen(c, token) >= kNameSize) {
      note_mended("BuildShaderTextIndex", "a listed name of 64 characters or more is skipped");
      continue;
    }
    Crt::strncpy(c, name.address(), token, kNameSize);
    if (call_c<uint32_t, kLookUpShader>(c, name.address(), -1, 1, 1, 1) == 0)
      renderer_print(c, 3, kStartupShaderFailedMessage, name.address());
  }
  call_renderer_import(c, renderer_import::kFreeFile, r32(c, buffer.address()));
}

// Joins the script files, the last listed first, into one block of the renderer allocator.
uint32_t join_scripts(CpuContext& c, uint32_t list, int32_t listed) {
  const uint32_t count = std::min(static_cast<uint32_t>(std::max(listed, 0)), kMaxScriptFiles);
  Local path(c, kNameSize), texts(c, 4 * kMaxScriptFiles);
  uint32_t sum = 0;
  for (uint32_t i = 0; i < count; ++i) {
    call_c<uint32_t, fw::kFormatString<EngineFw>>(c, path.address(), static_cast<int32_t>(kNameSize), kScriptPathFormat,
                                                  r32(c, list + 4 * i));
    renderer_print(c, 2, kScriptReadingFormat, path.address());
    sum += call_renderer_import<uint32_t>(c, renderer_import::kLoadFile, path.address(), texts.address() + 4 * i);
    if (r32(c, texts.address() + 4 * i) == 0) {
      call_renderer_import(c, renderer_import::kReportError, 1, kScriptUnreadableMessage, path.address());
      fw::returned(crt::EngineCrt::kProfile.name, "BuildShaderTextIndex");
    }
  }
  uint32_t size = sum + 2 * count;
  if (size == 0) {
    note_mended("BuildShaderTextIndex", "an empty text block gets a byte for its terminator");
    size = 1;
  }
  const uint32_t text = call_renderer_import<uint32_t>(c, renderer_import::kAllocateRendererMemory, size);
  // Appended within the block: the separator is image data and might not fit the room allowed.
  uint32_t end = text;
  const uint32_t limit = text + size - 1;
  auto append = [&](uint32_t from) {
    for (uint8_t ch = r8(c, from); ch != 0 && end < limit; ch = r8(c, ++from)) w8(c, end++, ch);
  };
  for (uint32_t i = count; i-- > 0;) {
    append(kLineEndText);
    append(r32(c, texts.address() + 4 * i));
    call_renderer_import(c, renderer_import::kFreeFile, r32(c, texts.address() + 4 * i));
  }
  w8(c, end, 0);
  call_renderer_import(c, renderer_import::kFreeFileList, list);
  return text;
}

void index_names(CpuContext& c, uint32_t text) {
  Local cursor(c, 4);
  w32(c, cursor.address(), text);
  for (;;) {
    const uint32_t before = r32(c, cursor.address());
    const uint32_t token = next_token(c, cursor.address());
    if (r8(c, token) == 0) break;
    if (r8(c, token) == '{') {
      w32(c, cursor.address(), before);
      call_c<void, kSkipBracedSection>(c, cursor.address());
      continue;
    }
    const uint32_t hash = call_c<uint32_t>(c, service::kComputeNameHash, token);
    const uint32_t entry = new_name_entry(c, token, hash);
    w32(c, kCurrentNameEntry, entry);
    w32(c, entry + NameEntry::kScriptText, r32(c, cursor.address()));
  }
}

}  // namespace

void BuildShaderTextIndex(CpuContext& c) {
  renderer_print(c, 0, kScriptsStartText);
  for (uint32_t h = 0; h < kHashChains; ++h) w32(c, chain_head(h), 0);
  w32(c, kCurrentNameEntry, 0);
  w32(c, kShaderTextBuffer, 0);

  Local count(c, 4);
  w32(c, count.address(), 0);
  const uint32_t list = call_renderer_import<uint32_t>(c, renderer_import::kListFiles, kShaderScriptFolder, kShaderScriptExtension,
                                                       count.address());
  if (list == 0)
    renderer_print(c, 3, kNoScriptsMessage);
  else
    w32(c, kShaderTextBuffer, join_scripts(c, list, word_at(c, count.address())));
  if (const uint32_t text = r32(c, kShaderTextBuffer); text != 0) index_names(c, text);

  forget_shaders(c);
  register_builtins(c, [&c](uint32_t name) { return call_c<uint32_t, kFindOrCreateNameEntry>(c, name); });
  load_startup_list(c);
  call_c<uint32_t, kLookUpStartupShaders>(c);
}

uint32_t FindOrCreateNameEntry(CpuContext& c, uint32_t name) {
  const uint32_t hash = name_hash(c, name);
  const uint32_t found = find_name_entry(c, name, hash, false);
  return found != 0 ? found : new_name_entry(c, name, hash);
}

uint32_t LookUpStartupShaders(CpuContext& c) {
  w32(c, kStartupShaderA, call_c<uint32_t, kLookUpShader>(c, kDeformWord5, -1, 1, 1, 1));
  const uint32_t b = call_c<uint32_t, kLookUpShader>(c, kStartupShaderNameB, -1, 1, 1, 1);
  w32(c, kStartupShaderB, b);
  return b;
}

void FreeShaderNames(CpuContext& c) {
  if (const uint32_t text = r32(c, kShaderTextBuffer); text != 0) {
    call_renderer_import(c, renderer_import::kFreeMemory, text);
    w32(c, kShaderTextBuffer, 0);
  }
  for (uint32_t h = 0; h < kHashChains; ++h) {
    for (uint32_t e = r32(c, chain_head(h)); e != 0;) {
      const uint32_t next = r32(c, e + NameEntry::kNextInChain);
      call_renderer_import(c, renderer_import::kFreeMemory, e);
      e = next;
    }
    w32(c, chain_head(h), 0);
  }
}

void ResetShaderTable(CpuContext& c) {
  forget_shaders(c);
  register_builtins(c, [&c](uint32_t name) {
    const uint32_t hash = call_c<uint32_t>(c, service::kComputeNameHash, name);
    const uint32_t found = find_name_entry(c, name, hash, false);
    return found != 0 ? found : call_c<uint32_t, kCreateNameEntry>(c, name, hash);
  });
  load_startup_list(c);
  call_c<uint32_t, kLookUpStartupShaders>(c);
}

uint32_t CreateNameEntry(CpuContext& c, uint32_t name, uint32_t hash) { return new_name_entry(c, name, hash); }

}  // namespace recomp::engine
