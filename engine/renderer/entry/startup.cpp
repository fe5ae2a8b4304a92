// Renderer start-up: the wave tables, variables, back-end buffers, window and GL limits, the info
// text and the default GL state; the GL error check, the video mode sizes, the two commands
// around them, and the release of the GL library.
#include <cmath>
#include <cstring>

#include "engine/core/variables/console_variable.h"
#include "engine/data/supplied.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/platform/imports.h"
#include "engine/renderer/entry/entry.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/interface.h"
#include "engine/services.h"
#include "modules/crt/api.h"
#include "modules/framework/byteorder.h"
#include "modules/framework/text.h"

namespace recomp::engine {

namespace {

using Crt = crt::api<crt::EngineCrt>;

namespace gl {
inline constexpr uint32_t kFront = 0x404;
inline constexpr uint32_t kFrontAndBack = 0x408;
inline constexpr uint32_t kCullFace = 0xb44;
inline constexpr uint32_t kFogMode = 0xb65;
inline constexpr uint32_t kDepthTest = 0xb71;
inline constexpr uint32_t kBlend = 0xbe2;
inline constexpr uint32_t kScissorTest = 0xc11;
inline constexpr uint32_t kMaxTextureSize = 0xd33;
inline constexpr uint32_t kTexture2D = 0xde1;
inline constexpr uint32_t kLequal = 0x203;
inline constexpr uint32_t kSrcColor = 0x300;
inline constexpr uint32_t kSrcAlpha = 0x302;
inline constexpr uint32_t kSmooth = 0x1d01;
inline constexpr uint32_t kFill = 0x1b02;
inline constexpr uint32_t kTexture = 0x1702;
inline constexpr uint32_t kModulate = 0x2100;
inline constexpr uint32_t kTextureEnv = 0x2300;
inline constexpr uint32_t kVertexArray = 0x8074;
inline constexpr uint32_t kCombineRgb = 0x8571;
inline constexpr uint32_t kCombineAlpha = 0x8572;
inline constexpr uint32_t kInterpolate = 0x8575;
inline constexpr uint32_t kPrimaryColor = 0x8577;
inline constexpr uint32_t kSource0Rgb = 0x8580;
inline constexpr uint32_t kSource1Rgb = 0x8581;
inline constexpr uint32_t kSource2Rgb = 0x8582;
inline constexpr uint32_t kOperand0Rgb = 0x8590;
inline constexpr uint32_t kOperand1Rgb = 0x8591;
inline constexpr uint32_t kOperand2Rgb = 0x8592;
inline constexpr float kLinear = 9729.0f;
inline constexpr uint32_t kFirstError = 0x500;
inline constexpr uint32_t kErrorNameBytes = 24;
}  // namespace gl

inline constexpr uint32_t kWaveTableBytes = 4 * kWaveTableLength;
inline constexpr uint32_t kTessellationWords = 27012;
inline constexpr uint32_t kConstantColorWords = 1000;

void fill(CpuContext& c, uint32_t at, uint8_t value, uint32_t size) { std::memset(guest_span(c, at, size), value, size); }

int32_t variable_integer(CpuContext& c, uint32_t row) {
  return static_cast<int32_t>(r32(c, r32(c, renderer_variable_slot(c, row)) + ConsoleVariable::kInteger));
}
uint32_t variable_text(CpuContext& c, uint32_t row) {
  return r32(c, r32(c, renderer_variable_slot(c, row)) + ConsoleVariable::kText);
}
int32_t config_word(CpuContext& c, uint32_t field) { return static_cast<int32_t>(r32(c, kRenderConfigRecord + field)); }

void print0(CpuContext& c, uint32_t format) {
  call_renderer_import(c, renderer_import::kPrint, int32_t{0}, format);
}

template <class... A>
void append(CpuContext& c, uint32_t text, Supplied format, const A&... args) {
  call_c<void, kAppendFormattedText>(c, text, static_cast<int32_t>(kRendererInfoTextSize), supplied(c, format),
                                     args...);
}

void fill_wave_tables(CpuContext& c) {
  const uint32_t k = supplied(c, Supplied::RendererWaveConstants);
  const double k2 = load<double>(c, k), k3 = load<double>(c, k + 8), k7 = load<double>(c, k + 16);
  const double k1 = ldf(c, k + 24), k4 = ldf(c, k + 28), k5 = ldf(c, k + 32), k6 = ldf(c, k + 36),
               k8 = ldf(c, k + 40);
  const uint32_t sine = supplied(c, Supplied::RendererWaveTables);
  const uint32_t square = sine + kWaveTableBytes, triangle = square + kWaveTableBytes;
  const uint32_t sawtooth = triangle + kWaveTableBytes, inverse = sawtooth + kWaveTableBytes;
  for (uint32_t i = 0; i < kWaveTableLength; ++i) {
    const double x = static_cast<double>(i);
    stf(c, sine + 4 * i, std::sin(x * k1 * k2 * k3));
    stf(c, square + 4 * i, i < 512 ? k4 : k5);
    stf(c, sawtooth + 4 * i, x * k6);
    stf(c, inverse + 4 * i, k7 - ldf(c, sawtooth + 4 * i));
    if (i < 256)
      stf(c, triangle + 4 * i, x * k8);
    else if (i < 512)
      stf(c, triangle + 4 * i, k4 - ldf(c, triangle + 4 * (i - 256)));
    else
      stf(c, triangle + 4 * i, -ldf(c, triangle + 4 * (i - 512)));
  }
}

}  // namespace

void InitRendererCore(CpuContext& c) {
  print0(c, supplied(c, Supplied::RendererOpening));
  // The main state as far as its fields are known, and the batch state.
  fill(c, kRendererMainState, 0, kRendererMainStateEnd - kRendererMainState);
  fill(c, kTessellationBuffer, 0, 4 * kTessellationWords);
  call_c<void, fw::kInitByteOrder<EngineFw>>(c);
  fill(c, kTessellationConstantColors, 0xff, 4 * kConstantColorWords);
  const uint32_t colour = supplied(c, Supplied::RendererColourField);
  w8(c, colour, 255);
  w8(c, colour + 1, 0);
  w8(c, colour + 2, 255);
  w8(c, colour + 3, 255);
  fill_wave_tables(c);
  auto stamp = call_renderer_import<int32_t>(c, renderer_import::kGetMilliseconds);
  if (stamp == 0) stamp = -1;
  w32(c, supplied(c, Supplied::RendererStartStamp), static_cast<uint32_t>(stamp));
  call_c(c, service::kBuildRampCurve);
  call_c(c, service::kBuildNoiseTables);
  w32(c, kRenderFrameCount, 0);
  w32(c, kSceneCounter, 0);
  call_c<void, kRegisterRendererVariables>(c);
  w32(c, kBackEndData, call_renderer_import<uint32_t>(c, renderer_import::kAllocateRendererMemory, kBackEndDataSize));
  w32(c, kBackEndData + 4,
      variable_integer(c, 27) != 0
          ? call_renderer_import<uint32_t>(c, renderer_import::kAllocateRendererMemory, kBackEndDataSize)
          : 0);
  call_c(c, service::kToggleFrameData);
  if (r32(c, kRenderConfigRecord + RenderConfig::kWidth) == 0) {
    call_c(c, service::kInitGL);
    const uint32_t size = kRenderConfigRecord + RenderConfig::kMaxTextureSize;
    call_gl(c, kGlGetIntegervCell, gl::kMaxTextureSize, size);
    if (static_cast<int32_t>(r32(c, size)) < 1) w32(c, size, 0);
  }
  call_c(c, service::kStartRenderThread);
  const uint32_t info = supplied(c, Supplied::RendererInfoText);
  call_c<void, kBuildRendererInfoText>(c, info);
  print0(c, info);
  call_renderer_import(c, renderer_import::kSetConsoleVariable, supplied(c, Supplied::RendererInfoVariableName), info);
  call_c<void, kSetDefaultGLState>(c);
  if (r32(c, kTextureCombineAvailable) != 0) {
    w32(c, kGlCombinerSetup, 0);
    w32(c, kGlCombinerVariant, 0);
    const uint32_t pairs[8][2] = {{gl::kCombineRgb, gl::kInterpolate},   {gl::kCombineAlpha, gl::kModulate},
                                  {gl::kSource0Rgb, gl::kPrimaryColor},  {gl::kOperand0Rgb, gl::kSrcColor},
                                  {gl::kSource1Rgb, gl::kTexture},       {gl::kOperand1Rgb, gl::kSrcColor},
                                  {gl::kSource2Rgb, gl::kPrimaryColor},  {gl::kOperand2Rgb, gl::kSrcAlpha}};
    for (const auto& p : pairs) call_gl(c, kGlTexEnvfCell, gl::kTextureEnv, p[0], static_cast<float>(p[1]));
  }
  call_c(c, service::kInitImages);
  call_c(c, service::kBuildShaderTextIndex);
  call_c(c, service::kInitSurfaceShaderLists);
  call_c(c, service::kInitRenderModels);
  const auto error = call_gl<uint32_t>(c, kGlGetErrorCell);
  if (error != 0)
    call_renderer_import(c, renderer_import::kPrint, int32_t{0}, supplied(c, Supplied::RendererGlErrorLine), error);
  print0(c, supplied(c, Supplied::RendererClosing));
}

void SetDefaultGLState(CpuContext& c) {
  call_gl(c, kGlClearDepthCell, 1.0);
  call_gl(c, kGlCullFaceCell, gl::kFront);
  call_gl(c, kGlColor4fCell, 1.0f, 1.0f, 1.0f, 1.0f);
  if (r32(c, kGlActiveTextureARBCell) != 0) {
    call_c(c, service::kSelectTextureUnit, int32_t{1});
    call_c(c, service::kSetTextureFilterMode, variable_text(c, 48));
    call_c(c, service::kSetTextureEnvMode, gl::kModulate);
    call_gl(c, kGlDisableCell, gl::kTexture2D);
    call_c(c, service::kSelectTextureUnit, int32_t{0});
  }
  call_gl(c, kGlEnableCell, gl::kTexture2D);
  call_c(c, service::kSetTextureFilterMode, variable_text(c, 48));
  call_c(c, service::kSetTextureEnvMode, gl::kModulate);
  call_gl(c, kGlShadeModelCell, gl::kSmooth);
  call_gl(c, kGlDepthFuncCell, gl::kLequal);
  call_gl(c, kGlEnableClientStateCell, gl::kVertexArray);
  w32(c, kGlStateWord, 0x500);
  call_gl(c, kGlPolygonModeCell, gl::kFrontAndBack, gl::kFill);
  call_gl(c, kGlDepthMaskCell, uint32_t{1});
  call_gl(c, kGlDisableCell, gl::kDepthTest);
  call_gl(c, kGlEnableCell, gl::kScissorTest);
  call_gl(c, kGlDisableCell, gl::kCullFace);
  call_gl(c, kGlDisableCell, gl::kBlend);
  call_gl(c, kGlFogfCell, gl::kFogMode, gl::kLinear);
}

void CheckGLErrors(CpuContext& c) {
  const auto error = call_gl<uint32_t>(c, kGlGetErrorCell);
  if (error == 0) return;
  if (static_cast<int32_t>(r32(c, r32(c, kIgnoreGlErrorsVariable) + ConsoleVariable::kInteger)) != 0) return;
  Local name(c, 64);
  if (error >= gl::kFirstError && error <= gl::kFirstError + 5)
    Crt::strcpy(c, name.address(),
                supplied(c, Supplied::RendererGlErrorNames) + gl::kErrorNameBytes * (error - gl::kFirstError));
  else
    call_c<void, fw::kFormatString<EngineFw>>(c, name.address(), int32_t{64}, kIntegerFormat, error);
  call_renderer_import(c, renderer_import::kReportError, int32_t{0}, kGlErrorFormat, name.address());
  fw::returned(crt::EngineCrt::kProfile.name, "CheckGLErrors");
}

int32_t GetVideoModeSize(CpuContext& c, uint32_t width_out, uint32_t height_out, uint32_t aspect_out, int32_t mode) {
  if (mode < -1 || mode >= static_cast<int32_t>(r32(c, kVideoModeCount))) return 0;
  if (mode == -1) {
    w32(c, width_out, r32(c, r32(c, kCustomWidthVariable) + ConsoleVariable::kInteger));
    w32(c, height_out, r32(c, r32(c, kCustomHeightVariable) + ConsoleVariable::kInteger));
    w32(c, aspect_out, r32(c, r32(c, kCustomAspectVariable) + ConsoleVariable::kFloat));
    return 1;
  }
  const uint32_t row = kVideoModeTable + VideoMode::kSize * static_cast<uint32_t>(mode);
  const auto width = static_cast<int32_t>(r32(c, row + VideoMode::kWidth));
  const auto height = static_cast<int32_t>(r32(c, row + VideoMode::kHeight));
  w32(c, width_out, static_cast<uint32_t>(width));
  w32(c, height_out, static_cast<uint32_t>(height));
  stf(c, aspect_out, static_cast<double>(width) / (static_cast<double>(height) * ldf(c, row + VideoMode::kPixelAspect)));
  return 1;
}

void AppendFormattedText(CpuContext& c, uint32_t destination, int32_t size, uint32_t format, VaArgs args) {
  Local piece(c, kRendererInfoTextSize);
  Crt::format_cut(c, piece.address(), kRendererInfoTextSize, format, args);
  // A piece that does not fit is dropped whole.
  const auto total = static_cast<int64_t>(Crt::strlen(c, destination)) + Crt::strlen(c, piece.address());
  if (total < static_cast<int64_t>(size) - 1) Crt::strcat(c, destination, piece.address());
}

void BuildRendererInfoText(CpuContext& c, uint32_t text) {
  const auto source = call_renderer_import<uint32_t>(c, renderer_import::kGetConsoleVariable,
                                                     supplied(c, Supplied::RendererInfoSourceName),
                                                     supplied(c, Supplied::RendererInfoSourceDefault), uint32_t{0});
  w8(c, text, 0);
  append(c, text, Supplied::RendererInfoTextFormat, kRenderConfigRecord + RenderConfig::kVendorText);
  append(c, text, Supplied::RendererInfoTextFormat, kRenderConfigRecord + RenderConfig::kRendererText);
  append(c, text, Supplied::RendererInfoTextFormat, kRenderConfigRecord + RenderConfig::kVersionText);
  // One piece per extension name; the blank after a name ends it while it is formatted.
  uint32_t name = kRenderConfigRecord + RenderConfig::kExtensions;
  for (;;) {
    const uint32_t blank = Crt::strchr(c, name, ' ');
    if (blank != 0) w8(c, blank, 0);
    if (Crt::strlen(c, name) >= 2) append(c, text, Supplied::RendererInfoExtension, name);
    if (blank == 0) break;
    w8(c, blank, ' ');
    name = blank + 1;
  }
  append(c, text, Supplied::RendererInfoTextureSize, config_word(c, RenderConfig::kMaxTextureSize));
  append(c, text, Supplied::RendererInfoTextureUnits, config_word(c, RenderConfig::kTextureUnits));
  append(c, text, Supplied::RendererInfoBits, config_word(c, RenderConfig::kColorBits),
         config_word(c, RenderConfig::kDepthBits), config_word(c, RenderConfig::kStencilBits));
  append(c, text, Supplied::RendererInfoMode, variable_integer(c, 20), config_word(c, RenderConfig::kWidth),
         config_word(c, RenderConfig::kHeight),
         supplied(c, variable_integer(c, 21) == 1 ? Supplied::RendererInfoFullscreen : Supplied::RendererInfoWindowed));
  if (config_word(c, RenderConfig::kFrequency) != 0)
    append(c, text, Supplied::RendererInfoFrequency, config_word(c, RenderConfig::kFrequency));
  else
    append(c, text, Supplied::RendererInfoNoFrequency);
  append(c, text,
         config_word(c, RenderConfig::kGammaRamp) != 0 ? Supplied::RendererInfoGammaShift
                                                        : Supplied::RendererInfoSoftGammaShift,
         static_cast<int32_t>(r32(c, kOverbrightBits)));
  append(c, text, Supplied::RendererInfoSourceValue, r32(c, source + ConsoleVariable::kText));
  append(c, text, Supplied::RendererInfoSubmission);
  const bool locking = r32(c, kGlLockArraysEXTCell) != 0;
  switch (variable_integer(c, 55)) {
    case -1: append(c, text, Supplied::RendererInfoSubmitWordMinus1); break;
    case 0:
      append(c, text, locking ? Supplied::RendererInfoSubmitWord2 : Supplied::RendererInfoSubmitWord1);
      break;
    case 1: append(c, text, Supplied::RendererInfoSubmitWord1); break;
    case 2: append(c, text, Supplied::RendererInfoSubmitWord2); break;
    case 3: append(c, text, Supplied::RendererInfoSubmitWord3); break;
    default: break;
  }
  append(c, text, Supplied::RendererInfoFilter, variable_text(c, 48));
  append(c, text, Supplied::RendererInfoShrink, variable_integer(c, 9));
  append(c, text, Supplied::RendererInfoTextureBits, variable_integer(c, 13));
  auto on_off = [&](bool on) { return supplied(c, on ? Supplied::RendererInfoOn : Supplied::RendererInfoOff); };
  append(c, text, Supplied::RendererInfoMultitexture, on_off(r32(c, kGlActiveTextureARBCell) != 0));
  append(c, text, Supplied::RendererInfoLockedArrays, on_off(locking));
  append(c, text, Supplied::RendererInfoAdditive, on_off(config_word(c, RenderConfig::kAdditiveEnvironment) != 0));
  append(c, text, Supplied::RendererInfoCompressed, on_off(config_word(c, RenderConfig::kCompressedTextures) != 0));
  if (variable_integer(c, 26) != 0) {
    append(c, text, Supplied::RendererInfoVertexLight);
  } else {
    switch (config_word(c, RenderConfig::kHardwareKind)) {
      case 4: append(c, text, Supplied::RendererInfoKind4); break;
      case 3: append(c, text, Supplied::RendererInfoKind3); break;
      case 2: append(c, text, Supplied::RendererInfoKind2); break;
      default: break;
    }
  }
  if (config_word(c, RenderConfig::kRenderThread) != 0) append(c, text, Supplied::RendererInfoRenderThread);
  if (variable_integer(c, 47) != 0) append(c, text, Supplied::RendererInfoRow47);
}

void ListVideoModesCommand(CpuContext& c) {
  print0(c, supplied(c, Supplied::VideoModeListEdge));
  const auto count = static_cast<int32_t>(r32(c, kVideoModeCount));
  for (int32_t i = 0; i < count; ++i)
    call_renderer_import(c, renderer_import::kPrint, int32_t{0}, supplied(c, Supplied::VideoModeListRow),
                         r32(c, kVideoModeTable + VideoMode::kSize * static_cast<uint32_t>(i) + VideoMode::kDescription));
  print0(c, supplied(c, Supplied::VideoModeListEdge));
}

void RendererInfoCommand(CpuContext& c) {
  const uint32_t info = supplied(c, Supplied::RendererInfoText);
  call_c<void, kBuildRendererInfoText>(c, info);
  print0(c, info);
  call_renderer_import(c, renderer_import::kSetConsoleVariable, supplied(c, Supplied::RendererInfoVariableName), info);
}

void UnbindGLFunctions(CpuContext& c) {
  print0(c, supplied(c, Supplied::GlUnbindLine));
  const uint32_t library = r32(c, kGlLibraryHandle);
  if (library != 0) {
    print0(c, supplied(c, Supplied::GlLibraryReleaseLine));
    call_import<uint32_t>(c, import_slot::kFreeLibrary, library);
  }
  w32(c, kGlLibraryHandle, 0);
  for (const GlSlot& slot : kGlSlots) w32(c, slot.cell, 0);
  for (const auto& slot : kWglCells) w32(c, slot.cell, 0);
}

}  // namespace recomp::engine
