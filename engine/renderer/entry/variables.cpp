// The renderer's 117 console variables and its seven commands.
#include <array>

#include "engine/core/variables/console_variable.h"
#include "engine/data/supplied.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/renderer/entry/entry.h"
#include "engine/renderer/interface.h"
#include "engine/services.h"
#include "modules/crt/api.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::engine {

namespace {

// Where a row's default text comes from.
enum class Default : uint8_t {
  Zero,     // the shared "0" text
  One,      // the shared "1" text
  Own,      // the row's own text: at `own` in the image, else this project's
  Four,     // the number 4 written with the integer format
};

// One registration. name 0: this project's name; slot 0: a slot of this project's block.
struct VariableRow {
  uint32_t flags;
  Default default_kind;
  uint32_t name;
  uint32_t own;
  uint32_t slot;
};

constexpr VariableRow zero(uint32_t flags, uint32_t name = 0, uint32_t slot = 0) {
  return {flags, Default::Zero, name, 0, slot};
}
constexpr VariableRow one(uint32_t flags, uint32_t name = 0, uint32_t slot = 0) {
  return {flags, Default::One, name, 0, slot};
}
constexpr VariableRow own(uint32_t flags, uint32_t name = 0, uint32_t own_text = 0, uint32_t slot = 0) {
  return {flags, Default::Own, name, own_text, slot};
}

// Rows in registration order. The image's name and default texts and pointer globals are used
// where they are known; the rest are this project's (engine/data/supplied.h).
constexpr std::array<VariableRow, kRendererVariableCount> kRows = {{
    own(33, 0x4f3e74, 0x4f3e80, 0xd3e40c),        // 1 GL library name
    one(33, 0x4f3e60, 0xd3cf14),                  // 2 all extensions
    zero(33, 0x4f3e48, 0xd3e3f8),                 // 3 compressed textures
    one(33, 0x4f3e34, 0xd3e49c),                  // 4 gamma-ramp extension
    one(33, 0x4f3e20, 0xd3cef8),                  // 5 multitexture
    one(33, 0x4f3e04, 0xd3e46c),                  // 6 compiled vertex arrays
    one(33, 0x4f3dec, 0xd3e510),                  // 7 additive texture environment
    zero(1, 0x4f3dd0, 0xd3cf1c),                  // 8 combine
    zero(33, 0x4f3dc4, kTextureShrinkVariable),   // 9 texture shrink, 0-16
    one(33, 0x4f3db0, 0xd3e484),                  // 10 round-down of sizes
    zero(32, 0x4f3d9c, 0xd3cf64),                 // 11 mip-colour tint
    one(1),                                       // 12
    zero(33, 0x4f3d78, kTextureBitsVariable),     // 13 texture bits
    own(33, 0x4f3d68, 0x4f3d74, 0xd3cf80),        // 14 colour bits
    zero(33, 0x4f3d5c, 0xd3e42c),                 // 15 stereo
    own(33, 0x4f3d4c, kStencilBitsDefault, 0xd3e458),  // 16 stencil bits
    zero(33, 0x4f3d40, 0xd3e3e4),                 // 17 depth bits
    zero(33, 0x4f3d2c, 0xd3cf08),                 // 18 overbright bits
    zero(33, 0x4f3d1c, 0xd3cf50),                 // 19 ignore hardware gamma
    own(33, kModeVariableName, kWindowXDefault, kModeVariable),  // 20 video mode
    one(33, kFullScreenVariableName, kFullScreenVariable),       // 21 full screen, an engine slot
    own(33, 0x4f3d04, 0x4f3d14, kCustomWidthVariable),           // 22
    own(33, 0x4f3cec, 0x4f3cfc, kCustomHeightVariable),          // 23
    one(33, 0x4f3cdc, kCustomAspectVariable),                    // 24
    one(33, 0x4f3ccc, 0xd3e534),                  // 25 simple mip reduction
    zero(33, 0, kVertexLightVariable),            // 26 vertex light
    zero(33, 0, kRenderThreadVariable),           // 27 render thread
    zero(33),                                     // 28
    {33, Default::Four, 0, 0, 0},                 // 29
    zero(32, 0x4f3c7c, kDisplayFrequencyVariable),  // 30 display frequency, 0-200
    zero(544),                                    // 31
    own(32),                                      // 32
    one(32, 0x4f3c4c, 0xd3e4cc),                  // 33 intensity
    own(32, 0, 0, 0xd3e520),                      // 34 debug primitive limit
    zero(544), one(0), own(1), zero(1), zero(1),  // 35-39
    own(512),                                     // 40 0.001-200
    one(1, 0x4f3bc8, kIgnoreGlErrorsVariable),    // 41 ignore GL errors
    zero(1), zero(1), zero(1), one(1), one(1), zero(1),  // 42-47
    own(1, 0x4f3b48, 0x4f3b58, kTextureModeVariable),    // 48 texture filter mode
    zero(1, 0x4f3b38, 0xd3cf7c),                  // 49 swap interval
    one(1, 0x4f3b30, 0xd3e494),                   // 50 gamma
    one(1), own(1), own(1), own(1), zero(1),      // 51-55
    own(512), one(512), zero(256), zero(256), zero(256), zero(512), zero(0), zero(512),  // 56-63
    one(512, 0, 0xd3e53c),                        // 64 draw world
    zero(0), zero(512), own(512), own(512), zero(512), zero(512),  // 65-70
    zero(512, 0, 0xd3e45c),                       // 71 overdraw measurement
    own(0), zero(512), one(512), one(512), one(512),  // 72-76
    zero(512, 0, 0xd3e490),                       // 77 no culling
    zero(512), zero(512), zero(512),              // 78-80
    zero(512, 0x4f3970, 0xd3e430),                // 81 pixel format listing
    zero(512, 0x4f3964, 0xd3e408),                // 82 GL log frames
    zero(512), zero(512), zero(512), zero(512), zero(512), zero(512), zero(512),  // 83-89
    own(512), own(512),                           // 90-91
    own(0, 0, 0, 0xd3cf40),                       // 92 draw buffer
    zero(512), zero(512),                         // 93-94
    one(0, 0, 0xd3e440),                          // 95 shadows
    one(1),                                       // 96 an engine slot not known
    zero(1), zero(1), own(1), zero(0), zero(0), zero(1),  // 97-102
    zero(0), own(0),                              // 103-104
    zero(0), own(0), zero(0), zero(0),            // 105-108
    zero(0), own(0),                              // 109-110: 103 and 104 again
    zero(0), zero(0), zero(0), own(1), one(1), zero(1),  // 111-116
    zero(0, kTimingVariableName, kTimingVariable),  // 117 frame timing report, an engine slot
}};

// Rows whose value the range check corrects right after registration: checked row, after row,
// bounds.
struct RangeRow {
  uint32_t checked;
  uint32_t after;
  float minimum;
  float maximum;
};
constexpr RangeRow kRanges[] = {{9, 11, 0.0f, 16.0f}, {30, 30, 0.0f, 200.0f}, {40, 40, 0.001f, 200.0f}};

// The seven commands in registration order; shut-down removes them in another.
struct CommandRow {
  uint32_t name;  // 0: this project's name (the Supplied item)
  Supplied supplied_name;
  uint32_t handler;
};
constexpr CommandRow kCommands[] = {
    {0, Supplied::RendererImageListName, 0x46e1a0},          // ListImages
    {kListShadersCommandName, Supplied::Count, 0x479bf0},    // ListShadersCommand
    {0, Supplied::RendererFourthListName, 0x470810},         // PrintSurfaceShaderLists
    {kListRenderModelsCommandName, Supplied::Count, 0x475280},  // ListRenderModels
    {0, Supplied::RendererVideoModeListName, kListVideoModesCommand.address},
    {0, Supplied::RendererScreenshotName, kScreenshotCommand.address},
    {0, Supplied::RendererInfoName, kRendererInfoCommand.address},
};

void warn(CpuContext& c, Supplied format, uint32_t variable, double value, double bound) {
  call_renderer_import(c, renderer_import::kPrint, int32_t{3}, supplied(c, format),
                       r32(c, variable + ConsoleVariable::kName), value, bound);
}

void set_formatted(CpuContext& c, uint32_t variable, uint32_t format, const auto& value) {
  Local text(c, 32);
  fw::format_cut<crt::EngineCrt>(c, text.address(), 32, format, value);
  call_renderer_import(c, renderer_import::kSetConsoleVariable, r32(c, variable + ConsoleVariable::kName),
                       text.address());
}

}  // namespace

// The address of a row's pointer (1-based).
uint32_t renderer_variable_slot(CpuContext& c, uint32_t row) {
  const VariableRow& r = kRows[row - 1];
  return r.slot != 0 ? r.slot : supplied(c, Supplied::RendererVariableSlots) + 4 * (row - 1);
}

uint32_t renderer_variable_image_name(uint32_t row) { return kRows[row - 1].name; }
uint32_t renderer_variable_image_default(uint32_t row) {
  return kRows[row - 1].default_kind == Default::Own ? kRows[row - 1].own : 0;
}

void CheckVariableRange(CpuContext& c, uint32_t variable, float minimum, float maximum, int32_t integral) {
  if (integral != 0) {
    const double value = ldf(c, variable + ConsoleVariable::kFloat);
    const auto whole = static_cast<int32_t>(static_cast<uint32_t>(x87_truncate_to_int64(c, value)));
    const auto integer = static_cast<int32_t>(r32(c, variable + ConsoleVariable::kInteger));
    if (whole != integer) {
      warn(c, Supplied::RendererRangeNotWhole, variable, value, 0.0);
      set_formatted(c, variable, kIntegerFormat, integer);
    }
  }
  const double value = ldf(c, variable + ConsoleVariable::kFloat);
  // A NaN counts as below the minimum.
  if (!(value >= static_cast<double>(minimum))) {
    warn(c, Supplied::RendererRangeBelow, variable, value, minimum);
    set_formatted(c, variable, kStringFloatFormat, static_cast<double>(minimum));
  } else if (value > static_cast<double>(maximum)) {
    warn(c, Supplied::RendererRangeAbove, variable, value, maximum);
    set_formatted(c, variable, kStringFloatFormat, static_cast<double>(maximum));
  }
}

void RegisterRendererVariables(CpuContext& c) {
  const uint32_t names = supplied(c, Supplied::RendererVariableNames);
  const uint32_t defaults = supplied(c, Supplied::RendererVariableDefaults);
  for (uint32_t row = 1; row <= kRendererVariableCount; ++row) {
    const VariableRow& r = kRows[row - 1];
    const uint32_t name = r.name != 0 ? r.name : names + kRendererVariableNameBytes * (row - 1);
    Local four(c, 16);
    uint32_t default_text = 0;
    switch (r.default_kind) {
      case Default::Zero: default_text = kZeroText; break;
      case Default::One: default_text = kOneText; break;
      case Default::Own: default_text = r.own != 0 ? r.own : defaults + kRendererVariableDefaultBytes * (row - 1); break;
      case Default::Four:
        fw::format_cut<crt::EngineCrt>(c, four.address(), 16, kIntegerFormat, int32_t{4});
        default_text = four.address();
        break;
    }
    const auto variable =
        call_renderer_import<uint32_t>(c, renderer_import::kGetConsoleVariable, name, default_text, r.flags);
    w32(c, renderer_variable_slot(c, row), variable);
    for (const RangeRow& range : kRanges)
      if (range.after == row)
        call_c<void, kCheckVariableRange>(c, r32(c, renderer_variable_slot(c, range.checked)), range.minimum,
                                          range.maximum, int32_t{1});
  }
  for (const CommandRow& command : kCommands) {
    const uint32_t name = command.name != 0 ? command.name : supplied(c, command.supplied_name);
    call_renderer_import(c, renderer_import::kAddCommand, name, command.handler);
  }
}

}  // namespace recomp::engine
