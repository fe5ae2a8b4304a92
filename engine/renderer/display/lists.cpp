// Surface-shader lists (a shader per named model surface, by handle) and the render-model table.
#include <string>

#include "engine/core/text/text.h"
#include "engine/globals.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/display/internal.h"
#include "engine/services.h"
#include "modules/crt/api.h"

namespace recomp::engine {

namespace {

using namespace display;
using Crt = crt::api<crt::EngineCrt>;

constexpr int32_t kMaxLists = 1024;
constexpr uint32_t kNameSize = 64;
constexpr uint32_t kTokenMax = 1024;

// Texts.
constexpr uint32_t kEmptyNameText = 0x4f7384;
constexpr uint32_t kLongNameText = 0x4f73ec;
constexpr uint32_t kTableFullFormat = 0x4f73bc;
constexpr uint32_t kListFileExtension = 0x4f73b4;
constexpr uint32_t kSkipMarker = 0x4f73ac;
constexpr uint32_t kDefaultListName = 0x4f740c;
constexpr uint32_t kSeparatorLine = 0x4e366c;
constexpr uint32_t kListLineFormat = 0x4e3460;
constexpr uint32_t kEntryLineFormat = 0x4f741c;

uint32_t list_at(CpuContext& c, int32_t handle) { return r32(c, kSurfaceShaderLists + 4 * static_cast<uint32_t>(handle)); }

uint32_t allocate_level(CpuContext& c, uint32_t size) {
  return call_renderer_import<uint32_t>(c, renderer_import::kAllocateLevelMemory, size);
}

uint32_t look_up_shader(CpuContext& c, uint32_t name) {
  return call_c<uint32_t>(c, service::kLookUpShader, name, -1, 1, 1, 1);
}

void copy_name(CpuContext& c, uint32_t to, uint32_t from) {
  call_c<void, fw::kCopyStringBounded<EngineFw>>(c, to, from, static_cast<int32_t>(kNameSize));
}

uint32_t model(uint32_t index) { return kRenderModels + RenderModel::kSize * index; }

}  // namespace

int32_t RegisterSurfaceShaderList(CpuContext& c, uint32_t name) {
  if (name == 0 || r8(c, name) == 0) {
    print_message(c, kEmptyNameText);
    return 0;
  }
  const uint32_t length = Crt::strlen(c, name);
  if (length >= kNameSize) {
    print_message(c, kLongNameText);
    return 0;
  }
  int32_t count = word(c, kSurfaceShaderListCount);
  for (int32_t h = 1; h < count; ++h) {
    const uint32_t list = list_at(c, h);
    if (Crt::strcmp(c, list + SurfaceShaderList::kName, name) == 0)
      return word(c, list + SurfaceShaderList::kCount) >= 1 ? h : 0;
  }
  if (count == kMaxLists) {
    renderer_print(c, 3, kTableFullFormat, name);
    return 0;
  }
  if (count < 1) count = 1;
  const int32_t handle = count;
  w32(c, kSurfaceShaderListCount, static_cast<uint32_t>(count + 1));
  const uint32_t list = allocate_level(c, SurfaceShaderList::kSize);
  w32(c, kSurfaceShaderLists + 4 * static_cast<uint32_t>(handle), list);
  copy_name(c, list + SurfaceShaderList::kName, name);
  w32(c, list + SurfaceShaderList::kCount, 0);
  call_c(c, service::kSubmitCommandList);

  if (length < 5 || Crt::strcmp(c, name + length - 5, kListFileExtension) != 0) {
    w32(c, list + SurfaceShaderList::kCount, 1);
    const uint32_t entry = allocate_level(c, SurfaceShaderEntry::kSize);
    w32(c, list + SurfaceShaderList::kEntries, entry);
    w32(c, entry + SurfaceShaderEntry::kShader, look_up_shader(c, name));
    return handle;
  }

  Local locals(c, 4 + kNameSize);
  const uint32_t cursor = locals.address(), surface = cursor + 4;
  w32(c, cursor, 0);
  call_renderer_import<int32_t>(c, renderer_import::kLoadFile, name, cursor);
  const uint32_t text = r32(c, cursor);
  if (text == 0) return 0;
  for (;;) {
    const uint32_t p = r32(c, cursor);
    if (p == 0 || r8(c, p) == 0) break;
    const uint32_t token = call_c<uint32_t, kReadListToken>(c, cursor);
    copy_name(c, surface, token);
    if (r8(c, token) == 0) break;
    call_c<uint32_t, kLowercaseString>(c, surface);
    if (const uint32_t q = r32(c, cursor); q != 0 && r8(c, q) == ',') w32(c, cursor, q + 1);
    if (Crt::strstr(c, token, kSkipMarker) != 0) continue;
    const uint32_t shader_name = call_c<uint32_t, kReadListToken>(c, cursor);
    const int32_t entries = word(c, list + SurfaceShaderList::kCount);
    if (entries >= static_cast<int32_t>(SurfaceShaderList::kMaxEntries)) {
      // The record holds 32 entry pointers; further pairs are read and dropped.
      note_mended("RegisterSurfaceShaderList", "entry past the 32nd dropped");
      continue;
    }
    const uint32_t entry = allocate_level(c, SurfaceShaderEntry::kSize);
    w32(c, list + SurfaceShaderList::kEntries + 4 * static_cast<uint32_t>(entries), entry);
    copy_name(c, entry + SurfaceShaderEntry::kName, surface);
    w32(c, entry + SurfaceShaderEntry::kShader, look_up_shader(c, shader_name));
    w32(c, list + SurfaceShaderList::kCount, static_cast<uint32_t>(entries + 1));
  }
  call_renderer_import(c, renderer_import::kFreeFile, text);
  return word(c, list + SurfaceShaderList::kCount) >= 1 ? handle : 0;
}

uint32_t ReadListToken(CpuContext& c, uint32_t cursor) {
  uint32_t data = r32(c, cursor);
  w8(c, kListTokenBuffer, 0);
  if (data == 0) {
    w32(c, cursor, 0);
    return kListTokenBuffer;
  }
  const auto at = [&c](uint32_t a) { return r8(c, a); };
  uint8_t ch;
  for (;;) {
    while (static_cast<int8_t>(at(data)) <= 32 && at(data) != 0) ++data;
    ch = at(data);
    if (ch == '/' && at(data + 1) == '/') {
      while (at(data) != '\n' && at(data) != 0) ++data;
      continue;
    }
    if (ch == '/' && at(data + 1) == '*') {
      while (at(data) != 0 && !(at(data) == '*' && at(data + 1) == '/')) ++data;
      if (at(data) != 0) data += 2;
      continue;
    }
    break;
  }
  if (ch == 0) return kEmptyText;

  std::string token;
  if (ch == '"') {
    ++data;
    for (;;) {
      ch = at(data);
      if (ch == '"') {
        ++data;
        break;
      }
      if (ch == 0) break;
      if (token.size() < kTokenMax) token.push_back(static_cast<char>(ch));
      ++data;
    }
    // The engine would write its terminator one byte past the buffer; such a token is
    // discarded, as a word of that length is.
    if (token.size() >= kTokenMax) {
      note_mended("ReadListToken", "quoted token of 1,024 characters discarded");
      token.clear();
    }
  } else {
    do {
      if (token.size() < kTokenMax) token.push_back(static_cast<char>(ch));
      ++data;
      ch = at(data);
    } while (static_cast<int8_t>(ch) > 32 && ch != ',');
    if (token.size() >= kTokenMax) token.clear();
  }
  uint8_t* out = guest_span(c, kListTokenBuffer, static_cast<uint32_t>(token.size()) + 1);
  std::copy(token.begin(), token.end(), out);
  out[token.size()] = 0;
  w32(c, cursor, data);
  return kListTokenBuffer;
}

void InitSurfaceShaderLists(CpuContext& c) {
  w32(c, kSurfaceShaderListCount, 1);
  const uint32_t list = allocate_level(c, SurfaceShaderList::kSize);
  w32(c, kSurfaceShaderLists, list);
  copy_name(c, list + SurfaceShaderList::kName, kDefaultListName);
  w32(c, list + SurfaceShaderList::kCount, 1);
  const uint32_t entry = allocate_level(c, SurfaceShaderEntry::kSize);
  w32(c, list + SurfaceShaderList::kEntries, entry);
  w32(c, entry + SurfaceShaderEntry::kShader, r32(c, kDefaultShader));
}

uint32_t GetSurfaceShaderList(CpuContext& c, int32_t handle) {
  if (handle < 1 || handle >= word(c, kSurfaceShaderListCount)) return list_at(c, 0);
  return list_at(c, handle);
}

void PrintSurfaceShaderLists(CpuContext& c) {
  renderer_print(c, 0, kSeparatorLine);
  const int32_t count = word(c, kSurfaceShaderListCount);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t list = list_at(c, i);
    renderer_print(c, 0, kListLineFormat, i, list);
    const int32_t entries = word(c, list + SurfaceShaderList::kCount);
    for (int32_t k = 0; k < entries; ++k) {
      const uint32_t entry = r32(c, list + SurfaceShaderList::kEntries + 4 * static_cast<uint32_t>(k));
      renderer_print(c, 0, kEntryLineFormat, entry, r32(c, entry + SurfaceShaderEntry::kShader));
    }
  }
  renderer_print(c, 0, kSeparatorLine);
}

uint32_t GetIndexedRecord112(CpuContext& c, int32_t handle) {
  if (handle <= 0 || handle >= word(c, kRenderModelCount)) return model(0);
  return model(static_cast<uint32_t>(handle));
}

uint32_t AllocateRenderModel(CpuContext& c) {
  const int32_t count = word(c, kRenderModelCount);
  uint32_t record = 0;
  int32_t index = 0;
  for (; index < count; ++index) {
    if (r8(c, model(static_cast<uint32_t>(index))) == 0) {
      record = model(static_cast<uint32_t>(index));
      break;
    }
  }
  if (record == 0) {
    if (count == static_cast<int32_t>(RenderModel::kTableSize)) return 0;
    index = count;
    record = model(static_cast<uint32_t>(count));
    w32(c, kRenderModelCount, static_cast<uint32_t>(count + 1));
  }
  w32(c, record + RenderModel::kIndex, static_cast<uint32_t>(index));
  w32(c, record + RenderModel::kGeneration, r32(c, kRegistrationSequence));
  return record;
}

void ClearRenderModels(CpuContext& c) {
  const int32_t count = word(c, kRenderModelCount);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t record = model(static_cast<uint32_t>(i));
    if (r8(c, record) != 0 && word(c, record + RenderModel::kType) != RenderModel::kKeptType) zero(c, record, RenderModel::kSize);
  }
}

}  // namespace recomp::engine
