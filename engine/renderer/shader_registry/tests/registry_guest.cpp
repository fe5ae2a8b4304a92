#include "engine/renderer/shader_registry/tests/registry_guest.h"

#include <cstring>

#include "engine/globals.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/shader_registry/shader_registry.h"
#include "engine/services.h"
#include "engine/utilities/memory/memory.h"

namespace recomp::engine::testing {

using namespace shader_registry;

RegistryGuest::RegistryGuest() {
  auto slot = [this](uint32_t k, recomp::testing::HostFn fn) {
    w32(c, kRendererImportCopy + 4 * k, stub(std::move(fn)));
  };
  slot(renderer_import::kAllocateLevelMemory, [](CpuContext& g) {
    g.eax = recomp::call_c<uint32_t, kAllocateMemory>(g, arg(g, 1), memory_tag::kLevel);
    ret(g);
  });
  slot(renderer_import::kListFiles, [this](CpuContext& g) {
    opened.push_back("list " + text_at(arg(g, 1)) + " " + text_at(arg(g, 2)));
    if (no_script_list) {
      g.eax = 0;
    } else {
      const uint32_t list = alloc(4 * static_cast<uint32_t>(scripts.size()) + 4);
      for (size_t i = 0; i < scripts.size(); ++i) w32(g, list + 4 * static_cast<uint32_t>(i), put_text(scripts[i]));
      w32(g, arg(g, 3), static_cast<uint32_t>(scripts.size()));
      g.eax = list;
    }
    ret(g);
  });
  slot(renderer_import::kFreeFileList, [this](CpuContext& g) {
    ++lists_freed;
    ret(g);
  });
  slot(renderer_import::kGetCommandArgCount, [this](CpuContext& g) {
    g.eax = static_cast<uint32_t>(argument_count);
    ret(g);
  });
  stub_at(service::kSubmitCommandList, [this](CpuContext& g) {
    ++submits;
    ret(g);
  });
  stub_at(service::kComputeNameHash, [](CpuContext& g) {
    g.eax = name_hash(g, arg(g, 1));
    ret(g);
  });
  stub_at(service::kParseShaderScript, [this](CpuContext& g) {
    const uint32_t text = r32(g, arg(g, 1));
    const std::string all = text_at(text);
    parsed.push_back(all.substr(0, all.find('}') + 1));
    g.eax = static_cast<uint32_t>(parse(g));
    ret(g);
  });

  set_int(kVertexLightVariable, 0);
  set_int(kShaderMessagesVariable, 0);
  set_int(kPlainStageFunctionVariable, 0);
  f32(kRampByteScale, 4.0f);
  f32(kByteToColour, 1.0f / 255.0f);
  w32(c, kGlActiveTextureARBCell, 0x1234);  // a multitexture function is there
  config(RenderConfig::kAdditiveEnvironment, 1);
  collapse_table({{0x13, 1}, {0x22, 2}});

  const std::pair<uint32_t, const char*> texts[] = {
      {kTooManyStagesMessage, "stages %s"},
      {kShaderTableFullMessage, "table full"},
      {kMissingStageImageMessage, "no image %s"},
      {kUnknownCollapseModeMessage, "mode %s"},
      {kNoLightmapStageMessage, "no lightmap %s"},
      {kParsingShaderMessage, "parse %s"},
      {kShaderImageMissingMessage, "missing %s"},
      {kShaderNameTooLongMessage, "too long"},
      {kDeformWord5, "startA"},
      {kStartupShaderNameB, "startB"},
      {kShaderScriptFolder, "sh"},
      {kShaderScriptExtension, ".shd"},
      {kScriptPathFormat, "sh/%s"},
      {kScriptReadingFormat, "read %s"},
      {kScriptUnreadableMessage, "unreadable %s"},
      {kScriptsStartText, "start"},
      {kNoScriptsMessage, "none"},
      {kShaderTableResetText, "reset"},
      {kDefaultShaderName, "<def>"},
      {kWhiteShaderName, "<wh>"},
      {kShadowVolumeShaderName, "<shadow>"},
      {kStartupListName, "list.txt"},
      {kStartupListMissingMessage, "no list"},
      {kStartupShaderFailedMessage, "failed %s"},
      {kListHeader, "H"},
      {kArchiveChecksumFormat, "%i "},
      {kListLightmapLabel, "L "},
      {kListBlankLabel, "  "},
      {kListSingleTextureLabel, "1 "},
      {kListMultitextureFormat, "%s%s "},
      {kListAddLabel, "A"},
      {kListMultiplyLabel, "M"},
      {kListScriptLabel, "S "},
      {kListGenericLabel, "gen "},
      {kListSkyLabel, "sky "},
      {kListLightmappedLabel, "lm "},
      {kListVertexLitLabel, "vl "},
      {kListOtherLabel, "?? "},
      {kListDefaultNameFormat, "%s!"},
      {kListShaderNameFormat, "%s"},
      {kListTotalFormat, "%i total"},
      {kSeparatorLine, "--"},
      {kLineEndText, "\n"},
  };
  for (const auto& [address, words] : texts) text(address, words);
}

void RegistryGuest::collapse_table(const std::vector<std::pair<uint32_t, uint32_t>>& rows) {
  uint32_t at = kCollapseTable;
  for (const auto& [blend, mode] : rows) {
    w32(c, at, blend);
    w32(c, at + 4, mode);
    at += 8;
  }
  w32(c, at, 0);
  w32(c, at + 4, 0);
}

uint32_t RegistryGuest::look_up(const std::string& name, int32_t lightmap, int32_t flags) {
  return call_c<uint32_t>(static_cast<uint32_t>(kLookUpShader.address), put_text(name), lightmap, flags, flags, flags);
}

uint32_t RegistryGuest::image(const std::string& name) {
  const uint32_t record = alloc(ImageRecord::kSize);
  std::memset(c.memory + record, 0, ImageRecord::kSize);
  text(record, name);
  return record;
}

std::string tga_file() {
  std::string t(18, '\0');
  t[2] = 2;
  t[12] = 2;
  t[14] = 2;
  t[16] = 24;
  return t + std::string(12, '\x40');
}

StartedGuest::StartedGuest(const ScriptFiles& script_files) {
  for (const auto& [name, words] : script_files) {
    scripts.push_back(name);
    files["sh/" + name] = words;
  }
  no_script_list = script_files.empty();
  w32(c, kDefaultImage, image("*default"));
  w32(c, kWhiteImage, image("*white"));
  w32(c, kRampImage, image("*fog"));
  call_c(static_cast<uint32_t>(kBuildShaderTextIndex.address));
  prints.clear();
}

int32_t RegistryGuest::prints_of(uint32_t format) {
  int32_t n = 0;
  for (const Print& p : prints) n += p.format == format ? 1 : 0;
  return n;
}

}  // namespace recomp::engine::testing
