#include "runtime/src/host/opengl/passthrough.h"

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <type_traits>
#include <utility>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/opengl/gl_proc.h"
#include "runtime/src/host/opengl/rewrites.h"
#include "runtime/src/sys/guest_memory.h"

namespace recomp {
namespace {

template <class T>
constexpr uint32_t words_of() {
  return std::is_same_v<T, double> ? 2 : 1;
}

// Parameter p of the prototype takes the word(s) at ESP + 4 + 4 * (words before it).
template <class T>
T argument(const CpuContext& c, uint32_t address) {
  const uint32_t word = r32(c, address);
  if constexpr (std::is_pointer_v<T>) {
    return word ? static_cast<T>(static_cast<void*>(c.memory + word)) : nullptr;
  } else if constexpr (std::is_same_v<T, double>) {
    const uint64_t high = r32(c, address + 4);
    return std::bit_cast<double>(high << 32 | word);
  } else if constexpr (std::is_same_v<T, float>) {
    return std::bit_cast<float>(word);
  } else {
    static_assert(std::is_integral_v<T> && sizeof(T) <= 4);
    return static_cast<T>(word);
  }
}

uint32_t word(const CpuContext& c, uint32_t esp, uint32_t k) { return r32(c, esp + 4 + 4 * k); }

[[noreturn]] void past_the_top(std::string_view name, uint32_t address, uint64_t bytes) {
  char text[160];
  std::snprintf(text, sizeof text, "%.*s: guest range 0x%08x + %" PRIu64 " runs past the end of the game's memory",
                static_cast<int>(name.size()), name.data(), address, bytes);
  stop(text);
}

void check_range(std::string_view name, uint32_t address, uint64_t bytes) {
  if (address != 0 && uint64_t{address} + bytes > kGuestSpace) past_the_top(name, address, bytes);
}

uint64_t count_bytes(uint32_t count, uint64_t element) {
  const auto n = static_cast<int32_t>(count);
  return n > 0 ? static_cast<uint64_t>(n) * element : 0;
}

PixelStore pixel_store(bool pack) {
  auto get = gl_slot_fn<gl_slot("glGetIntegerv"), decltype(&::glGetIntegerv)>();
  GLint values[4] = {0, 0, 0, 4};
  const GLenum names[2][4] = {
      {GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_ALIGNMENT},
      {GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS, GL_PACK_ALIGNMENT}};
  for (int i = 0; i < 4; ++i) get(names[pack][i], &values[i]);
  return {values[0], values[1], values[2], values[3]};
}

[[noreturn]] void unknown_enum(std::string_view name, const char* what, uint32_t value) {
  char text[160];
  std::snprintf(text, sizeof text, "%.*s: pixel %s 0x%04x is not one the game uses", static_cast<int>(name.size()),
                name.data(), what, value);
  stop(text);
}

// An image's extent in guest memory. A format or type without a known size would leave the
// range unchecked, so it stops instead (the game uses only the listed ones).
void check_image_extent(std::string_view name, uint32_t address, int64_t width, int64_t height, uint32_t format,
                        uint32_t type, bool pack) {
  if (!pixel_format_components(format)) unknown_enum(name, "format", format);
  if (!pixel_type_size(type)) unknown_enum(name, "type", type);
  check_range(name, address, *image_extent(width, height, format, type, pixel_store(pack)));
}

void check_image(const CpuContext& c, std::string_view name, uint32_t esp, bool pack, uint32_t width_word,
                 uint32_t height_word, uint32_t format_word, uint32_t pointer_word, uint32_t format, uint32_t type) {
  const uint32_t address = word(c, esp, pointer_word);
  if (address == 0) return;
  const int32_t width = static_cast<int32_t>(word(c, esp, width_word));
  const int32_t height = height_word == UINT32_MAX ? 1 : static_cast<int32_t>(word(c, esp, height_word));
  if (format_word != UINT32_MAX) {
    format = word(c, esp, format_word);
    type = word(c, esp, format_word + 1);
  }
  check_image_extent(name, address, width, height, format, type, pack);
}

GLint get_integer(GLenum pname) {
  GLint value = 0;
  gl_slot_fn<gl_slot("glGetIntegerv"), decltype(&::glGetIntegerv)>()(pname, &value);
  return value;
}

// The texture level's size, asked of the driver: glGetTexImage writes the whole level.
void check_texture_image(const CpuContext& c, std::string_view name, uint32_t esp) {
  const uint32_t address = word(c, esp, 4);
  if (address == 0) return;
  // Not a served name, so it has no slot of its own.
  const GlHostFn host = gl_proc_loader()("glGetTexLevelParameteriv");
  if (!host) stop("this OpenGL has no \"glGetTexLevelParameteriv\"");
  const auto level_parameter = reinterpret_cast<decltype(&::glGetTexLevelParameteriv)>(host);
  const auto target = static_cast<GLenum>(word(c, esp, 0));
  const auto level = static_cast<GLint>(word(c, esp, 1));
  GLint width = 0, height = 0;
  level_parameter(target, level, GL_TEXTURE_WIDTH, &width);
  level_parameter(target, level, GL_TEXTURE_HEIGHT, &height);
  check_image_extent(name, address, width, height, word(c, esp, 2), word(c, esp, 3), true);
}

// glGetMap*v: the values of one query of an evaluator map, as many as its order says.
uint64_t map_values(uint32_t target, uint32_t query) {
  constexpr uint64_t kComponents[9] = {4, 1, 3, 1, 2, 3, 4, 3, 4};  // colour, index, normal, 4 texture, 2 vertex
  const bool two = target >= GL_MAP2_COLOR_4 && target <= GL_MAP2_VERTEX_4;
  if (!two && !(target >= GL_MAP1_COLOR_4 && target <= GL_MAP1_VERTEX_4)) return 0;
  switch (query) {
    case GL_ORDER: return two ? 2 : 1;
    case GL_DOMAIN: return two ? 4 : 2;
    case GL_COEFF: {
      GLint order[2] = {0, 1};
      gl_slot_fn<gl_slot("glGetMapiv"), decltype(&::glGetMapiv)>()(target, GL_ORDER, order);
      const uint64_t points = static_cast<uint64_t>(std::max(order[0], 0)) * (two ? std::max(order[1], 0) : 1);
      return points * kComponents[target - (two ? GL_MAP2_COLOR_4 : GL_MAP1_COLOR_4)];
    }
    default: return 0;
  }
}

// glGetPixelMap*v: the map's own size, asked of the driver.
uint64_t pixel_map_values(uint32_t map) {
  if (map < GL_PIXEL_MAP_I_TO_I || map > GL_PIXEL_MAP_A_TO_A) return 0;
  return static_cast<uint64_t>(std::max(get_integer(map - GL_PIXEL_MAP_I_TO_I + GL_PIXEL_MAP_I_TO_I_SIZE), 0));
}

// Of the state queries only the compressed-format list has a size that the state decides; the
// others write at most 16 values, which the guard tail past the top of guest memory holds.
uint64_t state_values(uint32_t pname) {
  if (pname != GL_COMPRESSED_TEXTURE_FORMATS) return 0;
  return static_cast<uint64_t>(std::max(get_integer(GL_NUM_COMPRESSED_TEXTURE_FORMATS), 0));
}

// Calls whose guest extent follows from their arguments are checked before the host sees them.
// Client arrays are read later at draw time; they rest on the no-access region past the guard.
template <uint32_t Slot>
void check_extent(const CpuContext& c, uint32_t esp) {
  constexpr std::string_view name = gl_slot_name(Slot);
  constexpr uint32_t none = UINT32_MAX;
  if constexpr (name == "glTexImage1D") {
    check_image(c, name, esp, false, 3, none, 5, 7, 0, 0);
  } else if constexpr (name == "glTexImage2D") {
    check_image(c, name, esp, false, 3, 4, 6, 8, 0, 0);
  } else if constexpr (name == "glTexSubImage1D") {
    check_image(c, name, esp, false, 3, none, 4, 6, 0, 0);
  } else if constexpr (name == "glTexSubImage2D") {
    check_image(c, name, esp, false, 4, 5, 6, 8, 0, 0);
  } else if constexpr (name == "glDrawPixels") {
    check_image(c, name, esp, false, 0, 1, 2, 4, 0, 0);
  } else if constexpr (name == "glReadPixels") {
    check_image(c, name, esp, true, 2, 3, 4, 6, 0, 0);
  } else if constexpr (name == "glBitmap") {
    check_image(c, name, esp, false, 0, 1, none, 6, GL_COLOR_INDEX, GL_BITMAP);
  } else if constexpr (name == "glGetTexImage") {
    check_texture_image(c, name, esp);
  } else if constexpr (name == "glGetPolygonStipple") {
    if (const uint32_t mask = word(c, esp, 0)) check_image_extent(name, mask, 32, 32, GL_COLOR_INDEX, GL_BITMAP, true);
  } else if constexpr (name == "glGetPixelMapfv" || name == "glGetPixelMapuiv") {
    if (const uint32_t out = word(c, esp, 1)) check_range(name, out, pixel_map_values(word(c, esp, 0)) * 4);
  } else if constexpr (name == "glGetPixelMapusv") {
    if (const uint32_t out = word(c, esp, 1)) check_range(name, out, pixel_map_values(word(c, esp, 0)) * 2);
  } else if constexpr (name == "glGetMapdv") {
    if (const uint32_t out = word(c, esp, 2)) check_range(name, out, map_values(word(c, esp, 0), word(c, esp, 1)) * 8);
  } else if constexpr (name == "glGetMapfv" || name == "glGetMapiv") {
    if (const uint32_t out = word(c, esp, 2)) check_range(name, out, map_values(word(c, esp, 0), word(c, esp, 1)) * 4);
  } else if constexpr (name == "glGetBooleanv") {
    if (const uint32_t out = word(c, esp, 1)) check_range(name, out, state_values(word(c, esp, 0)));
  } else if constexpr (name == "glGetIntegerv" || name == "glGetFloatv") {
    if (const uint32_t out = word(c, esp, 1)) check_range(name, out, state_values(word(c, esp, 0)) * 4);
  } else if constexpr (name == "glGetDoublev") {
    if (const uint32_t out = word(c, esp, 1)) check_range(name, out, state_values(word(c, esp, 0)) * 8);
  } else if constexpr (name == "glCallLists") {
    uint64_t size = 0;
    switch (word(c, esp, 1)) {
      case GL_BYTE: case GL_UNSIGNED_BYTE: size = 1; break;
      case GL_SHORT: case GL_UNSIGNED_SHORT: case GL_2_BYTES: size = 2; break;
      case GL_3_BYTES: size = 3; break;
      case GL_INT: case GL_UNSIGNED_INT: case GL_FLOAT: case GL_4_BYTES: size = 4; break;
    }
    check_range(name, word(c, esp, 2), count_bytes(word(c, esp, 0), size));
  } else if constexpr (name == "glDrawElements") {
    uint64_t size = 0;
    switch (word(c, esp, 2)) {
      case GL_UNSIGNED_BYTE: size = 1; break;
      case GL_UNSIGNED_SHORT: size = 2; break;
      case GL_UNSIGNED_INT: size = 4; break;
    }
    check_range(name, word(c, esp, 3), count_bytes(word(c, esp, 1), size));
  } else if constexpr (name == "glGenTextures" || name == "glDeleteTextures") {
    check_range(name, word(c, esp, 1), count_bytes(word(c, esp, 0), 4));
  } else if constexpr (name == "glAreTexturesResident") {
    check_range(name, word(c, esp, 1), count_bytes(word(c, esp, 0), 4));
    check_range(name, word(c, esp, 2), count_bytes(word(c, esp, 0), 1));
  } else if constexpr (name == "glPrioritizeTextures") {
    check_range(name, word(c, esp, 1), count_bytes(word(c, esp, 0), 4));
    check_range(name, word(c, esp, 2), count_bytes(word(c, esp, 0), 4));
  } else if constexpr (name == "glFeedbackBuffer") {
    check_range(name, word(c, esp, 2), count_bytes(word(c, esp, 0), 4));
  } else if constexpr (name == "glSelectBuffer") {
    check_range(name, word(c, esp, 1), count_bytes(word(c, esp, 0), 4));
  }
}

template <uint32_t Slot, class Fn>
struct Passthrough;

template <uint32_t Slot, class R, class... P>
struct Passthrough<Slot, R (*)(P...)> {
  using Fn = R (*)(P...);
  static constexpr uint32_t kWords = (0u + ... + words_of<P>());

  // Byte offset from ESP of each parameter's first word.
  static constexpr std::array<uint32_t, sizeof...(P) + 1> kOffsets = [] {
    constexpr uint32_t sizes[] = {words_of<P>()..., 0};
    std::array<uint32_t, sizeof...(P) + 1> out{};
    uint32_t at = 4;
    for (size_t i = 0; i < sizeof...(P); ++i) {
      out[i] = at;
      at += 4 * sizes[i];
    }
    return out;
  }();

  template <size_t... I>
  static R call([[maybe_unused]] const CpuContext& c, Fn fn, [[maybe_unused]] uint32_t esp, std::index_sequence<I...>) {
    return fn(argument<P>(c, esp + kOffsets[I])...);
  }

  static void handler(CpuContext& c) {
    const Fn fn = gl_slot_fn<Slot, Fn>();
    const uint32_t esp = c.esp;
    check_extent<Slot>(c, esp);
    if constexpr (gl_slot_name(Slot) == "glGetString") {
      c.eax = guest_gl_string(c, reinterpret_cast<const char*>(call(c, fn, esp, std::index_sequence_for<P...>{})));
    } else if constexpr (gl_slot_name(Slot) == "glGetPointerv") {
      // The host writes an 8-byte host pointer; the guest's word holds 4 bytes.
      const GLenum pname = static_cast<GLenum>(word(c, esp, 0));
      const uint32_t out = word(c, esp, 1);
      void* pointer = nullptr;
      fn(pname, &pointer);
      const auto host = reinterpret_cast<uintptr_t>(pointer);
      const auto base = reinterpret_cast<uintptr_t>(c.memory);
      if (out != 0) w32(c, out, host >= base && host - base < kGuestSpace ? static_cast<uint32_t>(host - base) : 0);
      c.eax = 0;
    } else if constexpr (std::is_void_v<R>) {
      call(c, fn, esp, std::index_sequence_for<P...>{});
      c.eax = 0;
    } else if constexpr (std::is_same_v<R, GLboolean>) {
      const GLboolean result = call(c, fn, esp, std::index_sequence_for<P...>{});
      c.eax = result;
    } else {
      static_assert(std::is_integral_v<R> && sizeof(R) == 4);
      c.eax = static_cast<uint32_t>(call(c, fn, esp, std::index_sequence_for<P...>{}));
    }
    c.esp = esp + 4 + 4 * kWords;
  }
};

struct Entry {
  std::string_view name;
  GuestApiHandler handler;
};

#define RECOMP_GL_ENTRY(name) {#name, &Passthrough<gl_slot(#name), decltype(&::name)>::handler},
constexpr Entry kEntries[] = {RECOMP_GL11_NAMES(RECOMP_GL_ENTRY) RECOMP_GL_EXTENSION_NAMES(RECOMP_GL_ENTRY)};
#undef RECOMP_GL_ENTRY

static_assert(std::size(kEntries) == kGlProcSlots);
static_assert(Passthrough<gl_slot("glOrtho"), decltype(&::glOrtho)>::kWords == 12);
static_assert(Passthrough<gl_slot("glMap2d"), decltype(&::glMap2d)>::kWords == 14);
static_assert(Passthrough<gl_slot("glAreTexturesResident"), decltype(&::glAreTexturesResident)>::kWords == 3);

// Entries grouped by name length, so a lookup compares only names of the same length.
struct ByLength {
  std::array<Entry, kGlProcSlots> entries{};
  std::array<uint16_t, 26> start{};  // entries of length n: [start[n], start[n + 1])
};

constexpr ByLength by_length() {
  ByLength out;
  size_t at = 0;
  for (size_t length = 0; length + 1 < out.start.size(); ++length) {
    out.start[length] = static_cast<uint16_t>(at);
    for (const Entry& e : kEntries)
      if (e.name.size() == length) out.entries[at++] = e;
  }
  out.start.back() = static_cast<uint16_t>(at);
  return out;
}

constexpr ByLength kByLength = by_length();
static_assert(kByLength.start.back() == kGlProcSlots, "no served name is longer than 24 bytes");

}  // namespace

GuestApiHandler lookup_gl_passthrough(std::string_view name) {
  if (name.size() + 1 >= kByLength.start.size()) return nullptr;
  for (size_t i = kByLength.start[name.size()]; i < kByLength.start[name.size() + 1]; ++i)
    if (kByLength.entries[i].name == name) return kByLength.entries[i].handler;
  return nullptr;
}

std::optional<uint64_t> pixel_format_components(uint32_t format) {
  switch (format) {
    case GL_COLOR_INDEX: case GL_STENCIL_INDEX: case GL_DEPTH_COMPONENT: case GL_RED: case GL_GREEN:
    case GL_BLUE: case GL_ALPHA: case GL_LUMINANCE: case GL_RED_INTEGER: case GL_GREEN_INTEGER:
    case GL_BLUE_INTEGER: case GL_ALPHA_INTEGER: case GL_DEPTH_STENCIL:
      return 1;
    case GL_LUMINANCE_ALPHA: case GL_RG: case GL_RG_INTEGER: return 2;
    case GL_RGB: case GL_BGR: case GL_RGB_INTEGER: case GL_BGR_INTEGER: return 3;
    case GL_RGBA: case GL_BGRA: case GL_RGBA_INTEGER: case GL_BGRA_INTEGER: return 4;
    default: return std::nullopt;
  }
}

std::optional<PixelTypeSize> pixel_type_size(uint32_t type) {
  switch (type) {
    case GL_BITMAP: return PixelTypeSize{0, false};
    case GL_BYTE: case GL_UNSIGNED_BYTE: return PixelTypeSize{1, false};
    case GL_SHORT: case GL_UNSIGNED_SHORT: case GL_HALF_FLOAT: return PixelTypeSize{2, false};
    case GL_INT: case GL_UNSIGNED_INT: case GL_FLOAT: return PixelTypeSize{4, false};
    case GL_UNSIGNED_BYTE_3_3_2: case GL_UNSIGNED_BYTE_2_3_3_REV: return PixelTypeSize{1, true};
    case GL_UNSIGNED_SHORT_5_6_5: case GL_UNSIGNED_SHORT_5_6_5_REV: case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_4_4_4_4_REV: case GL_UNSIGNED_SHORT_5_5_5_1: case GL_UNSIGNED_SHORT_1_5_5_5_REV:
      return PixelTypeSize{2, true};
    case GL_UNSIGNED_INT_8_8_8_8: case GL_UNSIGNED_INT_8_8_8_8_REV: case GL_UNSIGNED_INT_10_10_10_2:
    case GL_UNSIGNED_INT_2_10_10_10_REV: case GL_UNSIGNED_INT_24_8: case GL_UNSIGNED_INT_10F_11F_11F_REV:
    case GL_UNSIGNED_INT_5_9_9_9_REV:
      return PixelTypeSize{4, true};
    default: return std::nullopt;
  }
}

std::optional<uint64_t> image_extent(int64_t width, int64_t height, uint32_t format, uint32_t type,
                                     const PixelStore& store) {
  const std::optional<uint64_t> known_components = pixel_format_components(format);
  const std::optional<PixelTypeSize> size = pixel_type_size(type);
  if (!known_components || !size) return std::nullopt;
  if (width <= 0 || height <= 0) return 0;
  const uint64_t components = *known_components;
  const uint64_t element = size->element;
  const bool packed = size->packed;
  const uint64_t alignment = std::clamp<int64_t>(store.alignment, 1, 8);
  const uint64_t row_pixels = static_cast<uint64_t>(store.row_length > 0 ? store.row_length : width);
  const uint64_t skip_rows = static_cast<uint64_t>(std::max<int64_t>(store.skip_rows, 0));
  const uint64_t skip_pixels = static_cast<uint64_t>(std::max<int64_t>(store.skip_pixels, 0));
  const auto w = static_cast<uint64_t>(width);
  const auto h = static_cast<uint64_t>(height);
  const auto round_up = [](uint64_t v, uint64_t to) { return (v + to - 1) / to * to; };
  if (type == GL_BITMAP) {
    // One bit per pixel, rows padded to the alignment in bytes.
    const uint64_t row_bytes = round_up((row_pixels * components + 7) / 8, alignment);
    return skip_rows * row_bytes + (h - 1) * row_bytes + (skip_pixels * components + w * components + 7) / 8;
  }
  const uint64_t pixel = packed ? element : element * components;
  const uint64_t row_bytes = element >= alignment ? row_pixels * pixel : round_up(row_pixels * pixel, alignment);
  return (skip_rows + h - 1) * row_bytes + (skip_pixels + w) * pixel;
}

}  // namespace recomp
