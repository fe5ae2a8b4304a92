// Screenshots: the window's pixels read back through GL and written as 24-bit TGA files.
#include <cstdint>
#include <cstring>

#include "engine/data/supplied.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/renderer/entry/entry.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/interface.h"
#include "engine/services.h"
#include "modules/crt/api.h"
#include "modules/framework/text.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::engine {

namespace {

using Crt = crt::api<crt::EngineCrt>;

inline constexpr uint32_t kGlPackAlignment = 0x0d05;
inline constexpr uint32_t kGlRgb = 0x1907;
inline constexpr uint32_t kGlPixelBytes = 0x1401;
inline constexpr uint32_t kNameBytes = 128;
inline constexpr uint32_t kConfirmationBytes = 64;
inline constexpr int32_t kLevelShotSize = 128;
inline constexpr int32_t kNoNumber = 10000;
// The world's base name, owned by the renderer's world code.
inline constexpr uint32_t kWorldBaseName = 64;
// Sizes the console may ask for: more would wrap the byte count or exhaust the file memory.
inline constexpr int32_t kLargestSide = 16384;
inline constexpr int64_t kLargestShotBytes = int64_t{256} << 20;

int32_t window_width(CpuContext& c) {
  return static_cast<int32_t>(r32(c, kRenderConfigRecord + RenderConfig::kWidth));
}
int32_t window_height(CpuContext& c) {
  return static_cast<int32_t>(r32(c, kRenderConfigRecord + RenderConfig::kHeight));
}

void write_header(CpuContext& c, uint32_t file, int32_t width, int32_t height) {
  std::memset(guest_span(c, file, kTgaHeaderSize), 0, kTgaHeaderSize);
  w8(c, file + 2, 2);
  w16(c, file + 12, static_cast<uint16_t>(width));
  w16(c, file + 14, static_cast<uint16_t>(height));
  w8(c, file + 16, 24);
}

// Rows arrive tightly packed only with a pack alignment of 1; GL's default of 4 pads rows whose
// byte count is not a multiple of 4 and the read runs past the buffer.
void read_pixels(CpuContext& c, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t into) {
  note_mended("WriteScreenshot", "pack alignment 1 before the read-back");
  call_gl(c, kGlPixelStoreiCell, kGlPackAlignment, int32_t{1});
  call_gl(c, kGlReadPixelsCell, x, y, width, height, kGlRgb, kGlPixelBytes, into);
}

void apply_gamma(CpuContext& c, uint32_t pixels, int32_t count) {
  if (static_cast<int32_t>(r32(c, kOverbrightBits)) >= 1 && r32(c, kRenderConfigRecord + RenderConfig::kGammaRamp) != 0)
    call_c(c, service::kApplyGammaTable, pixels, count);
}

uint32_t argument(CpuContext& c, int32_t index) {
  return call_renderer_import<uint32_t>(c, renderer_import::kGetCommandArg, index);
}

void numbered_name(CpuContext& c, uint32_t name, int32_t n) {
  fw::format_cut<crt::EngineCrt>(c, name, kNameBytes, supplied(c, Supplied::ScreenshotNumberedFormat), n / 1000,
                                 n / 100 % 10, n / 10 % 10, n % 10);
}

}  // namespace

void WriteScreenshot(CpuContext& c, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t name) {
  const int32_t pixels = 3 * window_width(c) * window_height(c);
  const auto file = call_renderer_import<uint32_t>(c, renderer_import::kAllocateFileMemory, pixels + 18);
  write_header(c, file, width, height);
  read_pixels(c, x, y, width, height, file + kTgaHeaderSize);
  const int32_t bytes = 3 * width * height;
  uint8_t* p = guest_span(c, file + kTgaHeaderSize, static_cast<uint32_t>(bytes));
  for (int32_t i = 0; i + 2 < bytes; i += 3) {
    const uint8_t red = p[i];
    p[i] = p[i + 2];
    p[i + 2] = red;
  }
  apply_gamma(c, file + kTgaHeaderSize, pixels);
  call_renderer_import(c, renderer_import::kWriteWholeFile, name, file, bytes + 18);
  call_renderer_import(c, renderer_import::kFreeFileMemory, file);
}

void WriteScaledScreenshot(CpuContext& c, uint32_t name, int32_t width, int32_t height) {
  const int32_t window_w = window_width(c), window_h = window_height(c);
  const auto source = call_renderer_import<uint32_t>(c, renderer_import::kAllocateFileMemory, 3 * window_w * window_h);
  const int32_t bytes = 3 * width * height;
  const auto file = call_renderer_import<uint32_t>(c, renderer_import::kAllocateFileMemory, bytes + 18);
  write_header(c, file, width, height);
  read_pixels(c, 0, 0, window_w, window_h, source);
  const auto sx = static_cast<float>(static_cast<double>(window_w) / (4.0 * width));
  const auto sy = static_cast<float>(static_cast<double>(window_h) / (3.0 * height));
  const uint8_t* in = guest_span(c, source, static_cast<uint32_t>(3 * window_w * window_h));
  uint8_t* out = guest_span(c, file + kTgaHeaderSize, static_cast<uint32_t>(bytes));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      int32_t sum[3] = {0, 0, 0};
      for (int32_t k = 0; k < 3; ++k) {
        const auto row = static_cast<int32_t>(x87_truncate_to_int64(c, static_cast<double>(sy) * (3 * y + k)));
        for (int32_t j = 0; j < 4; ++j) {
          const auto column = static_cast<int32_t>(x87_truncate_to_int64(c, static_cast<double>(sx) * (4 * x + j)));
          const uint8_t* s = in + 3 * (row * window_w + column);
          for (int32_t b = 0; b < 3; ++b) sum[b] += s[b];
        }
      }
      uint8_t* o = out + 3 * (y * width + x);
      o[0] = static_cast<uint8_t>(sum[2] / 12);
      o[1] = static_cast<uint8_t>(sum[1] / 12);
      o[2] = static_cast<uint8_t>(sum[0] / 12);
    }
  }
  apply_gamma(c, file + kTgaHeaderSize, bytes);
  call_renderer_import(c, renderer_import::kWriteWholeFile, name, file, bytes + 18);
  call_renderer_import(c, renderer_import::kFreeFileMemory, file);
  call_renderer_import(c, renderer_import::kFreeFileMemory, source);
}

void ScreenshotCommand(CpuContext& c) {
  Local name(c, kNameBytes);
  const uint32_t first = argument(c, 1);
  if (Crt::strcmp(c, first, supplied(c, Supplied::ScreenshotLevelKeyword)) == 0) {
    fw::format_cut<crt::EngineCrt>(c, name.address(), kNameBytes, supplied(c, Supplied::ScreenshotLevelFormat),
                                   r32(c, kWorldPointer) + kWorldBaseName);
    call_c<void, kWriteScaledScreenshot>(c, name.address(), kLevelShotSize, kLevelShotSize);
    call_renderer_import(c, renderer_import::kPrint, int32_t{0}, supplied(c, Supplied::ScreenshotLevelWritten),
                         name.address());
    return;
  }
  const bool silent = Crt::strcmp(c, first, supplied(c, Supplied::ScreenshotSilentKeyword)) == 0;
  const auto count = call_renderer_import<int32_t>(c, renderer_import::kGetCommandArgCount);
  if (count >= 2 && !silent) {
    if (Crt::strchr(c, first, '/') == 0)
      call_c<void, fw::kFormatString<EngineFw>>(c, name.address(), static_cast<int32_t>(kNameBytes),
                                                supplied(c, Supplied::ScreenshotNameFormat), first);
    else
      call_c<void, fw::kCopyStringBounded<EngineFw>>(c, name.address(), first, static_cast<int32_t>(kNameBytes));
    if (count >= 3) {
      int32_t width = Crt::atoi(c, argument(c, 2));
      int32_t height = Crt::atoi(c, argument(c, 3));
      // A negative size counts as 0 (the full-size shot); a huge one would wrap 3 x W x H.
      if (width < 0 || height < 0) note_mended("ScreenshotCommand", "a negative size taken as 0");
      if (width < 0) width = 0;
      if (height < 0) height = 0;
      if (width != 0 && height != 0) {
        if (width > kLargestSide || height > kLargestSide ||
            3 * int64_t{width} * int64_t{height} + 18 > kLargestShotBytes) {
          note_mended("ScreenshotCommand", "a size too large refused");
          call_renderer_import(c, renderer_import::kPrint, int32_t{0}, supplied(c, Supplied::ScreenshotSizeRefused),
                               width, height);
          return;
        }
        call_c<void, kWriteScaledScreenshot>(c, name.address(), width, height);
        return;
      }
    }
  } else {
    const uint32_t number = supplied(c, Supplied::ScreenshotNumber);
    auto n = static_cast<int32_t>(r32(c, number));
    if (n == -1) {
      for (n = 0; n < kNoNumber; ++n) {
        numbered_name(c, name.address(), n);
        w32(c, number, static_cast<uint32_t>(n));
        if (call_renderer_import<int32_t>(c, renderer_import::kLoadFile, name.address(), uint32_t{0}) < 1) break;
      }
      w32(c, number, static_cast<uint32_t>(n));
    } else if (n != kNoNumber) {
      numbered_name(c, name.address(), n);
    }
    if (n == kNoNumber) {
      call_renderer_import(c, renderer_import::kPrint, int32_t{0}, supplied(c, Supplied::ScreenshotNoNumber));
      return;
    }
    w32(c, number, static_cast<uint32_t>(n + 1));
  }
  call_c<void, kWriteScreenshot>(c, int32_t{0}, int32_t{0}, window_width(c), window_height(c), name.address());
  if (silent) return;
  Local command(c, kConfirmationBytes);
  call_c<void, fw::kFormatString<EngineFw>>(c, command.address(), static_cast<int32_t>(kConfirmationBytes),
                                            supplied(c, Supplied::ScreenshotConfirmation), name.address());
  call_renderer_import(c, renderer_import::kExecuteCommandText, int32_t{0}, command.address());
}

}  // namespace recomp::engine
