// The 336 GL call logging wrappers. Each is a native of its own at its slot's wrapper address,
// made from one body over the slot: the slot table gives the argument bytes and the log text,
// kValueLogs the values that 30 of them log besides the text.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <span>
#include <string>
#include <utility>

#include "engine/data/supplied.h"
#include "engine/globals.h"
#include "engine/renderer/gl/gl.h"
#include "engine/services.h"
#include "modules/crt/api.h"
#include "modules/framework/module.h"
#include "runtime/src/cpu/guest.h"
#include "runtime/src/sys/stop.h"

namespace recomp::engine {
namespace {

using Crt = crt::api<crt::EngineCrt>;

constexpr uint32_t kMaxArgWords = 16;
static_assert([] {
  for (const GlSlot& s : kGlSlots)
    if (s.arg_bytes > 4 * kMaxArgWords || s.arg_bytes % 4 != 0) return false;
  return true;
}());

// Slot -> its row of kValueLogs, or -1.
constexpr auto kValueLogRow = [] {
  std::array<int16_t, kGlSlotCount> out{};
  out.fill(-1);
  for (size_t i = 0; i < std::size(kValueLogs); ++i) out[kValueLogs[i].slot] = static_cast<int16_t>(i);
  return out;
}();
static_assert(std::size(kValueLogs) == 30);

constexpr uint32_t kGlColor4ubSlot = 43;
constexpr uint32_t kGlRasterPos2fvSlot = 215;

struct SwitchTables {
  uint32_t jump;
  uint32_t index;  // capability byte table; 0 for the others
};
SwitchTables switch_tables(uint32_t slot) {
  switch (slot) {
    case 51: return {kGlColorPointerTypeJumpTable, 0};
    case 67: return {kGlDrawElementsTypeJumpTable, 0};
    case 289: return {kGlTexCoordPointerTypeJumpTable, 0};
    case 334: return {kGlVertexPointerTypeJumpTable, 0};
    case 60: return {kGlDepthFuncJumpTable, 0};
    case 63: return {kGlDisableCapabilityJumpTable, kGlDisableCapabilityIndex};
    case 64: return {kGlDisableClientStateCapabilityJumpTable, kGlDisableClientStateCapabilityIndex};
    case 72: return {kGlEnableCapabilityJumpTable, kGlEnableCapabilityIndex};
    case 73: return {kGlEnableClientStateCapabilityJumpTable, kGlEnableClientStateCapabilityIndex};
    default: return {0, 0};
  }
}

// The text of the selection block a branch-table entry names (blocks lie step bytes apart from
// first, in the wrapper's own code). An entry naming none would send the image's code astray.
uint32_t block_text(uint32_t slot, uint32_t block, uint32_t first, uint32_t step, std::span<const uint32_t> texts) {
  const uint32_t offset = block - kGlSlots[slot].wrapper;
  if (offset >= first && (offset - first) % step == 0 && (offset - first) / step < texts.size())
    return texts[(offset - first) / step];
  char at[16];
  std::snprintf(at, sizeof at, "0x%08x", block);
  stop("the " + std::string(kGlSlots[slot].name) + " log wrapper's branch table names " + at +
       ", which is none of its selection blocks");
}

void format_number(CpuContext& c, uint32_t to, uint32_t value) {
  Local words(c, 4);
  w32(c, words.address(), value);
  Crt::sprintf(c, to, kGlLogNumberFormat, VaArgs{words.address()});
}

uint32_t type_name(CpuContext& c, uint32_t slot, uint32_t type) {
  const uint32_t k = type - 0x1400;
  if (k > 10) return kUnknownValueText;
  return block_text(slot, r32(c, switch_tables(slot).jump + 4 * k), kTypeBlockFirst, kTypeBlockStep, kTypeBlockTexts);
}

uint32_t compare_name(CpuContext& c, uint32_t slot, uint32_t function) {
  const uint32_t k = function - 0x200;
  if (k > 7) return kUnknownValueText;
  return block_text(slot, r32(c, switch_tables(slot).jump + 4 * k), kCompareBlockFirst, kCompareBlockStep,
                    kCompareBlockTexts);
}

uint32_t capability_name(CpuContext& c, uint32_t slot, uint32_t capability) {
  if (capability == 0xde1) return kTexture2DText;
  if (capability < 0xde1) {
    const uint32_t i = capability - 0xb44;
    if (i <= 158) {
      const SwitchTables tables = switch_tables(slot);
      const uint32_t block = r32(c, tables.jump + 4 * r8(c, tables.index + i));
      if (block - kGlSlots[slot].wrapper != kCapabilityFormatBlock)
        return block_text(slot, block, kCapabilityBlockFirst, kCapabilityBlockStep, kCapabilityBlockTexts);
    }
  } else if (capability <= 0x8076) {
    if (capability == 0x8076) return kColorArrayText;
    if (capability == 0x3000) return kClipPlane0Text;
    if (capability == 0x8074) return kVertexArrayText;
  } else if (capability == 0x8078) {
    return kTexCoordArrayText;
  }
  format_number(c, kCapabilityNameBuffer, capability);
  return kCapabilityNameBuffer;
}

// Copies a known factor's text (terminator included) into the buffer, or formats the number.
void blend_name(CpuContext& c, uint32_t to, uint32_t factor) {
  for (const FixedText& t : kBlendFactorTexts)
    if (t.value == factor) {
      Crt::memcpy(c, to, t.text, t.bytes);
      return;
    }
  format_number(c, to, factor);
}

void log_line(CpuContext& c, uint32_t stream, uint32_t format, const uint32_t* words, uint32_t count) {
  Local values(c, 4 * count + 4);
  for (uint32_t i = 0; i < count; ++i) w32(c, values.address() + 4 * i, words[i]);
  Crt::fprintf(c, stream, format, VaArgs{values.address()});
}

// Writes the call's line (glClear: lines) to the GL log.
void log_call(CpuContext& c, uint32_t slot) {
  // Argument word k, read where the caller put it (the frames below move ESP).
  const uint32_t args = c.esp;
  const auto word_at = [&](uint32_t k) { return r32(c, args + 4 * k); };
  const uint32_t stream = r32(c, kGlLogFile);
  uint32_t format = kGlSlots[slot].log_text;
  if (slot == kGlColor4ubSlot) format = supplied(c, Supplied::GlColor4ubLogText);
  if (slot == kGlRasterPos2fvSlot) format = supplied(c, Supplied::GlRasterPos2fvLogText);
  // With no log open (the GL shutdown closed it while the wrappers were still installed) the
  // image's code would write to a null stream.
  const bool open = stream != 0;
  if (!open) note_mended(kGlSlots[slot].name, "no GL log is open; the call is not logged");

  std::array<uint32_t, 8> words{};
  uint32_t n = 0;
  const auto put_double = [&](double v) {
    const auto bits = std::bit_cast<uint64_t>(v);
    words[n++] = static_cast<uint32_t>(bits);
    words[n++] = static_cast<uint32_t>(bits >> 32);
  };
  const int16_t row = kValueLogRow[slot];
  Local frame(c, row >= 0 && kValueLogs[row].values[0].form == Logged::kBlendName ? 256 : 0);
  if (row >= 0) {
    for (const LoggedValue& v : kValueLogs[row].values) {
      const uint32_t w = v.word == 0 ? 0 : word_at(v.word);
      switch (v.form) {
        case Logged::kNone: break;
        case Logged::kWord: words[n++] = w; break;
        case Logged::kFloat: put_double(std::bit_cast<float>(w)); break;
        case Logged::kDouble:
          words[n++] = w;
          words[n++] = word_at(v.word + 1u);
          break;
        case Logged::kFloatsAt:
          for (uint32_t k = 0; k < 4; ++k) put_double(ldf(c, w + 4 * k));
          break;
        case Logged::kModeName: words[n++] = call_c<uint32_t, kGetPrimitiveModeName>(c, w); break;
        case Logged::kTypeName: words[n++] = type_name(c, slot, w); break;
        case Logged::kCompareName: words[n++] = compare_name(c, slot, w); break;
        case Logged::kCapabilityName: words[n++] = capability_name(c, slot, w); break;
        case Logged::kCullName: words[n++] = w == 0x404 ? kFrontFaceText : kGlBackFaceText; break;
        case Logged::kDepthMaskName: words[n++] = kDepthMaskTexts[std::min<uint32_t>(w & 0xff, 2)]; break;
        case Logged::kBlendName: {
          // Source factor in the frame's upper half, destination in the lower.
          const uint32_t to = frame.address() + (v.word == 1 ? 128 : 0);
          blend_name(c, to, w);
          words[n++] = to;
          break;
        }
        case Logged::kClearLines: {
          if (!open) break;
          log_line(c, stream, format, &w, 1);
          for (const auto& [bit, text] : kClearBitTexts)
            if (w & bit) log_line(c, stream, text, nullptr, 0);
          log_line(c, stream, kClearClosingText, nullptr, 0);
          return;
        }
      }
    }
  }
  if (open) log_line(c, stream, format, words.data(), n);
}

// Pushes copies of the argument words, last first, and calls the real entry, which pops them.
void forward(CpuContext& c, uint32_t slot) {
  const uint32_t count = kGlSlots[slot].arg_bytes / 4;
  std::array<uint32_t, kMaxArgWords> copy{};
  for (uint32_t k = 0; k < count; ++k) copy[k] = arg(c, k + 1);
  const uint32_t target = r32(c, kGlSlots[slot].real_entry);
  const uint32_t esp_before = c.esp;
  const uint32_t top_before = c.top & 7;
  for (uint32_t k = count; k > 0; --k) push(c, copy[k - 1]);
  push(c, kReturnMarker);
  dispatch_indirect(c, target);
  if (c.esp != esp_before) detail::unbalanced_stack(target, c.esp, esp_before);
  if ((c.top & 7) != top_before) detail::unbalanced_x87(target, c.top & 7, top_before);
}

void run_wrapper(CpuContext& c, uint32_t slot) {
  log_call(c, slot);
  if (kGlSlots[slot].arg_bytes == 0) {
    // Ends in a jump: the real entry returns straight to the wrapper's caller with its EAX.
    dispatch_indirect(c, r32(c, kGlSlots[slot].real_entry));
    return;
  }
  forward(c, slot);
  ret(c, kGlSlots[slot].arg_bytes);
}

template <uint32_t Slot>
void GlLoggingWrapper(CpuContext& c) {
  run_wrapper(c, Slot);
}

template <size_t... S>
std::vector<DispatchEntry> wrapper_entries(std::index_sequence<S...>) {
  std::vector<DispatchEntry> out;
  out.reserve(sizeof...(S));
  (fw::add_raw<kGlSlots[S].wrapper, &GlLoggingWrapper<S>>(out), ...);
  return out;
}

}  // namespace

uint32_t GetPrimitiveModeName(CpuContext& c, uint32_t mode) {
  if (mode < std::size(kPrimitiveModeTexts))
    Crt::memcpy(c, kPrimitiveModeNameBuffer, kPrimitiveModeTexts[mode].text, kPrimitiveModeTexts[mode].bytes);
  else
    format_number(c, kPrimitiveModeNameBuffer, mode);
  return kPrimitiveModeNameBuffer;
}

std::vector<DispatchEntry> gl_wrapper_entries() { return wrapper_entries(std::make_index_sequence<kGlSlotCount>()); }

}  // namespace recomp::engine
