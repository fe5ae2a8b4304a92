#pragma once
// Engine routines that a folder calls but another folder builds. Until a routine's native lands
// it is called by address (tests put stand-ins there); then its callers switch to the direct
// call. Landed routines keep their lines where a direct call would make two libraries link each
// other: the utilities and printing (printing builds on the tracked heap), the command system
// and the variables (each runs the other's routines).
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/assigned_addresses.h"
#include "modules/crt/profile.h"
#include "modules/framework/module.h"
#include "runtime/src/cpu/abi.h"
#include "runtime/src/sys/stop.h"

namespace recomp::engine {

namespace service {
inline constexpr uint32_t kSendFormattedToClientAConsole = 0x40a9d0;  // (text)
inline constexpr uint32_t kRunClientGameConsoleCommand = 0x41d400;    // () -> int32: non-zero when taken
inline constexpr uint32_t kCursorUpdate = 0x41e100;                   // (dx, dy, time): overridden
inline constexpr uint32_t kHandleJoystickAxisEvent = 0x41e190;        // (axis, value, time)
inline constexpr uint32_t kWriteKeyBindings = 0x41f790;               // (file)
inline constexpr uint32_t kRegisterKeyBindingCommands = 0x41f900;     // ()
inline constexpr uint32_t kHandleKeyEvent = 0x41f9c0;                 // (key, down, time)
inline constexpr uint32_t kHandleCharEvent = 0x41fec0;                // (character)
inline constexpr uint32_t kClearKeyStates = 0x41fef0;                 // (): a release for every key down
inline constexpr uint32_t kStopClientGameAndSounds = 0x4207d0;        // ()
inline constexpr uint32_t kDropToMenu = 0x4209b0;                     // ()
inline constexpr uint32_t kForwardCommandToServer = 0x4209e0;         // (): reads the argument table
inline constexpr uint32_t kClientPacketEvent = 0x421d50;              // (sender: 20 bytes by value, message)
inline constexpr uint32_t kRunClientFrame = 0x421f30;                 // (milliseconds)
inline constexpr uint32_t kStartClientSubsystems = 0x422130;          // ()
inline constexpr uint32_t kInitClient = 0x422440;                     // ()
inline constexpr uint32_t kShutdownClient = 0x422a00;                 // ()
inline constexpr uint32_t kAppendCommandText = 0x42c460;              // (text)
inline constexpr uint32_t kExecuteCommandText = 0x42c540;             // (mode, text)
inline constexpr uint32_t kGetCommandArgCount = 0x42cb50;             // () -> int32, the command's name counted
inline constexpr uint32_t kGetCommandArg = 0x42cb60;                  // (index) -> text, the empty text past the end
inline constexpr uint32_t kAddCommand = 0x42cd30;                     // (name, handler)
inline constexpr uint32_t kRemoveCommand = 0x42cdd0;                  // (name)
inline constexpr uint32_t kPrintMessage = 0x42d110;                   // (format, ...)
inline constexpr uint32_t kPrintDeveloperMessage = 0x42d2a0;          // (format, ...): only with developer set
inline constexpr uint32_t kReportError = 0x42d340;                    // (code, format, ...): does not return
inline constexpr uint32_t kQuit = 0x42d4e0;                           // (): does not return
inline constexpr uint32_t kApplyStartupSettings = 0x42d5e0;           // (variable name, or 0 for all)
inline constexpr uint32_t kCopyString = 0x42d740;                     // (text) -> a tracked-heap copy, tag 8
inline constexpr uint32_t kMatchWildcard = 0x42d950;                  // (filter, name, case_sensitive) -> 0/1
inline constexpr uint32_t kInitEventJournal = 0x42da40;               // ()
inline constexpr uint32_t kGetEngineMilliseconds = 0x42e010;          // () -> int32: the event stream's time
inline constexpr uint32_t kToggleFlagVariable = 0x42e060;             // (): command handler
inline constexpr uint32_t kInitEngine = 0x42e0b0;                     // (command line)
inline constexpr uint32_t kWriteConfigurationCommand = 0x42e750;      // (): command handler
inline constexpr uint32_t kRunFrame = 0x42e850;                       // () -> int32: overridden, the frame
inline constexpr uint32_t kShutdownFileSystem = 0x42eb60;             // (): closes the log and the journal
inline constexpr uint32_t kGetVariableValue = 0x42ed60;               // (name) -> ST0: float value, 0 when absent
inline constexpr uint32_t kGetVariableString = 0x42ed80;              // (name) -> text, the empty text when unknown
inline constexpr uint32_t kGetConsoleVariable = 0x42ee00;             // (name, default text, flags) -> ConsoleVariable*
inline constexpr uint32_t kSetConsoleVariable = 0x42f2a0;             // (name, value text)
inline constexpr uint32_t kSetVariableNumber = 0x42f2c0;              // (name, float)
inline constexpr uint32_t kExecuteVariableCommand = 0x42f380;         // () -> 1 when argument 0 names a variable
inline constexpr uint32_t kIsFileSystemInitialised = 0x42fc00;        // () -> 0/1
inline constexpr uint32_t kSetFileUnbuffered = 0x42fc10;              // (handle) -> int32
inline constexpr uint32_t kBuildOsPath = 0x42fcd0;                    // (root, game folder, name) -> one of two buffers
inline constexpr uint32_t kConvertPathSeparators = 0x42fd50;          // (text): '/' to '\\' in place
inline constexpr uint32_t kCreatePath = 0x42fd80;                     // (OS path): the folders along it
inline constexpr uint32_t kCloseFile = 0x42ffa0;                      // (handle)
inline constexpr uint32_t kOpenFileForWrite = 0x430020;               // (name) -> handle or 0
inline constexpr uint32_t kOpenFileForAppendUnchecked = 0x430100;     // (name) -> handle or 0
inline constexpr uint32_t kOpenFileForRead = 0x4302c0;                // (name, handle out, own, quiet) -> length or -1
inline constexpr uint32_t kReadFromFile = 0x430a00;                   // (buffer, length, handle) -> bytes read
inline constexpr uint32_t kWriteToFile = 0x430b00;                    // (buffer, length, handle) -> int32
inline constexpr uint32_t kPrintToFile = 0x430bc0;                    // (file, format, ...)
inline constexpr uint32_t kReadWholeFile = 0x430df0;                  // (name, out, quiet) -> length: overridden
inline constexpr uint32_t kLoadFile = 0x431060;                       // (name, out) -> length, -1 when absent (*out 0)
inline constexpr uint32_t kGetGameFolderName = 0x431080;              // () -> text
inline constexpr uint32_t kFreeFile = 0x431090;                       // (buffer)
inline constexpr uint32_t kChangeFolderCommand = 0x431b50;            // command handler
inline constexpr uint32_t kListFolderCommand = 0x431cd0;              // command handler
inline constexpr uint32_t kSetPureArchiveList = 0x432500;             // (text)
inline constexpr uint32_t kInitFileSystem = 0x432550;                 // ()
inline constexpr uint32_t kFlushFile = 0x432ba0;                      // (handle) -> int32: fflush of its stream
inline constexpr uint32_t kDeleteGameFile = 0x432d10;                 // (name): in the current game folder
inline constexpr uint32_t kPrintNetMessageStatistic = 0x439b80;       // (): command handler
inline constexpr uint32_t kInitNetChannels = 0x43ad70;                // (port)
inline constexpr uint32_t kGetLoopbackPacket = 0x43b810;              // (channel, sender, message) -> 0 when none
inline constexpr uint32_t kInitSound = 0x43e670;                      // (1)
inline constexpr uint32_t kInitServer = 0x446460;                     // ()
inline constexpr uint32_t kShutdownServer = 0x4467c0;                 // (reason)
inline constexpr uint32_t kServerPacketEvent = 0x4472c0;              // (sender: 20 bytes by value, message)
inline constexpr uint32_t kRunServerFrame = 0x447650;                 // (milliseconds)
inline constexpr uint32_t kGetSkeletalModelFile = 0x44a160;           // (handle) -> skeletal model file data, 0 when none
inline constexpr uint32_t kMouseButtonEvent = 0x457490;               // (button mask): overridden
inline constexpr uint32_t kShutdownInput = 0x4575c0;                  // ()
inline constexpr uint32_t kSetInputActive = 0x4576b0;                 // (active)
inline constexpr uint32_t kShowSystemErrorAndExit = 0x457f40;         // (format, ...): does not return
inline constexpr uint32_t kPrintToSystemConsole = 0x458000;           // (text)
inline constexpr uint32_t kSendTextToDebugger = 0x458010;             // (text)
inline constexpr uint32_t kCreateOsFolder = 0x458020;                 // (OS path): an existing folder is fine
inline constexpr uint32_t kGetDiscDataPath = 0x458050;                // () -> text, empty without a disc
inline constexpr uint32_t kGetDefaultBaseFolder = 0x4580b0;           // () -> text: the current folder
inline constexpr uint32_t kWriteRegistryValue = 0x4580c0;             // (current user, name, data, size) -> 0/1
inline constexpr uint32_t kReadRegistryValue = 0x458130;              // (current user, name, buffer, size in/out) -> 0/1
inline constexpr uint32_t kListOsFolder = 0x4581b0;                   // (folder, extension, &count) -> list or 0
inline constexpr uint32_t kFreeOsFolderList = 0x458360;               // (list or 0)
inline constexpr uint32_t kQueueSystemEvent = 0x4589a0;               // (time, type, value, value 2, length, data)
inline constexpr uint32_t kResolveNetAddress = 0x459780;              // (text, NetAddress*) -> 1 resolved, port 0
inline constexpr uint32_t kReceivePacket = 0x4597c0;                  // (sender, message) -> 1 when a packet came
inline constexpr uint32_t kSendPacket = 0x459980;                     // (length, data, NetAddress by value); SendPlatformPacket
inline constexpr uint32_t kConfigureNetworkSockets = 0x45a3d0;        // (enabled)
inline constexpr uint32_t kInitNetwork = 0x45a610;                    // ()
inline constexpr uint32_t kGetMilliseconds = 0x45a670;                // () -> int32
inline constexpr uint32_t kIdentifyProcessor = 0x45a6a0;              // () -> uint32 processor code
inline constexpr uint32_t kGetUserLoginName = 0x45a8a0;               // () -> text
inline constexpr uint32_t kDestroySystemConsole = 0x45f1b0;           // ()
inline constexpr uint32_t kCheckGlErrors = 0x45fc70;                  // (): a GL error is fatal unless ignored
inline constexpr uint32_t kGetModeInfo = 0x45fe20;                    // (&width, &height, &aspect, mode) -> 0 for a mode outside the table
inline constexpr uint32_t kRotateForEntity = 0x4626a0;                // (entity, view parameters, orientation out)
inline constexpr uint32_t kDecomposeSortKey = 0x463e00;               // (key, &entity, &shader, &fog, &flag)
inline constexpr uint32_t kUnbindGLFunctions = 0x4647e0;              // (): frees the GL library, clears the GL and wgl cells
inline constexpr uint32_t kLoadGLFunctions = 0x465080;                // (library name) -> 0/1
inline constexpr uint32_t kSetGLLogging = 0x467270;                   // (frames)
inline constexpr uint32_t kApplyGammaTable = 0x46e040;                // (pixels, count): every byte through the gamma table
inline constexpr uint32_t kSetTextureFilterMode = 0x46e070;           // (mode name)
inline constexpr uint32_t kBuildRampCurve = 0x46fb50;                 // ()
inline constexpr uint32_t kInitImages = 0x470190;                     // ()
inline constexpr uint32_t kDeleteAllImages = 0x4701c0;                // ()
inline constexpr uint32_t kInitSurfaceShaderLists = 0x4707a0;         // ()
inline constexpr uint32_t kBindImage = 0x4708b0;                      // (image)
inline constexpr uint32_t kSelectTextureUnit = 0x470930;              // (unit)
inline constexpr uint32_t kSetCullMode = 0x4709e0;                    // (mode)
inline constexpr uint32_t kSetTextureEnvMode = 0x470a50;              // (GL mode)
inline constexpr uint32_t kSetRenderState = 0x470ad0;                 // (state word)
inline constexpr uint32_t kInitGL = 0x471f20;                         // (): window and GL context
inline constexpr uint32_t kShutdownGL = 0x473a30;                     // ()
inline constexpr uint32_t kWriteGLLog = 0x473b90;                     // (text): a comment line in the GL log
inline constexpr uint32_t kApplyVideoMode = 0x473d40;                 // (mode) -> int32
inline constexpr uint32_t kApplyFullscreenMode = 0x473ee0;            // (fullscreen) -> int32
inline constexpr uint32_t kGetIndexedRecord112 = 0x4740e0;            // (model handle) -> render model, record 0 when bad
inline constexpr uint32_t kClearRenderModels = 0x474170;              // ()
inline constexpr uint32_t kInitRenderModels = 0x475220;               // ()
inline constexpr uint32_t kLookUpShader = 0x4759b0;                   // (name, lightmap, three flags) -> shader record
inline constexpr uint32_t kParseShaderScript = 0x475e20;              // (&text) -> int32: 0 when the definition fails
inline constexpr uint32_t kShaderFromHandle = 0x479bc0;               // (handle) -> shader record
inline constexpr uint32_t kBuildShaderTextIndex = 0x479dd0;           // ()
inline constexpr uint32_t kFreeShaderNames = 0x47a310;                // ()
inline constexpr uint32_t kResetShaderTable = 0x47a370;               // ()
inline constexpr uint32_t kComputeNameHash = 0x47a650;                // (name) -> 0 .. 1023
inline constexpr uint32_t kStartRenderThread = 0x47a9a0;              // ()
inline constexpr uint32_t kStopRenderThread = 0x47aa00;               // ()
inline constexpr uint32_t kSubmitCommandList = 0x47aa20;              // ()
inline constexpr uint32_t kAddDrawSurfacesCommand = 0x47aaf0;         // (entries, count): command 1
inline constexpr uint32_t kAddSecondDrawSurfacesCommand = 0x47ab70;   // (entries, count): command 2
inline constexpr uint32_t kToggleFrameData = 0x47b320;                // ()
inline constexpr uint32_t kStartSceneList = 0x47b390;                 // ()
inline constexpr uint32_t kQueueScenePolygons = 0x47b3c0;             // ()
inline constexpr uint32_t kClearSkyBounds = 0x47bdb0;                 // ()
inline constexpr uint32_t kDrawSkyView = 0x47bee0;                    // ()
inline constexpr uint32_t kBuildNoiseTables = 0x47c0d0;               // ()
inline constexpr uint32_t kStartBatch = 0x47c510;                     // (shader, fog)
inline constexpr uint32_t kDrawStagesGeneric = 0x47c640;              // (): the generic stage function
inline constexpr uint32_t kDrawBatchElements = 0x47cce0;              // (count, indexes)
inline constexpr uint32_t kBindLayerImage = 0x47cf40;                 // (texture layer): the animation frame bound
inline constexpr uint32_t kFlushBatch = 0x47e210;                     // ()
inline constexpr uint32_t kAttachEffectTextureImage = 0x4800f0;       // (name, ImageRecord*)
inline constexpr uint32_t kLoadEffectTextureFile = 0x480190;          // (name, &pixels, &width, &height)
inline constexpr uint32_t kStartImmediateBatch = 0x4804f0;            // (shader, fog): StartBatch's arguments
inline constexpr uint32_t kFlushBatchAsStrip = 0x480510;              // (): the batch's vertexes as one strip, then FlushBatch
inline constexpr uint32_t kAddBatchVertex3 = 0x4806d0;                // (x, y, z: floats)
inline constexpr uint32_t kAddBatchVertex2 = 0x480790;                // (x, y: floats): z 0
inline constexpr uint32_t kSetBatchColor = 0x480850;                  // (r, g, b, a: floats)
inline constexpr uint32_t kSetBatchTexCoords = 0x4808a0;              // (s, t: floats)
inline constexpr uint32_t kDrawNumberAtPoint = 0x4808c0;              // (point, value, size, red, green, blue: floats; decimals)
inline constexpr uint32_t kQueueVertexStrips = 0x480fd0;              // ()
inline constexpr uint32_t kSetUp2DView = 0x482340;                    // (x, y, width, height: ints; left, right, bottom, top, near, far: floats)
inline constexpr uint32_t kShiftLightingColor = 0x484720;             // (in colour, out colour): 4 bytes each, may be one
inline constexpr uint32_t kLoadWorldSurfaces = 0x484850;              // (surfaces, vertexes, indexes: LumpData*)
inline constexpr uint32_t kLoadSubmodels = 0x4855a0;                  // (LumpData*)
inline constexpr uint32_t kLoadNodesAndLeaves = 0x4856c0;             // (nodes, leaves: LumpData*)
inline constexpr uint32_t kLoadLeafSurfaceList = 0x485980;            // (LumpData*)
inline constexpr uint32_t kLoadFogVolumes = 0x485a00;                 // (fogs, brushes, brush sides: LumpData*)
inline constexpr uint32_t kQueueInlineModelSurfaces = 0x485d40;       // (entity): inline map models
inline constexpr uint32_t kFindWorldLeaf = 0x486140;                  // (point) -> the world leaf holding it
inline constexpr uint32_t kAddWorldToView = 0x4861b0;                 // (): also the visible bounds
inline constexpr uint32_t kProjectRadiusOnScreen = 0x486aa0;          // (radius, point) -> ST0: 0 behind the view
inline constexpr uint32_t kAddTriangleModelSurfaces = 0x486c50;       // (entity): triangle models
inline constexpr uint32_t kAddDefinitionModelSurfaces = 0x489b40;     // (entity): definition models
inline constexpr uint32_t kAddType3ModelSurfaces = 0x48a820;          // (entity): one-block models
inline constexpr uint32_t kCheckHardwareGamma = 0x48ab90;             // ()
inline constexpr uint32_t kSetGammaRamp = 0x48ad00;                   // (red, green, blue): 256 bytes each
inline constexpr uint32_t kRestoreGammaRamp = 0x48add0;               // ()
inline constexpr uint32_t kLoadOverlayObject = 0x48b690;              // thiscall (name), pops 4: a flare definition
inline constexpr uint32_t kDrawViewOverlay = 0x48bb20;                // ()
inline constexpr uint32_t kRegisterSceneBuilderMedia = 0x48bf90;      // ()
inline constexpr uint32_t kResetSceneBuilderPool = 0x48bfe0;          // ()
inline constexpr uint32_t kDrawFlares = 0x48c4a0;                     // ()
inline constexpr uint32_t kDrawShadowVolumeBatch = 0x48c7a0;          // (): the batch as a stencil shadow volume
inline constexpr uint32_t kFinishStencilShadows = 0x48caf0;           // ()
inline constexpr uint32_t kPrepareEntitySurfaces = 0x48e170;          // ()
inline constexpr uint32_t kParseWorldKeyValues = 0x48e8d0;            // (): the map's key/value text
inline constexpr uint32_t kTransformDynamicLights = 0x48eba0;         // (light count, lights, orientation)
inline constexpr uint32_t kEnsureBatchRoom = 0x48f590;                // (vertexes, indexes): flushes a batch that would overflow
inline constexpr uint32_t kLoadSpriteModel = 0x491e40;                // (name) -> SpriteRecord*, 0 without its shader
inline constexpr uint32_t kApplySurfaceFlagName = 0x491f20;           // (name, &bits A, &bits B)
inline constexpr uint32_t kPrepareSkyGeometry = 0x492620;             // (height: float)
inline constexpr uint32_t kStretchCoords = 0x4930b0;                  // (waveform, coordinates)
inline constexpr uint32_t kDeformBatchGeometry = 0x493820;            // (): the batch shader's vertex deformations
inline constexpr uint32_t kFillEntityColors = 0x494010;               // (colours)
inline constexpr uint32_t kFillInvertedEntityColors = 0x494050;       // (colours)
inline constexpr uint32_t kFillWordColors = 0x4940c0;                 // (colours, &four bytes)
inline constexpr uint32_t kFillAlpha = 0x4940f0;                      // (colours, byte)
inline constexpr uint32_t kComputeFacingAlpha = 0x494120;             // (colours, low: float, high: float)
inline constexpr uint32_t kComputeGrazingAlpha = 0x494200;            // (colours, low: float, high: float)
inline constexpr uint32_t kFillEntityAlpha = 0x4942f0;                // (colours)
inline constexpr uint32_t kFillInvertedEntityAlpha = 0x494330;        // (colours)
inline constexpr uint32_t kComputeWaveformColors = 0x494370;          // (waveform, colours, &constant colour or 0)
inline constexpr uint32_t kComputeWaveformAlpha = 0x494480;           // (waveform, colours)
inline constexpr uint32_t kScaleRGBByFogCoords = 0x4944f0;            // (colours)
inline constexpr uint32_t kScaleAlphaByFogCoords = 0x4945c0;          // (colours)
inline constexpr uint32_t kScaleRGBAByFogCoords = 0x494650;           // (colours)
inline constexpr uint32_t kScaleRGBAByFogFactors = 0x494730;          // (colours)
inline constexpr uint32_t kScaleRGBByFogFactors = 0x4947d0;           // (colours)
inline constexpr uint32_t kScaleAlphaByFogFactors = 0x494850;         // (colours)
inline constexpr uint32_t kFillFogColorsWithFactors = 0x4948a0;       // (colours)
inline constexpr uint32_t kComputeBatchFogFactors = 0x4949d0;         // (): the batch's vertex fog factors
inline constexpr uint32_t kComputeFogCoords = 0x494d30;               // (coordinates)
inline constexpr uint32_t kComputeReflectionCoords = 0x494fd0;        // (coordinates)
inline constexpr uint32_t kTurbulateCoords = 0x4950a0;                // (waveform, coordinates)
inline constexpr uint32_t kScaleCoords = 0x495140;                    // (&two floats, coordinates)
inline constexpr uint32_t kOffsetCoords = 0x495170;                   // (&two floats, coordinates)
inline constexpr uint32_t kOffsetCoordsByView = 0x4951f0;             // (&two floats, coordinates)
inline constexpr uint32_t kScaleCoordsByNormals = 0x495330;           // (&two floats, coordinates)
inline constexpr uint32_t kScrollCoords = 0x495430;                   // (&two floats, coordinates)
inline constexpr uint32_t kTransformCoords = 0x495510;                // (modifier record, coordinates)
inline constexpr uint32_t kRotateCoords = 0x495560;                   // (speed: float, coordinates)
inline constexpr uint32_t kRoundFloatToInt = 0x496210;                // (float) -> int32 in the current rounding mode
inline constexpr uint32_t kComputeHighlightAlpha = 0x496230;          // (colours, scale: float, &light position)
inline constexpr uint32_t kLightVerticesFromEntity = 0x4963c0;        // (colours)
inline constexpr uint32_t kBuildPatchGrid = 0x496500;                 // (width, height, subdivision: float, control points) -> GridSurface*
inline constexpr uint32_t kObjectArrayClearStorage = 0x49a160;        // (): ObjectArray in ECX; frees its storage, zeroes it
// The image lookup reaches the effect textures by address: the back end builds on the images.
// () -> int32, non-zero when the game module took the line. The image's address of it is not
// known; the server's native is registered at this one.
inline constexpr uint32_t kRunGameConsoleCommand = kRunGameConsoleCommandRoutine;
}  // namespace service

template <class... A>
void print_message(CpuContext& c, uint32_t format, const A&... args) {
  call_c(c, service::kPrintMessage, format, args...);
}

template <class... A>
void print_developer(CpuContext& c, uint32_t format, const A&... args) {
  call_c(c, service::kPrintDeveloperMessage, format, args...);
}

// A mended fault's path ran: one line under RECOMP_TRACE.
inline void note_mended(const char* routine, std::string_view what) {
  trace_note("  " + std::string(crt::EngineCrt::kProfile.name) + ": " + routine + ": " + std::string(what));
}

// ReportError: code 0 ends the process, code 1 abandons the frame; neither comes back here.
template <class... A>
[[noreturn]] void report_error(CpuContext& c, const char* routine, int32_t code, uint32_t format, const A&... args) {
  call_c(c, service::kReportError, code, format, args...);
  fw::returned(crt::EngineCrt::kProfile.name, routine);
}

}  // namespace recomp::engine
