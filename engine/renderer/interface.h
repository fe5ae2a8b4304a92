#pragma once
// The renderer's two tables with the rest of the engine, and the configuration record it reports.
// The renderer calls every engine service through its own copy of the import table, reading the
// slot at each call, so a test can put a stand-in in any slot. All services are C convention.
#include <cstdint>

#include "modules/crt/profile.h"
#include "modules/framework/module.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

inline constexpr uint32_t kRendererImportCopy = 0xcdbcc0;  // uint32[38]: the renderer's copy of its imports
inline constexpr uint32_t kRendererImportSlots = 38;
inline constexpr uint32_t kRendererExportTable = 0x72d590;  // uint32[51]: what RendererEntry hands out
inline constexpr uint32_t kRendererExportSlots = 51;
inline constexpr uint32_t kRenderConfigRecord = 0xd3cfa0;   // RenderConfig: the renderer's own copy

namespace renderer_import {
inline constexpr uint32_t kPrint = 0;               // (level, format, ...): 0 always, else developer
inline constexpr uint32_t kReportError = 1;         // (code, format, ...)
inline constexpr uint32_t kGetMilliseconds = 2;
inline constexpr uint32_t kFreeLevelMemory = 3;
inline constexpr uint32_t kAllocateLevelMemory = 4;  // (size): cleared, lives until the level ends
inline constexpr uint32_t kAllocateFileMemory = 5;   // (size)
inline constexpr uint32_t kFreeFileMemory = 6;       // (block)
inline constexpr uint32_t kAllocateRendererMemory = 7;  // (size)
inline constexpr uint32_t kFreeMemory = 8;           // (block)
inline constexpr uint32_t kGetConsoleVariable = 9;   // (name, default, flags)
inline constexpr uint32_t kSetConsoleVariable = 10;  // (name, value)
inline constexpr uint32_t kAddCommand = 11;          // (name, handler)
inline constexpr uint32_t kRemoveCommand = 12;       // (name)
inline constexpr uint32_t kGetCommandArgCount = 13;
inline constexpr uint32_t kGetCommandArg = 14;       // (index)
inline constexpr uint32_t kExecuteCommandText = 15;  // (mode, text)
inline constexpr uint32_t kDrawCollisionDebugSurfaces = 16;  // (callback)
inline constexpr uint32_t kOpenFileForRead = 17;     // (name, &handle, unique)
inline constexpr uint32_t kReadFromFile = 18;        // (buffer, length, handle)
inline constexpr uint32_t kCloseFile = 19;           // (handle)
inline constexpr uint32_t kSeekFile = 20;            // (handle, offset, origin)
inline constexpr uint32_t kFindFileInSearchPath = 21;
inline constexpr uint32_t kLoadFile = 22;            // (name, &buffer)
inline constexpr uint32_t kFreeFile = 23;            // (buffer)
inline constexpr uint32_t kListFiles = 24;           // (directory, extension, &count)
inline constexpr uint32_t kFreeFileList = 25;        // (list)
inline constexpr uint32_t kWriteWholeFile = 26;      // (name, buffer, length)
inline constexpr uint32_t kGetAnimationFile = 27;
inline constexpr uint32_t kModelService28 = 28;
inline constexpr uint32_t kModelService29 = 29;
inline constexpr uint32_t kRegisterModelDefinition = 30;  // (name, flags)
inline constexpr uint32_t kModelService31 = 31;
inline constexpr uint32_t kModelService32 = 32;
inline constexpr uint32_t kSweepBoxThroughMap = 33;
inline constexpr uint32_t kEngineValueQuery = 34;
inline constexpr uint32_t kSetRendererWindowInfo = 35;
inline constexpr uint32_t kDebugLineArray = 36;      // data: address of the engine's DebugLineArray pointer
inline constexpr uint32_t kDebugLineCount = 37;      // data: address of its record count
}  // namespace renderer_import

// An engine service through the renderer's import copy.
template <class R = void, class... A>
R call_renderer_import(CpuContext& c, uint32_t slot, const A&... args) {
  return call_c<R>(c, r32(c, kRendererImportCopy + 4 * slot), args...);
}

// RendererPrint through the import copy: level 0 always, the others as developer output.
template <class... A>
void renderer_print(CpuContext& c, int32_t level, uint32_t format, const A&... args) {
  call_renderer_import(c, renderer_import::kPrint, level, format, args...);
}

// ReportError through the import copy; it does not come back (code 1 abandons the frame).
template <class... A>
[[noreturn]] void renderer_error(CpuContext& c, const char* routine, int32_t code, uint32_t format, const A&... args) {
  call_renderer_import(c, renderer_import::kReportError, code, format, args...);
  fw::returned(crt::EngineCrt::kProfile.name, routine);
}

// RenderConfig: the client and the client-game module keep copies, so the layout is fixed.
struct RenderConfig {
  static constexpr uint32_t kRendererText = 0;    // char[1024]
  static constexpr uint32_t kVendorText = 1024;   // char[1024]
  static constexpr uint32_t kVersionText = 2048;  // char[1024]
  static constexpr uint32_t kExtensions = 3072;   // char[2048]
  static constexpr uint32_t kMaxTextureSize = 5120;
  static constexpr uint32_t kTextureUnits = 5124;
  static constexpr uint32_t kColorBits = 5128;
  static constexpr uint32_t kDepthBits = 5132;
  static constexpr uint32_t kStencilBits = 5136;
  static constexpr uint32_t kDriverKind = 5140;
  static constexpr uint32_t kHardwareKind = 5144;
  static constexpr uint32_t kGammaRamp = 5148;
  static constexpr uint32_t kCompressedTextures = 5152;
  static constexpr uint32_t kAdditiveEnvironment = 5156;
  static constexpr uint32_t kWidth = 5160;
  static constexpr uint32_t kHeight = 5164;
  static constexpr uint32_t kAspect = 5168;  // float
  static constexpr uint32_t kFrequency = 5172;
  static constexpr uint32_t kFullscreen = 5176;
  static constexpr uint32_t kStereo = 5180;
  static constexpr uint32_t kRenderThread = 5184;
  static constexpr uint32_t kSize = 5188;
};

}  // namespace recomp::engine
