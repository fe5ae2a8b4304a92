#include "engine/renderer/images/tests/images_guest.h"

#include <bit>
#include <cstring>

#include "engine/core/variables/console_variable.h"
#include "engine/framework/profile.h"
#include "modules/framework/byteorder.h"
#include "engine/globals.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/interface.h"
#include "engine/services.h"
#include "engine/utilities/memory/memory.h"

namespace recomp::engine::testing {

namespace {

std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", v);
  return text;
}

}  // namespace

ImagesGuest::ImagesGuest() {
  call_c(static_cast<uint32_t>(fw::kInitByteOrder<EngineFw>.address));
  auto slot = [this](uint32_t k, recomp::testing::HostFn fn) {
    w32(c, kRendererImportCopy + 4 * k, stub(std::move(fn)));
  };
  slot(renderer_import::kPrint, [this](CpuContext& g) {
    prints.push_back({static_cast<int32_t>(arg(g, 1)), arg(g, 2), arg(g, 3)});
    ret(g);
  });
  w32(c, kRendererImportCopy + 4 * renderer_import::kReportError, error_stub());
  w32(c, kRendererImportCopy + 4 * renderer_import::kAllocateFileMemory, static_cast<uint32_t>(kAllocateFileMemory.address));
  w32(c, kRendererImportCopy + 4 * renderer_import::kFreeFileMemory, static_cast<uint32_t>(kFreeFileMemory.address));
  w32(c, kRendererImportCopy + 4 * renderer_import::kFreeMemory, static_cast<uint32_t>(kFreeMemory.address));
  slot(renderer_import::kAllocateRendererMemory, [](CpuContext& g) {
    g.eax = recomp::call_c<uint32_t, kAllocateMemory>(g, arg(g, 1), memory_tag::kRenderer);
    ret(g);
  });
  slot(renderer_import::kSetConsoleVariable, [this](CpuContext& g) {
    state.push_back("set " + text_at(arg(g, 1)) + " " + text_at(arg(g, 2)));
    ret(g);
  });
  slot(renderer_import::kLoadFile, [this](CpuContext& g) {
    const auto found = files.find(text_at(arg(g, 1)));
    opened.push_back(text_at(arg(g, 1)));
    if (found == files.end()) {
      w32(g, arg(g, 2), 0);
      g.eax = 0xffffffffu;
    } else {
      const auto size = static_cast<uint32_t>(found->second.size());
      const uint32_t block = alloc(size + 1);
      std::memcpy(g.memory + block, found->second.data(), size);
      w8(g, block + size, 0);
      w32(g, arg(g, 2), block);
      g.eax = size;
      ++files_held;
    }
    ret(g);
  });
  slot(renderer_import::kFreeFile, [this](CpuContext& g) {
    --files_held;
    ret(g);
  });
  slot(renderer_import::kOpenFileForRead, [this](CpuContext& g) {
    const std::string name = text_at(arg(g, 1));
    opened.push_back(name);
    const auto found = files.find(name);
    if (found == files.end()) {
      g.eax = 0xffffffffu;
    } else {
      const uint32_t handle = next_handle_++;
      handles_[handle] = 0;
      handle_names_[handle] = name;
      w32(g, arg(g, 2), handle);
      g.eax = static_cast<uint32_t>(found->second.size());
    }
    ret(g);
  });
  slot(renderer_import::kReadFromFile, [this](CpuContext& g) {
    const uint32_t handle = arg(g, 3), length = arg(g, 2);
    const std::string& bytes = files.at(handle_names_.at(handle));
    uint32_t& at = handles_.at(handle);
    const uint32_t n = std::min<uint32_t>(length, static_cast<uint32_t>(bytes.size()) - at);
    std::memcpy(g.memory + arg(g, 1), bytes.data() + at, n);
    at += n;
    g.eax = n;
    ret(g);
  });
  slot(renderer_import::kCloseFile, [this](CpuContext& g) {
    handles_.erase(arg(g, 1));
    ret(g);
  });

  auto cell = [this](uint32_t at, const char* name, uint32_t pops, recomp::testing::HostFn fn) {
    w32(c, at, thunk(name, [pops, fn](CpuContext& g) {
      fn(g);
      ret(g, pops);
    }));
  };
  cell(kGlTexImage2DCell, "opengl32.dll!glTexImage2D", 36, [this](CpuContext& g) {
    gl.push_back("TexImage2D " + std::to_string(arg(g, 2)) + " " + hex(arg(g, 3)) + " " + std::to_string(arg(g, 4)) +
                 "x" + std::to_string(arg(g, 5)));
    uploads.push_back(bytes(arg(g, 9), arg(g, 4) * arg(g, 5) * 4));
  });
  cell(kGlTexParameterfCell, "opengl32.dll!glTexParameterf", 12, [this](CpuContext& g) {
    gl.push_back("Param " + hex(arg(g, 2)) + " " + std::to_string(static_cast<int>(std::bit_cast<float>(arg(g, 3)))));
  });
  cell(kGlTexParameterfvCell, "opengl32.dll!glTexParameterfv", 12, [this](CpuContext& g) {
    gl.push_back("Paramv " + hex(arg(g, 2)));
  });
  cell(kGlBindTextureCell, "opengl32.dll!glBindTexture", 8,
       [this](CpuContext& g) { gl.push_back("Bind " + std::to_string(arg(g, 2))); });
  cell(kGlDeleteTexturesCell, "opengl32.dll!glDeleteTextures", 8, [this](CpuContext& g) {
    gl.push_back("Delete " + std::to_string(r32(g, arg(g, 2))));
  });

  stub_at(service::kBindImage, [this](CpuContext& g) {
    state.push_back(arg(g, 1) == 0 ? "bind 0" : "bind " + std::to_string(r32(g, arg(g, 1) + ImageRecord::kTextureNumber)));
    ret(g);
  });
  stub_at(service::kSelectTextureUnit, [this](CpuContext& g) {
    state.push_back("unit " + std::to_string(arg(g, 1)));
    ret(g);
  });
  stub_at(service::kCheckGlErrors, [this](CpuContext& g) {
    state.push_back("check");
    ret(g);
  });
  stub_at(service::kSetGammaRamp, [this](CpuContext& g) {
    state.push_back("ramp");
    ret(g);
  });
  stub_at(service::kAttachEffectTextureImage, [this](CpuContext& g) {
    state.push_back("attach " + text_at(arg(g, 1)));
    ret(g);
  });
  stub_at(service::kLoadEffectTextureFile, [this](CpuContext& g) {
    state.push_back("effect " + text_at(arg(g, 1)));
    ret(g);
  });

  for (uint32_t v : {kOverbrightBitsVariable, kTextureModeVariable, kTextureShrinkVariable, kMipColourVariable,
                     kColourBitsVariable, kTextureBitsVariable, kRoundDownVariable, kGammaVariable,
                     kIntensityVariable, kSimpleMipReductionVariable})
    variable(v);
  set_int(kTextureBitsVariable, 32);
  set_float(kGammaVariable, 1.0f);
  set_float(kIntensityVariable, 1.0f);
  config(RenderConfig::kMaxTextureSize, 2048);

  f64(kDoubleOne, 1.0);
  f32(kFloatOne, 1.0f);
  f32(kFloatZero, 0.0f);
  f32(kColorByteScale, 255.0f);
  f64(kResampleFirstRow, 0.25);
  f64(kResampleSecondRow, 0.75);
  f32(kByteToFraction, 1.0f / 255.0f);
  f64(kFractionToByte, 255.0);
  f64(kRoundingAddend, 0.5);
  f32(kFloatHalf, 0.5f);
  f32(kHighestGamma, 3.0f);

  text(kNoCompressionPrefix, "plain_rgb/");
  text(kSecondUnitPrefix, "detailsx/");
  text(kImageNameTooLongMessage, "name too long: %s");
  text(kTooManyImagesMessage, "too many images");
  text(kImageTableFullMessage, "table full");
  text(kEffectTextureExtension, ".cin");
  text(kTgaExtension, ".tga");
  text(kTgaPixelSizeMessage, "pixel size %d in %s");
  text(kTgaColourDepthMessage, "colour depth");
  text(kTgaColourMapMessage, "colour map");
  text(kTgaTypeMessage, "type");
  text(kWhiteImageName, "*white");
  text(kRampImageName, "*ramp");
  text(kLightFalloffImageName, "*light");
  text(kScratchImageName, "*scratch");
  text(kOverbrightScaleImageName, "*overbright");
  text(kDefaultImageName, "*default");
  text(kGammaTooLowText, "0.5");
  text(kGammaTooHighText, "3");
  text(kGammaVariableName, "gamma");
  text(kIntensityVariableName, "intensity");
}

uint32_t ImagesGuest::variable(uint32_t cell) {
  uint32_t record = r32(c, cell);
  if (record == 0) {
    record = alloc(ConsoleVariable::kSize);
    for (uint32_t i = 0; i < ConsoleVariable::kSize; i += 4) w32(c, record + i, 0);
    w32(c, cell, record);
  }
  return record;
}

void ImagesGuest::set_int(uint32_t cell, int32_t value) {
  const uint32_t record = variable(cell);
  w32(c, record + ConsoleVariable::kInteger, static_cast<uint32_t>(value));
  f32(record + ConsoleVariable::kFloat, static_cast<float>(value));
}

void ImagesGuest::set_float(uint32_t cell, float value) {
  const uint32_t record = variable(cell);
  f32(record + ConsoleVariable::kFloat, value);
}

void ImagesGuest::config(uint32_t field, int32_t value) {
  w32(c, kRenderConfigRecord + field, static_cast<uint32_t>(value));
}

uint32_t ImagesGuest::create(const std::string& name, const std::vector<uint8_t>& pixels, int32_t width,
                             int32_t height, int32_t mipmap, int32_t shrink, int32_t precision, int32_t alpha,
                             int32_t wrap) {
  const uint32_t buffer = alloc(static_cast<uint32_t>(pixels.size()) + 4);
  put(buffer, pixels);
  return call_c<uint32_t>(static_cast<uint32_t>(kCreateImageTexture.address), put_text(name), buffer, width, height, mipmap, shrink,
                          precision, alpha, wrap);
}

uint32_t ImagesGuest::find(const std::string& name, int32_t mipmap, int32_t shrink, int32_t wrap) {
  return call_c<uint32_t>(static_cast<uint32_t>(kFindImage.address), put_text(name), mipmap, shrink, int32_t{0}, wrap);
}

std::vector<uint8_t> ImagesGuest::bytes(uint32_t at, uint32_t count) {
  return std::vector<uint8_t>(c.memory + at, c.memory + at + count);
}

void ImagesGuest::put(uint32_t at, const std::vector<uint8_t>& bytes) {
  std::memcpy(c.memory + at, bytes.data(), bytes.size());
}

}  // namespace recomp::engine::testing
