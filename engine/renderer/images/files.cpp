#include <cstdint>

#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/renderer/images/images.h"
#include "engine/renderer/images/internal.h"
#include "engine/services.h"
#include "modules/crt/api.h"
#include "modules/framework/byteorder.h"
#include "modules/framework/text.h"

namespace recomp::engine {

using namespace images;
using Crt = crt::api<crt::EngineCrt>;

namespace {

constexpr uint32_t kTgaHeaderSize = 18;
constexpr uint32_t kRawHeaderSize = 12;
// Larger pictures are taken as missing: nothing the renderer draws comes near it, and a header
// may claim up to 65,535 x 65,535.
constexpr uint64_t kMostPictureBytes = 256ull << 20;

uint32_t little16(CpuContext& c, uint32_t at) {
  return call_c<uint32_t, fw::kToLittleEndian16<EngineFw>>(c, static_cast<uint32_t>(r16(c, at))) & 0xffff;
}

uint32_t little32(CpuContext& c, uint32_t value) {
  return call_c<uint32_t, fw::kToLittleEndian32<EngineFw>>(c, value);
}

bool same_extension(CpuContext& c, uint32_t name, uint32_t length, uint32_t extension) {
  return call_c<int32_t, fw::kCompareTextNoCase<EngineFw>>(c, name + length - 4, extension) == 0;
}

// The raw companion: pixels already in the output layout behind three header words. Whether it
// gave the picture shows in the pixels cell.
void load_raw_companion(CpuContext& c, uint32_t name, uint32_t pixels, uint32_t width, uint32_t height,
                        uint32_t has_alpha) {
  // A name of 64 or more characters fills the engine's 64-byte buffer without a terminator.
  if (Crt::strlen(c, name) >= kImageNameSize) {
    note_mended("LoadImageFile", "a name of 64 characters or more skips the raw companion");
    return;
  }
  Local buffer(c, kImageNameSize);
  Crt::strncpy(c, buffer.address(), name, kImageNameSize);
  const uint32_t end = buffer.address() + Crt::strlen(c, buffer.address());
  w8(c, end - 3, 'v');
  w8(c, end - 2, 't');
  w8(c, end - 1, 'x');
  Local handle(c, 4);
  const int32_t length = call_renderer_import<int32_t>(c, renderer_import::kOpenFileForRead, buffer.address(),
                                                       handle.address(), int32_t{1}, int32_t{1});
  if (length <= 0) return;
  const uint32_t file = r32(c, handle.address());
  Local header(c, kRawHeaderSize);
  // The engine read the header and the pixels whatever the length; a file shorter than they say
  // falls back to the TGA, as a missing one does.
  if (static_cast<uint32_t>(length) < kRawHeaderSize) {
    note_mended("LoadImageFile", "raw companion shorter than its header");
    call_renderer_import(c, renderer_import::kCloseFile, file);
    return;
  }
  call_renderer_import(c, renderer_import::kReadFromFile, header.address(), kRawHeaderSize, file);
  uint32_t words[3];
  for (uint32_t i = 0; i < 3; ++i) {
    words[i] = r32(c, header.address() + 4 * i);
    if (r32(c, kHostIsBigEndian) != 0) words[i] = little32(c, words[i]);
  }
  const uint64_t size = uint64_t{words[0]} * words[1] * 4;
  if (size > static_cast<uint64_t>(length) - kRawHeaderSize) {
    note_mended("LoadImageFile", "raw companion shorter than its pixels");
    call_renderer_import(c, renderer_import::kCloseFile, file);
    return;
  }
  w32(c, height, words[1]);
  w32(c, width, words[0]);
  w32(c, has_alpha, words[2]);
  const uint32_t block =
      call_renderer_import<uint32_t>(c, renderer_import::kAllocateRendererMemory, static_cast<uint32_t>(size));
  w32(c, pixels, block);
  call_renderer_import(c, renderer_import::kReadFromFile, block, static_cast<uint32_t>(size), file);
  call_renderer_import(c, renderer_import::kCloseFile, file);
}

// One stored pixel to R, G, B, A at out; the caller has checked that it lies in the file.
void put_pixel(CpuContext& c, uint32_t out, uint32_t in, uint32_t bits) {
  if (bits == 8) {
    const uint8_t v = r8(c, in);
    w8(c, out, v);
    w8(c, out + 1, v);
    w8(c, out + 2, v);
    w8(c, out + 3, 255);
    return;
  }
  w8(c, out, r8(c, in + 2));
  w8(c, out + 1, r8(c, in + 1));
  w8(c, out + 2, r8(c, in));
  w8(c, out + 3, bits == 32 ? r8(c, in + 3) : 255);
}

}  // namespace

void LoadImageFile(CpuContext& c, uint32_t name, uint32_t pixels, uint32_t width, uint32_t height,
                   uint32_t has_alpha) {
  w32(c, has_alpha, 0);
  w32(c, pixels, 0);
  w32(c, width, 0);
  w32(c, height, 0);
  const uint32_t length = Crt::strlen(c, name);
  if (length < 5) return;
  if (same_extension(c, name, length, kTgaExtension)) {
    load_raw_companion(c, name, pixels, width, height, has_alpha);
    if (r32(c, pixels) == 0) call_c<void, kLoadTgaFile>(c, name, pixels, width, height, has_alpha);
    return;
  }
  if (same_extension(c, name, length, kEffectTextureExtension))
    call_c(c, service::kLoadEffectTextureFile, name, pixels, width, height);
}

void LoadTgaFile(CpuContext& c, uint32_t name, uint32_t pixels, uint32_t width, uint32_t height,
                 uint32_t has_alpha) {
  w32(c, pixels, 0);
  Local buffer_cell(c, 4);
  const int32_t loaded = call_renderer_import<int32_t>(c, renderer_import::kLoadFile, name, buffer_cell.address());
  const uint32_t buffer = r32(c, buffer_cell.address());
  if (buffer == 0) return;
  const uint64_t length = loaded > 0 ? static_cast<uint64_t>(loaded) : 0;

  // The engine never compared what it read with the file's length: a file cut short anywhere is
  // taken as missing (cells 0, nothing kept).
  auto missing = [&](const char* what) {
    note_mended("LoadTgaFile", what);
    call_renderer_import(c, renderer_import::kFreeFile, buffer);
  };
  if (length < kTgaHeaderSize) return missing("TGA file shorter than its header");

  const uint32_t id_length = r8(c, buffer);
  const uint32_t map_type = r8(c, buffer + 1);
  const uint32_t type = r8(c, buffer + 2);
  little16(c, buffer + 3);
  little16(c, buffer + 5);
  little16(c, buffer + 8);
  little16(c, buffer + 10);
  const uint32_t columns = little16(c, buffer + 12);
  const uint32_t rows = little16(c, buffer + 14);
  const uint32_t bits = r8(c, buffer + 16);

  if (type != 2 && type != 10 && type != 3) renderer_error(c, "LoadTgaFile", 1, kTgaTypeMessage);
  if (map_type != 0) renderer_error(c, "LoadTgaFile", 1, kTgaColourMapMessage);
  if (bits == 32) {
    w32(c, has_alpha, 1);
  } else if (bits != 24 && type != 3) {
    renderer_error(c, "LoadTgaFile", 1, kTgaColourDepthMessage);
  }

  const uint64_t picture = uint64_t{columns} * rows * 4;
  const uint64_t data = kTgaHeaderSize + id_length;
  const uint64_t stored = (bits + 7) / 8;
  auto unfit = [&]() -> const char* {
    if (picture > kMostPictureBytes) return "TGA picture above 256 MiB";
    if (data > length) return "TGA file shorter than its ID field";
    if (type != 10 && (bits == 8 || bits == 24 || bits == 32) && data + uint64_t{columns} * rows * stored > length)
      return "TGA file shorter than its pixels";
    return nullptr;
  };
  if (const char* what = unfit()) {
    w32(c, has_alpha, 0);
    return missing(what);
  }

  if (width != 0) w32(c, width, columns);
  if (height != 0) w32(c, height, rows);
  const uint32_t out = call_renderer_import<uint32_t>(c, renderer_import::kAllocateRendererMemory,
                                                      static_cast<uint32_t>(picture));
  w32(c, pixels, out);
  uint32_t in = buffer + static_cast<uint32_t>(data);
  const uint32_t row_bytes = columns * 4;

  if (type != 10) {
    for (uint32_t r = 0; r < rows; ++r) {
      const uint32_t line = out + (rows - 1 - r) * row_bytes;
      for (uint32_t x = 0; x < columns; ++x) {
        if (bits != 8 && bits != 24 && bits != 32) renderer_error(c, "LoadTgaFile", 1, kTgaPixelSizeMessage, bits, name);
        put_pixel(c, line + 4 * x, in, bits);
        in += static_cast<uint32_t>(stored);
      }
    }
    call_renderer_import(c, renderer_import::kFreeFile, buffer);
    return;
  }

  const uint32_t end = buffer + static_cast<uint32_t>(length);
  uint32_t row = rows - 1, column = 0;
  bool full = columns == 0 || rows == 0;
  // After each pixel: the next column, or the start of the row above; the top row's end ends the picture.
  auto advance = [&]() {
    if (++column < columns) return;
    column = 0;
    if (row > 0) {
      --row;
    } else {
      full = true;
    }
  };
  auto check_size = [&]() {
    if (bits != 24 && bits != 32) renderer_error(c, "LoadTgaFile", 1, kTgaPixelSizeMessage, bits, name);
  };
  while (!full) {
    if (in >= end) break;
    const uint32_t h = r8(c, in++);
    const uint32_t count = (h & 0x7f) + 1;
    if (h & 0x80) {
      check_size();
      if (end - in < stored) break;
      const uint32_t pixel = in;
      in += static_cast<uint32_t>(stored);
      for (uint32_t k = 0; k < count && !full; ++k) {
        put_pixel(c, out + row * row_bytes + 4 * column, pixel, bits);
        advance();
      }
    } else {
      for (uint32_t k = 0; k < count && !full; ++k) {
        check_size();
        if (end - in < stored) break;
        put_pixel(c, out + row * row_bytes + 4 * column, in, bits);
        in += static_cast<uint32_t>(stored);
        advance();
      }
    }
  }
  if (!full) {
    // The engine read on past the stream's end.
    call_renderer_import(c, renderer_import::kFreeMemory, out);
    w32(c, pixels, 0);
    if (width != 0) w32(c, width, 0);
    if (height != 0) w32(c, height, 0);
    w32(c, has_alpha, 0);
    return missing("TGA run-length stream ends before the picture is full");
  }
  call_renderer_import(c, renderer_import::kFreeFile, buffer);
}

}  // namespace recomp::engine
