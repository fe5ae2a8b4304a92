#pragma once
// The renderer's GL state and device: the GL state cache, display mode, window, pixel format and
// context, GL start-up and shutdown, mode changes in place, the render-thread hand-over, the back
// end's command list with the view drawing, the surface-shader lists and the render-model table.
#include <cstdint>
#include <vector>

#include "engine/renderer/interface.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// The values last given to GL (kGlStateCacheRecord, 44 bytes).
struct GlStateCache {
  static constexpr uint32_t kBoundTexture = 0;    // int32[2]: per unit, -1 forces the next bind
  static constexpr uint32_t kCurrentUnit = 8;     // int32: 0 or 1
  static constexpr uint32_t kFinishDone = 12;     // int32
  static constexpr uint32_t kEnvMode = 16;        // int32[2]: per unit, a GL enum
  static constexpr uint32_t kCullMode = 24;       // int32: 0, 1, 2; -1 forces the next change
  static constexpr uint32_t kCombinerSetup = 28;  // int32: 0, 0x2000 or 0x4000
  static constexpr uint32_t kCombinerVariant = 32;
  static constexpr uint32_t kStateWord = 36;   // uint32: the word last applied
  static constexpr uint32_t kForcedBits = 40;  // uint32: OR-ed into every request (bit 15 only)
  static constexpr uint32_t kSize = 44;
};

// The bits of a GlStateWord.
namespace state_bits {
inline constexpr uint32_t kSrcBlend = 0xf;
inline constexpr uint32_t kDstBlend = 0xf0;
inline constexpr uint32_t kDepthWrite = 0x100;
inline constexpr uint32_t kPolygonLine = 0x200;
inline constexpr uint32_t kDepthTestOff = 0x400;
inline constexpr uint32_t kDepthEqual = 0x800;
inline constexpr uint32_t kTextureClamp = 0x1000;
inline constexpr uint32_t kCombineInterpolate = 0x2000;
inline constexpr uint32_t kCombineFour = 0x4000;
inline constexpr uint32_t kFog = 0x8000;
inline constexpr uint32_t kAlphaTest = 0x70000000;
}  // namespace state_bits

// The back end's state record (kBackEndStateRecord, 2,400 bytes).
struct BackEndState {
  static constexpr uint32_t kSmpFrame = 0;
  static constexpr uint32_t kViewDefinition = 4;     // 480 bytes
  static constexpr uint32_t kViewParameters = 484;   // 640 bytes
  static constexpr uint32_t kOrientation = 1124;     // 124 bytes
  static constexpr uint32_t kSurfaceCount = 1248;
  static constexpr uint32_t kOverdrawTotal = 1272;   // float
  static constexpr uint32_t kHyperspace = 1296;
  static constexpr uint32_t kCurrentEntity = 1300;
  static constexpr uint32_t kSkyDrawn = 1304;
  static constexpr uint32_t kEntityCallback = 1952;
  static constexpr uint32_t kProjection2D = 1960;
  static constexpr uint32_t kMilliseconds = 2396;
  static constexpr uint32_t kSize = 2400;
};

// A surface-shader list (196 bytes) and its entries (68 bytes), allocated per level.
struct SurfaceShaderList {
  static constexpr uint32_t kName = 0;      // char[64]
  static constexpr uint32_t kCount = 64;    // int32
  static constexpr uint32_t kEntries = 68;  // SurfaceShaderEntry*[32]
  static constexpr uint32_t kMaxEntries = 32;
  static constexpr uint32_t kSize = 196;
};
struct SurfaceShaderEntry {
  static constexpr uint32_t kName = 0;     // char[64]: the surface name, lower case
  static constexpr uint32_t kShader = 64;  // shader record
  static constexpr uint32_t kSize = 68;
};

// A render-model record (112 bytes, kRenderModels); an index into the table is a model handle.
struct RenderModel {
  static constexpr uint32_t kName = 0;  // char[64]: empty = free
  static constexpr uint32_t kType = 64;                 // int32: RenderModelType
  static constexpr uint32_t kIndex = 68;                // int32: the record's own handle
  static constexpr uint32_t kDataSize = 72;             // int32: level memory held by the file copies
  static constexpr uint32_t kBrushModel = 76;           // type 1: the world's sub-model (bounds first)
  static constexpr uint32_t kLodMeshes = 80;            // type 2: MeshFile*[3], level 0 the finest
  static constexpr uint32_t kBoneMesh = 92;             // type 3: BoneMeshFile*
  static constexpr uint32_t kDefinitionHandle = 96;     // type 5: the engine's model definition
  static constexpr uint32_t kSprite = 100;              // type 6: SpriteRecord*
  static constexpr uint32_t kLodCount = 104;            // int32
  static constexpr uint32_t kGeneration = 108;          // int32: registration pass; -1 never released
  static constexpr uint32_t kSize = 112;
  static constexpr uint32_t kTableSize = 700;
  static constexpr int32_t kKeptType = 5;  // survives ClearRenderModels
};

// RenderConfig fields that the display code writes and others read.
inline constexpr uint32_t kTextureUnitCount = kRenderConfigRecord + RenderConfig::kTextureUnits;
inline constexpr uint32_t kGlColourBits = kRenderConfigRecord + RenderConfig::kColorBits;
inline constexpr uint32_t kGlDepthBits = kRenderConfigRecord + RenderConfig::kDepthBits;
inline constexpr uint32_t kGlStencilBits = kRenderConfigRecord + RenderConfig::kStencilBits;
inline constexpr uint32_t kGlDriverKind = kRenderConfigRecord + RenderConfig::kDriverKind;  // 0 standard, 1, 2
inline constexpr uint32_t kHardwareType = kRenderConfigRecord + RenderConfig::kHardwareKind;
inline constexpr uint32_t kTextureCompressionAvailable = kRenderConfigRecord + RenderConfig::kCompressedTextures;
inline constexpr uint32_t kSecondExtensionAvailable = kRenderConfigRecord + RenderConfig::kAdditiveEnvironment;
inline constexpr uint32_t kDisplayWidth = kRenderConfigRecord + RenderConfig::kWidth;
inline constexpr uint32_t kDisplayHeight = kRenderConfigRecord + RenderConfig::kHeight;
inline constexpr uint32_t kDisplayAspect = kRenderConfigRecord + RenderConfig::kAspect;
inline constexpr uint32_t kDisplayFrequency = kRenderConfigRecord + RenderConfig::kFrequency;
inline constexpr uint32_t kDisplayFullscreen = kRenderConfigRecord + RenderConfig::kFullscreen;
inline constexpr uint32_t kStereoEnabled = kRenderConfigRecord + RenderConfig::kStereo;
inline constexpr uint32_t kRenderThreadFlag = kRenderConfigRecord + RenderConfig::kRenderThread;

// GL state cache.
void BindImage(CpuContext& c, uint32_t image);
void SelectTextureUnit(CpuContext& c, int32_t unit);
void SetCullMode(CpuContext& c, int32_t mode);
void SetTextureEnvMode(CpuContext& c, int32_t mode);
void SetRenderState(CpuContext& c, uint32_t word);

inline constexpr DispatchEntry kBindImage = c_entry<0x4708b0, &BindImage>;
inline constexpr DispatchEntry kSelectTextureUnit = c_entry<0x470930, &SelectTextureUnit>;
inline constexpr DispatchEntry kSetCullMode = c_entry<0x4709e0, &SetCullMode>;
inline constexpr DispatchEntry kSetTextureEnvMode = c_entry<0x470a50, &SetTextureEnvMode>;
inline constexpr DispatchEntry kSetRenderState = c_entry<0x470ad0, &SetRenderState>;

// Display mode, window, pixel format and context.
int32_t SetDisplayMode(CpuContext& c, uint32_t name, int32_t mode, int32_t colour, int32_t fullscreen);
void SetDisplayModeReport(CpuContext& c);
int32_t CreateGLWindow(CpuContext& c, uint32_t name, int32_t width, int32_t height, int32_t colour, int32_t fullscreen);
void BuildPixelFormatDescriptor(CpuContext& c, uint32_t destination, uint32_t colour, uint32_t depth, uint32_t stencil,
                                int32_t stereo);
int32_t SetUpPixelFormatAndContext(CpuContext& c, uint32_t request);
void SetUpPixelFormatAfterSet(CpuContext& c);

inline constexpr DispatchEntry kSetDisplayMode = c_entry<0x472ab0, &SetDisplayMode>;
// Second ways in, at the mode report and after the gdi32 SetPixelFormat; nothing calls them.
inline constexpr uint32_t kSetDisplayModeReportAddress = 0x472b34;
inline constexpr uint32_t kSetUpPixelFormatAfterSetAddress = 0x473938;
inline constexpr DispatchEntry kCreateGLWindow = c_entry<0x4730e0, &CreateGLWindow>;
inline constexpr DispatchEntry kBuildPixelFormatDescriptor = c_entry<0x473510, &BuildPixelFormatDescriptor>;
inline constexpr DispatchEntry kSetUpPixelFormatAndContext = c_entry<0x4735e0, &SetUpPixelFormatAndContext>;

// GL start-up and shutdown.
void InitGL(CpuContext& c);
int32_t LoadGLDriver(CpuContext& c, uint32_t name);
void ShutdownGL(CpuContext& c);

inline constexpr DispatchEntry kInitGL = c_entry<0x471f20, &InitGL>;
inline constexpr DispatchEntry kInitGLLeadIn = c_entry<0x471f19, &InitGL>;  // runs on into InitGL
inline constexpr DispatchEntry kLoadGLDriver = c_entry<0x4728f0, &LoadGLDriver>;
inline constexpr DispatchEntry kShutdownGL = c_entry<0x473a30, &ShutdownGL>;

// Render-thread hand-over.
int32_t SpawnRenderThread(CpuContext& c, uint32_t function);
void RenderThreadEntry(CpuContext& c, uint32_t parameter);  // the thread's start routine; pops nothing
uint32_t RenderThreadSleep(CpuContext& c);
void WaitForRenderThread(CpuContext& c);
void WakeRenderThread(CpuContext& c, uint32_t list);

inline constexpr DispatchEntry kRenderThreadEntry = c_entry<0x473bb0, &RenderThreadEntry>;
inline constexpr DispatchEntry kSpawnRenderThread = c_entry<0x473bd0, &SpawnRenderThread>;
inline constexpr DispatchEntry kRenderThreadSleep = c_entry<0x473c40, &RenderThreadSleep>;
inline constexpr DispatchEntry kWaitForRenderThread = c_entry<0x473cd0, &WaitForRenderThread>;
inline constexpr DispatchEntry kWakeRenderThread = c_entry<0x473d00, &WakeRenderThread>;

// Back-end command list, view set-up and draw-surface lists.
void RunCommandList(CpuContext& c, uint32_t first);
void RenderThreadLoop(CpuContext& c);
uint32_t RunSwapBuffersCommand(CpuContext& c, uint32_t command);
void PresentFrame(CpuContext& c);
void ShowImages(CpuContext& c, int32_t quiet);
void BeginDrawingView(CpuContext& c);
void DrawSurfaceList(CpuContext& c, uint32_t list, int32_t count);
void DrawSecondSurfaceList(CpuContext& c, uint32_t list, int32_t count);

inline constexpr DispatchEntry kBeginDrawingView = c_entry<0x471110, &BeginDrawingView>;
inline constexpr DispatchEntry kDrawSurfaceList = c_entry<0x4713f0, &DrawSurfaceList>;
inline constexpr DispatchEntry kDrawSecondSurfaceList = c_entry<0x4716e0, &DrawSecondSurfaceList>;
inline constexpr DispatchEntry kShowImages = c_entry<0x4717d0, &ShowImages>;
inline constexpr DispatchEntry kRunSwapBuffersCommand = c_entry<0x471a40, &RunSwapBuffersCommand>;
inline constexpr DispatchEntry kRunCommandList = c_entry<0x471b30, &RunCommandList>;
inline constexpr DispatchEntry kRenderThreadLoop = c_entry<0x471cc0, &RenderThreadLoop>;
inline constexpr DispatchEntry kPresentFrame = c_entry<0x471e70, &PresentFrame>;

// Surface-shader lists and the render-model table.
int32_t RegisterSurfaceShaderList(CpuContext& c, uint32_t name);
uint32_t ReadListToken(CpuContext& c, uint32_t cursor);
void InitSurfaceShaderLists(CpuContext& c);
uint32_t GetSurfaceShaderList(CpuContext& c, int32_t handle);
void PrintSurfaceShaderLists(CpuContext& c);
uint32_t GetIndexedRecord112(CpuContext& c, int32_t handle);
uint32_t AllocateRenderModel(CpuContext& c);
void ClearRenderModels(CpuContext& c);

inline constexpr DispatchEntry kRegisterSurfaceShaderList = c_entry<0x470400, &RegisterSurfaceShaderList>;
inline constexpr DispatchEntry kReadListToken = c_entry<0x4706b0, &ReadListToken>;
inline constexpr DispatchEntry kInitSurfaceShaderLists = c_entry<0x4707a0, &InitSurfaceShaderLists>;
inline constexpr DispatchEntry kGetSurfaceShaderList = c_entry<0x4707f0, &GetSurfaceShaderList>;
inline constexpr DispatchEntry kPrintSurfaceShaderLists = c_entry<0x470810, &PrintSurfaceShaderLists>;
inline constexpr DispatchEntry kGetIndexedRecord112 = c_entry<0x4740e0, &GetIndexedRecord112>;  // GetRenderModel
inline constexpr DispatchEntry kAllocateRenderModel = c_entry<0x474110, &AllocateRenderModel>;
inline constexpr DispatchEntry kClearRenderModels = c_entry<0x474170, &ClearRenderModels>;

// Mode changes in place.
int32_t ApplyVideoMode(CpuContext& c, int32_t mode);
int32_t ApplyFullscreenMode(CpuContext& c, int32_t fullscreen);

inline constexpr DispatchEntry kApplyVideoMode = c_entry<0x473d40, &ApplyVideoMode>;
inline constexpr DispatchEntry kApplyFullscreenMode = c_entry<0x473ee0, &ApplyFullscreenMode>;

std::vector<DispatchEntry> renderer_display_entries();

}  // namespace recomp::engine
