#pragma once
// Engine data that the engine's code uses by role but whose place in the engine image is not
// known (message texts, labels, small tables, static buffers, a few constants): this project
// supplies it. Every item is written once into one guest heap block, on the first use of any of
// them, so that natives hand guest addresses to the print routines as they would the image's own
// texts. Data whose address is known is read from the image instead (engine/globals.h).
//
// Adding an item: one enumerator and its row; the layout follows.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "runtime/src/cpu/cpu.h"

namespace recomp::engine {

enum class Supplied : uint32_t {
  // tracked memory (engine/utilities/memory)
  HeapSizeWarning,    // developer print: size, tag
  HeapTagZero,        // ReportError 0
  HeapTagOutOfRange,  // ReportError 0: tag
  HeapNoMemory,       // ReportError 0: total size
  HeapNullFree,       // ReportError 1
  HeapHeaderGuard,    // ReportError 0
  HeapTrailerGuard,   // ReportError 0
  HeapReportHeading,
  HeapReportBlock,  // header address, total size
  HeapReportTag,    // kilobytes, blocks, label
  HeapReportTotal,  // scaled total (double), blocks
  HeapReportScale,  // float: bytes to the total's unit
  HeapNoLabel,      // ReportError 0: tag
  HeapLabel1,
  HeapLabel2,
  HeapLabel3,
  HeapLabel4,
  HeapLabel5,
  HeapLabel6,
  HeapLabel7,
  HeapLabel8,
  HeapLabel9,
  HeapLabel10,
  HeapLabel11,
  HeapLabel12,
  // paths, short names and maths (engine/utilities/paths, engine/utilities/maths)
  PathJoinFormat,   // AppendMissingExtension: name, extension (the callers' extensions hold their '.')
  ShortNameTable,   // 16 names of 16 bytes: the music moods
  BoxBottomOffset,  // float: PackBoxExtents adds it to mins z
  // message buffer (engine/utilities/message)
  MessageOverflow,          // ReportError 0
  MessageLongerThanBuffer,  // ReportError 0: length
  MessageOverflowWarning,
  MessageBadBitCount,   // ReportError 1: count
  MessageLongString,    // print
  MessageLineBuffer,    // char[1024]: ReadMessageLine's
  MessageFloatPastEnd,  // float: ReadMessageFloat past the end
  // script lexer (engine/utilities/lexer)
  LexerEndOfText,        // developer print: name
  LexerLineEnd,          // developer print: line, name
  LexerTokenTooLong,     // developer print: line, name
  LexerQuoteLineFeed,    // developer print: line, name
  LexerQuoteUnclosed,    // developer print: the opening quote's line, name
  LexerQuotedTooLong,    // developer print: line, name
  LexerDefinitionsFull,  // developer print: 36, name
  LexerIncludeTooDeep,   // developer print: file name, name
  LexerIncludeNoMemory,  // developer print: file name, name
  LexerDirectiveFormat,  // sscanf: a 32-bit field, then three words of up to 255 characters
  LexerDefineKeyword,
  LexerIncludeKeyword,
  LexerEscapes,  // table: the byte a backslash and e store, for e from '"' to 'r'
  // zip archive reader (engine/utilities/zip)
  ZipOpenMode,  // fopen: binary reading
  // printing (engine/core/printing)
  LogOpening,  // int32: 1 while PrintMessage opens the log file
  // file handles (engine/core/files)
  FileTooLargeToLoad,  // developer print: name, length (unsigned)
  // network addresses, loopback queues and channels (engine/utilities/network)
  NetworkState,            // uint32: the network state block, allocated on first use
  NetNoTransportText,      // FormatNetAddress of an address without transport
  NetPortSeparator,        // ParseNetAddress: before the port
  NetConnectionlessTrace,  // print: length
  NetLoopbackTooLong,      // developer print: length
  NetClientSideName,
  NetServerSideName,
  NetPacketTraceName,
  NetDropTraceName,
  NetChannelPortName,
  NetTraceDefault,
  NetSendTrace,          // print: side, size, sequence, incoming sequence
  NetFragmentSendTrace,  // print: side, size, sequence, start, length
  NetReceiveTrace,       // print: side, size, sequence
  NetFragmentReceiveTrace,  // print: side, size, sequence, start, length
  NetOutOfOrder,         // print: address, sequence, incoming sequence
  NetDroppedPackets,     // print: address, dropped, sequence
  NetLostFragment,       // print: address, sequence
  NetBadFragment,        // print: address
  NetMessageTooLong,     // print: address, length
  NetScrambleTooLong,    // ReportError 1: size
  // delta coders (engine/utilities/delta)
  DeltaBadWriteNumber,     // ReportError 0: number
  DeltaBadReadNumber,      // ReportError 1: number
  DeltaBadPattern,         // ReportError 1: index
  DeltaTraceRemoved,       // print: readCount, number
  DeltaTraceEntity,        // print: readCount, number
  DeltaTraceExplicitMask,  // print
  DeltaTracePattern,       // print: index
  DeltaTraceInteger,       // print: name, value
  DeltaTraceFloat,         // print: name, value (double)
  DeltaTraceBits,          // print: bits
  DeltaTraceNoName,        // a field whose table entry names no text
  MoveTraceHeading,        // print: readCount
  MoveTraceArray1,         // print, one per array
  MoveTraceArray2,
  MoveTraceArray3,
  MoveTraceArray4,
  MoveTraceArray5,
  MoveTraceArray6,
  NetTraceVariable,        // ConsoleVariable*: the client's network trace, 0 until it makes one
  EntityFieldTable,        // 73 entries: name, offset, bits
  ChangePatterns,          // count, then 31 entries of a use counter and a 10-byte mask
  MoveFieldTable,          // 49 entries: name, offset, bits
  // GL call log (engine/renderer/gl): the two wrappers the image gives no log text
  GlColor4ubLogText,
  GlRasterPos2fvLogText,
  // renderer entry, variables, start-up and screenshots (engine/renderer/entry)
  RendererVersionMismatch,   // print level 0: expected version, given version
  RendererShutdownLine,      // print level 0: destroy-window value
  RendererVariableSlots,     // ConsoleVariable*[117]: rows whose pointer global is not known
  RendererVariableNames,     // char[117][24]: names of the rows whose name text is not known
  RendererVariableDefaults,  // char[117][16]: defaults of the rows with own defaults not known
  RendererRangeNotWhole,     // developer print: name, value (double)
  RendererRangeBelow,        // developer print: name, value, minimum (doubles)
  RendererRangeAbove,        // developer print: name, value, maximum (doubles)
  RendererImageListName,
  RendererFourthListName,
  RendererVideoModeListName,
  RendererScreenshotName,
  RendererInfoName,
  RendererInfoVariableName,
  RendererInfoSourceName,     // the variable BuildRendererInfoText fetches
  RendererInfoSourceDefault,
  RendererInfoText,           // char[4096]: RendererInfoText
  RendererWaveTables,         // float[5][1024]: sine, square, triangle, sawtooth, inverse sawtooth
  RendererWaveConstants,      // k2, k3, k7 (doubles), then k1, k4, k5, k6, k8 (floats)
  RendererColourField,        // uint8[4]: the main state's colour field
  RendererStartStamp,         // int32: the clock at start-up, -1 for 0
  RendererOpening,
  RendererClosing,
  RendererGlErrorLine,        // print level 0: error number
  RendererGlErrorNames,       // char[6][24]: 0x500 to 0x505
  RendererInfoTextFormat,     // one text: the vendor, renderer and version lines
  RendererInfoExtension,      // one extension name
  RendererInfoTextureSize,    // number
  RendererInfoTextureUnits,   // number
  RendererInfoBits,           // colour, depth, stencil
  RendererInfoMode,           // mode, width, height, word
  RendererInfoFullscreen,
  RendererInfoWindowed,
  RendererInfoFrequency,      // hertz
  RendererInfoNoFrequency,
  RendererInfoGammaShift,     // shift: hardware gamma
  RendererInfoSoftGammaShift, // shift: no hardware gamma
  RendererInfoSourceValue,    // text
  RendererInfoSubmission,
  RendererInfoSubmitWordMinus1,
  RendererInfoSubmitWord1,
  RendererInfoSubmitWord2,
  RendererInfoSubmitWord3,
  RendererInfoFilter,         // text
  RendererInfoShrink,         // number
  RendererInfoTextureBits,    // number
  RendererInfoMultitexture,   // word
  RendererInfoLockedArrays,   // word
  RendererInfoAdditive,       // word
  RendererInfoCompressed,     // word
  RendererInfoOn,
  RendererInfoOff,
  RendererInfoVertexLight,
  RendererInfoKind4,
  RendererInfoKind3,
  RendererInfoKind2,
  RendererInfoRenderThread,
  RendererInfoRow47,
  VideoModeListEdge,
  VideoModeListRow,           // description
  GlUnbindLine,
  GlLibraryReleaseLine,
  ScreenshotLevelKeyword,
  ScreenshotSilentKeyword,
  ScreenshotLevelFormat,      // world base name
  ScreenshotLevelWritten,     // name
  ScreenshotNameFormat,       // name
  ScreenshotNumberedFormat,   // four digits
  ScreenshotNoNumber,
  ScreenshotConfirmation,     // command text: name
  ScreenshotNumber,           // int32: -1 until the run's first numbered shot
  ScreenshotSizeRefused,      // print level 0: width, height
  // renderer view (engine/renderer/view)
  ViewAxisConversion,     // float[16]: the engine's view axes to GL eye axes, column-major
  ViewProjectionAngle,    // double: a field of view in degrees to half of it in radians
  ViewPlaneHalf,          // float: with ViewPlaneRadians, the side planes' half angle
  ViewPlaneRadians,       // double: degrees to radians
  ViewDepthCoefficient,   // float: the projection's last depth term
  ViewMinusOne,           // float: -1.0
  ViewFogColorFormat,     // sscanf: three floats
  ViewSpriteDistanceLimit,  // float: squared distance at which sprite keys bottom out
  ViewPortalBandLower,    // float: a portal entity's least distance from the surface plane
  ViewPortalBandUpper,    // float: its greatest
  ViewEntitySurfaceMarker,  // uint32: the surface type of an entity drawn by its own type
  ViewSpriteIndex,        // int32: the sprite being queued
  ViewDebugLinesFull,     // print
  ViewPortalNested,       // developer print
  ViewPortalNotFace,      // developer print
  ViewEntityErrorType,    // ReportError 1: type
  ViewPortalSortZero,     // ReportError 1: shader name
  // sockets and the relay client (engine/platform/sockets)
  RelaySendTooLong,   // the send-failure message's reason: a datagram too long for the relay
  RelayLoginTooLong,  // print: the relay's user name and password do not fit its request
  // shaders (engine/renderer/shaders)
  ShaderTooManyStages,  // developer print: shader name
  // render models (engine/renderer/models)
  ModelFileDamaged,  // developer print: model name
  // world surfaces (engine/renderer/world)
  WorldNoRenderModel,  // ReportError 1: map name
  // lens flares (engine/renderer/scene_entities)
  FlareSettings,  // ConsoleVariable*[7]: the flare settings whose pointer global is not known
  FlareFileName,
  FlareKeyword,              // a block's keyword, then the flare's name
  FlareKeywordCone,
  FlareKeywordElement,
  FlareKeywordGlareIntensity,
  FlareKeywordGlareShader,
  FlareKeywordGlareDuration,
  FlareBlockEnd,
  FlareFileMissing,          // developer print: file name
  FlareNotFound,             // developer print: flare name
  FlareValueMissing,         // developer print: keyword
  FlareElementMissing,       // developer print: element index
  FlareUnterminated,         // developer print: flare name
  FlareNoElements,           // developer print: flare name
  FlareNoGlare,              // developer print: flare name
  FlareTooManyElements,      // developer print: flare name, most elements
  // entity lighting (engine/renderer/scene_entities)
  SceneBuildingState,     // SceneBuildingState: the lighting, shadow and flare state
  LightDebugLine,         // print level 0: largest ambient, largest directed
  LightKeySunColor,       // world key: three numbers
  LightKeySunAngles,      // world key: three numbers
  LightKeySunFlarePoint,  // world key: three numbers
  LightKeySunFlarePortal,  // world key: one number
  LightKeyAmbient,        // world key: three numbers
  LightKeyThreeNumbers,   // sscanf format of the three-number keys
  // beams (engine/renderer/scene_entities)
  BeamSettings,  // ConsoleVariable*[3]: the beam settings whose pointer global is not known
  Count
};

// One item: its first bytes and the bytes it takes (the rest are zero).
struct Datum {
  std::string_view bytes;
  uint32_t size;
};

constexpr Datum text(std::string_view s) { return {s, static_cast<uint32_t>(s.size()) + 1}; }
constexpr Datum buffer(uint32_t size) { return {{}, size}; }
constexpr Datum table(std::string_view raw) { return {raw, static_cast<uint32_t>(raw.size())}; }
// A float by its bit pattern, low byte first (as it lies in guest memory).
template <uint32_t Bits>
inline constexpr char kFloatBytes[4] = {static_cast<char>(Bits & 0xFF), static_cast<char>(Bits >> 8 & 0xFF),
                                        static_cast<char>(Bits >> 16 & 0xFF), static_cast<char>(Bits >> 24)};
template <uint32_t Bits>
constexpr Datum f32_bits() {
  return {std::string_view(kFloatBytes<Bits>, 4), 4};
}

template <uint64_t Bits>
inline constexpr char kDoubleBytes[8] = {
    static_cast<char>(Bits & 0xFF),       static_cast<char>(Bits >> 8 & 0xFF),  static_cast<char>(Bits >> 16 & 0xFF),
    static_cast<char>(Bits >> 24 & 0xFF), static_cast<char>(Bits >> 32 & 0xFF), static_cast<char>(Bits >> 40 & 0xFF),
    static_cast<char>(Bits >> 48 & 0xFF), static_cast<char>(Bits >> 56)};
template <uint64_t Bits>
constexpr Datum f64_bits() {
  return {std::string_view(kDoubleBytes<Bits>, 8), 8};
}

// The view's axis conversion, column-major: forward (x) becomes -z of the eye, left (y) becomes
// -x and up (z) stays up (+y).
inline constexpr std::array<char, 64> kViewAxisConversionBytes = [] {
  constexpr uint32_t one = 0x3F800000, minus_one = 0xBF800000;
  const uint32_t m[16] = {0, 0, minus_one, 0, minus_one, 0, 0, 0, 0, one, 0, 0, 0, 0, 0, one};
  std::array<char, 64> out{};
  for (size_t i = 0; i < 16; ++i)
    for (size_t b = 0; b < 4; ++b) out[4 * i + b] = static_cast<char>(m[i] >> (8 * b) & 0xFF);
  return out;
}();

// The script lexer's escapes: a backslash and e store kLexerEscapes[e - '"'] for e from '"' to
// 'r', and e itself for any other e. 'n' and 'r' give a line feed; everything else (the quote,
// the apostrophe and the backslash among them) stands for itself.
inline constexpr uint8_t kLexerEscapeFirst = '"';
inline constexpr uint8_t kLexerEscapeLast = 'r';
inline constexpr std::array<char, kLexerEscapeLast - kLexerEscapeFirst + 1> kLexerEscapes = [] {
  std::array<char, kLexerEscapeLast - kLexerEscapeFirst + 1> out{};
  for (uint32_t e = kLexerEscapeFirst; e <= kLexerEscapeLast; ++e)
    out[e - kLexerEscapeFirst] = static_cast<char>(e == 'n' || e == 'r' ? '\n' : e);
  return out;
}();

// The short-name table: the project's own names, since the image's are not known (index 0 is
// silence to the sound code).
inline constexpr std::string_view kShortNames[16] = {"mood0",  "mood1",  "mood2",  "mood3", "mood4",  "mood5",
                                                     "mood6",  "mood7",  "mood8",  "mood9", "mood10", "mood11",
                                                     "mood12", "mood13", "mood14", "mood15"};
inline constexpr std::array<char, 16 * 16> kShortNameBytes = [] {
  std::array<char, 16 * 16> out{};
  for (size_t i = 0; i < 16; ++i)
    for (size_t k = 0; k < kShortNames[i].size(); ++k) out[16 * i + k] = kShortNames[i][k];
  return out;
}();

// The delta coders' field tables: the image's are not found yet, so every word these name goes
// as its 32 raw bits (exact for integers and floats alike). Entities: the words outside the
// number, the derived copies and rotations and the surface flags, up to 73; movement states: the
// words in front of the six arrays and the first five behind them. The dictionary is empty
// (count 0): always correct, only larger on the wire.
template <size_t N>
constexpr std::array<char, N * 12> field_table_bytes(const std::array<uint32_t, N>& offsets) {
  std::array<char, N * 12> out{};
  for (size_t i = 0; i < N; ++i) {
    const uint32_t words[3] = {0, offsets[i], 32};
    for (size_t w = 0; w < 3; ++w)
      for (size_t b = 0; b < 4; ++b) out[12 * i + 4 * w + b] = static_cast<char>(words[w] >> (8 * b) & 0xFF);
  }
  return out;
}
inline constexpr std::array<uint32_t, 73> kEntityFieldOffsets = [] {
  std::array<uint32_t, 73> out{};
  size_t n = 0;
  auto span = [&](uint32_t first, uint32_t last) {
    for (uint32_t at = first; at <= last; at += 4) out[n++] = at;
  };
  span(4, 92);     // through the origin
  span(108, 128);  // through the angles
  span(144, 292);  // through the controls' tags and angles
  span(408, 428);
  return out;
}();
inline constexpr std::array<uint32_t, 49> kMoveFieldOffsets = [] {
  std::array<uint32_t, 49> out{};
  size_t n = 0;
  for (uint32_t at = 0; at < 176; at += 4) out[n++] = at;
  for (uint32_t at = 944; n < 49; at += 4) out[n++] = at;
  return out;
}();
inline constexpr auto kEntityFieldBytes = field_table_bytes(kEntityFieldOffsets);
inline constexpr auto kMoveFieldBytes = field_table_bytes(kMoveFieldOffsets);

// The renderer's variable rows whose names and defaults are this project's (engine/renderer/entry
// holds the rows); 24 and 16 bytes per row, empty for the rows that use the image's texts.
struct RendererVariableText {
  uint32_t row;
  std::string_view name;
  std::string_view default_text;
};
inline constexpr RendererVariableText kRendererVariableTexts[] = {
    {12, "r_setting12", ""},      {26, "r_vertexLight", ""},    {27, "r_renderThread", ""},
    {28, "r_setting28", ""},      {29, "r_setting29", ""},      {31, "r_setting31", ""},
    {32, "r_setting32", "1"},     {34, "r_debugLineLimit", "1000"}, {35, "r_setting35", ""},
    {36, "r_setting36", ""},      {37, "r_setting37", "1"},     {38, "r_setting38", ""},
    {39, "r_setting39", ""},      {40, "r_setting40", "4"},     {42, "r_setting42", ""},
    {43, "r_setting43", ""},      {44, "r_setting44", ""},      {45, "r_setting45", ""},
    {46, "r_setting46", ""},      {47, "r_setting47", ""},      {51, "r_setting51", ""},
    {52, "r_setting52", "1"},     {53, "r_setting53", "1"},     {54, "r_setting54", "1"},
    {55, "r_vertexSubmission", ""}, {56, "r_setting56", "1"},   {57, "r_setting57", ""},
    {58, "r_setting58", ""},      {59, "r_setting59", ""},      {60, "r_setting60", ""},
    {61, "r_setting61", ""},      {62, "r_setting62", ""},      {63, "r_setting63", ""},
    {64, "r_drawWorld", ""},      {65, "r_setting65", ""},      {66, "r_setting66", ""},
    {67, "r_setting67", "1"},     {68, "r_setting68", "1"},     {69, "r_setting69", ""},
    {70, "r_setting70", ""},      {71, "r_measureOverdraw", ""}, {72, "r_setting72", "1"},
    {73, "r_setting73", ""},      {74, "r_setting74", ""},      {75, "r_setting75", ""},
    {76, "r_setting76", ""},      {77, "r_noCull", ""},         {78, "r_setting78", ""},
    {79, "r_setting79", ""},      {80, "r_setting80", ""},      {83, "r_setting83", ""},
    {84, "r_setting84", ""},      {85, "r_setting85", ""},      {86, "r_setting86", ""},
    {87, "r_setting87", ""},      {88, "r_setting88", ""},      {89, "r_setting89", ""},
    {90, "r_setting90", "1"},     {91, "r_setting91", "1"},     {92, "r_drawBuffer", "GL_BACK"},
    {93, "r_setting93", ""},      {94, "r_setting94", ""},      {95, "r_shadows", ""},
    {96, "r_setting96", ""},      {97, "r_setting97", ""},      {98, "r_setting98", ""},
    {99, "r_setting99", "1"},     {100, "r_setting100", ""},    {101, "r_setting101", ""},
    {102, "r_setting102", ""},    {103, "r_setting103", ""},    {104, "r_setting104", "1"},
    {105, "r_setting105", ""},    {106, "r_setting106", "1"},   {107, "r_setting107", ""},
    {108, "r_setting108", ""},    {109, "r_setting103", ""},    {110, "r_setting104", "1"},
    {111, "r_setting111", ""},    {112, "r_setting112", ""},    {113, "r_setting113", ""},
    {114, "r_setting114", "1"},   {115, "r_setting115", ""},    {116, "r_setting116", ""},
};
inline constexpr uint32_t kRendererVariableNameBytes = 24;
inline constexpr uint32_t kRendererVariableDefaultBytes = 16;
template <uint32_t Stride, bool Names>
constexpr std::array<char, 117 * Stride> renderer_variable_bytes() {
  std::array<char, 117 * Stride> out{};
  for (const RendererVariableText& t : kRendererVariableTexts) {
    const std::string_view s = Names ? t.name : t.default_text;
    for (size_t k = 0; k < s.size(); ++k) out[(t.row - 1) * Stride + k] = s[k];
  }
  return out;
}
inline constexpr auto kRendererVariableNameTable = renderer_variable_bytes<kRendererVariableNameBytes, true>();
inline constexpr auto kRendererVariableDefaultTable =
    renderer_variable_bytes<kRendererVariableDefaultBytes, false>();

// GL error names by code from 0x500, 24 bytes each.
inline constexpr std::string_view kGlErrorNames[6] = {"GL_INVALID_ENUM",    "GL_INVALID_VALUE",  "GL_INVALID_OPERATION",
                                                      "GL_STACK_OVERFLOW", "GL_STACK_UNDERFLOW", "GL_OUT_OF_MEMORY"};
inline constexpr std::array<char, 6 * 24> kGlErrorNameTable = [] {
  std::array<char, 6 * 24> out{};
  for (size_t i = 0; i < 6; ++i)
    for (size_t k = 0; k < kGlErrorNames[i].size(); ++k) out[24 * i + k] = kGlErrorNames[i][k];
  return out;
}();

// The wave tables' constants: one period of the sine over 1,024 entries, squares of +-1,
// ramps from 0 to 1 and a triangle through +-1. Doubles first, then floats.
inline constexpr std::array<char, 44> kWaveConstantBytes = [] {
  std::array<char, 44> out{};
  const uint64_t doubles[3] = {0x400921FB54442D18ull /* pi */, 0x4000000000000000ull /* 2 */,
                               0x3FF0000000000000ull /* 1 */};
  const uint32_t floats[5] = {0x3A800000u /* 1/1024 */, 0x3F800000u /* 1 */, 0xBF800000u /* -1 */,
                              0x3A800000u /* 1/1024 */, 0x3B800000u /* 1/256 */};
  for (size_t i = 0; i < 3; ++i)
    for (size_t b = 0; b < 8; ++b) out[8 * i + b] = static_cast<char>(doubles[i] >> (8 * b) & 0xFF);
  for (size_t i = 0; i < 5; ++i)
    for (size_t b = 0; b < 4; ++b) out[24 + 4 * i + b] = static_cast<char>(floats[i] >> (8 * b) & 0xFF);
  return out;
}();

// One row per item, in the enumeration's order (checked below).
struct SuppliedRow {
  Supplied item;
  Datum datum;
};
inline constexpr SuppliedRow kSuppliedRows[] = {
    {Supplied::HeapSizeWarning, text("WARNING: AllocateMemory: %d bytes asked for with tag %d\n")},
    {Supplied::HeapTagZero, text("AllocateMemory: tag 0 is not for allocations")},
    {Supplied::HeapTagOutOfRange, text("tracked memory: no tag %d")},
    {Supplied::HeapNoMemory, text("AllocateMemory: no memory for %d bytes")},
    {Supplied::HeapNullFree, text("FreeMemory: null pointer")},
    {Supplied::HeapHeaderGuard, text("FreeMemory: the block's header is damaged")},
    {Supplied::HeapTrailerGuard, text("FreeMemory: something wrote past the block's end")},
    {Supplied::HeapReportHeading, text("tracked memory, by tag:\n")},
    {Supplied::HeapReportBlock, text("  block %8x: %9d bytes\n")},
    {Supplied::HeapReportTag, text("%9d KB in %6d blocks: %s\n")},
    {Supplied::HeapReportTotal, text("%9.2f MB in %6d blocks altogether\n")},
    {Supplied::HeapReportScale, f32_bits<0x35800000>()},  // 2^-20: bytes to megabytes
    {Supplied::HeapNoLabel, text("tracked memory: no label for tag %d")},
    {Supplied::HeapLabel1, text("general")},
    {Supplied::HeapLabel2, text("unused")},
    {Supplied::HeapLabel3, text("renderer")},
    {Supplied::HeapLabel4, text("game module")},
    {Supplied::HeapLabel5, text("client game module")},
    {Supplied::HeapLabel6, text("objects")},
    {Supplied::HeapLabel7, text("models")},
    {Supplied::HeapLabel8, text("commands")},
    {Supplied::HeapLabel9, text("sound")},
    {Supplied::HeapLabel10, text("map")},
    {Supplied::HeapLabel11, text("renderer level")},
    {Supplied::HeapLabel12, text("files")},
    {Supplied::PathJoinFormat, text("%s%s")},
    {Supplied::ShortNameTable, table(std::string_view(kShortNameBytes.data(), kShortNameBytes.size()))},
    {Supplied::BoxBottomOffset, f32_bits<0x41800000>()},  // 16.0: the unpacking side subtracts 16
    {Supplied::MessageOverflow, text("WriteMessageData: the message is full")},
    {Supplied::MessageLongerThanBuffer, text("WriteMessageData: %d bytes are more than the whole message")},
    {Supplied::MessageOverflowWarning, text("WARNING: message overflowed, cleared\n")},
    {Supplied::MessageBadBitCount, text("WriteMessageBits: bad bit count %d")},
    {Supplied::MessageLongString, text("WARNING: WriteMessageString: text too long, sent empty\n")},
    {Supplied::MessageLineBuffer, buffer(1024)},
    {Supplied::MessageFloatPastEnd, f32_bits<0xBF800000>()},  // -1.0
    {Supplied::LexerEndOfText, text("WARNING: %s: unexpected end of text\n")},
    {Supplied::LexerLineEnd, text("WARNING: line %d of %s: the line ends before its token\n")},
    {Supplied::LexerTokenTooLong, text("WARNING: line %d of %s: token cut at 255 characters\n")},
    {Supplied::LexerQuoteLineFeed, text("WARNING: line %d of %s: line feed inside a quoted token\n")},
    {Supplied::LexerQuoteUnclosed, text("WARNING: line %d of %s: quoted token not closed\n")},
    {Supplied::LexerQuotedTooLong, text("WARNING: line %d of %s: quoted token cut at 255 characters\n")},
    {Supplied::LexerDefinitionsFull, text("WARNING: too many definitions (%d) in %s, one dropped\n")},
    {Supplied::LexerIncludeTooDeep, text("WARNING: %s not included in %s: texts nested too deep\n")},
    {Supplied::LexerIncludeNoMemory, text("WARNING: %s not included in %s: no memory\n")},
    // Directive lines: $define name value, $include file. lexer::directive_text copies what
    // this format can take.
    {Supplied::LexerDirectiveFormat, text("%c%255s %255s %255s")},
    {Supplied::LexerDefineKeyword, text("define")},
    {Supplied::LexerIncludeKeyword, text("include")},
    {Supplied::LexerEscapes, table(std::string_view(kLexerEscapes.data(), kLexerEscapes.size()))},
    {Supplied::ZipOpenMode, text("rb")},
    {Supplied::LogOpening, buffer(4)},
    {Supplied::FileTooLargeToLoad, text("WARNING: %s: %u bytes are too many to load\n")},
    {Supplied::NetworkState, buffer(4)},
    {Supplied::NetNoTransportText, text("no transport")},
    {Supplied::NetPortSeparator, text(":")},
    {Supplied::NetConnectionlessTrace, text("connectionless packet out: %d bytes\n")},
    {Supplied::NetLoopbackTooLong, text("WARNING: loopback packet of %d bytes dropped\n")},
    {Supplied::NetClientSideName, text("client")},
    {Supplied::NetServerSideName, text("server")},
    {Supplied::NetPacketTraceName, text("net_tracepackets")},
    {Supplied::NetDropTraceName, text("net_tracedrops")},
    {Supplied::NetChannelPortName, text("net_channelport")},
    {Supplied::NetTraceDefault, text("0")},
    {Supplied::NetSendTrace, text("%s out: %d bytes, sequence %d, last in %d\n")},
    {Supplied::NetFragmentSendTrace, text("%s out: %d bytes, sequence %d, part at %d of %d bytes\n")},
    {Supplied::NetReceiveTrace, text("%s in: %d bytes, sequence %d\n")},
    {Supplied::NetFragmentReceiveTrace, text("%s in: %d bytes, sequence %d, part at %d of %d bytes\n")},
    {Supplied::NetOutOfOrder, text("%s: stale packet %d refused, last in %d\n")},
    {Supplied::NetDroppedPackets, text("%s: %d packets missing before %d\n")},
    {Supplied::NetLostFragment, text("%s: a part of message %d is missing\n")},
    {Supplied::NetBadFragment, text("%s: a message part of bad length\n")},
    {Supplied::NetMessageTooLong, text("%s: a message of %d bytes does not fit, refused\n")},
    {Supplied::NetScrambleTooLong, text("packet of %d bytes is too long to scramble")},
    {Supplied::DeltaBadWriteNumber, text("WriteEntityDelta: bad entity number %i")},
    {Supplied::DeltaBadReadNumber, text("ReadEntityDelta: bad entity number %i")},
    {Supplied::DeltaBadPattern, text("ReadEntityDelta: no change pattern %i")},
    {Supplied::DeltaTraceRemoved, text("%3i: #%-3i remove\n")},
    {Supplied::DeltaTraceEntity, text("%3i: #%-3i ")},
    {Supplied::DeltaTraceExplicitMask, text("<mask> ")},
    {Supplied::DeltaTracePattern, text("<%i> ")},
    {Supplied::DeltaTraceInteger, text("%s:%i ")},
    {Supplied::DeltaTraceFloat, text("%s:%f ")},
    {Supplied::DeltaTraceBits, text(" (%i bits)\n")},
    {Supplied::DeltaTraceNoName, text("?")},
    {Supplied::MoveTraceHeading, text("%3i: move state\n")},
    {Supplied::MoveTraceArray1, text("array 1\n")},
    {Supplied::MoveTraceArray2, text("array 2\n")},
    {Supplied::MoveTraceArray3, text("array 3\n")},
    {Supplied::MoveTraceArray4, text("array 4\n")},
    {Supplied::MoveTraceArray5, text("array 5\n")},
    {Supplied::MoveTraceArray6, text("array 6\n")},
    {Supplied::NetTraceVariable, buffer(4)},
    {Supplied::EntityFieldTable, table(std::string_view(kEntityFieldBytes.data(), kEntityFieldBytes.size()))},
    {Supplied::ChangePatterns, buffer(4 + 31 * 16)},
    {Supplied::MoveFieldTable, table(std::string_view(kMoveFieldBytes.data(), kMoveFieldBytes.size()))},
    {Supplied::GlColor4ubLogText, text("glColor4ub\n")},
    {Supplied::GlRasterPos2fvLogText, text("glRasterPos2fv\n")},
    {Supplied::RendererVersionMismatch, text("RendererEntry: interface version %i wanted, %i given\n")},
    {Supplied::RendererShutdownLine, text("ShutdownRenderer(%i)\n")},
    {Supplied::RendererVariableSlots, buffer(117 * 4)},
    {Supplied::RendererVariableNames,
     table(std::string_view(kRendererVariableNameTable.data(), kRendererVariableNameTable.size()))},
    {Supplied::RendererVariableDefaults,
     table(std::string_view(kRendererVariableDefaultTable.data(), kRendererVariableDefaultTable.size()))},
    {Supplied::RendererRangeNotWhole, text("WARNING: %s: %f is not a whole number\n")},
    {Supplied::RendererRangeBelow, text("WARNING: %s: %f is below %f\n")},
    {Supplied::RendererRangeAbove, text("WARNING: %s: %f is above %f\n")},
    {Supplied::RendererImageListName, text("imagelist")},
    {Supplied::RendererFourthListName, text("skinlist")},
    {Supplied::RendererVideoModeListName, text("modelist")},
    {Supplied::RendererScreenshotName, text("screenshot")},
    {Supplied::RendererInfoName, text("gfxinfo")},
    {Supplied::RendererInfoVariableName, text("r_info")},
    {Supplied::RendererInfoSourceName, text("r_driverNote")},
    {Supplied::RendererInfoSourceDefault, text("")},
    {Supplied::RendererInfoText, buffer(4096)},
    {Supplied::RendererWaveTables, buffer(5 * 4096)},
    {Supplied::RendererWaveConstants, table(std::string_view(kWaveConstantBytes.data(), kWaveConstantBytes.size()))},
    {Supplied::RendererColourField, buffer(4)},
    {Supplied::RendererStartStamp, buffer(4)},
    {Supplied::RendererOpening, text("----- renderer start -----\n")},
    {Supplied::RendererClosing, text("----- renderer ready -----\n")},
    {Supplied::RendererGlErrorLine, text("GL error %i at renderer start\n")},
    {Supplied::RendererGlErrorNames, table(std::string_view(kGlErrorNameTable.data(), kGlErrorNameTable.size()))},
    {Supplied::RendererInfoTextFormat, text("%s\n")},
    {Supplied::RendererInfoExtension, text(" %s")},
    {Supplied::RendererInfoTextureSize, text("\nlargest texture: %i\n")},
    {Supplied::RendererInfoTextureUnits, text("texture units: %i\n")},
    {Supplied::RendererInfoBits, text("colour %i, depth %i, stencil %i bits\n")},
    {Supplied::RendererInfoMode, text("mode %i: %i x %i %s\n")},
    {Supplied::RendererInfoFullscreen, text("full screen")},
    {Supplied::RendererInfoWindowed, text("windowed")},
    {Supplied::RendererInfoFrequency, text("display frequency %i Hz\n")},
    {Supplied::RendererInfoNoFrequency, text("display frequency unknown\n")},
    {Supplied::RendererInfoGammaShift, text("brightness shift %i, hardware gamma\n")},
    {Supplied::RendererInfoSoftGammaShift, text("brightness shift %i, no hardware gamma\n")},
    {Supplied::RendererInfoSourceValue, text("%s\n")},
    {Supplied::RendererInfoSubmission, text("vertex submission: ")},
    {Supplied::RendererInfoSubmitWordMinus1, text("none\n")},
    {Supplied::RendererInfoSubmitWord1, text("single\n")},
    {Supplied::RendererInfoSubmitWord2, text("locked arrays\n")},
    {Supplied::RendererInfoSubmitWord3, text("strips\n")},
    {Supplied::RendererInfoFilter, text("texture filter: %s\n")},
    {Supplied::RendererInfoShrink, text("texture shrink: %i\n")},
    {Supplied::RendererInfoTextureBits, text("texture bits: %i\n")},
    {Supplied::RendererInfoMultitexture, text("multitexture: %s\n")},
    {Supplied::RendererInfoLockedArrays, text("locked arrays: %s\n")},
    {Supplied::RendererInfoAdditive, text("additive environment: %s\n")},
    {Supplied::RendererInfoCompressed, text("compressed textures: %s\n")},
    {Supplied::RendererInfoOn, text("on")},
    {Supplied::RendererInfoOff, text("off")},
    {Supplied::RendererInfoVertexLight, text("vertex lighting forced\n")},
    {Supplied::RendererInfoKind4, text("hardware kind 4: one texture pass\n")},
    {Supplied::RendererInfoKind3, text("hardware kind 3\n")},
    {Supplied::RendererInfoKind2, text("hardware kind 2\n")},
    {Supplied::RendererInfoRenderThread, text("render thread on\n")},
    {Supplied::RendererInfoRow47, text("setting 47 on\n")},
    {Supplied::VideoModeListEdge, text("\n")},
    {Supplied::VideoModeListRow, text("%s\n")},
    {Supplied::GlUnbindLine, text("releasing the GL functions\n")},
    {Supplied::GlLibraryReleaseLine, text("releasing the GL library\n")},
    {Supplied::ScreenshotLevelKeyword, text("levelshot")},
    {Supplied::ScreenshotSilentKeyword, text("silent")},
    {Supplied::ScreenshotLevelFormat, text("levelshots/%s.tga")},
    {Supplied::ScreenshotLevelWritten, text("wrote %s\n")},
    {Supplied::ScreenshotNameFormat, text("screenshots/%s.tga")},
    {Supplied::ScreenshotNumberedFormat, text("screenshots/shot%i%i%i%i.tga")},
    {Supplied::ScreenshotNoNumber, text("screenshot: every number is taken\n")},
    {Supplied::ScreenshotConfirmation, text("echo wrote %s\n")},
    {Supplied::ScreenshotNumber, table("\xff\xff\xff\xff")},
    {Supplied::ScreenshotSizeRefused, text("screenshot: %i x %i is too large, nothing written\n")},
    {Supplied::ViewAxisConversion,
     table(std::string_view(kViewAxisConversionBytes.data(), kViewAxisConversionBytes.size()))},
    {Supplied::ViewProjectionAngle, f64_bits<0x3F81DF46A2529D39ull>()},  // pi / 360
    {Supplied::ViewPlaneHalf, f32_bits<0x3F000000>()},                    // 0.5
    {Supplied::ViewPlaneRadians, f64_bits<0x3F91DF46A2529D39ull>()},      // pi / 180
    {Supplied::ViewDepthCoefficient, f32_bits<0xC0000000>()},            // -2.0
    {Supplied::ViewMinusOne, f32_bits<0xBF800000>()},                    // -1.0
    {Supplied::ViewFogColorFormat, text("%f %f %f")},
    {Supplied::ViewSpriteDistanceLimit, f32_bits<0x4A7FFFFC>()},  // 4,194,303: the 22 bits of a key
    {Supplied::ViewPortalBandLower, f32_bits<0xC2800000>()},      // -64.0
    {Supplied::ViewPortalBandUpper, f32_bits<0x42800000>()},      // 64.0
    {Supplied::ViewEntitySurfaceMarker, table(std::string_view("\x0f\0\0\0", 4))},  // 15
    {Supplied::ViewSpriteIndex, buffer(4)},
    {Supplied::ViewDebugLinesFull, text("WARNING: debug lines full, one dropped\n")},
    {Supplied::ViewPortalNested, text("WARNING: a portal view inside a portal view\n")},
    {Supplied::ViewPortalNotFace, text("WARNING: a portal surface that is not a face\n")},
    {Supplied::ViewEntityErrorType, text("AddEntitySurfaces: entity type %d")},
    {Supplied::ViewPortalSortZero, text("shader %s: sort value 0")},
    {Supplied::RelaySendTooLong, text("datagram too long for the relay")},
    {Supplied::RelayLoginTooLong, text("relay user name and password too long together\n")},
    {Supplied::ShaderTooManyStages, text("WARNING: more than eight stages in shader %s\n")},
    {Supplied::ModelFileDamaged, text("%s: damaged model file, level refused\n")},
    {Supplied::WorldNoRenderModel, text("%s: no render model left for a submodel\n")},
    {Supplied::FlareSettings, buffer(28)},
    {Supplied::FlareFileName, text("scripts/flares.txt")},
    {Supplied::FlareKeyword, text("flare")},
    {Supplied::FlareKeywordCone, text("cone")},
    {Supplied::FlareKeywordElement, text("element")},
    {Supplied::FlareKeywordGlareIntensity, text("glareIntensity")},
    {Supplied::FlareKeywordGlareShader, text("glareShader")},
    {Supplied::FlareKeywordGlareDuration, text("glareDuration")},
    {Supplied::FlareBlockEnd, text("}")},
    {Supplied::FlareFileMissing, text("no flare file %s\n")},
    {Supplied::FlareNotFound, text("flare %s not found\n")},
    {Supplied::FlareValueMissing, text("flare keyword %s without a value\n")},
    {Supplied::FlareElementMissing, text("flare element %i incomplete\n")},
    {Supplied::FlareUnterminated, text("flare %s: block not closed\n")},
    {Supplied::FlareNoElements, text("flare %s has no elements\n")},
    {Supplied::FlareNoGlare, text("flare %s has no glare shader\n")},
    {Supplied::FlareTooManyElements, text("flare %s: more than %i elements, the rest ignored\n")},
    {Supplied::SceneBuildingState, buffer(756)},
    {Supplied::LightDebugLine, text("entity light: ambient %i directed %i\n")},
    {Supplied::LightKeySunColor, text("sun_colour")},
    {Supplied::LightKeySunAngles, text("sun_angles")},
    {Supplied::LightKeySunFlarePoint, text("sun_flare_point")},
    {Supplied::LightKeySunFlarePortal, text("sun_flare_portal")},
    {Supplied::LightKeyAmbient, text("world_ambient")},
    {Supplied::LightKeyThreeNumbers, text("%f %f %f")},
    {Supplied::BeamSettings, buffer(12)},
};

inline constexpr uint32_t kSuppliedCount = static_cast<uint32_t>(Supplied::Count);
static_assert(std::size(kSuppliedRows) == kSuppliedCount, "every supplied item needs its row");
static_assert(
    [] {
      for (uint32_t i = 0; i < kSuppliedCount; ++i)
        if (kSuppliedRows[i].item != static_cast<Supplied>(i)) return false;
      return true;
    }(),
    "the rows are in the enumeration's order");

constexpr Datum datum(Supplied s) { return kSuppliedRows[static_cast<uint32_t>(s)].datum; }

// Each item's offset in the block, 4-aligned; the last element is the block's size.
inline constexpr std::array<uint32_t, kSuppliedCount + 1> kSuppliedOffsets = [] {
  std::array<uint32_t, kSuppliedCount + 1> out{};
  uint32_t at = 0;
  for (uint32_t i = 0; i < kSuppliedCount; ++i) {
    out[i] = at;
    at += (datum(static_cast<Supplied>(i)).size + 3) & ~3u;
  }
  out[kSuppliedCount] = at;
  return out;
}();

// The guest address of an item; the block is written on the first call of a run.
uint32_t supplied(CpuContext& c, Supplied item);

// Writes the block unless this run has it already; its guest address.
uint32_t write_supplied_data(CpuContext& c);

}  // namespace recomp::engine
